// The Delete Files? dialog: whether the obsolete files of earlier releases go.
#include <windows.h>

#include "resources/setupres.h"
#include "setup/setupdialogs.h"
#include "setup/setupstate.h"

namespace {

// Works on the shared setup state, and opening the dialog changes it: the list "a.txt,b.txt" is
// stored back as "a.txt, b.txt". Code that reads the list afterwards must allow for the blank.
INT_PTR CALLBACK deleteFilesDlgProc(HWND dlg, UINT msg, WPARAM wParam, LPARAM)
{
    SetupState& s = setupState;
    switch (msg) {
    case WM_INITDIALOG: {
        std::string spaced;
        for (char c : s.deleteList) {
            spaced += c;
            if (c == ',')
                spaced += ' ';
        }
        s.deleteList = spaced;
        std::string text = s.deletePrompt + "\r\n\r\nFiles to be deleted:\r\n" + spaced;
        SetDlgItemTextA(dlg, IDC_SETUP_DELETE_TEXT, text.c_str());
        SetFocus(GetDlgItem(dlg, IDYES));
        // FALSE tells the dialog manager that the focus has been set here; TRUE would let it move
        // the focus to its own choice.
        return FALSE;
    }
    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        case IDYES:
        case IDNO:
        case IDCANCEL: EndDialog(dlg, LOWORD(wParam)); return TRUE;
        }
        break;
    }
    return FALSE;
}

}   // namespace

int deleteFilesDialog(HWND owner)
{
    return static_cast<int>(runSetupDialog(owner, MAKEINTRESOURCEA(IDD_SETUP_DELETE_FILES), deleteFilesDlgProc));
}
