/*
 * Runs the modal search and change dialog over a search position that the caller owns. The choices
 * live in the settings object that searchSettings() returns: check boxes, radio buttons and combo
 * boxes write to it as they are used, while the two text boxes are read later, when a command
 * needs their text. updateControls derives the enabled state of the controls from those settings.
 * A search goes through findAndShow, which moves the position on, fills the found fields and turns
 * the change buttons on or off with the result.
 */
#include "windows/lists/searchdialog.h"

#include <cstring>

#include "items/optioneditrecord.h"
#include "items/optionstep.h"
#include "items/optionvalue.h"
#include "model/itemcopy.h"
#include "resources/resource.h"
#include "services/appstate.h"
#include "services/help.h"
#include "services/messages.h"
#include "services/modaldialog.h"
#include "services/windowutil.h"
#include "windows/itemdialogs/newoptiondialog.h"
#include "windows/itemdialogs/optioneditdialog.h"
#include "windows/itemdialogs/selectoptiondialog.h"
#include "windows/lists/searchchange.h"

namespace {

constexpr int kTextLimit = 255;

// An id without a string gives an empty result, which fillCombos takes as the end of the field
// labels.
std::string loadText(UINT id)
{
    char text[256] = "";
    return LoadStringA(GetModuleHandleA(nullptr), id, text, sizeof text) > 0 ? text : "";
}

void addRow(HWND combo, UINT id)
{
    std::string label = loadText(id);
    int row = (int)SendMessageA(combo, CB_ADDSTRING, 0, (LPARAM)label.c_str());
    SendMessageA(combo, CB_SETITEMDATA, row, id);
}

// Both combo boxes: their first row, the field labels, and for the target "Option".
void fillCombos(HWND dialog)
{
    HWND field = GetDlgItem(dialog, IDC_SEARCH_FIELD);
    HWND target = GetDlgItem(dialog, IDC_SEARCH_TARGET);
    // The order of adding matters. Row 0 has a fixed meaning in each box and field i lands in row
    // i + 1, so field 2 is row 3. updateControls and the Replace button rely on row 0 of the
    // target being the same-field entry.
    addRow(field, IDS_SEARCH_ALL_FIELDS);
    addRow(target, IDS_SEARCH_SAME_FIELD);
    for (int i = 0; i < SF_COUNT; i++) {
        if (loadText(searchFieldLabelId(i)).empty())
            break;
        addRow(field, searchFieldLabelId(i));
        addRow(target, searchFieldLabelId(i));
    }
    addRow(target, IDS_SEARCH_OPTION);
}

// Compares the id and not the row, since the row of this last entry depends on how many field
// labels were found.
bool optionTarget(const SearchSettings& s) { return s.targetId == IDS_SEARCH_OPTION; }

std::string dialogText(HWND dialog, int id)
{
    char text[kTextLimit + 1] = "";
    GetDlgItemTextA(dialog, id, text, sizeof text);
    return text;
}

void readTexts(HWND dialog, SearchSettings& s)
{
    s.findText = dialogText(dialog, IDC_SEARCH_FIND_TEXT);
    // With an option as target the box shows the formatted option line, so reading it would
    // replace the typed value kept in newValue.
    if (!optionTarget(s))
        s.newValue = dialogText(dialog, IDC_SEARCH_NEW_VALUE);
}

void enable(HWND dialog, int id, bool on) { EnableWindow(GetDlgItem(dialog, id), on); }

// Brings the controls in line with the settings; it has to run after a change to matchAnything,
// regularExpression, action, targetId or chosenOption.
void updateControls(HWND dialog, const SearchSettings& s)
{
    enable(dialog, IDC_SEARCH_FIND_TEXT, !s.matchAnything);
    enable(dialog, IDC_SEARCH_FIND_LABEL, !s.matchAnything);
    enable(dialog, IDC_SEARCH_IGNORE_CASE, !s.regularExpression);
    bool replace = s.action == IDC_SEARCH_REPLACE;
    // Selecting a row by message sends no CBN_SELCHANGE, so this changes only the display; the
    // Replace command resets targetRow and targetId itself.
    if (replace)
        SendDlgItemMessageA(dialog, IDC_SEARCH_TARGET, CB_SETCURSEL, 0, 0);
    enable(dialog, IDC_SEARCH_TARGET, !replace);
    enable(dialog, IDC_SEARCH_TARGET_LABEL, !replace);
    bool option = optionTarget(s);
    bool value = s.action != IDC_SEARCH_DELETE && !option;
    enable(dialog, IDC_SEARCH_NEW_VALUE, value);
    enable(dialog, IDC_SEARCH_NEW_VALUE_LABEL, value);
    enable(dialog, IDC_SEARCH_OPTION_SELECT, option);
    enable(dialog, IDC_SEARCH_OPTION_LABEL, option);
    enable(dialog, IDC_SEARCH_OPTION_NEW, option);
    enable(dialog, IDC_SEARCH_OPTION_EDIT, option && s.chosenOption);
    if (option) {
        char line[129] = "";
        if (s.chosenOption)
            formatModifierLine(s.chosenOption, line, sizeof line);
        SetDlgItemTextA(dialog, IDC_SEARCH_NEW_VALUE, line);
    }
    // Disabling the control that has the focus can leave the dialog without one, and keys would
    // then reach no control, so OK becomes the default button and takes the focus.
    if (!GetFocus() || !IsChild(dialog, GetFocus())) {
        SendMessageA(dialog, DM_SETDEFID, IDOK, 0);
        SetFocus(GetDlgItem(dialog, IDOK));
    }
}

void showFound(HWND dialog, const SearchPosition& p)
{
    std::string name, label, text;
    if (p.current && p.field >= 0) {
        name = p.current->name ? p.current->name : "";
        label = loadText(searchFieldLabelId(p.field));
        bool absent = false;
        searchFieldText(p.current, p.option, p.field, text, &absent);
    }
    SetDlgItemTextA(dialog, IDC_SEARCH_FOUND_ITEM, name.c_str());
    SetDlgItemTextA(dialog, IDC_SEARCH_FOUND_FIELD, label.c_str());
    SetDlgItemTextA(dialog, IDC_SEARCH_FOUND_TEXT, text.c_str());
}

void enableChange(HWND dialog, bool on)
{
    enable(dialog, IDC_SEARCH_CHANGE, on);
    enable(dialog, IDC_SEARCH_CHANGE_ALL, on);
}

// Finds the next match and shows it; `notFound` is the message when there is none.
void findAndShow(HWND dialog, SearchPosition& p, const SearchSettings& s, const char* notFound)
{
    bool found = findNextMatch(p, s);
    enableChange(dialog, found);
    if (found) {
        showFound(dialog, p);
        showSearchItem(p);
        return;
    }
    SetDlgItemTextA(dialog, IDC_SEARCH_FOUND_ITEM, "(None found)");
    SetDlgItemTextA(dialog, IDC_SEARCH_FOUND_FIELD, "");
    SetDlgItemTextA(dialog, IDC_SEARCH_FOUND_TEXT, "");
    showMessage("%s", notFound);
}

// New, Edit and Select of the option the target "Option" sets or adds.
void chooseOption(HWND dialog, SearchPosition& p, int id)
{
    SearchSettings& s = searchSettings();
    // Set before any branch opens a dialog, since none of the dialog calls is given the sheet or
    // the item.
    optionEditTarget.sheet = p.sheet;
    optionEditTarget.item = p.current;
    if (id == IDC_SEARCH_OPTION_SELECT) {
        OptionDef* chosen = nullptr;
        if (chooseOptionDefinition(dialog, &chosen) == 1 && chosen)
            chooseSearchOption(&chosen->leaf);
        return;
    }
    OptionEditRecord record;
    std::memset(&record, 0, sizeof record);
    // A new option passes through two dialogs, and cancelling either leaves the chosen option as
    // it was; Edit starts from the present option and needs only the second.
    if (id == IDC_SEARCH_OPTION_NEW) {
        record.kind = kNoFolderKind;
        if (runNewOptionDialog(dialog, record, false) != IDOK)
            return;
    } else {
        if (!s.chosenOption)
            return;
        optionToEditRecord(s.chosenOption, &record);
    }
    if (runEditAdjDialog(dialog, record, true) != IDOK)
        return;
    // The replacement is built completely before the old option is given up, so a failure keeps
    // the former choice. A null leaf gets the out-of-memory message; a leaf the record could not
    // fill is freed here.
    OptionLeaf* option = newOptionLeaf();
    if (!option || !optionFromEditRecord(&record, option)) {
        if (option)
            freeOptionLeaf(option);
        else
            showMessageId(MB_ICONEXCLAMATION, IDS_NO_MEMORY);
        return;
    }
    freeSearchOption();
    s.chosenOption = option;
}

// The position pointer arrives with WM_INITDIALOG and is kept in DWLP_USER; until then p is null
// and commands go to the default handler.
INT_PTR CALLBACK searchDlgProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam)
{
    auto* p = reinterpret_cast<SearchPosition*>(GetWindowLongPtrA(dialog, DWLP_USER));
    SearchSettings& s = searchSettings();
    switch (msg) {
    case WM_INITDIALOG: {
        p = reinterpret_cast<SearchPosition*>(lParam);
        SetWindowLongPtrA(dialog, DWLP_USER, lParam);
        fillCombos(dialog);
        SendDlgItemMessageA(dialog, IDC_SEARCH_FIELD, CB_SETCURSEL, s.fieldRow, 0);
        SendDlgItemMessageA(dialog, IDC_SEARCH_TARGET, CB_SETCURSEL, s.targetRow, 0);
        CheckRadioButton(dialog, IDC_SEARCH_REPLACE, IDC_SEARCH_DELETE, s.action);
        enableChange(dialog, false);
        SendDlgItemMessageA(dialog, IDC_SEARCH_FIND_TEXT, EM_LIMITTEXT, kTextLimit, 0);
        SendDlgItemMessageA(dialog, IDC_SEARCH_NEW_VALUE, EM_LIMITTEXT, kTextLimit, 0);
        SetDlgItemTextA(dialog, IDC_SEARCH_FIND_TEXT, s.findText.c_str());
        SetDlgItemTextA(dialog, IDC_SEARCH_NEW_VALUE, s.newValue.c_str());
        CheckDlgButton(dialog, IDC_SEARCH_MATCH_ANYTHING, s.matchAnything ? BST_CHECKED : BST_UNCHECKED);
        CheckDlgButton(dialog, IDC_SEARCH_IGNORE_CASE, s.ignoreCase ? BST_CHECKED : BST_UNCHECKED);
        CheckDlgButton(dialog, IDC_SEARCH_CURRENT_LIST, s.currentListOnly ? BST_CHECKED : BST_UNCHECKED);
        CheckDlgButton(dialog, IDC_SEARCH_REGEX, s.regularExpression ? BST_CHECKED : BST_UNCHECKED);
        centerOverFrame(dialog);
        // The focus is set before updateControls, so it can stay where it is if that control
        // remains enabled. With match anything and Delete, the value box is disabled and OK gets
        // the focus.
        HWND focus = GetDlgItem(dialog, s.matchAnything ? IDC_SEARCH_NEW_VALUE : IDC_SEARCH_FIND_TEXT);
        SetFocus(focus);
        if (!s.matchAnything)
            SendMessageA(focus, EM_SETSEL, 0, -1);
        updateControls(dialog, s);
        return FALSE;
    }
    case WM_COMMAND: {
        if (!p)
            break;
        int id = LOWORD(wParam);
        auto checked = [&] { return IsDlgButtonChecked(dialog, id) == BST_CHECKED; };
        switch (id) {
        case IDOK:
            readTexts(dialog, s);
            findAndShow(dialog, *p, s, "No match found.");
            return TRUE;
        case IDC_SEARCH_CHANGE:
            readTexts(dialog, s);
            applySearchChange(*p, s);
            findAndShow(dialog, *p, s, "No more matches found.");
            return TRUE;
        case IDC_SEARCH_CHANGE_ALL:
            readTexts(dialog, s);
            changeAllMatches(*p, s);
            // After the whole run no shown match is left to change. The button just pressed may
            // hold the focus while it is disabled, so updateControls comes next.
            enableChange(dialog, false);
            updateControls(dialog, s);
            SetDlgItemTextA(dialog, IDC_SEARCH_FOUND_ITEM, "");
            SetDlgItemTextA(dialog, IDC_SEARCH_FOUND_FIELD, "");
            SetDlgItemTextA(dialog, IDC_SEARCH_FOUND_TEXT, "");
            return TRUE;
        case IDCANCEL:
            // Closing keeps the typed texts too; the other choices were stored as they were made,
            // so Cancel undoes nothing.
            readTexts(dialog, s);
            EndDialog(dialog, IDCANCEL);
            return TRUE;
        case IDC_HELP_BUTTON:
            callWinHelp(dialog, appState.mainHelpFile.c_str(), HELP_CONTEXT, HELP_SEARCH_DIALOG);
            return TRUE;
        case IDC_SEARCH_FIELD:
            if (HIWORD(wParam) == CBN_SELCHANGE)
                s.fieldRow = (int)SendDlgItemMessageA(dialog, id, CB_GETCURSEL, 0, 0);
            return TRUE;
        case IDC_SEARCH_CURRENT_LIST: s.currentListOnly = checked(); return TRUE;
        case IDC_SEARCH_IGNORE_CASE: s.ignoreCase = checked(); return TRUE;
        case IDC_SEARCH_MATCH_ANYTHING:
            s.matchAnything = checked();
            updateControls(dialog, s);
            return TRUE;
        case IDC_SEARCH_REGEX:
            s.regularExpression = checked();
            updateControls(dialog, s);
            return TRUE;
        case IDC_SEARCH_REPLACE:
        case IDC_SEARCH_SET:
        case IDC_SEARCH_ADD:
        case IDC_SEARCH_DELETE:
            if (id == IDC_SEARCH_REPLACE) {
                // The box shows the option line here, so the kept value goes back into it before
                // targetId changes; a later readTexts would otherwise take the option line for the
                // new value.
                if (optionTarget(s))
                    SetDlgItemTextA(dialog, IDC_SEARCH_NEW_VALUE, s.newValue.c_str());
                s.targetRow = 0;
                s.targetId = IDS_SEARCH_SAME_FIELD;
            }
            CheckRadioButton(dialog, IDC_SEARCH_REPLACE, IDC_SEARCH_DELETE, id);
            s.action = id;
            updateControls(dialog, s);
            return TRUE;
        case IDC_SEARCH_TARGET: {
            if (HIWORD(wParam) != CBN_SELCHANGE)
                return TRUE;
            // The former target has to be noted before targetId changes. Example: with 5 typed,
            // choosing the option target saves 5 in newValue and shows the option line; choosing a
            // field again puts 5 back.
            bool wasOption = optionTarget(s);
            if (!wasOption)
                s.newValue = dialogText(dialog, IDC_SEARCH_NEW_VALUE);
            int row = (int)SendDlgItemMessageA(dialog, id, CB_GETCURSEL, 0, 0);
            if (row >= 0) {
                s.targetRow = row;
                s.targetId = (UINT)SendDlgItemMessageA(dialog, id, CB_GETITEMDATA, row, 0);
            }
            if (wasOption && !optionTarget(s))
                SetDlgItemTextA(dialog, IDC_SEARCH_NEW_VALUE, s.newValue.c_str());
            updateControls(dialog, s);
            return TRUE;
        }
        case IDC_SEARCH_OPTION_NEW:
        case IDC_SEARCH_OPTION_EDIT:
        case IDC_SEARCH_OPTION_SELECT:
            chooseOption(dialog, *p, id);
            updateControls(dialog, s);
            return TRUE;
        default: break;
        }
        break;
    }
    default: break;
    }
    return defaultDlgProc(dialog, msg, wParam, lParam);
}

}   // namespace

INT_PTR runSearchDialog(HWND owner, SearchPosition& position)
{
    return runModalDialog(owner, "SearchDlg", searchDlgProc, reinterpret_cast<LPARAM>(&position));
}
