/*
 * Runs a modal dialog that edits a page's four margins and its footer switch. The margins are
 * edited in a working copy, and the page is written only on OK, so Cancel leaves it as it was. The
 * measuring unit is an application-wide preference instead: it changes at once and stays changed
 * after Cancel.
 */
#include "windows/printing/textpagesetupdialog.h"

#include "resources/resource.h"
#include "services/appstate.h"
#include "services/help.h"
#include "services/modaldialog.h"
#include "services/windowutil.h"
#include "windows/printing/lengthunits.h"
#include "windows/printing/pagesetupdialog.h"

namespace {

constexpr DWORD kTextPageSetupHelp = 227;

struct TextPageSetupState {
    PageInfo* page;
    short margins[4];   // the dialog's working margins, in the block's order
};

INT_PTR CALLBACK textPageSetupDlgProc(HWND dlg, UINT msg, WPARAM wParam, LPARAM lParam)
{
    // Null for messages that arrive before WM_INITDIALOG stores the pointer, so only later cases
    // may use it.
    auto* state = reinterpret_cast<TextPageSetupState*>(GetWindowLongPtrA(dlg, DWLP_USER));
    switch (msg) {
    case WM_INITDIALOG:
        SetWindowLongPtrA(dlg, DWLP_USER, lParam);
        state = reinterpret_cast<TextPageSetupState*>(lParam);
        centerOverFrame(dlg);
        showPageMargins(dlg, appPreferences.measure, state->margins);
        CheckDlgButton(dlg, IDC_PAGESETUP_FOOTERS, state->page->showFooters ? BST_CHECKED : BST_UNCHECKED);
        return TRUE;
    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        case IDC_PAGESETUP_INCHES:
        case IDC_PAGESETUP_CENTIMETRES: {
            int unit = LOWORD(wParam) == IDC_PAGESETUP_INCHES ? MEASURE_INCHES : MEASURE_CENTIMETRES;
            // The fields are still in the old unit, so they must be read under it before the
            // preference changes; a failed read keeps the old unit.
            if (unit != appPreferences.measure && readPageMargins(dlg, appPreferences.measure, state->margins))
                appPreferences.measure = unit;
            showPageMargins(dlg, appPreferences.measure, state->margins);
            return TRUE;
        }
        case IDOK:
            // A failed read leaves the dialog open and the page untouched.
            if (!readPageMargins(dlg, appPreferences.measure, state->margins))
                return TRUE;
            state->page->leftMargin = state->margins[0];
            state->page->rightMargin = state->margins[1];
            state->page->topMargin = state->margins[2];
            state->page->bottomMargin = state->margins[3];
            state->page->showFooters = IsDlgButtonChecked(dlg, IDC_PAGESETUP_FOOTERS) == BST_CHECKED;
            EndDialog(dlg, IDOK);
            return TRUE;
        case IDCANCEL: EndDialog(dlg, IDCANCEL); return TRUE;
        case IDC_HELP_BUTTON:
            callWinHelp(dlg, appState.mainHelpFile.c_str(), HELP_CONTEXT, kTextPageSetupHelp);
            return TRUE;
        default: break;
        }
        break;
    default: break;
    }
    return defaultDlgProc(dlg, msg, wParam, lParam);
}

}   // namespace

// True only when OK closed the dialog; a null page gives false without showing it. The state can
// live on this stack because the call is modal.
bool textPageSetup(PageInfo* page, HWND owner)
{
    if (!page)
        return false;
    TextPageSetupState state{page, {page->leftMargin, page->rightMargin, page->topMargin, page->bottomMargin}};
    return runModalDialog(owner, "TextPageSetup", textPageSetupDlgProc, (LPARAM)&state) == IDOK;
}
