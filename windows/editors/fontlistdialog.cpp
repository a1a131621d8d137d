/*
 * Runs the modal dialog that picks a field's font and edits a working list of fonts. Opening it
 * seeds the caller's state from the field and its dialog the first time, then takes a snapshot.
 * The handlers change the state's font vector and the list box in step, so row i of the box is
 * always entry i of the vector. OK turns the controls into an index or expression plus change
 * flags, while Cancel copies the snapshot back. The field and dialog are only read here.
 */
#include "windows/editors/fontlistdialog.h"

#include <cstdio>
#include <cstring>

#include "resources/resource.h"
#include "services/appstate.h"
#include "services/help.h"
#include "services/messages.h"
#include "services/modaldialog.h"
#include "services/windowutil.h"
#include "windows/editors/dialogfont.h"

namespace {

constexpr int kFontListHelpContext = 195;

// Lives for one opening of the dialog and is reached through DWLP_USER. The state belongs to the
// caller and outlasts it.
struct FontListData {
    const SheetDialog* dialog;
    const DlgItem* item;
    FontListState* state;
    FontListState before;   // what Cancel gives back
};

HWND fontList(HWND dlg) { return GetDlgItem(dlg, IDC_FONTLIST_FONTS); }
int selectedRow(HWND dlg) { return (int)SendMessageA(fontList(dlg), LB_GETCURSEL, 0, 0); }

// Must run after anything that alters the mode, the selection or the number of rows, since the
// list box sends no LBN_SELCHANGE for a selection set by the program.
void updateControls(HWND dlg, const FontListState& state)
{
    int row = selectedRow(dlg);
    int count = (int)state.fonts.size();
    EnableWindow(GetDlgItem(dlg, IDC_FONTLIST_INDEX), state.mode == IDC_FONTLIST_USE_INDEX);
    EnableWindow(GetDlgItem(dlg, IDC_FONTLIST_EXPRESSION), state.mode == IDC_FONTLIST_USE_EXP);
    // The number shown is 1-based, so row 0 reads "1"; the dashes stay when another choice is
    // active or no row is selected.
    char number[16] = "--";
    if (state.mode == IDC_FONTLIST_USE_INDEX && row >= 0)
        snprintf(number, sizeof number, "%d", row + 1);
    SetDlgItemTextA(dlg, IDC_FONTLIST_INDEX, number);
    // These two depend on the count alone, so they can be pressed with no row selected; their
    // handlers check the row themselves.
    EnableWindow(GetDlgItem(dlg, IDC_FONTLIST_CHANGE), count > 0);
    EnableWindow(GetDlgItem(dlg, IDC_FONTLIST_DELETE), count > 0);
    EnableWindow(GetDlgItem(dlg, IDC_FONTLIST_UP), row > 0);
    // With three fonts, rows 0 and 1 can move down and row 2 cannot.
    EnableWindow(GetDlgItem(dlg, IDC_FONTLIST_DOWN), row >= 0 && row < count - 1);
}

// Inserts the row for an entry already in the vector, or replaces it when insert is false. A list
// box cannot change a row's text in place, so replacing means delete and insert, which loses the
// selection if that row had it; callers select again afterwards.
void showRow(HWND dlg, const FontListState& state, int row, bool insert)
{
    HWND list = fontList(dlg);
    std::string text = describeFont(state.fonts[row]);
    // Only the displayed text is cut; the entry in the vector stays whole.
    if (text.size() > 255)
        text.resize(255);
    if (!insert)
        SendMessageA(list, LB_DELETESTRING, row, 0);
    SendMessageA(list, LB_INSERTSTRING, row, (LPARAM)text.c_str());
}

BOOL init(HWND dlg, FontListData* data)
{
    SetWindowLongPtrA(dlg, DWLP_USER, (LONG_PTR)data);
    FontListState& state = *data->state;
    // Seeding happens once per state, so a later opening continues from the edits already made
    // instead of reading the field again.
    if (!state.initialised) {
        state = FontListState();
        state.fontIndex = data->item->fontIndex;
        state.fontExp = data->item->fontExp ? data->item->fontExp : "";
        for (int i = 0; i < data->dialog->fontCount && data->dialog->fonts; i++)
            state.fonts.push_back(data->dialog->fonts[i].spec);
        state.initialised = true;
    }
    // Taken after seeding, so cancelling the first opening still leaves an initialised state
    // holding the field's own values.
    data->before = state;
    char label[32] = "";
    GetDlgItemTextA(dlg, IDC_FONTLIST_DEFAULT, label, 30);
    std::string font = describeFont(data->dialog->font);
    if (font.size() > 31)
        font.resize(31);
    std::string caption = std::string(label) + " (" + font + ")";
    SetDlgItemTextA(dlg, IDC_FONTLIST_DEFAULT, caption.c_str());
    // A list index wins over an expression, and the dialog font is the choice when neither is set.
    if (state.fontIndex > 0)
        state.mode = IDC_FONTLIST_USE_INDEX;
    else if (!state.fontExp.empty())
        state.mode = IDC_FONTLIST_USE_EXP;
    else
        state.mode = IDC_FONTLIST_DEFAULT;
    // On the first opening the snapshot was taken before a mode was known; without this, Cancel
    // would hand back mode 0, which is none of the three choices.
    if (!data->before.initialised || data->before.mode == 0)
        data->before.mode = state.mode;
    state.initialMode = state.mode;
    CheckRadioButton(dlg, IDC_FONTLIST_DEFAULT, IDC_FONTLIST_USE_INDEX, state.mode);
    SetDlgItemTextA(dlg, IDC_FONTLIST_EXPRESSION, state.fontExp.c_str());
    for (int i = 0; i < (int)state.fonts.size(); i++)
        showRow(dlg, state, i, true);
    // The index is 1-based and the rows are 0-based: index 3 selects row 2.
    if (state.fontIndex > 0)
        SendMessageA(fontList(dlg), LB_SETCURSEL, state.fontIndex - 1, 0);
    updateControls(dlg, state);
    return TRUE;
}

void addFont(HWND dlg, FontListState& state)
{
    FontSpec font = {};
    if (!chooseDlgFont(dlg, font))
        return;
    // The new font goes below the selected row. With row 1 selected it becomes row 2; with no
    // selection, -1 + 1 puts it at the front.
    int at = selectedRow(dlg) + 1;
    state.fonts.insert(state.fonts.begin() + at, font);
    showRow(dlg, state, at, true);
    SendMessageA(fontList(dlg), LB_SETCURSEL, at, 0);
    state.listChanged = true;
    updateControls(dlg, state);
}

void changeFont(HWND dlg, FontListState& state)
{
    int row = selectedRow(dlg);
    if (row < 0 || row >= (int)state.fonts.size())
        return;
    // The chooser works directly on the vector's entry, and the row is redrawn only when it
    // reports success.
    if (!chooseDlgFont(dlg, state.fonts[row]))
        return;
    showRow(dlg, state, row, false);
    SendMessageA(fontList(dlg), LB_SETCURSEL, row, 0);
    state.listChanged = true;
}

void deleteFont(HWND dlg, FontListState& state)
{
    int row = selectedRow(dlg);
    if (state.fonts.empty() || row < 0)
        return;
    state.fonts.erase(state.fonts.begin() + row);
    SendMessageA(fontList(dlg), LB_DELETESTRING, row, 0);
    int count = (int)state.fonts.size();
    // Selects the font that moved into the gap, or the new last one. Deleting row 2 of three
    // leaves a count of 2, so row 1 is selected.
    if (count > 0)
        SendMessageA(fontList(dlg), LB_SETCURSEL, row < count ? row : count - 1, 0);
    state.listChanged = true;
    updateControls(dlg, state);
}

// Swaps the selected font with its neighbour; step is -1 for up and 1 for down. At either end of
// the list nothing happens.
void moveFont(HWND dlg, FontListState& state, int step)
{
    int row = selectedRow(dlg), other = row + step;
    if (row < 0 || other < 0 || other >= (int)state.fonts.size())
        return;
    std::swap(state.fonts[row], state.fonts[other]);
    showRow(dlg, state, row, false);
    showRow(dlg, state, other, false);
    // The selection follows the moved font, so the index read from it at OK still means the same
    // font.
    SendMessageA(fontList(dlg), LB_SETCURSEL, other, 0);
    state.listChanged = true;
    updateControls(dlg, state);
}

// Turns the active choice into fontIndex and fontExp, clearing whichever does not apply, so at
// most one of them is set afterwards. choiceChanged is only ever raised here, so a change accepted
// in an earlier opening stays recorded.
void finish(HWND dlg, FontListState& state)
{
    if (state.mode != state.initialMode)
        state.choiceChanged = true;
    if (state.mode == IDC_FONTLIST_DEFAULT) {
        state.fontIndex = 0;
        state.fontExp.clear();
    } else if (state.mode == IDC_FONTLIST_USE_EXP) {
        state.fontIndex = 0;
        std::string text;
        getDlgItemString(dlg, IDC_FONTLIST_EXPRESSION, text);
        if (text != state.fontExp) {
            state.fontExp = text;
            state.choiceChanged = true;
        }
    } else {
        state.fontExp.clear();
        // The index comes from the selection at this moment, which takes in every insertion,
        // deletion and move made before.
        int row = selectedRow(dlg);
        short index = 0;
        if (row < 0)
            showMessageBox(dlg, "No Font Selected", MB_OK | MB_ICONWARNING, "%s",
                           "The font information cannot be saved. No font is selected.");
        else
            index = (short)(row + 1);
        if (index != state.fontIndex)
            state.choiceChanged = true;
        state.fontIndex = index;
    }
}

INT_PTR CALLBACK fontListProc(HWND dlg, UINT msg, WPARAM wParam, LPARAM lParam)
{
    auto* data = (FontListData*)GetWindowLongPtrA(dlg, DWLP_USER);
    if (msg == WM_INITDIALOG)
        return init(dlg, (FontListData*)lParam);
    // Messages that arrive before WM_INITDIALOG find no data stored yet and go to the default
    // handling.
    if (msg != WM_COMMAND || !data)
        return defaultDlgProc(dlg, msg, wParam, lParam);
    FontListState& state = *data->state;
    switch (LOWORD(wParam)) {
    case IDC_FONTLIST_DEFAULT:
    case IDC_FONTLIST_USE_EXP:
    case IDC_FONTLIST_USE_INDEX:
        // The radio buttons' control ids serve as the mode values.
        state.mode = LOWORD(wParam);
        updateControls(dlg, state);
        return TRUE;
    case IDC_FONTLIST_ADD: addFont(dlg, state); return TRUE;
    case IDC_FONTLIST_CHANGE: changeFont(dlg, state); return TRUE;
    case IDC_FONTLIST_DELETE: deleteFont(dlg, state); return TRUE;
    case IDC_FONTLIST_UP: moveFont(dlg, state, -1); return TRUE;
    case IDC_FONTLIST_DOWN: moveFont(dlg, state, 1); return TRUE;
    case IDC_FONTLIST_FONTS:
        if (HIWORD(wParam) == LBN_SELCHANGE)
            updateControls(dlg, state);
        else if (HIWORD(wParam) == LBN_DBLCLK)
            PostMessageA(dlg, WM_COMMAND, IDC_FONTLIST_CHANGE, 0);
        return TRUE;
    case IDOK:
        finish(dlg, state);
        EndDialog(dlg, 2);
        return TRUE;
    case IDCANCEL:
        // Restores the fonts and both change flags together, so edits from an earlier opening that
        // ended with OK survive.
        state = data->before;
        EndDialog(dlg, 2);
        return TRUE;
    case IDC_HELP_BUTTON:
        callWinHelp(dlg, appState.mainHelpFile.c_str(), HELP_CONTEXT, kFontListHelpContext);
        return TRUE;
    default: return FALSE;
    }
}

}   // namespace

void runFontListDialog(HWND owner, const SheetDialog* dialog, const DlgItem* item, FontListState& state)
{
    // The data sits on this stack frame, which works because the dialog has ended before the call
    // returns.
    FontListData data = {dialog, item, &state, {}};
    runModalDialog(owner, "FontListEdit", fontListProc, (LPARAM)&data);
}
