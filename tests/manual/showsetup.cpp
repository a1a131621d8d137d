// Shows one of the installer's dialogs for the release in a folder, for looking at it on
// a screen:
//   showsetup.exe RELEASE_FOLDER main|license|select|progress|disk|more|shortcuts|delete [OUT.BMP]
// The main dialog and the progress dialog stay until closed; the others are modal. With
// OUT.BMP the window in front is copied from its own surface into that file after a
// moment and the program ends: under Wine's X display a dialog opened over the main
// dialog can stay black on the screen though it is drawn.
#include <windows.h>

#include <objbase.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "setup/inffile.h"
#include "setup/setupdialogs.h"
#include "setup/setupinfo.h"
#include "setup/setuppaths.h"
#include "setup/setupstate.h"

namespace {

const char* picturePath = nullptr;

// Draws the window in front, with its frame, into a 24-bit BMP file.
void savePicture(HWND window, const char* path)
{
    RECT r;
    GetWindowRect(window, &r);
    int width = r.right - r.left, height = r.bottom - r.top;
    HDC screen = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screen);
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 24;
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ old = SelectObject(dc, bitmap);
    // What the window shows, read back from its own surface.
    HDC windowDc = GetWindowDC(window);
    BitBlt(dc, 0, 0, width, height, windowDc, 0, 0, SRCCOPY);
    ReleaseDC(window, windowDc);
    GdiFlush();
    DWORD rowBytes = (width * 3 + 3) & ~3u;
    BITMAPFILEHEADER file{};
    file.bfType = 0x4D42;
    file.bfOffBits = sizeof file + sizeof info.bmiHeader;
    file.bfSize = file.bfOffBits + rowBytes * height;
    if (FILE* f = fopen(path, "wb")) {
        fwrite(&file, sizeof file, 1, f);
        fwrite(&info.bmiHeader, sizeof info.bmiHeader, 1, f);
        fwrite(bits, rowBytes, height, f);
        fclose(f);
    }
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
    ReleaseDC(nullptr, screen);
}

void CALLBACK takePicture(HWND, UINT, UINT_PTR, DWORD)
{
    HWND front = GetForegroundWindow();
    if (!front)
        front = GetActiveWindow();
    if (front)
        savePicture(front, picturePath);
    ExitProcess(0);
}

}   // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int show)
{
    CoInitialize(nullptr);
    if (__argc < 3)
        return 2;
    SetupState& s = setupState;
    s.setupDirectory = __argv[1];
    s.setupInfoPath = makeFilePath(s.setupDirectory, "SETUP.INF");
    setupState.richEdit2 = LoadLibraryA("RICHED20.DLL") != nullptr;
    if (!s.info.load(s.setupInfoPath) || !readSetupInfo())
        return 1;
    registerSetupClass();
    std::string which = __argv[2];
    HWND main = createMainDialog(show);
    if (__argc > 3) {
        picturePath = __argv[3];
        SetTimer(nullptr, 0, 1500, takePicture);
    }
    if (which == "license")
        licenseDialog(main);
    else if (which == "select")
        selectFilesDialog(main);
    else if (which == "disk") {
        s.disks.push_back(DiskInfo{1, "Runewright Disk 2"});
        insertDiskDialog(main, 1);
    } else if (which == "more") {
        s.chainNext = "Install the Glasswater expansion from its own release now?";
        installMoreDialog(main);
    } else if (which == "shortcuts")
        shortcutsDialog(main);
    else if (which == "delete") {
        s.deletePrompt = "These files of an earlier release are no longer used.";
        s.deleteList = "oldhelp.hlp,Glasswater\\old.cds";
        deleteFilesDialog(main);
    } else if (which == "progress") {
        HWND progress = createProgressDialog(main);
        SetDlgItemTextA(progress, 1003, "file 7 of 17");
        SetDlgItemTextA(progress, 1002, "Glasswater\\oskar-reedmarsh.chr");
        s.totalBytes = 100;
        drawProgress(progress, 42);
    }
    MSG m;
    while (GetMessageA(&m, nullptr, 0, 0) > 0) {
        if (IsDialogMessageA(main, &m))
            continue;
        TranslateMessage(&m);
        DispatchMessageA(&m);
    }
    CoUninitialize();
    return 0;
}
