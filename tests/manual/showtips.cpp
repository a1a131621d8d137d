// Shows the Tips window over a frame window, for looking at it on a screen:
//   showtips.exe [TIP [X Y]]
// X Y are stored as the window's location first; without them it opens where it last
// was, at first in the frame's bottom-right corner.
#include <windows.h>

#include <cstdlib>

#include "resources/resource.h"
#include "services/appstate.h"
#include "services/settings.h"
#include "windows/frame/tipswindow.h"
#include "windows/frame/wiring.h"

namespace {

// The frame is what destroys the tips window, on kMsgDestroyTipWindow. On its own destruction it
// clears appState.frameWindow before asking the loop to quit, so the cleanup after the loop finds
// no handle to a dead window.
LRESULT CALLBACK frameProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    switch (msg) {
    case kMsgDestroyTipWindow: destroyTipWindow(); return 0;
    case WM_DESTROY:
        appState.frameWindow = nullptr;
        PostQuitMessage(0);
        return 0;
    default: return DefWindowProcA(hwnd, msg, wParam, lParam);
    }
}

}   // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int show)
{
    wireProgram();
    initSettingsStore();
    int tip = __argc > 1 ? atoi(__argv[1]) : IDT_TIP_GENERAL;
    // Both coordinates are needed: with a tip and X alone __argc is 3 and the stored location
    // stays as it was.
    if (__argc > 3) {
        char location[64];
        // Two ints take at most 11 characters apiece, so with the space and the terminator 24 of
        // the 64 bytes are used.
        wsprintfA(location, "%d %d", atoi(__argv[2]), atoi(__argv[3]));
        HKEY key = openSettingsKey();
        writeSetting(key, setting::tipsLocation, location);
        closeSettingsKey(key);
    }

    WNDCLASSA wc = {};
    wc.lpfnWndProc = frameProc;
    wc.hInstance = instance;
    wc.hCursor = LoadCursorA(nullptr, (LPCSTR)IDC_ARROW);
    wc.hbrBackground = (HBRUSH)(COLOR_APPWORKSPACE + 1);
    wc.lpszClassName = "ShowTipsFrame";
    RegisterClassA(&wc);
    appState.frameWindow = CreateWindowA("ShowTipsFrame", "Runewright", WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, 40, 40,
                                         760, 560, nullptr, nullptr, instance, nullptr);
    if (!appState.frameWindow)
        return 1;
    RECT client;
    GetClientRect(appState.frameWindow, &client);
    CLIENTCREATESTRUCT ccs = {};
    appState.mdiClient = CreateWindowA("MDICLIENT", nullptr, WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, 0, 0,
                                       client.right, client.bottom, appState.frameWindow, nullptr, instance, &ccs);
    ShowWindow(appState.frameWindow, show);
    UpdateWindow(appState.frameWindow);

    // The tip is chosen before the window is shown.
    setTipContext(tip, kHelpContentsContext);
    showTipWindow();

    MSG msg;
    // GetMessageA returns 0 for WM_QUIT and -1 on an error; the test for > 0 ends the loop on
    // both.
    while (GetMessageA(&msg, nullptr, 0, 0) > 0) {
        // IsDialogMessageA has already dispatched a message it accepts, so passing that message on
        // would handle it twice.
        if (appState.currentModelessDialog && IsDialogMessageA(appState.currentModelessDialog, &msg))
            continue;
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
    freeTipText();
    releaseSettingsStore();
    return (int)msg.wParam;
}
