// Shows one of the installer's dialogs for the release in a folder, for looking at it on
// a screen:
//   showsetup.exe RELEASE_FOLDER main|license|select|progress|disk|more|shortcuts|delete
// The main dialog and the progress dialog stay until closed; the others are modal.
#include <windows.h>

#include <objbase.h>

#include <cstring>
#include <string>

#include "setup/inffile.h"
#include "setup/setupdialogs.h"
#include "setup/setupinfo.h"
#include "setup/setuppaths.h"
#include "setup/setupstate.h"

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
