/*
 * Lets the user edit one name in a modal dialog: the address of the caller's string travels as the
 * init parameter, waits in DWLP_USER and is written through only when OK is accepted.
 */
#include "windows/datasheets/datasheetsublistdialog.h"

#include "resources/resource.h"
#include "services/appstate.h"
#include "services/help.h"
#include "services/modaldialog.h"

namespace {

constexpr int kSublistHelpContext = 126;
constexpr int kSublistNameLimit = 32;

void enableOk(HWND dialog)
{
    EnableWindow(GetDlgItem(dialog, IDOK), GetWindowTextLengthA(GetDlgItem(dialog, IDC_DSSUBLIST_NAME)) > 0);
}

INT_PTR CALLBACK sublistDlgProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam)
{
    switch (msg) {
    case WM_INITDIALOG: {
        SetWindowLongPtrA(dialog, DWLP_USER, lParam);
        auto* name = reinterpret_cast<std::string*>(lParam);
        SendDlgItemMessageA(dialog, IDC_DSSUBLIST_NAME, EM_LIMITTEXT, kSublistNameLimit, 0);
        SetDlgItemTextA(dialog, IDC_DSSUBLIST_NAME, name->c_str());
        // Set here as well as on EN_CHANGE, so that OK starts out disabled when the dialog opens
        // on an empty name.
        enableOk(dialog);
        return TRUE;
    }
    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        case IDC_DSSUBLIST_NAME:
            if (HIWORD(wParam) == EN_CHANGE)
                enableOk(dialog);
            return TRUE;
        case IDOK: {
            auto* name = reinterpret_cast<std::string*>(GetWindowLongPtrA(dialog, DWLP_USER));
            // One byte more than the edit limit, so 32 characters and the terminating null fit.
            char text[kSublistNameLimit + 1] = "";
            GetDlgItemTextA(dialog, IDC_DSSUBLIST_NAME, text, sizeof text);
            // Returning without EndDialog keeps the dialog open and the caller's string as it was
            // when the field is empty.
            if (!*text)
                return TRUE;
            *name = text;
            EndDialog(dialog, IDOK);
            return TRUE;
        }
        case IDCANCEL: EndDialog(dialog, IDCANCEL); return TRUE;
        case IDC_HELP_BUTTON:
            callWinHelp(dialog, appState.mainHelpFile.c_str(), HELP_CONTEXT, kSublistHelpContext);
            return TRUE;
        default: break;
        }
        break;
    default: break;
    }
    return defaultDlgProc(dialog, msg, wParam, lParam);
}

}   // namespace

INT_PTR runDataSheetSublistDialog(HWND owner, std::string& name)
{
    return runModalDialog(owner, "datasheetSublist", sublistDlgProc, (LPARAM)&name);
}
