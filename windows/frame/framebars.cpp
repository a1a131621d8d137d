/*
 * Tiles the frame's client area with up to three button bars, the shortcut pane, the MDI client
 * and the status bar. Each button bar is a static FrameBar record whose window handle tells
 * whether the bar exists. The main bar and the status bar follow appPreferences, the two editor
 * bars a count of users. updateFrameBars and showEditorBar lay the frame out after a change; the
 * create functions and destroyFrameBars leave that to their caller.
 */
#include "windows/frame/framebars.h"

#include <algorithm>

#include "resources/resource.h"
#include "services/appmessages.h"
#include "services/appstate.h"
#include "windows/frame/buttonbar.h"
#include "windows/frame/shortcutpane.h"

namespace {

// One of the frame's button bars.
struct FrameBar {
    HWND window = nullptr;
    int users = 0;   // editor bars: how many editors asked for it
    const char* bitmap;
    ButtonBarEntry* table;
};

FrameBar mainBar = {nullptr, 0, "btnbar", mainBarTable};
FrameBar dialogEditorBar = {nullptr, 0, "edbtnbar", dialogEditorBarTable};
FrameBar printTemplateBar = {nullptr, 0, "epbtnbar", printTemplateBarTable};

void layoutWithCurrentSize()
{
    if (!appState.frameWindow)
        return;
    RECT client;
    GetClientRect(appState.frameWindow, &client);
    layoutFrame(client.right - client.left, client.bottom - client.top);
}

// Returns the bar that exists, so repeated calls make no second one. A failed creation leaves the
// handle null, and the next call tries again.
HWND createBar(FrameBar& bar, HWND frame)
{
    if (!bar.window)
        bar.window = createButtonBar(frame, bar.bitmap, bar.table, kBarTableSize);
    return bar.window;
}

// Leaves the user count alone; callers that end all use of a bar reset it themselves.
void destroyBar(FrameBar& bar)
{
    if (bar.window)
        DestroyWindow(bar.window);   // the bar's WM_DESTROY forgets it
    bar.window = nullptr;
}

// Two editors opening bring users to 2 with one bar; the first to close leaves 1 and the bar
// stays, the second reaches 0 and destroys it. The count rises even when no bar could be made, so
// every on needs its off.
void showEditorBar(FrameBar& bar, int on)
{
    if (on) {
        ++bar.users;
        if (!bar.window && appState.frameWindow && createBar(bar, appState.frameWindow))
            layoutWithCurrentSize();
        return;
    }
    --bar.users;
    if (bar.window && bar.users <= 0) {
        destroyBar(bar);
        layoutWithCurrentSize();
        bar.users = 0;
    }
}

}   // namespace

// With two bars of 30 pixels and a status bar of 20 in an 800 by 600 client area, top ends at 60
// and bottom at 580, which leaves a strip 520 high for the pane and the MDI client.
void layoutFrame(int width, int height)
{
    int top = 0;
    for (const FrameBar* bar : {&mainBar, &dialogEditorBar, &printTemplateBar}) {
        if (bar->window) {
            MoveWindow(bar->window, 0, top, width, kButtonBarHeight, TRUE);
            top += kButtonBarHeight;
        }
    }
    int bottom = height;
    if (HWND status = statusBarWindow()) {
        // In a very low frame the button bars win: bottom never rises above their lower edge.
        bottom = std::max(top, height - statusBarHeight());
        MoveWindow(status, 0, bottom, width, height - bottom, TRUE);
    }
    // The Shortcuts pane takes its strip at the left of what remains.
    RECT area = {0, top, width, std::max(top, bottom)};
    // Must run before the MDI client is moved, since area.left is read back as the client's left
    // edge.
    layoutShortcutPane(area);
    if (appState.mdiClient)
        MoveWindow(appState.mdiClient, area.left, top, std::max(0, width - (int)area.left), std::max(0, bottom - top),
                   TRUE);
}

void updateFrameBars()
{
    HWND frame = appState.frameWindow;
    if (!frame)
        return;
    // Preferences are compared with the windows that exist, so a call without a change does
    // nothing.
    if (!appPreferences.showButtonBar && mainBar.window) {
        destroyBar(mainBar);
        layoutWithCurrentSize();
    } else if (appPreferences.showButtonBar && !mainBar.window && createMainButtonBar(frame)) {
        layoutWithCurrentSize();
    }
    if (appPreferences.showStatusBar && !statusBarWindow()) {
        if (createStatusBar(frame)) {
            layoutWithCurrentSize();
            restoreStatusHelp();
        }
    } else if (!appPreferences.showStatusBar && statusBarWindow()) {
        DestroyWindow(statusBarWindow());
        layoutWithCurrentSize();
    }
}

HWND createMainButtonBar(HWND frame) { return createBar(mainBar, frame); }

HWND createStatusBar(HWND frame)
{
    if (HWND existing = statusBarWindow())
        return existing;
    // Created with no size; the next layoutFrame places it.
    return CreateWindowA(kStatusBarClass, "", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, 0, 0, 0, 0, frame, nullptr,
                         appInstance(), nullptr);
}

void showDlgEditorBar(int on) { showEditorBar(dialogEditorBar, on); }

void showPrintTemplateEditorBar(int on) { showEditorBar(printTemplateBar, on); }

HMENU loadToolsContextMenu()
{
    HMENU menu = LoadMenuA(appInstance(), "ToolsContext");
    if (!menu)
        return nullptr;
    // This mark follows the pane's window itself, while the two bar marks below follow the
    // preferences.
    CheckMenuItem(menu, IDM_SHOW_SHORTCUTS, MF_BYCOMMAND | (shortcutPaneWindow() ? MF_CHECKED : MF_UNCHECKED));
    HWND frame = appState.frameWindow;
    HMENU popup = GetSubMenu(menu, 0);
    // The frame is asked about each entry; a non-zero answer greys it. Without a frame nothing is
    // greyed.
    for (int i = 0; frame && popup && i < GetMenuItemCount(popup); i++)
        if (SendMessageA(frame, kMsgFindUnavailableCommand, GetMenuItemID(popup, i), 0))
            EnableMenuItem(popup, (UINT)i, MF_BYPOSITION | MF_GRAYED);
    CheckMenuItem(menu, IDM_STATUS_BAR, MF_BYCOMMAND | (appPreferences.showStatusBar ? MF_CHECKED : MF_UNCHECKED));
    CheckMenuItem(menu, IDM_BUTTON_BAR, MF_BYCOMMAND | (appPreferences.showButtonBar ? MF_CHECKED : MF_UNCHECKED));
    return menu;
}

void showToolsContextMenu(int x, int y)
{
    HMENU menu = loadToolsContextMenu();
    if (!menu)
        return;
    // Returns once the menu is closed, with the choice posted to the frame, so the menu can be
    // destroyed right after.
    TrackPopupMenu(GetSubMenu(menu, 0), TPM_RIGHTBUTTON, x, y, 0, appState.frameWindow, nullptr);
    DestroyMenu(menu);
}

HWND mainButtonBarWindow() { return mainBar.window; }

HWND dlgEditorBarWindow() { return dialogEditorBar.window; }

HWND printTemplateEditorBarWindow() { return printTemplateBar.window; }

// Clearing the counts lets a later editor start again from one user.
void destroyFrameBars()
{
    destroyBar(mainBar);
    destroyBar(dialogEditorBar);
    destroyBar(printTemplateBar);
    dialogEditorBar.users = 0;
    printTemplateBar.users = 0;
}

void frameBarDestroyed(HWND bar)
{
    for (FrameBar* known : {&mainBar, &dialogEditorBar, &printTemplateBar})
        if (known->window == bar)
            known->window = nullptr;
}
