// The Install More dialog: after a successful installation, the next release's setup.
#include <windows.h>

#include "resources/setupres.h"
#include "setup/setupdialogs.h"
#include "setup/setupmessages.h"
#include "setup/setuppaths.h"
#include "setup/setupstate.h"

namespace {

bool isFile(const std::string& path)
{
    DWORD a = GetFileAttributesA(path.c_str());
    return a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY);
}

// Takes the other release's setup as the program started at the end, unless it is
// missing or this very release.
bool chooseNextSetup(HWND dlg)
{
    SetupState& s = setupState;
    char directory[MAX_PATH] = "";
    GetDlgItemTextA(dlg, IDC_SETUP_CHAIN_DIRECTORY, directory, sizeof directory);
    std::string program = makeFilePath(directory, "setup.exe");
    if (!isFile(program)) {
        showStringMessage(dlg, MB_OK | MB_ICONEXCLAMATION, IDS_SETUP_NO_SETUP_HERE);
        return false;
    }
    char appName[64] = "";
    GetPrivateProfileStringA("main", "appname", "", appName, sizeof appName,
                             makeFilePath(directory, "setup.inf").c_str());
    // The name comes from the other release's setup.inf; when that has none, appName is empty and
    // matches only a release without a name. The comparison is case-sensitive.
    if (s.appName == appName) {
        showStringMessage(dlg, MB_OK | MB_ICONEXCLAMATION, IDS_SETUP_NEXT_DISK);
        return false;
    }
    // Set only after both checks pass; a refusal leaves the earlier value alone.
    s.chainCommand = program;
    return true;
}

INT_PTR CALLBACK installMoreDlgProc(HWND dlg, UINT msg, WPARAM wParam, LPARAM)
{
    switch (msg) {
    case WM_INITDIALOG:
        centerWindow(dlg);
        SetDlgItemTextA(dlg, IDC_SETUP_CHAIN_TEXT, setupState.chainNext.c_str());
        SetDlgItemTextA(dlg, IDC_SETUP_CHAIN_DIRECTORY, setupState.setupDirectory.c_str());
        return TRUE;
    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        case IDC_SETUP_CHAIN_BROWSE: {
            char start[MAX_PATH] = "";
            GetDlgItemTextA(dlg, IDC_SETUP_CHAIN_DIRECTORY, start, sizeof start);
            std::string chosen = browseForFolder(dlg, "Location of File", start);
            // An empty result leaves the directory in the field as it is.
            if (!chosen.empty())
                SetDlgItemTextA(dlg, IDC_SETUP_CHAIN_DIRECTORY, chosen.c_str());
            return TRUE;
        }
        case IDYES:
            // Yes closes the dialog only with an accepted setup; otherwise the user can correct
            // the directory and try again.
            if (chooseNextSetup(dlg))
                EndDialog(dlg, IDYES);
            return TRUE;
        case IDNO:
        case IDCANCEL:
            // Escape and the close box arrive as IDCANCEL too, so declining in any of these ways
            // clears the command and leaves nothing chosen here to start.
            setupState.chainCommand.clear();
            EndDialog(dlg, IDCANCEL);
            return TRUE;
        }
        break;
    }
    return FALSE;
}

}   // namespace

bool installMoreDialog(HWND owner)
{
    // Tells startInstall whether a next setup was chosen; on false it goes on to the document and
    // then the release notes.
    return runSetupDialog(owner, MAKEINTRESOURCEA(IDD_SETUP_INSTALL_MORE), installMoreDlgProc) == IDYES;
}
