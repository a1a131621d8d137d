/*
 * Runs the MDI child window in which a sheet's notes are typed. openNotesWindow passes the sheet
 * through WM_MDICREATE to createNotes, which attaches it to the window and loads the stored block
 * into an edit control. While the window is open the control holds the newest text, and
 * keepNotesText copies it back when focus leaves and once more on destruction. Position and size
 * flow into the sheet as the window moves, ready for the next opening. Menu commands are tried
 * against the window's own table before they go on to the handler shared by sheet windows.
 */
#include "windows/sheets/noteswindow.h"

#include <cstdio>
#include <string>

#include "model/sheet.h"
#include "resources/resource.h"
#include "script/scriptrun.h"
#include "services/appmessages.h"
#include "services/appstate.h"
#include "services/help.h"
#include "services/messages.h"
#include "services/webpage.h"
#include "windows/frame/commandtable.h"
#include "windows/frame/frame.h"
#include "windows/frame/recentfiles.h"
#include "windows/frame/shortcutpane.h"
#include "windows/frame/statusbar.h"
#include "windows/frame/tipswindow.h"
#include "windows/frame/windowmenu.h"
#include "windows/lists/listformat.h"
#include "windows/lists/listwindow.h"
#include "windows/selectitem/selectitemcommand.h"
#include "windows/sheets/charsheetwindow.h"
#include "windows/sheets/sheetcommands.h"
#include "windows/sheets/sheetdialogcontrols.h"

namespace {

constexpr int kNotesLimit = 10000;
constexpr int kNotesHelpContext = 111;
constexpr int kDefaultNotesSize = 200;

// Set while the window puts the stored notes into its control, whose change
// notifications must not count as the user's typing.
bool fillingNotes = false;

HWND notesEdit(HWND window) { return GetDlgItem(window, IDC_NOTES_EDIT); }

// The window's user data slot holds the font made in createNotes, so nothing else may be stored
// there.
HFONT notesFont(HWND window) { return (HFONT)GetWindowLongPtrA(window, GWLP_USERDATA); }

// Screen coordinates are converted to those of the MDI client, the system in which a child window
// is placed when it is created again. A plain move passes withSize as false and leaves the stored
// width and height alone.
void storeWindowRect(HWND window, Sheet* sheet, bool withSize)
{
    RECT r;
    GetWindowRect(window, &r);
    MapWindowPoints(nullptr, GetParent(window), (POINT*)&r, 2);
    sheet->notesRect[0] = (short)r.left;
    sheet->notesRect[1] = (short)r.top;
    if (withSize) {
        sheet->notesRect[2] = (short)(r.right - r.left);
        sheet->notesRect[3] = (short)(r.bottom - r.top);
    }
}

// The sheet arrives nested: the create parameters of an MDI child point to the MDICREATESTRUCT,
// whose lParam openNotesWindow set to the sheet. It is attached first because notesWndProc gives
// messages of a window without a sheet to the default procedure, including the retitle message
// sent at the end.
LRESULT createNotes(HWND window, LPARAM lParam)
{
    auto* create = reinterpret_cast<CREATESTRUCTA*>(lParam);
    auto* mdi = reinterpret_cast<MDICREATESTRUCTA*>(create->lpCreateParams);
    auto* sheet = reinterpret_cast<Sheet*>(mdi->lParam);
    setWindowSheet(window, sheet);
    sheet->notesWindow = window;
    HWND edit = CreateWindowExA(0, "edit", "",
                                WS_CHILD | WS_VISIBLE | WS_BORDER | WS_VSCROLL | ES_AUTOVSCROLL | ES_MULTILINE, 0, 0, 0,
                                0, window, (HMENU)(INT_PTR)IDC_NOTES_EDIT, appInstance(), nullptr);
    if (edit) {
        // The limit applies to what the user enters; a longer stored text is still put into the
        // control whole by SetWindowTextA.
        SendMessageA(edit, EM_LIMITTEXT, kNotesLimit, 0);
        SendMessageA(edit, EM_SETMARGINS, EC_LEFTMARGIN, MAKELONG(4, 0));
    }
    // The font belongs to this window, since an edit control does not take ownership of the font
    // it is given. destroyNotes deletes it.
    HFONT font = createDlgFont(window, sheet->dialogs[0].font);
    SetWindowLongPtrA(window, GWLP_USERDATA, (LONG_PTR)font);
    if (edit && font)
        SendMessageA(edit, WM_SETFONT, (WPARAM)font, FALSE);
    if (edit && sheet->notes) {
        if (auto* text = static_cast<const char*>(GlobalLock(sheet->notes))) {
            fillingNotes = true;
            SetWindowTextA(edit, text);
            fillingNotes = false;
            GlobalUnlock(sheet->notes);
        }
    }
    sheet->flags |= SHEET_NOTESOPEN;
    SendMessageA(window, kMsgRetitleSheetWindow, 0, 0);
    return 0;
}

// The text must be saved first: keepNotesText finds the control through sheet->notesWindow, and
// during WM_DESTROY the child controls still exist. Once the sheet is detached, the remaining
// messages of the window fall through to the default procedure.
void destroyNotes(HWND window, Sheet* sheet)
{
    keepNotesText(sheet);
    if (HFONT font = notesFont(window))
        DeleteObject(font);
    SetWindowLongPtrA(window, GWLP_USERDATA, 0);
    sheet->notesWindow = nullptr;
    sheet->flags &= ~static_cast<DWORD>(SHEET_NOTESOPEN);
    setWindowSheet(window, nullptr);
}

bool hasSelection(HWND window)
{
    DWORD start = 0, end = 0;
    SendMessageA(notesEdit(window), EM_GETSEL, (WPARAM)&start, (LPARAM)&end);
    // Equal positions mean there is only a caret, so Cut and Copy are greyed.
    return start != end;
}

// List and dialog commands have no meaning here, nor searching the items of a list or
// the information of a dialog or list window.
const UINT kGreyedInNotes[] = {1100, 1101, 1102, 1103, 1104, 1105, 1106, 1107, 1108, 1110, 1111,
                               1112, 1115, 1116, 1117, 1118, 1119, 1092, 1093, 1294, 1413, 1416};

void selectAllNotes(HWND window) { SendMessageA(notesEdit(window), EM_SETSEL, 0, -1); }
void notesHelp(HWND window) { callWinHelp(window, appState.mainHelpFile.c_str(), HELP_CONTEXT, kNotesHelpContext); }
void notesOnlineSupport(HWND window) { openOnlineSupport(window); }

// The commands of the notes window itself, before those of every sheet window.
const Command kNotesCommands[] = {
    {IDM_SELECT_ALL, selectAllNotes, nullptr, nullptr},
    {IDM_HELP, notesHelp, nullptr, nullptr},
    {IDM_HELP_GAME_SYSTEM, notesHelp, nullptr, nullptr},
    {IDM_ONLINE_SUPPORT, notesOnlineSupport, nullptr, nullptr},
};

constexpr std::span<const UnavailableCommand> kNotesUnavailable{};

// The order matters, because a later step overrides the state set by an earlier one: the general
// sheet update runs first, then come the edit commands and the greyed list for this window.
void initNotesMenu(HWND window, Sheet* sheet, HMENU menu)
{
    updateSheetMenu(menu, sheet, window);
    updateMenuCommands(menu, kNotesCommands, window);
    updateRecentFilesMenu(window, menu);
    for (UINT id : {IDM_UNDO, IDM_CLEAR, IDM_SELECT_ALL})
        EnableMenuItem(menu, id, MF_BYCOMMAND | MF_ENABLED);
    UINT selection = hasSelection(window) ? MF_ENABLED : MF_GRAYED;
    EnableMenuItem(menu, IDM_CUT, MF_BYCOMMAND | selection);
    EnableMenuItem(menu, IDM_COPY, MF_BYCOMMAND | selection);
    // The edit control can paste only text, so a clipboard holding just a picture greys Paste.
    EnableMenuItem(menu, IDM_PASTE, MF_BYCOMMAND | (IsClipboardFormatAvailable(CF_TEXT) ? MF_ENABLED : MF_GRAYED));
    for (UINT id : kGreyedInNotes)
        EnableMenuItem(menu, id, MF_BYCOMMAND | MF_GRAYED);
    // The List Format menu a list window filled has no list here.
    fillListFormatMenu(frameResources.listFormats, 0, nullptr);
    greyUnavailableCommands(menu, kNotesUnavailable);
}

LRESULT notesCommand(HWND window, Sheet* sheet, WPARAM wParam, LPARAM lParam)
{
    UINT id = LOWORD(wParam);
    // A control notification carries the control's handle in lParam, while menu and accelerator
    // commands carry 0. This keeps the control's id from being mistaken for a command, and
    // notifications without a case end here too.
    if (id == IDC_NOTES_EDIT && lParam) {
        switch (HIWORD(wParam)) {
        case EN_UPDATE:
            if (!fillingNotes)
                markSheetModified(sheet, 1);
            break;
        // Saving here keeps the sheet's block current once the user turns to another window,
        // without copying the text at each keystroke.
        case EN_KILLFOCUS: keepNotesText(sheet); break;
        case EN_ERRSPACE: showOutOfMemory(); break;
        default: break;
        }
        return 0;
    }
    // The window's own table comes before the shared handler, so Select All acts on the notes
    // text.
    if (findCommand(kNotesCommands, id)) {
        runCommand(kNotesCommands, window, id);
        return 0;
    }
    if (reportUnavailableCommand(kNotesUnavailable, id))
        return 0;
    return charsheetProcCommand(sheet, window, WM_COMMAND, wParam, lParam);
}

void activateNotes(HWND window, HWND activating)
{
    // Windows sends WM_MDIACTIVATE both to the child losing activation and to the one gaining it,
    // with the gaining one in lParam. A match therefore means this window is becoming active;
    // otherwise it gives up its menu, status and accelerators.
    if (activating == window) {
        installSheetMenu(getWindowSheet(window));
        appState.currentAccelerators = frameResources.editAccel ? frameResources.editAccel
                                                                : appState.currentAccelerators;
        setStatusHelpId(IDS_STATUS_DEFAULT);
        setTipContext(IDT_TIP_NOTES, kNotesHelpContext);
        SetFocus(notesEdit(window));
        if (Sheet* sheet = getWindowSheet(window); sheet && sheet->dialogCount > 0)
            showDialogShortcuts(sheet, &sheet->dialogs[0]);
    } else {
        restoreFrameMenu(activating);
        resetStatusContext();
        appState.gameSystemAccelerators = nullptr;
        if (frameResources.frameAccel)
            appState.currentAccelerators = frameResources.frameAccel;
        // The main shortcuts return only when no window follows or the next one has no sheet; a
        // following sheet window keeps the pane as it is.
        if (!activating || !getWindowSheet(activating))
            showMainShortcuts();
    }
    // Changing a menu does not repaint the bar by itself.
    if (appState.frameWindow)
        DrawMenuBar(appState.frameWindow);
}

}   // namespace

std::span<const Command> notesWindowCommands() { return kNotesCommands; }

std::span<const UnavailableCommand> notesWindowUnavailableCommands() { return kNotesUnavailable; }

// Must have succeeded before openNotesWindow is used, since WM_MDICREATE looks the class up by
// name.
bool registerNotesWindowClass()
{
    WNDCLASSA wc = {};
    wc.style = CS_HREDRAW | CS_VREDRAW;
    wc.lpfnWndProc = notesWndProc;
    wc.cbWndExtra = kSheetWindowExtraBytes;
    wc.hInstance = appInstance();
    wc.hIcon = LoadIconA(appInstance(), MAKEINTRESOURCEA(IDI_APP));
    wc.hCursor = LoadCursorA(nullptr, (LPCSTR)IDC_ARROW);
    wc.hbrBackground = (HBRUSH)(COLOR_WINDOW + 1);
    wc.lpszClassName = kNotesClassName;
    return RegisterClassA(&wc) != 0;
}

void openNotesWindow(HWND window)
{
    Sheet* sheet = getWindowSheet(window);
    if (!sheet || !appState.mdiClient)
        return;
    // A sheet has at most one notes window; a second request brings the existing one forward.
    if (sheet->notesWindow) {
        showMdiChild(sheet->notesWindow);
        return;
    }
    // A sheet read without a notes location has none stored (width 0 or below).
    if (sheet->notesRect[2] <= 0) {
        sheet->notesRect[0] = sheet->notesRect[1] = -1;
        sheet->notesRect[2] = kDefaultNotesSize;
        sheet->notesRect[3] = kDefaultNotesSize;
    }
    MDICREATESTRUCTA mcs = {};
    mcs.szClass = kNotesClassName;
    mcs.szTitle = "";
    mcs.hOwner = appInstance();
    mcs.cx = sheet->notesRect[2];
    mcs.cy = sheet->notesRect[3];
    placeNewWindow(sheet, sheet->notesRect[0], sheet->notesRect[1], mcs.cx, mcs.cy, &mcs);
    mcs.style = WS_CHILD | WS_VISIBLE | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX;
    // WM_MDICREATE is sent, not posted, so createNotes has read the sheet from this local
    // structure before the call returns.
    mcs.lParam = (LPARAM)sheet;
    if (HWND notes = (HWND)SendMessageA(appState.mdiClient, WM_MDICREATE, 0, (LPARAM)&mcs))
        closeSelectItemWindowIfCovering(notes);
}

// The sheet owns its notes block. The replacement is allocated and filled before the old block is
// freed, so a failure loses nothing already stored. With no window open the function returns at
// once, and the stored block remains the only copy.
void keepNotesText(Sheet* sheet)
{
    if (!sheet || !sheet->notesWindow)
        return;
    HWND edit = notesEdit(sheet->notesWindow);
    if (!edit)
        return;
    int length = GetWindowTextLengthA(edit);
    if (length == 0) {
        if (sheet->notes)
            GlobalFree(sheet->notes);
        sheet->notes = nullptr;
        return;
    }
    // One byte is added for the terminator: "Hello" has length 5 and takes 6 bytes. Zeroed memory
    // also keeps the rest clean if the reported length exceeds the text actually copied, which
    // Windows allows.
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, (SIZE_T)length + 1);
    char* text = block ? static_cast<char*>(GlobalLock(block)) : nullptr;
    if (!text) {
        // The allocation can succeed and the lock still fail; the new block is then released here,
        // as nothing else refers to it.
        if (block)
            GlobalFree(block);
        showOutOfMemory();
        return;
    }
    GetWindowTextA(edit, text, length + 1);
    GlobalUnlock(block);
    if (sheet->notes)
        GlobalFree(sheet->notes);
    sheet->notes = block;
}

LRESULT CALLBACK notesWndProc(HWND window, UINT msg, WPARAM wParam, LPARAM lParam)
{
    // WM_CREATE is handled ahead of the sheet lookup because it is the message that attaches the
    // sheet.
    if (msg == WM_CREATE)
        return createNotes(window, lParam);
    Sheet* sheet = getWindowSheet(window);
    if (!sheet)
        return DefMDIChildProcA(window, msg, wParam, lParam);
    switch (msg) {
    case WM_DESTROY: destroyNotes(window, sheet); return 0;
    case WM_MOVE:
        // A minimized window sits at its icon's place, which must not replace the remembered
        // position.
        if (!IsIconic(window))
            storeWindowRect(window, sheet, false);
        break;
    case WM_SIZE:
        // The edit control fills the client area, whose size is in lParam. What is stored is the
        // outer size, matching the width and height given at creation. Minimizing does not reach
        // this, so the last restored size survives.
        if (wParam == SIZE_RESTORED) {
            MoveWindow(notesEdit(window), 0, 0, LOWORD(lParam), HIWORD(lParam), TRUE);
            storeWindowRect(window, sheet, true);
        }
        break;
    case WM_SETFOCUS: SetFocus(notesEdit(window)); return 0;
    case WM_KILLFOCUS: keepNotesText(sheet); break;
    case WM_COMMAND: return notesCommand(window, sheet, wParam, lParam);
    case WM_INITMENU: initNotesMenu(window, sheet, (HMENU)wParam); return 0;
    case kMsgFindUnavailableCommand: return (LRESULT)findSheetUnavailableCommand(kNotesUnavailable, (UINT)wParam);
    case WM_MENUSELECT: showStatusHelp(IDS_STATUS_DEFAULT); break;
    case WM_MDIACTIVATE: activateNotes(window, (HWND)lParam); return 0;
    case kMsgRetitleSheetWindow: {
        std::string caption = std::string("Notes: ") + sheet->name;
        SetWindowTextA(window, caption.c_str());
        return 0;
    }
    default:
        // This message number is known only at run time, so it cannot be a case label; 0 means
        // there is none to compare with.
        if (appState.commdlgHelpMessage && msg == appState.commdlgHelpMessage) {
            callWinHelp(window, appState.mainHelpFile.c_str(), HELP_CONTEXT, (ULONG_PTR)appState.currentHelpContext);
            return 0;
        }
        break;
    }
    return DefMDIChildProcA(window, msg, wParam, lParam);
}
