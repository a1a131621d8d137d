// Shows the die roller over a frame window, for looking at it on a screen:
//   showdieroller.exe [SPEC...]
// Each specification is rolled in turn, as a script would roll it; the last one's dice
// stay in the display.
#include <windows.h>

#include <string>

#include "services/appmessages.h"
#include "services/appstate.h"
#include "services/random.h"
#include "services/settings.h"
#include "windows/frame/wiring.h"
#include "windows/tools/dieroller.h"

namespace {

LRESULT CALLBACK frameProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    switch (msg) {
    case kMsgCloseDieRoller: closeDieRoller(); return 0;
    case WM_DESTROY:
        closeDieRoller();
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
    seedRandom(GetTickCount());
    if (!registerDieRollerClass())
        return 1;

    WNDCLASSA wc = {};
    wc.lpfnWndProc = frameProc;
    wc.hInstance = instance;
    wc.hCursor = LoadCursorA(nullptr, (LPCSTR)IDC_ARROW);
    wc.hbrBackground = (HBRUSH)(COLOR_APPWORKSPACE + 1);
    wc.lpszClassName = "ShowDieRollerFrame";
    RegisterClassA(&wc);
    appState.frameWindow = CreateWindowA("ShowDieRollerFrame", "Runewright", WS_OVERLAPPEDWINDOW, 20, 20, 800, 600,
                                         nullptr, nullptr, instance, nullptr);
    if (!appState.frameWindow)
        return 1;
    ShowWindow(appState.frameWindow, show);
    UpdateWindow(appState.frameWindow);

    showDieRoller();
    for (int i = 1; i < __argc; i++) {
        std::string result;
        rollWithDieRoller(__argv[i], result);
    }

    MSG msg;
    while (GetMessageA(&msg, nullptr, 0, 0) > 0) {
        if (appState.currentModelessDialog && IsDialogMessageA(appState.currentModelessDialog, &msg))
            continue;
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
    releaseSettingsStore();
    return (int)msg.wParam;
}
