/*
 * Asks what to do with a name that clashes in a merge, by putting the name into the dialog's own
 * text and returning the id of the button pressed.
 */
#include "windows/datasheets/datasheetmerge.h"

#include <cstdio>

#include "resources/resource.h"
#include "services/appstate.h"
#include "services/help.h"
#include "services/modaldialog.h"

namespace {

constexpr int kMergeConflictHelpContext = 137;

INT_PTR CALLBACK mergeConflictDlgProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam)
{
    switch (msg) {
    case WM_INITDIALOG: {
        char format[256] = "";
        GetDlgItemTextA(dialog, IDC_MERGE_TEXT, format, sizeof format);
        char text[512];
        // The control's text serves as the format and must hold one %s for the name. At most 255
        // characters of format, less the 2 of %s, plus 255 of name make 508, which fits.
        snprintf(text, sizeof text, format, (const char*)lParam);
        SetDlgItemTextA(dialog, IDC_MERGE_TEXT, text);
        return TRUE;
    }
    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        case IDCANCEL:
        case MERGE_KEEP:
        case MERGE_OVERWRITE:
        case MERGE_KEEP_BOTH:
        case MERGE_KEEP_ALL:
        case MERGE_OVERWRITE_ALL:
        // The button ids double as the dialog's result, so the caller can tell each choice from
        // IDCANCEL.
        case MERGE_BOTH_ALL: EndDialog(dialog, LOWORD(wParam)); return TRUE;
        case IDC_HELP_BUTTON:
            callWinHelp(dialog, appState.mainHelpFile.c_str(), HELP_CONTEXT, kMergeConflictHelpContext);
            return TRUE;
        default: break;
        }
        break;
    default: break;
    }
    return defaultDlgProc(dialog, msg, wParam, lParam);
}

}   // namespace

INT_PTR runMergeConflictDialog(HWND owner, const char* name)
{
    // the text names it once: a name as long as a whole line is cut
    char shown[256];
    snprintf(shown, sizeof shown, "%s", name ? name : "");
    // The local buffer may be passed by pointer because the dialog is modal and ends before this
    // function returns.
    return runModalDialog(owner, "mergeConflict", mergeConflictDlgProc, (LPARAM)shown);
}
