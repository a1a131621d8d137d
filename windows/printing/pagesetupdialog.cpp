/*
 * Lets the user edit the margins and text format of a page setup block, and carries a sheet's
 * filter from disk through that dialog and back. setupFilterPage finds and reads the filter, then
 * hands its block to runPageSetupDialog, whose dialog procedure changes the block in place. A copy
 * taken at opening lets Cancel undo those changes. The fields are shown and read in the unit held
 * in appPreferences.measure, so that setting changes only after the fields have been read in the
 * old unit.
 */
#include "windows/printing/pagesetupdialog.h"

#include <string>

#include "model/searchpath.h"
#include "model/sheet.h"
#include "resources/resource.h"
#include "services/appstate.h"
#include "services/help.h"
#include "services/modaldialog.h"
#include "services/windowutil.h"
#include "windows/printing/filterfile.h"
#include "windows/printing/lengthunits.h"
#include "windows/printing/setfiltersdialog.h"
#include "windows/printing/textpropertiesdialog.h"

namespace {

constexpr DWORD kPageSetupHelp = 146;
// Same order as the margin arrays: left, right, top, bottom. The helpers pair control i with
// margins[i], so this table, marginsFrom and marginsTo must change together.
const int kMarginControls[4] = {IDC_PAGESETUP_LEFT, IDC_PAGESETUP_RIGHT, IDC_PAGESETUP_TOP, IDC_PAGESETUP_BOTTOM};

void marginsFrom(const PageInfo* page, short margins[4])
{
    margins[0] = page->leftMargin;
    margins[1] = page->rightMargin;
    margins[2] = page->topMargin;
    margins[3] = page->bottomMargin;
}

void marginsTo(PageInfo* page, const short margins[4])
{
    page->leftMargin = margins[0];
    page->rightMargin = margins[1];
    page->topMargin = margins[2];
    page->bottomMargin = margins[3];
}

// Lives on the stack of runPageSetupDialog for as long as the modal dialog runs; the window holds
// only a pointer to it.
struct PageSetupState {
    PageSetupData* data;
    PageInfo saved;   // the block at opening, for Cancel
};

INT_PTR CALLBACK pageSetupDlgProc(HWND dlg, UINT msg, WPARAM wParam, LPARAM lParam)
{
    auto* state = reinterpret_cast<PageSetupState*>(GetWindowLongPtrA(dlg, DWLP_USER));
    switch (msg) {
    case WM_INITDIALOG: {
        SetWindowLongPtrA(dlg, DWLP_USER, lParam);
        state = reinterpret_cast<PageSetupState*>(lParam);
        centerOverFrame(dlg);
        SetDlgItemTextA(dlg, IDC_PAGESETUP_NAME, state->data->filterName ? state->data->filterName : "");
        short margins[4];
        marginsFrom(state->data->page, margins);
        showPageMargins(dlg, appPreferences.measure, margins);
        return TRUE;
    }
    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        case IDC_PAGESETUP_INCHES:
        case IDC_PAGESETUP_CENTIMETRES: {
            int unit = LOWORD(wParam) == IDC_PAGESETUP_INCHES ? MEASURE_INCHES : MEASURE_CENTIMETRES;
            short margins[4];
            marginsFrom(state->data->page, margins);
            // The typed numbers still belong to the old unit, so they are read and stored before
            // the unit changes. If one does not read, the unit stays, and the redisplay below puts
            // back the stored margins and the old radio button.
            if (unit != appPreferences.measure && readPageMargins(dlg, appPreferences.measure, margins)) {
                marginsTo(state->data->page, margins);
                appPreferences.measure = unit;
            }
            marginsFrom(state->data->page, margins);
            showPageMargins(dlg, appPreferences.measure, margins);
            return TRUE;
        }
        case IDC_PAGESETUP_FORMAT: editTextProperties(dlg, &state->data->page->text); return TRUE;
        case IDOK: {
            short margins[4];
            marginsFrom(state->data->page, margins);
            if (!readPageMargins(dlg, appPreferences.measure, margins))
                return TRUE;
            marginsTo(state->data->page, margins);
            EndDialog(dlg, IDOK);
            return TRUE;
        }
        case IDCANCEL: {
            short margins[4];
            // A unit switch may already have stored typed margins in the block, so they are put
            // back too. The chosen unit itself is kept.
            marginsFrom(&state->saved, margins);
            marginsTo(state->data->page, margins);
            // A text format edited meanwhile is dropped with the rest.
            copyTextProperties(&state->data->page->text, &state->saved.text);
            EndDialog(dlg, IDCANCEL);
            return TRUE;
        }
        case IDC_HELP_BUTTON:
            callWinHelp(dlg, appState.mainHelpFile.c_str(), HELP_CONTEXT, kPageSetupHelp);
            return TRUE;
        default: break;
        }
        break;
    default: break;
    }
    return defaultDlgProc(dlg, msg, wParam, lParam);
}

}   // namespace

bool readPageMargins(HWND dialog, int unit, short margins[4])
{
    short read[4];
    for (int i = 0; i < 4; i++) {
        // Each value is read into a local array that starts from the caller's margin. If the top
        // margin fails, the left and right values already read are dropped with it.
        read[i] = margins[i];
        if (!readMeasurement(dialog, kMarginControls[i], unit, &read[i])) {
            HWND field = GetDlgItem(dialog, kMarginControls[i]);
            SetFocus(field);
            // Selects the whole text, so that typing replaces the unreadable entry.
            SendMessageA(field, EM_SETSEL, 0, -1);
            return false;
        }
    }
    for (int i = 0; i < 4; i++)
        margins[i] = read[i];
    return true;
}

void showPageMargins(HWND dialog, int unit, const short margins[4])
{
    for (int i = 0; i < 4; i++)
        showMeasurement(dialog, kMarginControls[i], unit, margins[i]);
    CheckRadioButton(dialog, IDC_PAGESETUP_INCHES, IDC_PAGESETUP_CENTIMETRES,
                     unit == MEASURE_INCHES ? IDC_PAGESETUP_INCHES : IDC_PAGESETUP_CENTIMETRES);
}

INT_PTR runPageSetupDialog(HWND owner, PageSetupData& data)
{
    // The plain copy also takes the array pointers of the live text format. They are cleared in
    // the copy before copyTextProperties fills it, so that the two blocks never share arrays.
    PageSetupState state{&data, *data.page};
    // The saved block owns its own copy of the text format's arrays.
    state.saved.text = TextProperties{};
    copyTextProperties(&state.saved.text, &data.page->text);
    INT_PTR result = runModalDialog(owner, "PageSetup", pageSetupDlgProc, (LPARAM)&state);
    // Needed after OK and Cancel alike; the arrays of the edited block stay with the caller.
    freeTextProperties(&state.saved.text);
    return result;
}

bool setupFilterPage(HWND owner, Sheet* sheet)
{
    if (!sheet)
        return false;
    if (!*sheet->filter && !chooseFilters(owner, sheet))
        return false;
    // chooseFilters can report success and still leave the sheet without a filter, so the name is
    // tested again.
    if (!*sheet->filter)
        return false;
    std::string path;
    // A name not found on the search path is tried as it stands. The same path serves reading and
    // writing, so the edit goes back to the file it came from.
    if (!findOnSearchPath(sheet->gameSystem, sheet->filter, path))
        path = sheet->filter;
    PrintFilter filter{};
    if (!readFilter(sheet, path.c_str(), &filter, 0))
        return false;
    PageSetupData data{sheet->filter, &filter.pageSetup};
    bool written = false;
    if (runPageSetupDialog(owner, data) == IDOK)
        written = writeFilter(path.c_str(), &filter) != 0;
    freeFilter(&filter);
    freeTextProperties(&filter.pageSetup.text);
    return written;
}
