// Shows the Name Finder over a frame window on the names files of a folder, for looking
// at it on a screen:
//   shownamefinder.exe [--print OUT.bmp] FOLDER [ATTRIBUTE...]
// Every *.names file of the folder is loaded; the attributes (or rule base names) named
// are selected and Find is pressed. With --print the window is drawn into OUT.bmp
// (PrintWindow) and the program ends, which needs no screen.
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "resources/resource.h"
#include "services/appmessages.h"
#include "services/appstate.h"
#include "services/basedialog.h"
#include "services/paths.h"
#include "services/random.h"
#include "services/settings.h"
#include "tests/support/bmpfile.h"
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

// Dispatches what is waiting (the finder's load among it), at most a few hundred messages
// so that one that comes back each time cannot keep the program here.
void pumpPending()
{
    MSG msg;
    for (int i = 0; i < 500 && PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE); i++) {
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

// The window as it draws itself, as a 24-bit BMP file.
bool printWindowTo(HWND window, const char* path)
{
    RECT r;
    GetWindowRect(window, &r);
    int width = r.right - r.left;
    int height = r.bottom - r.top;
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    HDC screen = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screen);
    HBITMAP bitmap = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ old = SelectObject(dc, bitmap);
    // The window, then each control at its place (from the bottom of the z order up):
    // the platform's WM_PRINT leaves the children out.
    SendMessageA(window, WM_PRINT, (WPARAM)dc, PRF_NONCLIENT | PRF_CLIENT | PRF_ERASEBKGND);
    POINT origin = {0, 0};
    ClientToScreen(window, &origin);
    for (HWND child = GetWindow(GetWindow(window, GW_CHILD), GW_HWNDLAST); child;
         child = GetWindow(child, GW_HWNDPREV)) {
        if (!IsWindowVisible(child))
            continue;
        RECT c;
        GetWindowRect(child, &c);
        SetViewportOrgEx(dc, c.left - r.left, c.top - r.top, nullptr);
        SendMessageA(child, WM_PRINT, (WPARAM)dc, PRF_NONCLIENT | PRF_CLIENT | PRF_ERASEBKGND);
    }
    SetViewportOrgEx(dc, 0, 0, nullptr);
    const DWORD* pixels = static_cast<const DWORD*>(bits);
    std::string bytes = bmpFileBytes(width, height, [&](int x, int y) {
        DWORD p = pixels[y * width + x];
        return RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF);
    });
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
    ReleaseDC(nullptr, screen);
    FILE* f = fopen(path, "wb");
    if (!f)
        return false;
    bool ok = fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return fclose(f) == 0 && ok;
}

}   // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int show)
{
    wireProgram();
    initSettingsStore();
    seedRandom(7);
    int first = 1;
    const char* printTo = nullptr;
    if (__argc > 2 && strcmp(__argv[1], "--print") == 0) {
        printTo = __argv[2];
        first = 3;
    }
    if (__argc > first)
        sourceDirectory = __argv[first];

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
    if (finder && __argc > first + 1) {
        for (int i = first + 1; i < __argc; i++)
            selectAttribute(finder, __argv[i]);
        SendMessageA(finder, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), (LPARAM)GetDlgItem(finder, IDOK));
    }
    if (finder && printTo) {
        pumpPending();
        return printWindowTo(finder, printTo) ? 0 : 1;
    }

    // Under Wine's X11 desktop a window that lies wholly over the frame stays black in a
    // screenshot; overlapping the frame's corner it is drawn.
    if (finder)
        SetWindowPos(finder, nullptr, 480, 300, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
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
