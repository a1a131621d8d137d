// The Create Shortcuts dialog: where the release's shortcuts go.
#include <windows.h>

#include "resources/setupres.h"
#include "setup/setupdialogs.h"
#include "setup/setupstate.h"

namespace {

// Copies the three place flags of the shared state into the check boxes when the dialog opens, and
// back when OK is pressed. The state stays untouched in between, so Cancel needs no undoing.
INT_PTR CALLBACK shortcutsDlgProc(HWND dlg, UINT msg, WPARAM wParam, LPARAM)
{
    SetupState& s = setupState;
    switch (msg) {
    case WM_INITDIALOG:
        CheckDlgButton(dlg, IDC_SETUP_DESKTOP, s.desktopShortcuts ? BST_CHECKED : BST_UNCHECKED);
        CheckDlgButton(dlg, IDC_SETUP_START_MENU, s.startMenuShortcuts ? BST_CHECKED : BST_UNCHECKED);
        CheckDlgButton(dlg, IDC_SETUP_PROGRAMS, s.programsShortcuts ? BST_CHECKED : BST_UNCHECKED);
        // TRUE leaves setting the initial focus to the system.
        return TRUE;
    case WM_COMMAND:
        if (LOWORD(wParam) == IDOK) {
            s.desktopShortcuts = IsDlgButtonChecked(dlg, IDC_SETUP_DESKTOP) == BST_CHECKED;
            s.startMenuShortcuts = IsDlgButtonChecked(dlg, IDC_SETUP_START_MENU) == BST_CHECKED;
            s.programsShortcuts = IsDlgButtonChecked(dlg, IDC_SETUP_PROGRAMS) == BST_CHECKED;
            EndDialog(dlg, IDOK);
            return TRUE;
        }
        // Esc and the close box arrive as IDCANCEL too.
        if (LOWORD(wParam) == IDCANCEL) {
            EndDialog(dlg, IDCANCEL);
            return TRUE;
        }
        break;
    }
    return FALSE;
}

}   // namespace

// True means the flags were taken over; another result gives false.
bool shortcutsDialog(HWND owner)
{
    return runSetupDialog(owner, MAKEINTRESOURCEA(IDD_SETUP_SHORTCUTS), shortcutsDlgProc) == IDOK;
}
