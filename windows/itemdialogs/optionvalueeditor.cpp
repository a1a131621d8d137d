/*
 * Turns the coded text of an item option into dialog fields and back. The first dialog picks one
 * of six forms by the two-character prefix of the record's value, keeps the chosen form as its
 * state, and on OK composes the text again from that form's controls. From there a second dialog
 * can be opened on the same record, which splits and joins the check expression and its message in
 * the same way. Both write straight into the caller's record, and only after their length checks
 * have passed. The free functions at the end join and split list entries and fill or search a
 * combo box of items.
 */
#include "windows/itemdialogs/optionvalueeditor.h"

#include <cstring>
#include <string>
#include <vector>

#include "items/catpattern.h"
#include "items/optionstep.h"
#include "lang/exprapi.h"
#include "lang/exprerror.h"
#include "lang/valuetext.h"
#include "model/dynoptions.h"
#include "model/gamesystem.h"
#include "resources/resource.h"
#include "services/basedialog.h"
#include "services/messages.h"
#include "services/strutil.h"
#include "services/windowutil.h"

namespace {

constexpr int kEditOptionValueHelp = 178;
constexpr int kCheckExpressionHelp = 182;
// The list form refuses a longer text, because cutting it would lose entries. The limit lies below
// kMaxValueText, so an accepted list is not shortened later in writeValue.
constexpr size_t kMaxListValue = 1997;
constexpr size_t kMaxValueText = 1999;
constexpr size_t kMaxCostExpression = 63;
// Limit for the joined check text, while kMaxCheckField limits what can be typed into each of the
// two fields. Both fields can be within their own limit and still be refused together.
constexpr size_t kMaxCheckText = 511;
constexpr int kMaxCheckField = 510;

// The controls each form enables, ended by -1.
constexpr int kPlainControls[] = {IDC_OPTVAL_TEXT, -1};
constexpr int kListControls[] = {IDC_OPTVAL_ENTRIES,
                                 IDC_OPTVAL_ADD,
                                 IDC_OPTVAL_DELETE,
                                 IDC_OPTVAL_UP,
                                 IDC_OPTVAL_DOWN,
                                 IDC_OPTVAL_CHANGE,
                                 IDC_OPTVAL_VALUE,
                                 IDC_OPTVAL_VALUE_LABEL,
                                 IDC_OPTVAL_LABEL,
                                 IDC_OPTVAL_LABEL_LABEL,
                                 -1};
constexpr int kItemRefControls[] = {IDC_OPTVAL_ITEMREF, -1};
constexpr int kToggleControls[] = {IDC_OPTVAL_TOGGLE_ON, IDC_OPTVAL_TOGGLE_TEXT, -1};
constexpr int kExpressionControls[] = {IDC_OPTVAL_COST,
                                       IDC_OPTVAL_CHECK,
                                       IDC_OPTVAL_MESSAGE,
                                       IDC_OPTVAL_COST_LABEL,
                                       IDC_OPTVAL_CHECK_LABEL,
                                       IDC_OPTVAL_MESSAGE_LABEL,
                                       -1};
constexpr int kSetControls[] = {IDC_OPTVAL_SETNAME, -1};

// Ties a form's radio button to the controls that are usable while that form is chosen.
struct FormInfo {
    int id;
    const int* controls;
    int firstControl;   // gets the focus when the form is chosen
};
// setForm hands IDC_OPTVAL_PLAIN and IDC_OPTVAL_SET to CheckRadioButton as the ends of the group,
// so the id of a new form has to lie between them. It also needs a case in onCommand and in
// writeValue.
constexpr FormInfo kForms[] = {
    {IDC_OPTVAL_PLAIN, kPlainControls, IDC_OPTVAL_TEXT},
    {IDC_OPTVAL_LISTFORM, kListControls, IDC_OPTVAL_LABEL},
    {IDC_OPTVAL_ITEMREFFORM, kItemRefControls, IDC_OPTVAL_ITEMREF},
    {IDC_OPTVAL_TOGGLEFORM, kToggleControls, IDC_OPTVAL_TOGGLE_TEXT},
    {IDC_OPTVAL_EXPRFORM, kExpressionControls, IDC_OPTVAL_COST},
    {IDC_OPTVAL_SET, kSetControls, IDC_OPTVAL_SETNAME},
};

// Stops only at the -1, so an array without it would be read past its end.
void enableControls(HWND dialog, const int* ids, bool enable)
{
    for (; *ids != -1; ++ids)
        EnableWindow(GetDlgItem(dialog, *ids), enable);
}

bool hasPrefix(const char* text, const char* prefix) { return strncmp(text, prefix, strlen(prefix)) == 0; }

// What follows the first ';' of the text ("" when there is none).
std::string afterFirstSemicolon(const char* text)
{
    const char* semi = strchr(text, ';');
    return semi ? semi + 1 : "";
}

std::vector<std::string> splitAt(const std::string& text, char separator)
{
    std::vector<std::string> parts;
    size_t start = 0;
    for (;;) {
        size_t at = text.find(separator, start);
        parts.push_back(text.substr(start, at == std::string::npos ? std::string::npos : at - start));
        if (at == std::string::npos)
            return parts;
        start = at + 1;
    }
}

// Holds a reference to the caller's record, which has to outlive the dialog. The value stays
// untouched until writeValue succeeds, so the old value can still be read while the new one is
// being composed.
class EditOptionValueDlg : public BaseDialog {
public:
    EditOptionValueDlg(HWND owner, OptionEditRecord& record)
        : BaseDialog("editOptionValue", owner, kEditOptionValueHelp), record_(record)
    {
    }

    // Chooses the form by prefix and falls back to plain text when none matches. For "?:2;Small,
    // 1;Large, 3" the list receives the entries "Small, 1" and "Large, 3", and the second one is
    // selected.
    INT_PTR onInitDialog() override
    {
        list_ = getItem(IDC_OPTVAL_ENTRIES);
        SendMessageA(getItem(IDC_OPTVAL_TEXT), EM_LIMITTEXT, kMaxValueText, 0);
        const char* value = record_.value;
        int form = IDC_OPTVAL_PLAIN;
        if (hasPrefix(value, "?:")) {
            form = IDC_OPTVAL_LISTFORM;
            const char* semi = strchr(value, ';');
            if (semi)
                for (const std::string& entry : splitAt(semi + 1, ';'))
                    SendMessageA(list_, LB_ADDSTRING, 0, (LPARAM)entry.c_str());
            // The stored number counts from 1 and the list box from 0. "?:0" therefore gives -1,
            // which leaves nothing selected. The entries have to be in the list before this call.
            SendMessageA(list_, LB_SETCURSEL, atoi(value + 2) - 1, 0);
            showSelectedEntry();
        } else if (hasPrefix(value, "?*")) {
            form = IDC_OPTVAL_SET;
            std::string set;
            copyUntilToString(set, value + 2, ";");
            setItemText(IDC_OPTVAL_SETNAME, set);
        } else if (hasPrefix(value, "??")) {
            form = IDC_OPTVAL_EXPRFORM;
            std::vector<std::string> parts = splitAt(value + 2, ';');
            const int fields[] = {IDC_OPTVAL_COST, IDC_OPTVAL_CHECK, IDC_OPTVAL_MESSAGE};
            for (size_t i = 0; i < 3; ++i)
                if (parts.size() > i + 2)
                    setItemText(fields[i], parts[i + 2]);
        } else if (hasPrefix(value, "?!")) {
            form = IDC_OPTVAL_ITEMREFFORM;
            setItemText(IDC_OPTVAL_ITEMREF, value + 2);
        } else if (hasPrefix(value, "?+")) {
            form = IDC_OPTVAL_TOGGLEFORM;
            setChecked(IDC_OPTVAL_TOGGLE_ON, value[2] == '1' ? BST_CHECKED : BST_UNCHECKED);
            setItemText(IDC_OPTVAL_TOGGLE_TEXT, afterFirstSemicolon(value));
        } else {
            setItemText(IDC_OPTVAL_TEXT, value);
        }
        // Comes after the fields are filled, because setForm reads them: the set form saves and
        // restores the name, and the list form enables its buttons by the entries and texts
        // present.
        setForm(form);
        return 0;   // the focus stays where setForm put it
    }

    INT_PTR onCommand(int id, WPARAM wParam, LPARAM lParam) override
    {
        int code = HIWORD(wParam);
        switch (id) {
        case IDOK:
            // A refused value leaves the dialog open with everything the user typed.
            if (writeValue())
                endDialog(IDOK);
            return 1;
        case IDC_OPTVAL_PLAIN:
        case IDC_OPTVAL_LISTFORM:
        case IDC_OPTVAL_ITEMREFFORM:
        case IDC_OPTVAL_TOGGLEFORM:
        case IDC_OPTVAL_EXPRFORM:
        case IDC_OPTVAL_SET:
            if (code == BN_CLICKED)
                setForm(id);
            return 1;
        case IDC_OPTVAL_ADD: addOrChangeEntry(false); return 1;
        case IDC_OPTVAL_CHANGE: addOrChangeEntry(true); return 1;
        case IDC_OPTVAL_DELETE: deleteEntry(); return 1;
        case IDC_OPTVAL_UP: moveEntry(-1); return 1;
        case IDC_OPTVAL_DOWN: moveEntry(1); return 1;
        case IDC_OPTVAL_ENTRIES:
            if (code == LBN_SELCHANGE) {
                showSelectedEntry();
                updateButtons();
            }
            return 1;
        case IDC_OPTVAL_LABEL:
        case IDC_OPTVAL_VALUE:
            if (code == EN_CHANGE)
                updateButtons();
            return 1;
        // The second dialog works on the same record but writes only its checkexp, so it does not
        // disturb the value being edited here.
        case IDC_OPTVAL_CHECKEXP: runOptionCheckExpressionDialog(window(), record_); return 1;
        default: return BaseDialog::onCommand(id, wParam, lParam);
        }
    }

private:
    int entryCount() const { return (int)SendMessageA(list_, LB_GETCOUNT, 0, 0); }
    int selected() const { return (int)SendMessageA(list_, LB_GETCURSEL, 0, 0); }
    // LB_GETTEXT also writes a terminating null, so the buffer is one longer than the text and is
    // trimmed afterwards. An invalid index reports a negative length and gives an empty string.
    std::string entryText(int index) const
    {
        std::string text;
        LRESULT length = SendMessageA(list_, LB_GETTEXTLEN, index, 0);
        if (length > 0) {
            text.resize((size_t)length + 1);
            SendMessageA(list_, LB_GETTEXT, index, (LPARAM)text.data());
            text.resize((size_t)length);
        }
        return text;
    }

    // The one place where form_ changes. It keeps the radio buttons, the enabled controls, the
    // focus and the buttons in step with it, so a form should not be switched by setting form_
    // directly.
    void setForm(int form)
    {
        form_ = form;
        if (form == IDC_OPTVAL_SET) {
            Sheet* sheet = optionEditTarget.sheet;
            GameSystem* gs = sheet ? sheet->gameSystem : nullptr;
            if (gs && gs->dynamicOptions) {
                // The name is read before the combo box is filled and put back afterwards, so
                // filling cannot cost the user what was typed or loaded.
                std::string typed;
                getItemText(IDC_OPTVAL_SETNAME, typed);
                gs->dynamicOptions->fillComboBox(getItem(IDC_OPTVAL_SETNAME));
                setItemText(IDC_OPTVAL_SETNAME, typed);
            }
        }
        CheckRadioButton(window(), IDC_OPTVAL_PLAIN, IDC_OPTVAL_SET, form);
        for (const FormInfo& f : kForms)
            if (f.id != form)
                enableControls(window(), f.controls, false);
        for (const FormInfo& f : kForms)
            if (f.id == form) {
                // The form's controls are enabled before one of them gets the focus, since a
                // disabled control takes no keyboard input.
                enableControls(window(), f.controls, true);
                SetFocus(getItem(f.firstControl));
            }
        updateButtons();
    }

    // Has to run after each change of the entries, the selection or the two entry fields, as the
    // list form's button states are computed from these.
    void updateButtons()
    {
        HWND dlg = window();
        if (form_ == IDC_OPTVAL_LISTFORM) {
            int count = entryCount();
            int sel = selected();
            std::string label, value;
            getItemText(IDC_OPTVAL_LABEL, label);
            getItemText(IDC_OPTVAL_VALUE, value);
            bool typed = !label.empty() || !value.empty();
            EnableWindow(GetDlgItem(dlg, IDOK), count > 0);
            EnableWindow(GetDlgItem(dlg, IDC_OPTVAL_DELETE), count > 0);
            // Up needs an entry above the selected one and Down an entry below it. With three
            // entries and the last selected (index 2), Up is enabled and Down is not, because 2 <
            // 3 - 1 is false.
            EnableWindow(GetDlgItem(dlg, IDC_OPTVAL_UP), count >= 2 && sel > 0);
            EnableWindow(GetDlgItem(dlg, IDC_OPTVAL_DOWN), count >= 2 && sel >= 0 && sel < count - 1);
            EnableWindow(GetDlgItem(dlg, IDC_OPTVAL_ADD), typed);
            EnableWindow(GetDlgItem(dlg, IDC_OPTVAL_CHANGE), count > 0 && typed);
            // Makes Enter add the typed entry instead of closing the dialog while a list is being
            // built.
            setDefaultButton(&defaultId_, IDC_OPTVAL_ADD);
        } else if (form_ != IDC_OPTVAL_SET) {
            EnableWindow(GetDlgItem(dlg, IDOK), TRUE);
            setDefaultButton(&defaultId_, IDOK);
        }
    }

    // Without a selection the two fields keep their text, so something typed but not yet added is
    // not lost.
    void showSelectedEntry()
    {
        int sel = selected();
        if (sel < 0)
            return;
        std::string label, value;
        splitOptionListEntry(entryText(sel), label, value);
        setItemText(IDC_OPTVAL_LABEL, label);
        setItemText(IDC_OPTVAL_VALUE, value);
    }

    // Change replaces the selected entry in its place, while add inserts below the selection, or
    // at the top when nothing is selected. Texts that would not survive being split again are
    // refused before the list is touched.
    void addOrChangeEntry(bool change)
    {
        std::string label, value;
        getItemText(IDC_OPTVAL_LABEL, label);
        getItemText(IDC_OPTVAL_VALUE, value);
        if (label.empty() && value.empty())
            return;
        // The entry separator and the label's separator would split the entry when the
        // value text is read back.
        if (label.find(';') != std::string::npos || value.find(';') != std::string::npos) {
            showMessageBox(window(), "Character Not Allowed", MB_OK | MB_ICONEXCLAMATION,
                           "The character ; is not allowed in list entries.");
            return;
        }
        // Splitting takes the first comma, so label "a,b" with value "3" would become "a,b, 3" and
        // come back as label "a" and value "b, 3".
        if (label.find(',') != std::string::npos && !value.empty()) {
            showMessageBox(window(), "Character Not Allowed", MB_OK | MB_ICONEXCLAMATION,
                           "The character , is not allowed in the label of an entry with a value.");
            return;
        }
        std::string entry = makeOptionListEntry(label, value);
        int sel = selected();
        int at;
        if (change) {
            if (sel < 0)
                return;
            SendMessageA(list_, LB_DELETESTRING, sel, 0);
            // The index stays valid even if the last entry was deleted, because inserting at an
            // index equal to the count appends.
            at = (int)SendMessageA(list_, LB_INSERTSTRING, sel, (LPARAM)entry.c_str());
        } else {
            at = (int)SendMessageA(list_, LB_INSERTSTRING, sel < 0 ? 0 : sel + 1, (LPARAM)entry.c_str());
        }
        SendMessageA(list_, LB_SETCURSEL, at, 0);
        updateButtons();
        HWND labelEdit = getItem(IDC_OPTVAL_LABEL);
        // Selects the whole label so that typing replaces it with the next one.
        SendMessageA(labelEdit, EM_SETSEL, 0, -1);
        SetFocus(labelEdit);
        // Has to follow updateButtons, which has just made Add the default. Enter now accepts the
        // dialog, until typing in a field sends EN_CHANGE and updateButtons makes Add the default
        // again.
        setDefaultButton(&defaultId_, IDOK);
    }

    void deleteEntry()
    {
        int sel = selected();
        if (sel < 0)
            return;
        SendMessageA(list_, LB_DELETESTRING, sel, 0);
        int count = entryCount();
        // Selects the entry that moved into the gap, or the new last one: deleting index 2 of
        // three leaves two entries and selects index 1. When the list becomes empty, the fields
        // keep the deleted entry's text.
        if (count > 0)
            SendMessageA(list_, LB_SETCURSEL, sel < count ? sel : count - 1, 0);
        showSelectedEntry();
        updateButtons();
    }

    // The target is the final index in both directions, because the entry is taken out first.
    // Moving B down in A, B, C leaves A, C, and inserting at 2 gives A, C, B. The text has to be
    // read before the deletion.
    void moveEntry(int delta)
    {
        int sel = selected();
        int to = sel + delta;
        if (sel < 0 || to < 0 || to >= entryCount())
            return;
        std::string text = entryText(sel);
        SendMessageA(list_, LB_DELETESTRING, sel, 0);
        SendMessageA(list_, LB_INSERTSTRING, to, (LPARAM)text.c_str());
        SendMessageA(list_, LB_SETCURSEL, to, 0);
        updateButtons();
    }

    // The value text of the chosen form into the record; false (dialog stays) when it
    // cannot be written.
    bool writeValue()
    {
        std::string text;
        switch (form_) {
        case IDC_OPTVAL_PLAIN: getItemText(IDC_OPTVAL_TEXT, text); break;
        case IDC_OPTVAL_LISTFORM: {
            // Back to counting from 1. Without a selection the list box reports -1, so the number
            // becomes 0, which onInitDialog reads as no selection.
            text = "?:" + std::to_string(selected() + 1);
            for (int i = 0, n = entryCount(); i < n; ++i)
                text += ";" + entryText(i);
            if (text.size() > kMaxListValue) {
                showMessage("Option value is too long");
                return false;
            }
            break;
        }
        case IDC_OPTVAL_ITEMREFFORM:
            getItemText(IDC_OPTVAL_ITEMREF, text);
            text = "?!" + text;
            break;
        case IDC_OPTVAL_TOGGLEFORM: {
            std::string label;
            getItemText(IDC_OPTVAL_TOGGLE_TEXT, label);
            text = (isChecked(IDC_OPTVAL_TOGGLE_ON) ? "?+1;" : "?+0;") + label;
            break;
        }
        case IDC_OPTVAL_EXPRFORM:
            if (!makeExpressionText(text))
                return false;
            break;
        case IDC_OPTVAL_SET: {
            std::string set;
            getItemText(IDC_OPTVAL_SETNAME, set);
            // What follows the first ';' of the old value is carried over, so changing the set
            // name in "?*A;x" to B gives "?*B;x". This needs the record's value still unchanged.
            text = "?*" + set + ";" + afterFirstSemicolon(record_.value);
            break;
        }
        default: return false;
        }
        // The list form has already passed a smaller limit, so this cut can only affect the other
        // forms.
        if (text.size() > kMaxValueText)
            text.resize(kMaxValueText);
        copyBounded(record_.value, text.c_str(), sizeof record_.value);
        return true;
    }

    bool makeExpressionText(std::string& text)
    {
        std::string entered;
        if (hasPrefix(record_.value, "??"))
            copyUntilToString(entered, record_.value + 2, ";");
        std::string cost, check, message;
        getItemText(IDC_OPTVAL_COST, cost);
        getItemText(IDC_OPTVAL_CHECK, check);
        getItemText(IDC_OPTVAL_MESSAGE, message);
        // A cost expression cut to fit would compute something else: refuse it instead.
        if (cost.size() > kMaxCostExpression) {
            showMessage("The cost expression may have at most %d characters.", (int)kMaxCostExpression);
            SetFocus(getItem(IDC_OPTVAL_COST));
            return false;
        }
        std::string computed;
        Sheet* sheet = optionEditTarget.sheet;
        // Without symbols or an entered value there is nothing to compute, and the second part
        // stays empty.
        if (sheet && sheet->symbols && !entered.empty()) {
            // The replacement is done on a copy, because the stored cost has to keep its x for
            // later values.
            std::string expression = cost;
            replaceTokenInString(expression, "x", entered.c_str());
            ExprValue result{};
            if (parseExp(sheet->symbols, expression.c_str(), &result) < 0) {
                showExpressionError(expression.c_str());
                return false;
            }
            formatValueString(result, computed);
        }
        text = "??" + entered + ";" + computed + ";" + cost + ";" + check + ";" + message;
        return true;
    }

    OptionEditRecord& record_;
    HWND list_ = nullptr;
    // Decides which controls writeValue reads and which button rules updateButtons applies.
    int form_ = IDC_OPTVAL_PLAIN;
    int defaultId_ = IDOK;
};

// Edits the record's checkexp, laid out as an optional "?!", the expression, and a ';' with the
// message if there is one. The prefix is shown as a check box and not as part of the expression.
class OptionCheckExpressionDlg : public BaseDialog {
public:
    OptionCheckExpressionDlg(HWND owner, OptionEditRecord& record)
        : BaseDialog("optionCheckExpression", owner, kCheckExpressionHelp), record_(record)
    {
    }

    INT_PTR onInitDialog() override
    {
        std::string expression;
        // The returned pointer is used as standing at the ';' or at the end of the text, so a text
        // without a message leaves the message field empty.
        const char* rest = copyUntilToString(expression, record_.checkexp, ";");
        if (hasPrefix(expression.c_str(), "?!")) {
            setChecked(IDC_OPTCHECK_REFERENCE, BST_CHECKED);
            expression.erase(0, 2);
        }
        SendMessageA(getItem(IDC_OPTCHECK_EXPRESSION), EM_LIMITTEXT, kMaxCheckField, 0);
        SendMessageA(getItem(IDC_OPTCHECK_MESSAGE), EM_LIMITTEXT, kMaxCheckField, 0);
        setItemText(IDC_OPTCHECK_EXPRESSION, expression);
        setItemText(IDC_OPTCHECK_MESSAGE, *rest ? rest + 1 : "");
        return 1;
    }

    INT_PTR onCommand(int id, WPARAM wParam, LPARAM lParam) override
    {
        if (id != IDOK)
            return BaseDialog::onCommand(id, wParam, lParam);
        std::string expression, message;
        getItemText(IDC_OPTCHECK_EXPRESSION, expression);
        getItemText(IDC_OPTCHECK_MESSAGE, message);
        // The prefix goes back on before the length check, so its two characters count towards the
        // limit.
        if (isChecked(IDC_OPTCHECK_REFERENCE))
            expression = "?!" + expression;
        // Expression, prefix included, and message may have 509 characters together: 509 + 2 is
        // 511 and passes, 510 + 2 is 512 and is refused.
        if (expression.size() + message.size() + 2 > kMaxCheckText) {
            showMessage("Check expression and message are too long");
            return 1;
        }
        std::string text = expression;
        if (!message.empty())
            text += ";" + message;
        copyBounded(record_.checkexp, text.c_str(), sizeof record_.checkexp);
        endDialog(IDOK);
        return 1;
    }

private:
    OptionEditRecord& record_;
};

// Adds the matching items of a sibling chain and calls itself for the children of sublists. A
// sublist that is itself excluded, unnamed or not matching is still searched. The count runs
// through all levels by reference, so the caller has to set it to 0 first.
void addItemsToCombo(const Item* excluded, HWND combo, Item* first, const char* pattern, int& added)
{
    for (Item* item = first; item; item = item->next) {
        if (item != excluded && item->varName && *item->varName &&
            (!pattern || !*pattern || itemMatchesCategories(item, pattern))) {
            // The returned position is used for the item data, since a sorted combo box need not
            // put the new line at the end. A negative result means the line was not added, and it
            // is not counted.
            LRESULT at = SendMessageA(combo, CB_ADDSTRING, 0, (LPARAM)(item->name ? item->name : ""));
            if (at >= 0) {
                // The combo box holds bare item pointers, so the items must not be deleted while
                // it can still be read.
                SendMessageA(combo, CB_SETITEMDATA, at, (LPARAM)item);
                ++added;
            }
        }
        if (item->kind == ITEM_SUBLIST)
            addItemsToCombo(excluded, combo, item->firstChild, pattern, added);
    }
}

}   // namespace

// Counterpart of splitOptionListEntry: "Small" and "1" give "Small, 1". If either part is empty,
// the other stands alone without a comma.
std::string makeOptionListEntry(const std::string& label, const std::string& value)
{
    if (label.empty())
        return value;
    if (value.empty())
        return label;
    return label + ", " + value;
}

// Splits at the first comma and drops blanks and tabs after it; later commas stay in the value. An
// entry without a comma is taken as a label, so a value entered alone comes back in the label
// field.
void splitOptionListEntry(const std::string& entry, std::string& label, std::string& value)
{
    size_t comma = entry.find(',');
    if (comma == std::string::npos) {
        label = entry;
        value.clear();
        return;
    }
    label = entry.substr(0, comma);
    size_t start = entry.find_first_not_of(" \t", comma + 1);
    value = start == std::string::npos ? "" : entry.substr(start);
}

INT_PTR runEditOptionValueDialog(HWND owner, OptionEditRecord& record)
{
    EditOptionValueDlg dialog(owner, record);
    return dialog.doModal();
}

INT_PTR runOptionCheckExpressionDialog(HWND owner, OptionEditRecord& record)
{
    OptionCheckExpressionDlg dialog(owner, record);
    return dialog.doModal();
}

// Appends to what the combo box already holds, so a caller who wants a fresh list has to clear it
// first. A null or empty pattern accepts items of any category.
int fillOptionCombo(const Item* excluded, HWND combo, Item* first, const char* pattern)
{
    int added = 0;
    addItemsToCombo(excluded, combo, first, pattern, added);
    return added;
}

// Takes the first item whose varName matches, ignoring case. Without a match the current selection
// stays as it was. The item data is dereferenced, so the combo box has to be one filled with item
// pointers, as fillOptionCombo does.
void selectOptionCombo(HWND combo, const char* varName)
{
    int count = (int)SendMessageA(combo, CB_GETCOUNT, 0, 0);
    for (int i = 0; i < count; ++i) {
        auto* item = reinterpret_cast<Item*>(SendMessageA(combo, CB_GETITEMDATA, i, 0));
        if (item && item != reinterpret_cast<Item*>(CB_ERR) && item->varName &&
            lstrcmpiA(item->varName, varName ? varName : "") == 0) {
            SendMessageA(combo, CB_SETCURSEL, i, 0);
            return;
        }
    }
}
