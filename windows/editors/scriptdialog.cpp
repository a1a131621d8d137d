/*
 * Copies the script text of a property dialog into a larger modal editor and copies it back on OK.
 * The property dialog's window arrives as the init parameter and is kept in the dialog's user
 * data, where later messages find it. The text travels between two controls that share one id, one
 * in each dialog.
 */
#include "windows/editors/scriptdialog.h"

#include <cstdlib>

#include "resources/resource.h"
#include "services/appstate.h"
#include "services/help.h"
#include "services/messages.h"
#include "services/modaldialog.h"
#include "services/windowutil.h"

namespace {

constexpr int kScriptHelpContext = 196;

INT_PTR CALLBACK scriptProc(HWND dlg, UINT msg, WPARAM wParam, LPARAM lParam)
{
    // Null for messages that come before WM_INITDIALOG; these go to the default handling below.
    HWND parent = (HWND)GetWindowLongPtrA(dlg, DWLP_USER);
    if (msg == WM_INITDIALOG) {
        parent = (HWND)lParam;
        SetWindowLongPtrA(dlg, DWLP_USER, (LONG_PTR)parent);
        char* text = nullptr;
        if (!getDlgItemTextCopy(&text, parent, IDC_DLGITEM_SCRIPT)) {
            showMessageBox(dlg, "Script Edit Error", MB_OK | MB_ICONWARNING, "%s",
                           "Unable to fetch text from parent dialog to edit script.");
            EndDialog(dlg, 2);
            return TRUE;
        }
        // The fetched copy may be null, which is shown as an empty script.
        SetDlgItemTextA(dlg, IDC_DLGITEM_SCRIPT, text ? text : "");
        free(text);
        return TRUE;
    }
    if (msg != WM_COMMAND || !parent)
        return defaultDlgProc(dlg, msg, wParam, lParam);
    switch (LOWORD(wParam)) {
    case IDOK: {
        char* text = nullptr;
        if (!getDlgItemTextCopy(&text, dlg, IDC_DLGITEM_SCRIPT)) {
            showMessageBox(dlg, "Script Save Error", MB_OK | MB_ICONWARNING, "%s",
                           "Unable to fetch text from edit control to save script.");
            // Ends with 2, like Cancel, so the property dialog's text stays as it was.
            EndDialog(dlg, 2);
            return TRUE;
        }
        SetDlgItemTextA(parent, IDC_DLGITEM_SCRIPT, text ? text : "");
        free(text);
        EndDialog(dlg, 1);
        return TRUE;
    }
    case IDCANCEL: EndDialog(dlg, 2); return TRUE;
    case IDC_HELP_BUTTON:
        callWinHelp(dlg, appState.mainHelpFile.c_str(), HELP_CONTEXT, kScriptHelpContext);
        return TRUE;
    default: return FALSE;
    }
}

}   // namespace

INT_PTR runScriptDialog(HWND propertyDialog)
{
    return runModalDialog(propertyDialog, "scriptEdit", scriptProc, (LPARAM)propertyDialog);
}
