/*
 * Keeps the program's current tip text and help context in one record, tips, and shows them in a
 * single modeless dialog. The setters work whether or not the window is open: they change the
 * record and then refresh the window, and showTipWindow refreshes it again after creating it. The
 * dialog procedure restores the stored position and the check box when the window is created and
 * stores the position at WM_DESTROY. The handle in tips is set once creation has succeeded and
 * cleared by WM_DESTROY, so a non-null handle means an open window.
 */
#include "windows/frame/tipswindow.h"

#include <cstdio>
#include <new>

#include "resources/resource.h"
#include "services/appstate.h"
#include "services/help.h"
#include "services/messages.h"
#include "services/modaldialog.h"
#include "services/settings.h"
#include "windows/frame/frame.h"

namespace {

constexpr const char* kTipResourceType = "TIP";
constexpr const char* kMissingTip = "Error: Tip text is missing.";
// Start-up reads it as "showTipWindow"; setting names are compared without case.
constexpr const char* kShowTipWindowName = "ShowTipWindow";
// The stored location is read into a buffer this size, longer than the catalogue's.
constexpr int kLocationSize = 128;
// Placed this far inside the frame's bottom-right corner when no location is stored.
constexpr int kCornerMargin = 8;
// A stored left edge below this means "no location yet".
constexpr int kNoLocationBelow = -19;

// The one Tips window of the program and what it shows.
struct TipState {
    std::optional<std::string> text;   // the current tip, none when missing
    int helpContext = kHelpContentsContext;
    HWND window = nullptr;
};
TipState tips;

void showCurrentText()
{
    if (tips.window)
        SetDlgItemTextA(tips.window, IDC_TIP_TEXT, tips.text ? tips.text->c_str() : kMissingTip);
}

// In a frame whose right and bottom edges are 1000 and 700, a 300 by 200 window without a stored
// location goes to x = 692, y = 492.
void placeWindow(HWND dlg)
{
    char location[kLocationSize] = "";
    HKEY key = openSettingsKey();
    readSettingString(key, setting::tipsLocation.section, setting::tipsLocation.name, setting::tipsLocation.defaultText,
                      location, sizeof location);
    closeSettingsKey(key);
    // Starting at -20, one below the limit, sends text without any number to the corner; a stored
    // "-19 40" is still used as it stands.
    int x = kNoLocationBelow - 1;
    int y = kNoLocationBelow - 1;
    if (sscanf(location, "%d %d", &x, &y) != 2)
        x = kNoLocationBelow - 1;   // an unreadable location counts as none
    if (x < kNoLocationBelow) {
        RECT frame;
        RECT own;
        HWND corner = appState.frameWindow ? appState.frameWindow : GetDesktopWindow();
        GetWindowRect(corner, &frame);
        GetWindowRect(dlg, &own);
        x = frame.right - (own.right - own.left) - kCornerMargin;
        y = frame.bottom - (own.bottom - own.top) - kCornerMargin;
    }
    SetWindowPos(dlg, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void saveLocation(HWND dlg)
{
    RECT own;
    GetWindowRect(dlg, &own);
    // Two ints take at most 11 characters each, so with the space and the NUL 24 bytes are enough.
    char location[32];
    snprintf(location, sizeof location, "%d %d", (int)own.left, (int)own.top);
    HKEY key = openSettingsKey();
    writeSetting(key, setting::tipsLocation, location);
    closeSettingsKey(key);
}

void showAtStartupChanged(HWND dlg)
{
    HKEY key = openSettingsKey();
    writeSettingInt(key, setting::preferences, kShowTipWindowName,
                    IsDlgButtonChecked(dlg, IDC_TIP_SHOW_AT_STARTUP) == BST_CHECKED ? 1 : 0);
    closeSettingsKey(key);
}

void showHelp(HWND dlg)
{
    // The contents open on behalf of the frame window, a single topic on behalf of the dialog
    // itself.
    if (tips.helpContext == kHelpContentsContext)
        callWinHelp(appState.frameWindow, appState.mainHelpFile.c_str(), HELP_CONTENTS, 0);
    else
        callWinHelp(dlg, appState.mainHelpFile.c_str(), HELP_CONTEXT, (ULONG_PTR)tips.helpContext);
}

void showHelpContents()
{
    // An active document window is asked for its game system's contents; the general contents are
    // only the fallback.
    if (HWND child = activeMdiChild())
        SendMessageA(child, WM_COMMAND, IDM_HELP_GAME_SYSTEM_CONTENTS, 0);
    else if (appState.frameWindow)
        SendMessageA(appState.frameWindow, WM_COMMAND, IDM_HELP_CONTENTS, 0);
}

}   // namespace

INT_PTR CALLBACK tipWindowDlgProc(HWND dlg, UINT msg, WPARAM wParam, LPARAM lParam)
{
    switch (msg) {
    case WM_INITDIALOG: {
        HKEY key = openSettingsKey();
        bool showAtStartup = readSetting(key, setting::showTipWindow) != 0;
        closeSettingsKey(key);
        // Setting the check from code sends no click notification, so the setting is not written
        // back here.
        CheckDlgButton(dlg, IDC_TIP_SHOW_AT_STARTUP, showAtStartup ? BST_CHECKED : BST_UNCHECKED);
        placeWindow(dlg);
        // Focus on Close rather than the text, which would show all selected.
        SetFocus(GetDlgItem(dlg, IDCANCEL));
        // FALSE tells the dialog manager to leave the focus where it was just set.
        return FALSE;
    }
    case WM_ACTIVATE:
        if (LOWORD(wParam) != WA_INACTIVE)
            appState.currentModelessDialog = dlg;
        return 0;
    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        case IDCANCEL:
            // Posted, not sent, so this handler has returned before the frame can act on it.
            if (appState.frameWindow)
                PostMessageA(appState.frameWindow, kMsgDestroyTipWindow, 0, 0);
            else
                destroyTipWindow();   // no frame to ask
            return TRUE;
        case IDC_HELP_BUTTON: showHelp(dlg); return TRUE;
        case IDC_TIP_SHOW_AT_STARTUP: showAtStartupChanged(dlg); return TRUE;
        case IDC_TIP_HELP_CONTENTS: showHelpContents(); return TRUE;
        case IDC_TIP_TUTORIAL:
            if (appState.frameWindow)
                SendMessageA(appState.frameWindow, WM_COMMAND, IDM_HELP_TUTORIAL, 0);
            return TRUE;
        }
        break;
    case WM_DESTROY:
        // The handle is still valid during WM_DESTROY, so the window's rectangle can still be
        // read.
        saveLocation(dlg);
        // Also when the frame's destruction takes the window with it.
        if (appState.currentModelessDialog == dlg)
            appState.currentModelessDialog = nullptr;
        if (tips.window == dlg)
            tips.window = nullptr;
        break;
    }
    return defaultDlgProc(dlg, msg, wParam, lParam);
}

std::optional<std::string> loadTipText(int tipNumber)
{
    HINSTANCE instance = appInstance();
    // A missing tip leaves data null through the whole chain. Nothing is released afterwards,
    // since a loaded resource's memory belongs to the module.
    HRSRC found = FindResourceA(instance, MAKEINTRESOURCEA(tipNumber), kTipResourceType);
    HGLOBAL loaded = found ? LoadResource(instance, found) : nullptr;
    const char* data = loaded ? static_cast<const char*>(LockResource(loaded)) : nullptr;
    if (!data)
        return std::nullopt;
    // The text ends at its NUL, or at the resource's end should the NUL be missing.
    DWORD size = SizeofResource(instance, found);
    // A 10-byte resource with a NUL at index 6 gives 6 characters; without a NUL it gives all 10.
    DWORD length = 0;
    while (length < size && data[length])
        length++;
    try {
        return std::string(data, length);
    } catch (const std::bad_alloc&) {
        showOutOfMemory();
        return std::nullopt;
    }
}

void setTipContext(int tipNumber, int helpContext)
{
    tips.text = loadTipText(tipNumber);
    tips.helpContext = helpContext;
    showCurrentText();
}

void setTipText(const char* text, int helpContext)
{
    tips.helpContext = helpContext;
    // Cleared first, so that after a null text or a failed copy an open window shows kMissingTip
    // and not the previous tip.
    tips.text.reset();
    if (text) {
        try {
            tips.text = std::string(text);
        } catch (const std::bad_alloc&) {
            showOutOfMemory();
        }
    }
    showCurrentText();
}

void showTipWindow()
{
    if (!tips.window) {
        HWND parent = appState.mdiClient;
        if (!parent)
            parent = appState.frameWindow;
        // WM_INITDIALOG runs inside this call, while tips.window is still null; the text can
        // therefore only be filled in below.
        tips.window = CreateDialogParamA(appInstance(), "tipWindow", parent, tipWindowDlgProc, 0);
        if (!tips.window)
            return;
    }
    showCurrentText();
    ShowWindow(tips.window, SW_SHOW);
    SetActiveWindow(tips.window);
}

void destroyTipWindow()
{
    if (!tips.window)
        return;
    if (appState.currentModelessDialog == tips.window)
        appState.currentModelessDialog = nullptr;
    DestroyWindow(tips.window);
    tips.window = nullptr;
}

HWND tipWindow() { return tips.window; }

void freeTipText() { tips.text.reset(); }
