/*
 * Edits an item's value and cost, where either can be typed and the other follows from the item's
 * cost formula. Spin buttons, lookup choices and Try It lead through applyAndTakeLevel to the
 * IDC_ITEMDLG_APPLY_ENTRY command, whose applyEntry has applyEditedValue take the text of the
 * control named by applyId_. The live item changes during this, and a refused entry puts back the
 * old cost or the text in shownLevel_. OK applies the entry once more and commits copy_;
 * cancelling rolls it back and evaluates the restored value. The value appears in an edit field, a
 * lookup combo box or a computed display text.
 */
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "items/itemcost.h"
#include "items/itemvalue.h"
#include "items/listinsert.h"
#include "items/numtext.h"
#include "items/optionstep.h"
#include "items/prereqcheck.h"
#include "items/valuecheck.h"
#include "lang/exprapi.h"
#include "lang/exprerror.h"
#include "lang/symtab.h"
#include "lang/valuetext.h"
#include "resources/resource.h"
#include "services/basedialog.h"
#include "services/messages.h"
#include "services/numformat.h"
#include "services/settings.h"
#include "services/strutil.h"
#include "services/windowutil.h"
#include "windows/itemdialogs/itemeditdialog.h"
#include "windows/itemdialogs/optioneditdialog.h"
#include "windows/itemdialogs/optionlist.h"
#include "windows/sheets/spin.h"

namespace {

constexpr int kMaxNameLength = 5000;
constexpr int kMaxPointsText = 127;
constexpr int kUnivarHelp = 115;

int helpContextOf(int editKind)
{
    switch (editKind) {
    // Kinds 2 and 5 are treated alike throughout: neither value nor cost is shown, and the option
    // part is open from the start.
    case 2:
    case 5: return 174;
    case 3: return 175;
    case 4: return 176;
    default: return kUnivarHelp;
    }
}

// GetKeyState sets the high bit of its 16-bit result while the key is down, which makes the number
// negative.
bool shiftHeld() { return GetKeyState(VK_SHIFT) < 0; }

// The item's value text becomes a copy of the text (none for an empty one).
void setLevelText(Item* item, const std::string& text)
{
    if (text.empty()) {
        free(item->level);
        item->level = nullptr;
        return;
    }
    // Copied before the old text is freed, so that running out of memory leaves the item with its
    // former value.
    char* copy = _strdup(text.c_str());
    if (!copy) {
        showOutOfMemory();
        return;
    }
    free(item->level);
    item->level = copy;
}

class UnivarEditDlg : public OptionItemDialog {
public:
    UnivarEditDlg(HWND owner, const std::string& templateName, int editKind)
        : OptionItemDialog(templateName, owner, helpContextOf(editKind)), kind_(editKind)
    {
    }

    INT_PTR onInitDialog() override
    {
        scope_.enter(window(), sheet_, item_);
        if (itemEditContext.centre)
            centerWindow();
        // Noted before the code below can change the item; cancel uses it to decide whether the
        // item's adjustments go back on the sheet.
        boundAtOpen_ = (item_->flags2 & ITEM2_VALUE_BOUND) != 0;
        // The copy must exist before initialLevel, which can already rewrite the item's value and
        // cost.
        if (!copy_.begin(item_)) {
            endDialog(IDCANCEL);
            return 1;
        }
        // Kind 3 shows the value without the cost, kind 4 the cost without the value, kinds 2 and
        // 5 neither; other kinds show both.
        showLevel_ = kind_ != 4 && kind_ != 2 && kind_ != 5;
        showPoints_ = kind_ != 3 && kind_ != 2 && kind_ != 5;
        // An item with neither a variable name nor a cost formula has no value to edit, and its
        // value controls are disabled.
        hasValue_ = (item_->varName && *item_->varName) || getCostFormula(item_);
        levelEdit_ = getItem(IDC_ITEMDLG_LEVEL);
        if (item_->dispExp && *item_->dispExp)
            makeDisplayControl();
        optionList_ = getItem(IDC_ITEMDLG_OPTION_LIST);
        new ItemDialogMessages(window(), optionList_, &changed_, [this] { openUnresolvedReference(); });
        if (optionList_) {
            createOptionListControl(optionList_, 0, kOptionStepMessage);
            fillOptionList(optionList_, item_, item_->options);
        }
        new SpinEdit(levelEdit_);
        SetWindowTextA(window(), item_->name ? item_->name : "");
        SendMessageA(getItem(IDC_ITEMDLG_NAME), EM_LIMITTEXT, kMaxNameLength, 0);
        setItemText(IDC_ITEMDLG_NAME, item_->name ? item_->name : "");

        // Comes before the cost is shown and the lookup is filled, because it can change
        // item_->cost and apply a value, and the combo box selects its row by levelResult.
        std::string level = initialLevel();
        bool lookup = item_->lookupArray && *item_->lookupArray;
        if (lookup) {
            placeLookupCombo();
            fillLookupCombo(true);
        } else {
            ShowWindow(getItem(IDC_ITEMDLG_LOOKUP), SW_HIDE);
            // Even when hidden, this edit field holds the value text that applyEditedValue reads,
            // so it is still filled below.
            ShowWindow(levelEdit_, showLevel_ && !display_ ? SW_SHOW : SW_HIDE);
        }
        setItemText(IDC_ITEMDLG_LEVEL, level);
        shownLevel_ = level;
        setItemText(IDC_ITEMDLG_POINTS, numberText(item_->cost));
        ShowWindow(getItem(IDC_ITEMDLG_POINTS), showPoints_ ? SW_SHOW : SW_HIDE);
        if (showLevel_ && !lookup)
            createSpinButtons(window(), IDC_ITEMDLG_SPIN_UP, IDC_ITEMDLG_SPIN_DOWN, levelEdit_, false, 0);
        updateOkButtons();
        bool usesDefault = (item_->flags1 & ITEM_USEDEFAULT) != 0;
        EnableWindow(getItem(IDC_ITEMDLG_DEFAULT), item_->defaultValue && *item_->defaultValue);
        // One check box serves two flags: ITEM2_DEFBASED for an item that can be based on its
        // default, ITEM_USEDEFAULT for the others.
        if (item_->flags2 & ITEM2_DEFBASEABLE)
            setChecked(IDC_ITEMDLG_DEFAULT, (item_->flags2 & ITEM2_DEFBASED) ? BST_CHECKED : BST_UNCHECKED);
        else
            setChecked(IDC_ITEMDLG_DEFAULT, usesDefault ? BST_CHECKED : BST_UNCHECKED);
        setChecked(IDC_ITEMDLG_EXCLUDE, (item_->flags1 & ITEM_EXCLUDED) ? BST_CHECKED : BST_UNCHECKED);
        // The list's own wording replaces the template's label, so a prompt "Cost" is shown as
        // "Cost:".
        if (list_ && list_->costPrompt[0])
            setItemText(IDC_ITEMDLG_POINTS_LABEL, std::string(list_->costPrompt) + ":");
        if (list_ && list_->levelPrompt[0])
            setItemText(IDC_ITEMDLG_LEVEL_LABEL, std::string(list_->levelPrompt) + ":");
        enableValueControls();

        bool optionsAlways = kind_ == 2 || kind_ == 5;
        // The second argument makes this call measure the template's size, so it must run before
        // the saved size is applied further down.
        showOptionsPart(optionsAlways || item_->options != nullptr, true);
        if (optionList_)
            updateOptionListButtons(optionList_);
        computeItemTotalCost(item_);
        setItemText(IDC_ITEMDLG_TOTAL, numberText(item_->totalCost));
        updateItemTotals(item_);
        // Stays set while the dialog is open; finish and cancel both clear it.
        item_->flags1 |= ITEM_SETTING_VALUE;

        static const DWORD stretching[] = {IDC_ITEMDLG_OPTION_LIST | LayoutStretchWidth | LayoutStretchHeight,
                                           IDC_ITEMDLG_OPTION_GROUP | LayoutStretchWidth | LayoutStretchHeight,
                                           IDC_ITEMDLG_NAME | LayoutStretchWidth, 0};
        setLayout(stretching);
        // A width or height of 0 means that no size was saved, and the template's size stays.
        if ((item_->options || kind_ == 1 || kind_ == 2 || kind_ == 5) && item_->width > 0 && item_->height > 0)
            SetWindowPos(window(), nullptr, 0, 0, item_->width, item_->height, SWP_NOMOVE | SWP_NOZORDER);
        // The reference size for finish, which saves the window's size on the item only if it
        // differs from this one.
        GetWindowRect(window(), &openRect_);

        // The lookup box gets the focus if there is one, else the value field when a formula makes
        // it the main input and no default is in use, else the name.
        HWND focus = getItem(IDC_ITEMDLG_NAME);
        if (lookup)
            focus = getItem(IDC_ITEMDLG_LOOKUP);
        else if (getCostFormula(item_) && !usesDefault && showLevel_)
            focus = levelEdit_;
        SetFocus(focus);
        return 0;
    }

    INT_PTR onCommand(int id, WPARAM wParam, LPARAM lParam) override
    {
        int code = HIWORD(wParam);
        switch (id) {
        case IDC_ITEMDLG_LEVEL:
        case IDC_ITEMDLG_POINTS:
            // The field the user entered last is the one that will be applied; the other is
            // derived from it. EN_CHANGE also comes from texts set by the program, so the buttons
            // follow those too.
            if (code == EN_SETFOCUS)
                applyId_ = id;
            else if (code == EN_CHANGE)
                updateOkButtons();
            return 1;
        case IDC_ITEMDLG_SPIN_UP:
        case IDC_ITEMDLG_SPIN_DOWN: stepLevel(id == IDC_ITEMDLG_SPIN_UP ? 1 : -1); return 1;
        // Differs from Apply only in calling forgetAcceptedMessages first.
        case IDC_ITEMDLG_TRYIT:
            forgetAcceptedMessages();
            applyAndTakeLevel();
            return 1;
        case IDC_ITEMDLG_APPLY: applyAndTakeLevel(); return 1;
        case IDC_ITEMDLG_APPLY_ENTRY: applyEntry(); return 1;
        case IDC_ITEMDLG_LOOKUP:
            if (code == CBN_SELCHANGE)
                lookupChosen();
            else if (code == CBN_SETFOCUS)
                applyId_ = IDC_ITEMDLG_LEVEL;
            return 1;
        case IDC_ITEMDLG_DEFAULT: defaultClicked(); return 1;
        case IDC_ITEMDLG_OPTIONS:
            showOptionsPart(true, false);
            if (optionList_) {
                updateOptionListButtons(optionList_);
                SetFocus(optionList_);
            }
            // Opening the option part has enlarged the window; taking the new size as reference
            // keeps finish from saving that growth as a resize by the user.
            GetWindowRect(window(), &openRect_);
            return 1;
        default: return OptionItemDialog::onCommand(id, wParam, lParam);
        }
    }

private:
    // The level shown at opening; an expression value text is replaced by its evaluated
    // form.
    std::string initialLevel()
    {
        std::string shown;
        // With the default in use, the evaluated result is shown and the item's own value text is
        // left alone.
        if (item_->flags1 & ITEM_USEDEFAULT) {
            formatValueString(item_->levelResult, shown);
            return shown;
        }
        if (item_->level && *item_->level) {
            ExprValue value{};
            // A text that cannot be evaluated is shown as it stands, so that the user can correct
            // it.
            if (parseItemExp(sheet_ ? sheet_->symbols : nullptr, item_, nullptr, item_->level, &value) < 0)
                return item_->level;
            formatValueString(value, shown);
            // A value text "2+3" gives "5", which differs and so is stored and applied. The last
            // argument of setItemValue is 0 here and wherever an old value is put back; entries
            // made through applyEditedValue pass 1.
            if (shown != item_->level) {
                setLevelText(item_, shown);
                setItemValue(sheet_, list_, item_, shown.c_str(), 1, 0);
            }
            return shown;
        }
        // An item with no value text yet, but with a cost formula and a check expression, starts
        // at the level findAcceptableLevel gives. Its cost is set to match, unless costAtLevel
        // fails, which leaves the old one.
        if (hasValue_ && getCostFormula(item_) && item_->checkExp && *item_->checkExp) {
            int level = 0;
            double cost = 0;
            findAcceptableLevel(sheet_, item_, &level);
            if (costAtLevel(sheet_, item_, level, &cost))
                item_->cost = cost;
            shown = std::to_string(level);
            setLevelText(item_, shown);
            setItemValue(sheet_, list_, item_, shown.c_str(), 1, 0);
            return shown;
        }
        return shown;
    }

    void makeDisplayControl()
    {
        RECT label, edit;
        getChildWindowRect(getItem(IDC_ITEMDLG_LEVEL_LABEL), &label);
        getChildWindowRect(levelEdit_, &edit);
        // Takes its horizontal place from the edit field and its vertical place from the label: an
        // edit field from 100 to 180 gives a text 78 wide.
        display_ = CreateWindowExA(0, "STATIC", "", WS_CHILD | WS_VISIBLE | SS_LEFT, edit.left, label.top,
                                   edit.right - 2 - edit.left, label.bottom - label.top, window(), nullptr,
                                   GetModuleHandleA(nullptr), nullptr);
        SendMessageA(display_, WM_SETFONT, SendMessageA(levelEdit_, WM_GETFONT, 0, 0), 0);
        ShowWindow(levelEdit_, SW_HIDE);
        SendMessageA(levelEdit_, EM_SETREADONLY, TRUE, 0);
        refreshDisplay();
    }

    void refreshDisplay()
    {
        if (!display_)
            return;
        // A copy, because the placeholders are replaced inside it and dispExp is needed again at
        // the next refresh. If the expression fails, the level variable's value is shown, or an
        // empty text when there is no such variable.
        std::string text = item_->dispExp, shown;
        ExprValue value{};
        if (substituteItemPlaceholders(item_, text) &&
            parseItemExp(sheet_ ? sheet_->symbols : nullptr, item_, nullptr, text.c_str(), &value) >= 0) {
            formatValueString(value, shown);
        } else if (item_->levelVariable) {
            formatValueString(item_->levelVariable->value, shown);
        }
        SetWindowTextA(display_, shown.c_str());
    }

    void placeLookupCombo()
    {
        HWND combo = getItem(IDC_ITEMDLG_LOOKUP);
        RECT edit, r;
        getChildWindowRect(levelEdit_, &edit);
        getChildWindowRect(combo, &r);
        // Passing the edit field as the window to insert after puts the combo box next to it in
        // the z-order, which is also the dialog's tab order. It takes the field's position and
        // width but keeps its own height.
        SetWindowPos(combo, levelEdit_, edit.left, edit.top, edit.right - edit.left, r.bottom - r.top, SWP_SHOWWINDOW);
        ShowWindow(levelEdit_, SW_HIDE);
        ShowWindow(getItem(IDC_ITEMDLG_TRYIT), SW_HIDE);
    }

    // Fills (or, with `fill` false, only re-selects) the lookup combo box from the item's
    // lookup array or inline list.
    void fillLookupCombo(bool fill)
    {
        HWND combo = getItem(IDC_ITEMDLG_LOOKUP);
        const char* lookup = item_->lookupArray;
        if (fill)
            SendMessageA(combo, CB_RESETCONTENT, 0, 0);
        int selected = -1;
        // A leading '$' marks an inline list; otherwise the text names an array variable of the
        // sheet.
        if (lookup[0] != '$') {
            Variable* array = sheet_ ? findVariable(sheet_->symbols, lookup) : nullptr;
            if (!array) {
                showMessage("Cannot find lookup array '%s'", lookup);
                return;
            }
            if (array->kind != VAR_ARRAY) {
                showMessage("Lookup array '%s' is not an array", lookup);
                return;
            }
            // The elements come in pairs of shown text and value: "Low", 1, "High", 5 makes rows 0
            // and 1, and a levelResult of 5 selects row 1.
            if (array->count % 2) {
                showMessage("Must have even number of elements in lookup array");
                return;
            }
            for (int i = 0; 2 * i + 1 < array->count; ++i) {
                const ExprValue& shown = array->elements[2 * i];
                if (shown.type != EXPR_STRING) {
                    showMessage("Element %d is not a string in combo box", 2 * i);
                    return;
                }
                if (fill)
                    SendMessageA(combo, CB_ADDSTRING, 0, (LPARAM)shown.text);
                // When several pairs have the same value, the first one is selected.
                if (selected < 0 && compareValues(array->elements[2 * i + 1], item_->levelResult) == 0)
                    selected = i;
            }
        } else {
            // The inline form is "$Low,1;High,5;". A comma ends the shown text and a semicolon
            // ends the value, and the semicolon is required after the last pair too.
            const char* p = lookup + 1;
            int i = 0;
            while (*p) {
                std::string text, value;
                const char* semi = copyUntilToString(text, p, ",;");
                if (*semi != ',') {
                    showMessage("Poorly formatted lookup string: %s.", lookup);
                    return;
                }
                semi = copyUntilToString(value, semi + 1, ";");
                if (*semi != ';') {
                    showMessage("Poorly formatted lookup string: %s.", lookup);
                    return;
                }
                trimString(value);
                if (value.empty()) {
                    showMessage("Empty expression for lookup entry: %s", text.c_str());
                    return;
                }
                ExprValue v{};
                int ok = parseItemExp(sheet_ ? sheet_->symbols : nullptr, item_, nullptr, value.c_str(), &v);
                if (ok < 0) {
                    showExpressionError(value.c_str());
                    return;
                }
                bool same = compareValues(v, item_->levelResult) == 0;
                if (fill) {
                    std::string shown = text;
                    // A shown text that begins with '$' is itself an expression: "$2+3" is listed
                    // as "5". If it cannot be evaluated, the text is listed unchanged.
                    if (!text.empty() && text[0] == '$') {
                        ExprValue sv{};
                        if (parseItemExp(sheet_ ? sheet_->symbols : nullptr, item_, nullptr, text.c_str() + 1, &sv) >=
                            0)
                            formatValueString(sv, shown);
                    }
                    SendMessageA(combo, CB_ADDSTRING, 0, (LPARAM)shown.c_str());
                }
                if (selected < 0 && same)
                    selected = i;
                ++i;
                p = semi + 1;
            }
        }
        // Without a match the first row is shown, which does not touch the item's value:
        // CB_SETCURSEL sends no CBN_SELCHANGE.
        SendMessageA(combo, CB_SETCURSEL, selected < 0 ? 0 : selected, 0);
    }

    // Uses the row number as the number of the pair, so the combo box must keep the order in which
    // fillLookupCombo added its rows.
    void lookupChosen()
    {
        HWND combo = getItem(IDC_ITEMDLG_LOOKUP);
        int index = (int)SendMessageA(combo, CB_GETCURSEL, 0, 0);
        if (index < 0)
            return;
        const char* lookup = item_->lookupArray;
        std::string valueText;
        if (lookup[0] != '$') {
            Variable* array = sheet_ ? findVariable(sheet_->symbols, lookup) : nullptr;
            // The array is looked up again and may have changed since the filling: row 1 needs
            // element 3 and so a count of at least 4.
            if (!array || array->kind != VAR_ARRAY || 2 * index + 1 >= array->count) {
                showMessage("Bad selection in combo box");
                return;
            }
            formatValueString(array->elements[2 * index + 1], valueText);
        } else {
            // The value of the chosen pair, as the inline list gives it.
            const char* p = lookup + 1;
            for (int i = 0; *p; ++i) {
                std::string text, value;
                const char* comma = copyUntilToString(text, p, ",;");
                if (*comma != ',')
                    break;
                const char* semi = copyUntilToString(value, comma + 1, ";");
                // Pairs are counted in the same order as in fillLookupCombo, and only the chosen
                // one is evaluated.
                if (i == index) {
                    trimString(value);
                    ExprValue v{};
                    if (parseItemExp(sheet_ ? sheet_->symbols : nullptr, item_, nullptr, value.c_str(), &v) >= 0)
                        formatValueString(v, valueText);
                    break;
                }
                if (*semi != ';')
                    break;
                p = semi + 1;
            }
        }
        // Writing the choice into the value field lets it take the same path, with the same
        // checks, as a typed value.
        setItemText(IDC_ITEMDLG_LEVEL, valueText);
        applyId_ = IDC_ITEMDLG_LEVEL;
        applyAndTakeLevel();
    }

    void enableValueControls()
    {
        bool usesDefault = (item_->flags1 & ITEM_USEDEFAULT) != 0;
        // While the default is in use, value and cost are both locked. The label depends on
        // hasValue_ alone and so stays enabled.
        bool valueOn = hasValue_ && !usesDefault;
        EnableWindow(levelEdit_, valueOn);
        EnableWindow(getItem(IDC_ITEMDLG_LOOKUP), valueOn);
        EnableWindow(getItem(IDC_ITEMDLG_SPIN_UP), valueOn);
        EnableWindow(getItem(IDC_ITEMDLG_SPIN_DOWN), valueOn);
        EnableWindow(getItem(IDC_ITEMDLG_LEVEL_LABEL), hasValue_);
        EnableWindow(getItem(IDC_ITEMDLG_POINTS), !usesDefault);
    }

    void updateOkButtons()
    {
        std::string level, points;
        getItemText(IDC_ITEMDLG_LEVEL, level);
        getItemText(IDC_ITEMDLG_POINTS, points);
        bool on;
        // A lookup has a choice to apply, an item with a cost formula needs a value text, and
        // other items need a cost text. Clearing the cost of an item with a formula therefore
        // leaves OK enabled.
        if (item_->lookupArray && *item_->lookupArray)
            on = true;
        else if (getCostFormula(item_))
            on = !level.empty();
        else
            on = !points.empty();
        EnableWindow(getItem(IDOK), on);
        EnableWindow(getItem(IDC_ITEMDLG_TRYIT), on);
    }

    void stepLevel(int direction)
    {
        applyId_ = IDC_ITEMDLG_LEVEL;
        std::string text;
        getItemText(IDC_ITEMDLG_LEVEL, text);
        if (text.empty())
            text = "0";
        ExprValue value{};
        // The field may hold an expression: "2+3" counts as 5 and is then stepped as an integer.
        if (parseItemExp(sheet_ ? sheet_->symbols : nullptr, item_, nullptr, text.c_str(), &value) < 0) {
            showMessage("Illegal value: %s", text.c_str());
            return;
        }
        int level = valueToInt(value);
        int step = direction * (shiftHeld() ? 5 : 1);
        // The step, 1 or 5 in either direction, is a request: stepItemLevel returns the level that
        // is actually entered and applied.
        level = stepItemLevel(sheet_, item_, level, step);
        setItemText(IDC_ITEMDLG_LEVEL, std::to_string(level));
        applyAndTakeLevel();
        // With a display text the edit field is hidden, and a selection in it would serve nothing.
        if (!display_)
            SendMessageA(levelEdit_, EM_SETSEL, 0, -1);
    }

    void applyAndTakeLevel()
    {
        // SendMessageA returns after applyEntry has run, so the next lines read the new
        // levelResult.
        SendMessageA(window(), WM_COMMAND, MAKEWPARAM(IDC_ITEMDLG_APPLY_ENTRY, 0), 0);
        // Under the default, levelValue keeps the item's own number, which defaultClicked tests
        // when the default is switched off.
        if (!(item_->flags1 & ITEM_USEDEFAULT))
            item_->levelValue = valueToDouble(item_->levelResult);
    }

    void applyEntry()
    {
        // After a refusal, shownLevel_ must stay the last accepted text, because later refusals go
        // back to it.
        if (!applyEditedValue())
            return;
        // Selects the row again without rebuilding the list, since the accepted value may belong
        // to another pair.
        if (item_->lookupArray && *item_->lookupArray)
            fillLookupCombo(false);
        refreshDisplay();
        if (optionList_)
            updateOptions(optionList_);
        getItemText(IDC_ITEMDLG_LEVEL, shownLevel_);
        changed_ = 1;
    }

    // Whether the list's condition (unless switched off) lets the change stand; asks the
    // user when it fails.
    bool listConditionAccepts()
    {
        // The check is skipped for an item with ITEM2_NOPREREQ, for an item without a list and
        // when the preference is off.
        if ((item_->flags2 & ITEM2_NOPREREQ) || !list_ ||
            !readWatchedSettingInt(setting::checkReq.section, setting::checkReq.name, setting::checkReq.defaultValue))
            return true;
        // Filled by checkListCondition when the condition fails and freed here after the question.
        // A false return refuses the change without asking; true with no message lets it stand.
        char* message = nullptr;
        if (!checkListCondition(sheet_, list_, &message))
            return false;
        if (!message)
            return true;
        bool strict = readWatchedSettingInt(setting::disallowIfNotSatisfied.section,
                                            setting::disallowIfNotSatisfied.name,
                                            setting::disallowIfNotSatisfied.defaultValue) != 0;
        int answer = confirmUnacceptableValue(window(), item_, message, strict);
        free(message);
        // In strict mode the message is still shown, but no answer can make the change stand.
        return !strict && answer == IDOK;
    }

    void showValues(const std::string& level)
    {
        setItemText(IDC_ITEMDLG_POINTS, numberText(item_->cost));
        setItemText(IDC_ITEMDLG_LEVEL, level);
        setItemText(IDC_ITEMDLG_TOTAL, numberText(item_->totalCost));
    }

    // Applies the text of the control whose value OK applies. 1 when it was taken.
    int applyEditedValue()
    {
        std::string levelText;
        getItemText(IDC_ITEMDLG_LEVEL, levelText);
        // An empty value field counts as 0.
        if (levelText.empty())
            levelText = "0";
        int result = 0;
        if (applyId_ == IDC_ITEMDLG_POINTS) {
            std::string points;
            getItemText(IDC_ITEMDLG_POINTS, points);
            if (points.size() > (size_t)kMaxPointsText)
                points.resize(kMaxPointsText);
            ExprValue value{};
            double oldCost = item_->cost;
            std::string oldLevel = shownLevel_;
            // The cost may be an expression, but its result has to be a number; a string is
            // refused and the old cost is shown again.
            if (parseItemExp(sheet_ ? sheet_->symbols : nullptr, item_, nullptr, points.c_str(), &value) < 0 ||
                (value.type != EXPR_INTEGER && value.type != EXPR_REAL)) {
                showMessage("Illegal cost value: '%s'", points.c_str());
                setItemText(IDC_ITEMDLG_POINTS, numberText(oldCost));
                return 0;
            }
            double cost = valueToDouble(value);
            if (cost != oldCost)
                changed_ = 1;
            // Must be stored first, because findLevelForCost is given just the item and the text
            // to fill and so takes the cost from the item.
            item_->cost = cost;
            std::string found = levelText;
            // Nothing but the cost has been changed so far, so putting that back is enough. An
            // item without a formula skips the search and keeps its value text.
            if (getCostFormula(item_) && !findLevelForCost(item_, found)) {
                item_->cost = oldCost;
                setItemText(IDC_ITEMDLG_POINTS, numberText(oldCost));
                return 0;
            }
            if (!setItemValue(sheet_, list_, item_, found.c_str(), 1, 1)) {
                // The old cost goes back before the old value is applied again, and then both
                // fields and the total are shown from the restored item.
                item_->cost = oldCost;
                setItemValue(sheet_, list_, item_, oldLevel.c_str(), 1, 0);
                showValues(oldLevel);
                return 0;
            }
            // The condition is tested with the new value already in place, so a refusal has to
            // undo both cost and value.
            if (!listConditionAccepts()) {
                item_->cost = oldCost;
                setItemValue(sheet_, list_, item_, oldLevel.c_str(), 1, 0);
                showValues(oldLevel);
                return 0;
            }
            showValues(found);
            result = 1;
        } else {
            // Here the value is the input, and the cost shown afterwards is the one the item has
            // once the value is applied.
            if (setItemValue(sheet_, list_, item_, levelText.c_str(), 1, 1)) {
                if (levelText != shownLevel_)
                    changed_ = 1;
                if (listConditionAccepts()) {
                    setItemText(IDC_ITEMDLG_POINTS, numberText(item_->cost));
                    setItemText(IDC_ITEMDLG_TOTAL, numberText(item_->totalCost));
                    result = 1;
                } else {
                    setItemValue(sheet_, list_, item_, shownLevel_.c_str(), 1, 0);
                }
            }
            if (!result) {
                // Brings the field, and with a lookup also the combo box, back to the last
                // accepted value.
                setItemText(IDC_ITEMDLG_LEVEL, shownLevel_);
                if (item_->lookupArray && *item_->lookupArray)
                    fillLookupCombo(false);
            }
        }
        HWND control = getItem(applyId_);
        SetFocus(control);
        // Selects the whole text, so that the next typing replaces it.
        SendMessageA(control, EM_SETSEL, 0, -1);
        return result;
    }

    void defaultClicked()
    {
        if (!item_->defaultValue || !*item_->defaultValue)
            return;
        applyId_ = IDC_ITEMDLG_LEVEL;
        bool on = isChecked(IDC_ITEMDLG_DEFAULT) == BST_CHECKED;
        // Such an item keeps a value of its own and changes only what it is based on, so an
        // acceptable level is looked for again and applied.
        if (item_->flags2 & ITEM2_DEFBASEABLE) {
            item_->flags2 = on ? item_->flags2 | ITEM2_DEFBASED : item_->flags2 & ~ITEM2_DEFBASED;
            int level = 0;
            if (findAcceptableLevel(sheet_, item_, &level)) {
                setItemText(IDC_ITEMDLG_LEVEL, std::to_string(level));
                applyEntry();
            }
        } else {
            item_->flags1 = on ? item_->flags1 | ITEM_USEDEFAULT : item_->flags1 & ~ITEM_USEDEFAULT;
            enableValueControls();
            if (!on) {
                int level = 0;
                // When the default is switched off, an item that had a nonzero number of its own
                // gets an acceptable level; otherwise its own value text returns, or an empty
                // field if it has none.
                if (item_->levelValue != 0 && findAcceptableLevel(sheet_, item_, &level))
                    setItemText(IDC_ITEMDLG_LEVEL, std::to_string(level));
                else
                    setItemText(IDC_ITEMDLG_LEVEL, item_->level ? item_->level : "");
            }
            applyEntry();
            refreshLevelValue(item_);
        }
        // Shows the evaluated result last, in place of whatever text was entered above.
        std::string shown;
        formatValueString(item_->levelResult, shown);
        setItemText(IDC_ITEMDLG_LEVEL, shown);
        refreshDisplay();
    }

    // Shows the option part (expanded) or only the Options button.
    void showOptionsPart(bool expanded, bool first)
    {
        HWND button = getItem(IDC_ITEMDLG_OPTIONS);
        if (first) {
            RECT window, client, b;
            GetWindowRect(this->window(), &window);
            GetClientRect(this->window(), &client);
            fullWidth_ = window.right - window.left;
            fullHeight_ = window.bottom - window.top;
            collapsedHeight_ = fullHeight_;
            if (button) {
                getChildWindowRect(button, &b);
                // The button's bottom edge plus the height of the window frame plus a margin of 4:
                // a window of 300 with a client area of 270 and the button ending at 120 gives
                // 154.
                collapsedHeight_ = b.bottom + (fullHeight_ - (client.bottom - client.top)) + 4;
            }
        }
        expanded_ = expanded;
        if (button) {
            ShowWindow(button, expanded ? SW_HIDE : SW_SHOW);
            EnableWindow(button, !expanded);
        }
        // Runs over a range of control numbers, so the option controls must stay within it and no
        // unrelated control may be given a number there.
        for (int id = IDC_ITEMDLG_OPTION_GROUP; id <= IDC_ITEMOPT_EDIT; ++id)
            ShowWindow(getItem(id), expanded ? SW_SHOW : SW_HIDE);
        int height = expanded ? fullHeight_ : collapsedHeight_;
        // Hiding or showing controls can disturb the focus, so it is noted here and set again at
        // the end.
        HWND focus = GetFocus();
        if (layout()) {
            // The option part keeps its template's place: showing it is no resize by the
            // user, so nothing stretches; a width the user gave the dialog stays.
            RECT now;
            GetWindowRect(window(), &now);
            layout()->setMinSize(true, fullWidth_, height);
            // The width does not go below the template's: with 400 in the template, a dialog
            // widened to 520 stays at 520.
            layout()->resizeKeepingControls(std::max<int>(fullWidth_, now.right - now.left), height);
        } else {
            SetWindowPos(window(), nullptr, 0, 0, fullWidth_, height, SWP_NOMOVE | SWP_NOZORDER);
        }
        if (focus)
            SetFocus(focus);
    }

    void openUnresolvedReference()
    {
        if (!optionList_)
            return;
        // Counted along the item's option chain, so the list rows must be in the same order as the
        // chain.
        int row = 0;
        for (OptionLeaf* o = item_->options; o; o = o->next, ++row)
            if (o->value && strncmp(o->value, "?!", 2) == 0 && !(o->itemRef && *o->itemRef)) {
                // Index -1 clears the selection of the whole multiple-selection list, leaving the
                // found row as the one the edit command works on.
                SendMessageA(optionList_, LB_SETSEL, FALSE, -1);
                SendMessageA(optionList_, LB_SETSEL, TRUE, row);
                SendMessageA(optionList_, LB_SETCARETINDEX, row, FALSE);
                SendMessageA(window(), WM_COMMAND, MAKEWPARAM(IDC_ITEMOPT_EDIT, 0), 0);
                return;
            }
    }

    bool finish() override
    {
        // Text typed but not yet applied is taken here, with the same checks as Try It; a refusal
        // prevents the commit.
        if (!applyEditedValue())
            return false;
        getItemText(IDC_ITEMDLG_LEVEL, shownLevel_);
        std::string name;
        if (!takeItemNameField(*this, item_, name))
            return false;
        // An item that uses its default stores no value text of its own; otherwise the accepted
        // text and its number are stored together.
        if (item_->flags1 & ITEM_USEDEFAULT) {
            free(item_->level);
            item_->level = nullptr;
        } else {
            setLevelText(item_, shownLevel_);
            item_->levelValue = valueToDouble(item_->levelResult);
        }
        item_->flags1 &= ~(ITEM_LEVEL_FOUND | ITEM_SETTING_VALUE);
        RECT now;
        GetWindowRect(window(), &now);
        // Comparing with openRect_ keeps the item from getting a saved size when the user did not
        // resize the dialog.
        if (now.right - now.left != openRect_.right - openRect_.left ||
            now.bottom - now.top != openRect_.bottom - openRect_.top) {
            item_->width = (short)(now.right - now.left);
            item_->height = (short)(now.bottom - now.top);
        }
        // Comes after the value and the name, either of which can still be refused and would need
        // the copy for a later cancel.
        copy_.commit();
        itemEditContext.changed = changed_;
        return true;
    }

    // Cancel puts the item back as it was, with its own adjustments on the sheet again
    // (not the edited ones), and does not ask about the old value.
    void cancel() override
    {
        item_->flags1 &= ~ITEM_SETTING_VALUE;
        // The edited adjustments are taken off while the edited options and levelResult still
        // exist; after the rollback they could no longer be matched.
        if (item_->flags2 & ITEM2_VALUE_BOUND)
            adjustItem(sheet_, list_, item_, 0, &item_->levelResult, item_->totalCost, 1);
        copy_.rollback();
        // Evaluates the restored text first, because the adjustments put back below are given
        // levelResult.
        setItemValue(sheet_, list_, item_, item_->level, 0, 0);
        if (boundAtOpen_)
            adjustItem(sheet_, list_, item_, 1, &item_->levelResult, item_->totalCost, 1);
        else
            item_->flags2 &= ~ITEM2_VALUE_BOUND;
        updateItemTotals(item_);
        redrawListItem(item_);
    }

    int kind_;
    bool boundAtOpen_ = false;   // the item's adjustments were on the sheet at opening
    bool showLevel_ = true, showPoints_ = true, hasValue_ = false;
    bool expanded_ = false;
    HWND levelEdit_ = nullptr, display_ = nullptr;
    // Code that fills the value field for the user, such as stepping and lookup choices, must set
    // this before applying; otherwise the cost field could be taken as the input.
    int applyId_ = IDC_ITEMDLG_LEVEL;   // the control whose value OK applies
    std::string shownLevel_;            // the last level text shown
    RECT openRect_{};
    int fullWidth_ = 0, fullHeight_ = 0, collapsedHeight_ = 0;
};

}   // namespace

INT_PTR runUnivarEditDialog(HWND owner, const std::string& templateName, int editKind)
{
    UnivarEditDlg dialog(owner, templateName, editKind);
    return dialog.doModal();
}
