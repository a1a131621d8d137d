// Entry point of Runewright.exe.
#include <windows.h>

#include "app/spin.h"
#include "app/wiring.h"
#include "resources/resource.h"
#include "services/appstate.h"
#include "services/basedialog.h"

namespace {

LRESULT CALLBACK startFrameWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    switch (msg) {
    case WM_CREATE: appState.commdlgHelpMessage = RegisterWindowMessageA("commdlg_help"); return 0;
    case kMsgEndModelessDialog: destroyEndedDialog(reinterpret_cast<HWND>(lParam)); return 0;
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
    char className[64] = "wright";
    LoadStringA(instance, IDS_CLASS_NAME, className, sizeof className);

    WNDCLASSA wc = {};
    wc.lpfnWndProc = startFrameWndProc;
    wc.hInstance = instance;
    wc.hCursor = LoadCursorA(nullptr, (LPCSTR)IDC_ARROW);
    wc.hIcon = LoadIconA(nullptr, (LPCSTR)IDI_APPLICATION);
    wc.hbrBackground = (HBRUSH)(COLOR_APPWORKSPACE + 1);
    wc.lpszClassName = className;
    if (!RegisterClassA(&wc) || !registerSpinControlClass()) {
        char text[128];
        wsprintfA(text, "Error registering classes: error code %ld", (long)GetLastError());
        MessageBoxA(nullptr, text, "Runewright", MB_OK | MB_ICONHAND);
        return 1;
    }
    // The frame's start-up and exit will own these once the frame exists.
    loadSpinBitmaps();
    appState.frameWindow = CreateWindowA(className, "Runewright", WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, CW_USEDEFAULT,
                                         CW_USEDEFAULT, 800, 600, nullptr, nullptr, instance, nullptr);
    if (!appState.frameWindow)
        return 1;
    ShowWindow(appState.frameWindow, show);
    UpdateWindow(appState.frameWindow);

    MSG msg;
    while (GetMessageA(&msg, nullptr, 0, 0) > 0) {
        // The current modeless dialog gets its keyboard handling (Tab, Enter, Escape).
        if (appState.currentModelessDialog && IsDialogMessageA(appState.currentModelessDialog, &msg))
            continue;
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
    freeSpinBitmaps();
    return (int)msg.wParam;
}
