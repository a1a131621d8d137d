// The main dialog, and what all the installer's dialogs share.
#include <windows.h>

#include <shlobj.h>

#include <cstdio>

#include "resources/setupres.h"
#include "setup/installfile.h"
#include "setup/installrun.h"
#include "setup/setupdialogs.h"
#include "setup/setupstate.h"

namespace {

// Text beyond 260 characters is cut, as the buffer keeps one place for the terminator.
std::string controlText(HWND dlg, int id)
{
    char text[MAX_PATH + 1] = "";
    GetDlgItemTextA(dlg, id, text, sizeof text);
    return text;
}

int CALLBACK browseCallback(HWND window, UINT msg, LPARAM, LPARAM start)
{
    // The selection can be set only once the browse window exists. TRUE says that `start` points
    // to a path string and not to an item list.
    if (msg == BFFM_INITIALIZED && start)
        SendMessageA(window, BFFM_SETSELECTIONA, TRUE, start);
    return 0;
}

// The requirement line keeps the template's text as its format.
std::string requirementFormat;

void showRequiredSpace(HWND dlg)
{
    char text[512];
    snprintf(text, sizeof text, requirementFormat.c_str(), formatSize(setupState.requiredSpace).c_str());
    SetDlgItemTextA(dlg, IDC_SETUP_REQUIRED, text);
}

void initSetupDialog(HWND dlg)
{
    SetupState& s = setupState;
    centerWindow(dlg);
    SetWindowPos(dlg, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    SetDlgItemTextA(dlg, IDC_SETUP_DIRECTORY, s.installDirectory.c_str());
    SetDlgItemTextA(dlg, IDC_SETUP_DESCRIPTION, s.description.c_str());
    checkDestination(dlg, s.installDirectory, false);
    computeRequiredSpace();
    std::string instructions = s.info.getString("main", "instructions");
    if (instructions.empty())
        instructions = defaultInstructions(s.appName, s.displayVersion);
    SetDlgItemTextA(dlg, IDC_SETUP_INSTRUCTIONS, instructions.c_str());
    char caption[256] = "";
    char title[256] = "";
    // The template's caption is itself a format that takes the application name.
    GetWindowTextA(dlg, caption, sizeof caption);
    snprintf(title, sizeof title, caption, s.appName.c_str());
    SetWindowTextA(dlg, title);
    // With no groups there is nothing to choose. The button is disabled as well as hidden, because
    // a hidden button that is still enabled can be reached by its access key.
    if (s.groups.empty()) {
        EnableWindow(GetDlgItem(dlg, IDC_SETUP_SELECT_FILES), FALSE);
        ShowWindow(GetDlgItem(dlg, IDC_SETUP_SELECT_FILES), SW_HIDE);
    }
    // Must be read before showRequiredSpace overwrites the control; afterwards the format would be
    // gone and later sizes could not be filled in.
    requirementFormat = controlText(dlg, IDC_SETUP_REQUIRED);
    showRequiredSpace(dlg);
}

// The typed directory reaches setupState only after it passes the check. The space is computed
// again afterwards because the dialog can change which groups are selected.
void selectFiles(HWND dlg)
{
    std::string directory = controlText(dlg, IDC_SETUP_DIRECTORY);
    if (!checkDestination(dlg, directory, false))
        return;
    setupState.installDirectory = directory;
    selectFilesDialog(dlg);
    computeRequiredSpace();
    showRequiredSpace(dlg);
}

void next(HWND dlg)
{
    // The licence, when the release has one, is agreed to before anything is checked.
    if (!setupState.licenseFile.empty() && !licenseDialog(dlg))
        return;
    startInstall(dlg);
}

}   // namespace

// Centres on the primary screen: a window 400 wide on a screen 1024 wide starts at x = 312. The
// zero sizes passed are ignored because of SWP_NOSIZE.
void centerWindow(HWND window)
{
    RECT r;
    GetWindowRect(window, &r);
    int width = r.right - r.left, height = r.bottom - r.top;
    int x = (GetSystemMetrics(SM_CXSCREEN) - width) / 2;
    int y = (GetSystemMetrics(SM_CYSCREEN) - height) / 2;
    SetWindowPos(window, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// Runs modally and gives the value passed to EndDialog, or -1 when the dialog cannot be created,
// so compare the result with IDOK and do not just test for nonzero.
INT_PTR runSetupDialog(HWND owner, const char* templateName, DLGPROC proc, LPARAM param)
{
    return DialogBoxParamA(GetModuleHandleA(nullptr), templateName, owner, proc, param);
}

// An empty string means that the user cancelled or that the chosen item has no file system path.
// The callback gets a bare pointer into `start`, which must stay unchanged until the browse window
// closes.
std::string browseForFolder(HWND owner, const char* title, const std::string& start)
{
    BROWSEINFOA info{};
    char name[MAX_PATH] = "";
    info.hwndOwner = owner;
    info.pszDisplayName = name;
    info.lpszTitle = title;
    info.ulFlags = BIF_RETURNONLYFSDIRS;
    info.lpfn = browseCallback;
    info.lParam = reinterpret_cast<LPARAM>(start.c_str());
    LPITEMIDLIST chosen = SHBrowseForFolderA(&info);
    if (!chosen)
        return std::string();
    char path[MAX_PATH] = "";
    bool ok = SHGetPathFromIDListA(chosen, path);
    CoTaskMemFree(chosen);
    return ok ? path : std::string();
}

// Version "1.2" gives "application (v. 1.2) in the directory"; an empty version leaves the bracket
// out. Text longer than the buffer is cut, still terminated.
std::string defaultInstructions(const std::string& appName, const std::string& displayVersion)
{
    char version[128] = "";
    if (!displayVersion.empty())
        snprintf(version, sizeof version, " (v. %s)", displayVersion.c_str());
    char text[1024];
    snprintf(text, sizeof text,
             "This program will install the %s application%s in the directory you specify.  If you don't wish to "
             "install %s, click the Cancel button now.  Otherwise click Next to begin the installation.",
             appName.c_str(), version, appName.c_str());
    return text;
}

// Starts every sum from zero, so it can be called again after each change of selection. It also
// carries the groups' selection over to the files' own flags; a file with a negative group is
// always selected.
void computeRequiredSpace()
{
    SetupState& s = setupState;
    s.requiredSpace = 0;
    for (FileGroup& g : s.groups)
        g.total = 0;
    double cluster = s.clusterSize ? s.clusterSize : 4096;
    for (FileEntry& f : s.files) {
        bool selected = f.group < 0 || (s.groups[f.group].flags & kFileSelected);
        f.flags = selected ? (f.flags | kFileSelected) : (f.flags & ~kFileSelected);
        // A split file gets its selection flag updated above but adds nothing to either sum.
        if (f.flags & kFileSplit)
            continue;
        // Rounds up to whole clusters: with 4096, a size of 5000 gives 4999 / 4096 + 1 = 2
        // clusters, or 8192 bytes, and exactly 4096 stays at one. An empty file counts as one byte
        // and so takes a whole cluster.
        long size = f.size > 0 ? f.size : 1;
        double clusters = cluster * ((size - 1) / static_cast<long>(cluster) + 1);
        // The group's total covers its files whether selected or not, while requiredSpace takes
        // only the selected ones.
        if (f.group >= 0)
            s.groups[f.group].total += clusters;
        if (selected)
            s.requiredSpace += clusters;
    }
}

// Clones the system dialog class, window procedure and extra bytes included, under the name
// "SETUP" with the installer's icon. It has to run before a dialog whose template names that class
// is created.
void registerSetupClass()
{
    WNDCLASSA dialogClass{};
    if (!GetClassInfoA(nullptr, MAKEINTRESOURCEA(32770), &dialogClass))
        return;
    dialogClass.hInstance = GetModuleHandleA(nullptr);
    dialogClass.hIcon = LoadIconA(dialogClass.hInstance, MAKEINTRESOURCEA(IDI_SETUP));
    dialogClass.lpszMenuName = nullptr;
    dialogClass.lpszClassName = "SETUP";
    RegisterClassA(&dialogClass);
}

HWND createMainDialog(int showCommand)
{
    HWND dlg = CreateDialogParamA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(IDD_SETUP_MAIN), nullptr, setupDlgProc,
                                  0);
    if (dlg)
        ShowWindow(dlg, showCommand);
    return dlg;
}

// The dialog is modeless, so Cancel and closing end the message loop with PostQuitMessage where a
// modal dialog would call EndDialog.
INT_PTR CALLBACK setupDlgProc(HWND dlg, UINT msg, WPARAM wParam, LPARAM)
{
    switch (msg) {
    case WM_INITDIALOG:
        // Stored before the initialisation, so that code reached from there already finds the
        // window in setupState.
        setupState.mainDialog = dlg;
        initSetupDialog(dlg);
        return TRUE;
    case WM_CLOSE: PostQuitMessage(0); return TRUE;
    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        case IDOK: next(dlg); return TRUE;
        case IDCANCEL: PostQuitMessage(0); return TRUE;
        case IDC_SETUP_SELECT_FILES: selectFiles(dlg); return TRUE;
        case IDC_SETUP_BROWSE: {
            std::string chosen = browseForFolder(dlg, "Destination Directory", setupState.installDirectory);
            if (!chosen.empty()) {
                setupState.installDirectory = chosen;
                SetDlgItemTextA(dlg, IDC_SETUP_DIRECTORY, chosen.c_str());
            }
            return TRUE;
        }
        }
        break;
    }
    return FALSE;
}
