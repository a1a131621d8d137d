// The Insert Disk dialog: which disk the run needs, and where it is.
#include <windows.h>

#include <cstdio>

#include "resources/setupres.h"
#include "setup/setupdialogs.h"
#include "setup/setupstate.h"

namespace {

INT_PTR CALLBACK insertDiskDlgProc(HWND dlg, UINT msg, WPARAM wParam, LPARAM lParam)
{
    switch (msg) {
    case WM_INITDIALOG: {
        centerWindow(dlg);
        const SetupState& s = setupState;
        int disk = static_cast<int>(lParam);
        // The disk number comes in as lParam; one outside the list gives an empty title instead of
        // reading past its end.
        std::string title = disk >= 0 && disk < static_cast<int>(s.disks.size()) ? s.disks[disk].title : "";
        char format[256] = "", text[256] = "";
        // The prompt's own text from the dialog template is the format for the title, so it must
        // be read before it is overwritten, and may hold one %s at most.
        GetDlgItemTextA(dlg, IDC_SETUP_DISK_PROMPT, format, sizeof format);
        snprintf(text, sizeof text, format, title.c_str());
        SetDlgItemTextA(dlg, IDC_SETUP_DISK_PROMPT, text);
        SetDlgItemTextA(dlg, IDC_SETUP_DISK_DIRECTORY, s.setupDirectory.c_str());
        return TRUE;
    }
    case WM_COMMAND:
        if (LOWORD(wParam) == IDOK) {
            char directory[MAX_PATH] = "";
            GetDlgItemTextA(dlg, IDC_SETUP_DISK_DIRECTORY, directory, sizeof directory);
            // The directory is stored only on OK, before the dialog closes, so the caller finds it
            // in setupState; Cancel leaves the old one.
            setupState.setupDirectory = directory;
            EndDialog(dlg, IDOK);
            return TRUE;
        }
        if (LOWORD(wParam) == IDCANCEL) {
            EndDialog(dlg, IDCANCEL);
            return TRUE;
        }
        break;
    }
    return FALSE;
}

}   // namespace

bool insertDiskDialog(HWND owner, int disk)
{
    return runSetupDialog(owner, MAKEINTRESOURCEA(IDD_SETUP_INSERT_DISK), insertDiskDlgProc, disk) == IDOK;
}
