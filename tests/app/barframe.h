// A stand-in for the application's frame window for the bar tests: a top-level window
// with a menu of its own and an MDI client, registered as appState's frame, which records
// the commands, menu initialisations and combo-box commits its bars send it.
#pragma once
#include <windows.h>

#include <vector>

#include "resources/resource.h"
#include "services/appmessages.h"
#include "services/appstate.h"
#include "windows/frame/buttonbar.h"
#include "windows/frame/framebars.h"
#include "windows/frame/statusbar.h"
#include "windows/frame/tooltip.h"

// What the frame received from its bars.
struct BarFrameLog {
    std::vector<int> commands;   // WM_COMMAND ids, lParam checked to be 0
    std::vector<int> commits;    // kMsgBarComboCommitted wParams
    int menuInits = 0;           // WM_INITMENU count
    // Each popup menu shown with the frame as owner, as the ids of its checked items;
    // the frame closes it at once.
    std::vector<std::vector<int>> popups;
};

inline BarFrameLog barFrameLog;

inline LRESULT CALLBACK barFrameProc(HWND window, UINT msg, WPARAM wParam, LPARAM lParam)
{
    switch (msg) {
    case WM_COMMAND:
        if (lParam == 0)
            barFrameLog.commands.push_back((int)wParam);
        return 0;
    case kMsgBarComboCommitted: barFrameLog.commits.push_back((int)wParam); return 0;
    case WM_INITMENU: ++barFrameLog.menuInits; return 0;
    case WM_INITMENUPOPUP: {
        HMENU popup = (HMENU)wParam;
        std::vector<int> checked;
        for (int i = 0; i < GetMenuItemCount(popup); ++i)
            if (GetMenuState(popup, i, MF_BYPOSITION) & MF_CHECKED)
                checked.push_back((int)GetMenuItemID(popup, i));
        barFrameLog.popups.push_back(checked);
        PostMessageA(window, WM_CANCELMODE, 0, 0);
        EndMenu();
        return 0;
    }
    default: return DefWindowProcA(window, msg, wParam, lParam);
    }
}

// The frame's menu: New File enabled, Recent Files and Cut grayed, Modify Dialog Fields
// and the first two print-template tools enabled; Select Item absent, as in the menu
// shown while no sheet window is active.
inline HMENU makeBarFrameMenu()
{
    HMENU popup = CreatePopupMenu();
    AppendMenuA(popup, MF_STRING, IDM_FILE_NEW, "&New");
    AppendMenuA(popup, MF_STRING | MF_GRAYED, IDM_RECENT_FILES, "Recent");
    AppendMenuA(popup, MF_STRING | MF_GRAYED, IDM_CUT, "Cu&t");
    AppendMenuA(popup, MF_STRING, IDM_MODIFY_DIALOG_FIELDS, "Modify");
    AppendMenuA(popup, MF_STRING, IDM_PT_CURSOR_TOOL, "Cursor");
    AppendMenuA(popup, MF_STRING, IDM_PT_RECTANGLE, "Rectangle");
    AppendMenuA(popup, MF_STRING, 100, "Test toggle");
    HMENU menu = CreateMenu();
    AppendMenuA(menu, MF_POPUP, (UINT_PTR)popup, "&File");
    return menu;
}

// Creates the frame on construction and puts everything back on destruction.
class BarFrame {
public:
    BarFrame()
    {
        registerButtonBarClass();
        registerStatusBarClass();
        registerToolTipClass();
        WNDCLASSA wc = {};
        wc.lpfnWndProc = barFrameProc;
        wc.hInstance = appInstance();
        wc.lpszClassName = "BarTestFrame";
        RegisterClassA(&wc);
        saved = appState;
        savedPrefs = appPreferences;
        window = CreateWindowA("BarTestFrame", "Frame", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 50, 40, 700, 500, nullptr,
                               makeBarFrameMenu(), appInstance(), nullptr);
        CLIENTCREATESTRUCT ccs = {};
        client = CreateWindowA("MDICLIENT", nullptr, WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, 0, 0, 100, 100, window,
                               nullptr, appInstance(), &ccs);
        appState.frameWindow = window;
        appState.mdiClient = client;
        barFrameLog = BarFrameLog{};
    }
    ~BarFrame()
    {
        removeBarToolTip();
        destroyFrameBars();
        if (statusBarWindow())
            DestroyWindow(statusBarWindow());
        DestroyWindow(window);
        appState = saved;
        appPreferences = savedPrefs;
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageA(&msg);
    }
    BarFrame(const BarFrame&) = delete;
    BarFrame& operator=(const BarFrame&) = delete;

    // The frame's client area.
    RECT clientArea() const
    {
        RECT r;
        GetClientRect(window, &r);
        return r;
    }

    HWND window = nullptr;
    HWND client = nullptr;

private:
    AppState saved;
    AppPreferences savedPrefs;
};

// The child's rectangle in its parent's client coordinates.
inline RECT childRect(HWND child)
{
    RECT r;
    GetWindowRect(child, &r);
    MapWindowPoints(nullptr, GetParent(child), (POINT*)&r, 2);
    return r;
}
