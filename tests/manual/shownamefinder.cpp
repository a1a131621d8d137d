// Shows the Name Finder over a frame window on the names files of a folder, for looking
// at it on a screen:
//   shownamefinder.exe FOLDER [ATTRIBUTE...]
// Every *.names file of the folder is loaded; the attributes (or rule base names) named
// are selected and Find is pressed.
#include <windows.h>

#include <string>

#include "resources/resource.h"
#include "services/appmessages.h"
#include "services/appstate.h"
#include "services/basedialog.h"
#include "services/paths.h"
#include "services/random.h"
#include "services/settings.h"
#include "windows/frame/wiring.h"
#include "windows/names/namefinder.h"

namespace {

LRESULT CALLBACK frameProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    switch (msg) {
    case kMsgEndModelessDialog: destroyEndedDialog((HWND)lParam); return 0;
    case WM_DESTROY:
        closeNameFinder();
        appState.frameWindow = nullptr;
        PostQuitMessage(0);
        return 0;
    default: return DefWindowProcA(hwnd, msg, wParam, lParam);
    }
}

void pumpPending()
{
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
}

// Selects the entry of that text in either attribute list, as a click would.
void selectAttribute(HWND finder, const char* text)
{
    for (int id : {IDC_NAMES_PRIMARY, IDC_NAMES_SECONDARY}) {
        HWND list = GetDlgItem(finder, id);
        LRESULT index = SendMessageA(list, LB_FINDSTRINGEXACT, (WPARAM)-1, (LPARAM)text);
        if (index == LB_ERR)
            continue;
        SendMessageA(list, LB_SETSEL, TRUE, index);
        SendMessageA(finder, WM_COMMAND, MAKEWPARAM(id, LBN_SELCHANGE), (LPARAM)list);
        return;
    }
}

}   // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int show)
{
    wireProgram();
    initSettingsStore();
    seedRandom(7);
    if (__argc > 1)
        sourceDirectory = __argv[1];

    WNDCLASSA wc = {};
    wc.lpfnWndProc = frameProc;
    wc.hInstance = instance;
    wc.hCursor = LoadCursorA(nullptr, (LPCSTR)IDC_ARROW);
    wc.hbrBackground = (HBRUSH)(COLOR_APPWORKSPACE + 1);
    wc.lpszClassName = "ShowNameFinderFrame";
    RegisterClassA(&wc);
    appState.frameWindow = CreateWindowA("ShowNameFinderFrame", "Runewright", WS_OVERLAPPEDWINDOW, 20, 20, 800, 600,
                                         nullptr, nullptr, instance, nullptr);
    if (!appState.frameWindow)
        return 1;
    ShowWindow(appState.frameWindow, show);
    UpdateWindow(appState.frameWindow);

    showNameFinder(nullptr);
    pumpPending();   // the finder loads its files
    HWND finder = nameFinderWindow();
    if (finder && __argc > 2) {
        for (int i = 2; i < __argc; i++)
            selectAttribute(finder, __argv[i]);
        SendMessageA(finder, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), (LPARAM)GetDlgItem(finder, IDOK));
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
