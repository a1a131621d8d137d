/*
 * Runs a modal dialog that edits one requirement term and writes it back only when OK succeeds.
 * The term's kind becomes one of eleven single-bit modes, and the mode decides which controls are
 * enabled, which fields must be filled before OK is offered and which kind of term is stored.
 * initDialog goes from the term to the controls and mode, command changes the mode as buttons are
 * clicked, and storeTerm goes from mode and controls to a new term. The state is an
 * EditRequirementData on the stack of runEditRequirementDialog, reached through the window's
 * DWLP_USER slot.
 */
#include "windows/itemdialogs/editrequirementdialog.h"

#include <cstdlib>
#include <cstring>

#include "lang/exprapi.h"
#include "model/itemfind.h"
#include "resources/resource.h"
#include "services/appstate.h"
#include "services/help.h"
#include "services/messages.h"
#include "services/modaldialog.h"
#include "services/windowutil.h"
#include "windows/selectitem/selectitemdialog.h"

namespace {

constexpr int kEditRequirementHelp = 132;

// The modes, one bit each.
enum : int {
    kExpression = 1,
    kItem = 2,
    kListCount = 4,
    kCategoryCount = 8,
    kCategories = 16,
    kItemValue = 32,
    kCategoryCountValue = 64,
    kListCountValue = 128,
    kCategoriesValue = 256,
    kOption = 512,
    kOptionValue = 1024,
};

// A mode is a single bit, so "mode & mask" tells whether it belongs to a group. kOptionValue
// (1024) is in both kItemModes and kValueModes but not in kCountModes.
constexpr int kItemModes = kItem | kItemValue | kOption | kOptionValue;
constexpr int kValueModes = kItemValue | kCategoryCountValue | kListCountValue | kCategoriesValue | kOptionValue;
constexpr int kCountModes = kListCount | kCategoryCount | kCategories | kCategoryCountValue | kListCountValue |
                            kCategoriesValue;

// A control is enabled when its mask contains the current mode; ~kExpression stands for every mode
// but the expression one. Controls without a rule, such as the message field, are left as they
// are.
struct EnableRule {
    int id;
    int modes;
};

const EnableRule kEnableRules[] = {
    {IDC_EDITREQ_EXPRESSION, kExpression},
    {IDC_EDITREQ_ITEM, kItemModes},
    {IDC_EDITREQ_BROWSE, kItemModes},
    {IDC_EDITREQ_HAS_OPTION, kItemModes},
    {IDC_EDITREQ_HAS_VALUE, ~kExpression},
    {IDC_EDITREQ_WINDOW_LABEL, ~kExpression},
    {IDC_EDITREQ_WINDOW, ~kExpression},
    {IDC_EDITREQ_OPERATOR, kValueModes},
    {IDC_EDITREQ_VALUE, kValueModes},
    {IDC_EDITREQ_COUNT, kCountModes},
    {IDC_EDITREQ_IN_LIST, kCountModes},
    {IDC_EDITREQ_IN_CATEGORY, kCountModes},
    {IDC_EDITREQ_OF_CATEGORIES, kCountModes},
    {IDC_EDITREQ_CATEGORY, kCategoryCount | kCategoryCountValue},
    {IDC_EDITREQ_CATEGORIES, kCategories | kCategoriesValue},
    {IDC_EDITREQ_OPTION, kOption | kOptionValue},
    {IDC_EDITREQ_SINGLE, kOption | kOptionValue},
};

// The fields each mode needs before OK is offered (a window text as well in the count
// modes).
struct NeedRule {
    int mode;
    // Control ids whose text must not be empty. Unused places are zero and updateOk skips them.
    int fields[4];
    // The operator is checked by its selected row and not by its text, so it is kept apart from
    // the fields.
    bool operatorToo;
};

// Each mode needs a row here: OK stays disabled for a mode that has none.
const NeedRule kNeeds[] = {
    {kExpression, {IDC_EDITREQ_EXPRESSION}, false},
    {kItem, {IDC_EDITREQ_ITEM}, false},
    {kListCount, {IDC_EDITREQ_COUNT}, false},
    {kCategoryCount, {IDC_EDITREQ_COUNT, IDC_EDITREQ_CATEGORY}, false},
    {kCategories, {IDC_EDITREQ_COUNT, IDC_EDITREQ_CATEGORIES}, false},
    {kItemValue, {IDC_EDITREQ_ITEM, IDC_EDITREQ_VALUE}, true},
    {kCategoryCountValue, {IDC_EDITREQ_COUNT, IDC_EDITREQ_CATEGORY, IDC_EDITREQ_VALUE}, true},
    {kListCountValue, {IDC_EDITREQ_COUNT, IDC_EDITREQ_VALUE}, true},
    {kCategoriesValue, {IDC_EDITREQ_COUNT, IDC_EDITREQ_CATEGORIES, IDC_EDITREQ_VALUE}, true},
    {kOption, {IDC_EDITREQ_ITEM, IDC_EDITREQ_OPTION}, false},
    {kOptionValue, {IDC_EDITREQ_ITEM, IDC_EDITREQ_OPTION, IDC_EDITREQ_VALUE}, true},
};

// Both pointers are borrowed from the caller and must outlive the modal run.
struct EditRequirementData {
    ItemPropertyContext* context;
    Prereq* term;
    int mode = kListCount;
    // The last count mode used. It lets the user go to the expression or item side and come back
    // to the same choice of list, category or categories.
    int countMode = kListCount;
};

bool checked(HWND dlg, int id) { return IsDlgButtonChecked(dlg, id) == BST_CHECKED; }

std::string text(HWND dlg, int id)
{
    std::string out;
    getDlgItemString(dlg, id, out);
    return out;
}

// Cuts the text to fit and terminates it: a 10-byte field takes at most 9 characters. The size
// must be at least 1.
void copyField(char* dest, const std::string& source, size_t size)
{
    size_t length = source.size() < size - 1 ? source.size() : size - 1;
    memcpy(dest, source.data(), length);
    dest[length] = '\0';
}

// A whole number, nothing else.
bool readNumber(const std::string& field, int* out)
{
    if (field.empty())
        return false;
    char* end = nullptr;
    // "12" and "12 " both give 12, while "12a" is refused because something other than blanks
    // follows the number. A leading sign is accepted, so "-3" gives -3.
    long value = strtol(field.c_str(), &end, 10);
    while (*end == ' ')
        ++end;
    if (*end)
        return false;
    *out = (int)value;
    return true;
}

void enableControls(HWND dlg, int mode)
{
    // For kItemValue (32) the item fields and the operator and value are enabled, but the count
    // fields are not, since their mask, 476, lacks that bit.
    for (const EnableRule& rule : kEnableRules)
        EnableWindow(GetDlgItem(dlg, rule.id), (rule.modes & mode) != 0);
}

void updateOk(HWND dlg, int mode, bool comboChanging)
{
    bool ok = false;
    for (const NeedRule& need : kNeeds) {
        if (need.mode != mode)
            continue;
        ok = true;
        for (int id : need.fields)
            if (id && GetWindowTextLengthA(GetDlgItem(dlg, id)) == 0)
                ok = false;
        // CB_GETCURSEL is negative while no operator is chosen.
        if (need.operatorToo && SendDlgItemMessageA(dlg, IDC_EDITREQ_OPERATOR, CB_GETCURSEL, 0, 0) < 0)
            ok = false;
        // CBN_SELCHANGE arrives before the combo box has put the new choice into its edit field,
        // so the window text may still be the old one and is not tested then.
        if ((mode & kCountModes) && !comboChanging && GetWindowTextLengthA(GetDlgItem(dlg, IDC_EDITREQ_WINDOW)) == 0)
            ok = false;
    }
    EnableWindow(GetDlgItem(dlg, IDOK), ok);
}

// Keeps the stored mode, the enabled controls and the OK button in step. It leaves countMode
// alone, so callers that switch between count modes set that first.
void setMode(HWND dlg, EditRequirementData& data, int mode)
{
    data.mode = mode;
    enableControls(dlg, mode);
    updateOk(dlg, mode, false);
}

// Combines the chosen radio button with the state of the value box: IDC_EDITREQ_IN_CATEGORY gives
// kCategoryCountValue with a value and kCategoryCount without.
int countModeOf(int radio, bool value)
{
    switch (radio) {
    case IDC_EDITREQ_IN_CATEGORY: return value ? kCategoryCountValue : kCategoryCount;
    case IDC_EDITREQ_OF_CATEGORIES: return value ? kCategoriesValue : kCategories;
    default: return value ? kListCountValue : kListCount;
    }
}

// The reverse of countModeOf without the value part: kCategories and kCategoriesValue both give
// IDC_EDITREQ_OF_CATEGORIES.
int countRadioOf(int mode)
{
    if (mode & (kCategoryCount | kCategoryCountValue))
        return IDC_EDITREQ_IN_CATEGORY;
    if (mode & (kCategories | kCategoriesValue))
        return IDC_EDITREQ_OF_CATEGORIES;
    return IDC_EDITREQ_IN_LIST;
}

// The mode the "&Value" box gives when it is switched.
int toggledValueMode(int mode, bool value)
{
    // Each pair is a mode without and with a value, so kCategoryCount (8) becomes
    // kCategoryCountValue (64) and back. A mode already in the wanted state stays, and so does
    // kExpression, which has no pair.
    const int pairs[][2] = {{kItem, kItemValue},
                            {kListCount, kListCountValue},
                            {kCategoryCount, kCategoryCountValue},
                            {kCategories, kCategoriesValue},
                            {kOption, kOptionValue}};
    for (const auto& pair : pairs)
        if (mode == pair[0] || mode == pair[1])
            return pair[value ? 1 : 0];
    return mode;
}

void initDialog(HWND dlg, EditRequirementData& data)
{
    const Prereq& term = *data.term;
    const ItemPropertyContext& context = *data.context;
    HWND windows = GetDlgItem(dlg, IDC_EDITREQ_WINDOW);
    for (const std::string& name : context.listNames)
        SendMessageA(windows, CB_ADDSTRING, 0, (LPARAM)name.c_str());
    // A term without a list name shows the current list, if currentList is a valid index;
    // otherwise the field is not filled, and the count modes need a text there before OK is
    // offered.
    if (term.listName[0])
        SetWindowTextA(windows, term.listName);
    else if (context.currentList >= 0 && context.currentList < (int)context.listNames.size())
        SetWindowTextA(windows, context.listNames[context.currentList].c_str());
    HWND operators = GetDlgItem(dlg, IDC_EDITREQ_OPERATOR);
    for (const PrereqOperator& op : prereqOperators)
        SendMessageA(operators, CB_ADDSTRING, 0, (LPARAM)op.text);

    // Fills the operator and value controls and tells whether the term has a comparison at all;
    // the result picks the plain or the value form of the mode.
    auto showComparison = [&] {
        if (term.op == PREREQ_OP_NONE)
            return false;
        // The row is the operator code less one, so prereqOperators must list its codes in order
        // from 1 and the combo box must keep that order: code 3 selects row 2, and
        // readValueComparison takes the code back from row 2.
        SendMessageA(operators, CB_SETCURSEL, term.op - 1, 0);
        SetDlgItemTextA(dlg, IDC_EDITREQ_VALUE, term.valueText);
        CheckDlgButton(dlg, IDC_EDITREQ_HAS_VALUE, BST_CHECKED);
        return true;
    };
    data.countMode = kListCount;
    switch (term.kind) {
    case PREREQ_EXPRESSION:
        CheckRadioButton(dlg, IDC_EDITREQ_IS_EXPRESSION, IDC_EDITREQ_IS_COUNT, IDC_EDITREQ_IS_EXPRESSION);
        SetDlgItemTextA(dlg, IDC_EDITREQ_EXPRESSION, term.item);
        data.mode = kExpression;
        break;
    case PREREQ_ITEM:
    case PREREQ_COMPARE:
    case PREREQ_OPTION: {
        CheckRadioButton(dlg, IDC_EDITREQ_IS_EXPRESSION, IDC_EDITREQ_IS_COUNT, IDC_EDITREQ_IS_ITEM);
        SetDlgItemTextA(dlg, IDC_EDITREQ_ITEM, term.item);
        // A plain item term never fills the comparison controls, because the kind is tested first.
        bool value = term.kind != PREREQ_ITEM && showComparison();
        if (term.kind == PREREQ_OPTION) {
            CheckDlgButton(dlg, IDC_EDITREQ_HAS_OPTION, BST_CHECKED);
            SetDlgItemTextA(dlg, IDC_EDITREQ_OPTION, term.option);
            CheckDlgButton(dlg, IDC_EDITREQ_SINGLE, (term.flags & PREREQ_SINGLE) ? BST_CHECKED : BST_UNCHECKED);
            data.mode = value ? kOptionValue : kOption;
        } else {
            data.mode = term.kind == PREREQ_ITEM ? kItem : kItemValue;
        }
        break;
    }
    default: {
        CheckRadioButton(dlg, IDC_EDITREQ_IS_EXPRESSION, IDC_EDITREQ_IS_COUNT, IDC_EDITREQ_IS_COUNT);
        SetDlgItemInt(dlg, IDC_EDITREQ_COUNT, term.count, TRUE);
        bool value = showComparison();
        int radio = term.kind == PREREQ_CATEGORY_COUNT ? IDC_EDITREQ_IN_CATEGORY
                    : term.kind == PREREQ_CATEGORIES   ? IDC_EDITREQ_OF_CATEGORIES
                                                       : IDC_EDITREQ_IN_LIST;
        CheckRadioButton(dlg, IDC_EDITREQ_IN_LIST, IDC_EDITREQ_OF_CATEGORIES, radio);
        if (term.kind == PREREQ_CATEGORY_COUNT)
            SetDlgItemTextA(dlg, IDC_EDITREQ_CATEGORY, term.category);
        if (term.kind == PREREQ_CATEGORIES)
            SetDlgItemInt(dlg, IDC_EDITREQ_CATEGORIES, term.categoryCount, TRUE);
        // Starts countMode at the term's own count mode as well, so going to another kind and back
        // finds it again.
        data.mode = countModeOf(radio, value);
        data.countMode = data.mode;
        break;
    }
    }
    SetDlgItemTextA(dlg, IDC_EDITREQ_MESSAGE, term.message);
    // Comes after all fields are filled, as the state of OK depends on their texts.
    setMode(dlg, data, data.mode);
    centerOverFrame(dlg);
}

// The comparison of the dialog into the term; false when the user must correct it.
bool readValueComparison(HWND dlg, const ItemPropertyContext& context, Prereq& term)
{
    // The term starts without a comparison and gets its operator only at the end, so a refusal on
    // the way leaves PREREQ_OP_NONE in it.
    clearPrereqValue(&term);
    term.op = PREREQ_OP_NONE;
    term.valueText[0] = '\0';
    if (!checked(dlg, IDC_EDITREQ_HAS_VALUE))
        return true;
    int op = (int)SendDlgItemMessageA(dlg, IDC_EDITREQ_OPERATOR, CB_GETCURSEL, 0, 0);
    if (op < 0) {
        showMessageBox(dlg, "Missing Operator", MB_OK | MB_ICONWARNING, "%s",
                       "An operator must be specified for the value comparison");
        return false;
    }
    std::string value = text(dlg, IDC_EDITREQ_VALUE);
    // Cut before it is parsed, so that the value is computed from the same text that is stored.
    if (value.size() > kPrereqTextSize - 1)
        value.resize(kPrereqTextSize - 1);
    // Without a sheet, as when a data sheet item is edited, or while evaluation is off, only the
    // text is stored and no value is computed.
    if (context.sheet && context.sheet->symbols && !prereqEvaluationOff) {
        ExprValue result{};
        if (parseItemExp(context.sheet->symbols, context.item, context.item, value.c_str(), &result) == 0) {
            // The term gets its own copy, because the parser's result is freed below. What kept
            // owns passes to the term by the assignment, so kept is not freed here.
            ExprValue kept = makeIntegerValue(0);
            if (copyValue(kept, result))
                term.value = kept;
            freeValue(result);
        } else if (showMessageBox(dlg, "Can't Parse Expression", MB_OKCANCEL | MB_ICONWARNING,
                                  "The expression cannot be parsed. Make sure that it is correct.\r\n\r\n%s",
                                  value.c_str()) == IDCANCEL) {
            // Cancel goes back to the dialog for a correction; OK stores the text although it
            // could not be parsed.
            return false;
        }
    }
    term.op = prereqOperators[op].code;
    copyField(term.valueText, value, sizeof term.valueText);
    return true;
}

// The dialog into a fresh term; false (with its message shown) when something is wrong.
bool storeTerm(HWND dlg, EditRequirementData& data)
{
    // Everything is collected in a separate term, so a refused field leaves the caller's term
    // untouched.
    Prereq fresh{};
    fresh.value = makeIntegerValue(0);
    // The dialog has no control for these: the NOT mark, the link and the row are carried over
    // from the old term.
    fresh.flags = data.term->flags & PREREQ_NOT;
    fresh.link = data.term->link;
    fresh.row = data.term->row;
    copyField(fresh.message, text(dlg, IDC_EDITREQ_MESSAGE), sizeof fresh.message);
    int mode = data.mode;
    bool comparison = false;
    switch (mode) {
    case kExpression:
        fresh.kind = PREREQ_EXPRESSION;
        copyField(fresh.item, text(dlg, IDC_EDITREQ_EXPRESSION), sizeof fresh.item);
        break;
    case kItem:
    case kItemValue:
        fresh.kind = mode == kItem ? PREREQ_ITEM : PREREQ_COMPARE;
        copyField(fresh.item, text(dlg, IDC_EDITREQ_ITEM), sizeof fresh.item);
        comparison = mode == kItemValue;
        break;
    case kOption:
    case kOptionValue:
        fresh.kind = PREREQ_OPTION;
        copyField(fresh.item, text(dlg, IDC_EDITREQ_ITEM), sizeof fresh.item);
        copyField(fresh.option, text(dlg, IDC_EDITREQ_OPTION), sizeof fresh.option);
        if (checked(dlg, IDC_EDITREQ_SINGLE))
            fresh.flags |= PREREQ_SINGLE;
        // Set for both option modes, since readValueComparison looks at the value box itself and
        // stores no operator when it is unchecked.
        comparison = true;
        break;
    // The six count modes. Their numbers are checked before the comparison is read, so the user
    // sees one message at a time.
    default:
        fresh.kind = (mode & (kCategoryCount | kCategoryCountValue)) ? PREREQ_CATEGORY_COUNT
                     : (mode & (kCategories | kCategoriesValue))     ? PREREQ_CATEGORIES
                                                                     : PREREQ_COUNT;
        if (fresh.kind == PREREQ_CATEGORIES && !readNumber(text(dlg, IDC_EDITREQ_CATEGORIES), &fresh.categoryCount)) {
            showMessage("Invalid number of categories.");
            return false;
        }
        if (!readNumber(text(dlg, IDC_EDITREQ_COUNT), &fresh.count)) {
            showMessage("Invalid number of items.");
            return false;
        }
        if (fresh.kind == PREREQ_CATEGORY_COUNT)
            copyField(fresh.category, text(dlg, IDC_EDITREQ_CATEGORY), sizeof fresh.category);
        comparison = (mode & kValueModes) != 0;
        break;
    }
    if (comparison && !readValueComparison(dlg, *data.context, fresh)) {
        // Frees whatever value the new term may hold before it is dropped.
        clearPrereqValue(&fresh);
        return false;
    }
    // An expression term keeps an empty list name. For the others the text "(Current)" is also
    // stored as an empty name, and any other text is stored as typed.
    if (fresh.kind != PREREQ_EXPRESSION) {
        std::string window = text(dlg, IDC_EDITREQ_WINDOW);
        if (window != "(Current)")
            copyField(fresh.listName, window, sizeof fresh.listName);
    }
    // The old value is released first, because the plain assignment overwrites it and hands the
    // new term's value over to the caller's term.
    clearPrereqValue(data.term);
    *data.term = fresh;
    return true;
}

void browse(HWND dlg, const ItemPropertyContext& context)
{
    std::string window = text(dlg, IDC_EDITREQ_WINDOW);
    // The window text is looked up as a category name, with 1 and then with 0 as the last
    // argument. If neither finds one, the item dialog is opened with a null category.
    Category* category = findCategory(context.gameSystem, window.c_str(), 1);
    if (!category)
        category = findCategory(context.gameSystem, window.c_str(), 0);
    SelectItemDlg items(dlg, context.gameSystem, context.sheet, category, nullptr, nullptr, true, true, nullptr);
    Item* chosen = nullptr;
    // Setting the text also sends EN_CHANGE, which brings the OK button up to date.
    if (items.choose(&chosen) == 1 && chosen && chosen->name)
        SetDlgItemTextA(dlg, IDC_EDITREQ_ITEM, chosen->name);
}

void command(HWND dlg, EditRequirementData& data, int id, int code)
{
    // Read after the click has taken effect, so for IDC_EDITREQ_HAS_VALUE it is already the new
    // state.
    bool value = checked(dlg, IDC_EDITREQ_HAS_VALUE);
    // The radio buttons are split by their fields: keep each set to one checked.
    if (id >= IDC_EDITREQ_IS_EXPRESSION && id <= IDC_EDITREQ_IS_COUNT)
        CheckRadioButton(dlg, IDC_EDITREQ_IS_EXPRESSION, IDC_EDITREQ_IS_COUNT, id);
    if (id >= IDC_EDITREQ_IN_LIST && id <= IDC_EDITREQ_OF_CATEGORIES)
        CheckRadioButton(dlg, IDC_EDITREQ_IN_LIST, IDC_EDITREQ_OF_CATEGORIES, id);
    switch (id) {
    case IDC_EDITREQ_IS_EXPRESSION: setMode(dlg, data, kExpression); break;
    case IDC_EDITREQ_IS_ITEM: {
        bool option = checked(dlg, IDC_EDITREQ_HAS_OPTION);
        // The option and value boxes keep their state while another kind is chosen, so both are
        // read again to find the item mode.
        setMode(dlg, data, option ? (value ? kOptionValue : kOption) : (value ? kItemValue : kItem));
        break;
    }
    case IDC_EDITREQ_IS_COUNT:
        // Keeps the remembered list or category choice but takes the value part from the box,
        // which may have been switched in an item mode.
        data.countMode = countModeOf(countRadioOf(data.countMode), value);
        CheckRadioButton(dlg, IDC_EDITREQ_IN_LIST, IDC_EDITREQ_OF_CATEGORIES, countRadioOf(data.countMode));
        setMode(dlg, data, data.countMode);
        break;
    case IDC_EDITREQ_IN_LIST:
    case IDC_EDITREQ_IN_CATEGORY:
    case IDC_EDITREQ_OF_CATEGORIES:
        data.countMode = countModeOf(id, value);
        setMode(dlg, data, data.countMode);
        break;
    case IDC_EDITREQ_HAS_VALUE:
        // Only a count mode updates the remembered one; switching the box in an item mode must not
        // put an item mode into countMode.
        if (data.mode & kCountModes)
            data.countMode = toggledValueMode(data.mode, value);
        setMode(dlg, data, toggledValueMode(data.mode, value));
        break;
    case IDC_EDITREQ_HAS_OPTION:
        if (checked(dlg, IDC_EDITREQ_HAS_OPTION)) {
            setMode(dlg, data, value ? kOptionValue : kOption);
            // The focus moves after setMode has enabled the field, since a disabled control cannot
            // take input.
            SetFocus(GetDlgItem(dlg, IDC_EDITREQ_OPTION));
        } else {
            setMode(dlg, data, value ? kItemValue : kItem);
        }
        break;
    case IDC_EDITREQ_EXPRESSION:
    case IDC_EDITREQ_ITEM:
    case IDC_EDITREQ_COUNT:
    case IDC_EDITREQ_CATEGORY:
    case IDC_EDITREQ_CATEGORIES:
    case IDC_EDITREQ_VALUE:
    case IDC_EDITREQ_OPTION:
        if (code == EN_CHANGE)
            updateOk(dlg, data.mode, false);
        break;
    case IDC_EDITREQ_WINDOW:
    case IDC_EDITREQ_OPERATOR:
        if (code == CBN_SELCHANGE || code == CBN_EDITCHANGE)
            updateOk(dlg, data.mode, code == CBN_SELCHANGE);
        break;
    case IDC_EDITREQ_BROWSE: browse(dlg, *data.context); break;
    case IDOK:
        // The dialog stays open when storeTerm refuses, with what the user typed still in place.
        if (storeTerm(dlg, data))
            EndDialog(dlg, IDOK);
        break;
    case IDCANCEL: EndDialog(dlg, IDCANCEL); break;
    case IDC_HELP_BUTTON:
        callWinHelp(appState.frameWindow, appState.mainHelpFile.c_str(), HELP_CONTEXT, kEditRequirementHelp);
        break;
    default: break;
    }
}

INT_PTR CALLBACK editRequirementDlg(HWND dlg, UINT msg, WPARAM wParam, LPARAM lParam)
{
    auto* data = reinterpret_cast<EditRequirementData*>(GetWindowLongPtrA(dlg, DWLP_USER));
    switch (msg) {
    case WM_INITDIALOG:
        data = reinterpret_cast<EditRequirementData*>(lParam);
        // Stored before initDialog fills the controls, because setting their texts sends
        // notifications back to this procedure while it runs.
        SetWindowLongPtrA(dlg, DWLP_USER, (LONG_PTR)data);
        if (!data || !data->term) {
            showMessage("Error editing requirement");
            EndDialog(dlg, IDCANCEL);
            return TRUE;
        }
        initDialog(dlg, *data);
        return TRUE;
    case WM_COMMAND:
        // Commands that arrive before WM_INITDIALOG has stored the pointer go to the default
        // handling.
        if (!data)
            break;
        command(dlg, *data, LOWORD(wParam), HIWORD(wParam));
        return TRUE;
    default: break;
    }
    return defaultDlgProc(dlg, msg, wParam, lParam);
}

}   // namespace

INT_PTR runEditRequirementDialog(HWND owner, ItemPropertyContext& context, Prereq& term)
{
    EditRequirementData data{&context, &term};
    return runModalDialog(owner, "EditRequirement", editRequirementDlg, (LPARAM)&data);
}
