/*
 * Moves values between the controls of a sheet dialog, the stored item fields and the sheet's
 * symbol table. Typed text enters through commitEditValue, which hands it to setDlgItemValue; for
 * variable fields it is then extracted, checked, assigned to the variable and last stored in the
 * item. Going the other way, refreshDlgItemValue writes a variable's formatted value back to its
 * control. Dialog-wide checks evaluate expressions against the variables, so a new value is
 * assigned first and put back if the check refuses it. Messages the user has accepted for the
 * current control are kept in one file-wide record, so the same question is not asked twice.
 */
#include "windows/sheets/dialogfieldvalues.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "items/valuecheck.h"
#include "lang/exprapi.h"
#include "lang/exprerror.h"
#include "lang/symtab.h"
#include "lang/valuetext.h"
#include "model/dlgitemtext.h"
#include "model/keywords.h"
#include "model/sheet.h"
#include "model/undostack.h"
#include "resources/resource.h"
#include "services/appstate.h"
#include "services/messages.h"
#include "services/strutil.h"
#include "windows/sheets/sheetdialogcontrols.h"
#include "windows/sheets/sheetdialogwindow.h"
#include "windows/sheets/undo.h"

namespace {

// The control whose refused-but-accepted messages are remembered, and those messages.
struct AcceptedMessages {
    // Null means no control is being tracked, so the next question about a real control starts
    // with an empty list.
    HWND control = nullptr;
    std::vector<std::string> messages;
};
AcceptedMessages accepted;

// Prefers the name in the symbol table; an item without a variable gives its own name, or an empty
// string when it has none.
std::string variableName(const DlgItem* item)
{
    if (item->variable) {
        char name[80] = "";
        getVariableName(item->variable, name, sizeof name);
        return name;
    }
    return item->name ? item->name : "";
}

// Takes no argument because it reads the error left by the last failed expression call; callers
// fetch it straight after the failure.
std::string exprErrorText()
{
    char text[256] = "";
    getExprErrorText(text, sizeof text);
    return text;
}

void showUninterpretable(const std::string& text, const std::string& cause)
{
    showMessageBox(nullptr, "Uninterpretable Value", MB_ICONEXCLAMATION,
                   "The value entered (%s) cannot be interpreted. Enter a number or valid expression.\r\n\r\n"
                   "(Cause: %s)",
                   text.c_str(), cause.c_str());
}

// The text goes through "%s" so that a percent sign in it is not read as a format.
void showExtractError(const char* text) { showMessageBox(nullptr, "Error", MB_ICONEXCLAMATION, "%s", text); }

// Compares lengths first, so the text is copied out of the control only when it could match.
bool controlShows(HWND control, const std::string& text)
{
    int length = GetWindowTextLengthA(control);
    if (length != (int)text.size())
        return false;
    // One character more than the length, since GetWindowTextA also writes the terminating zero;
    // the resize below drops it again.
    std::string shown(length + 1, '\0');
    GetWindowTextA(control, shown.data(), length + 1);
    shown.resize(length);
    return shown == text;
}

// After a refusal the field shows the stored value, selected, as if never typed into.
void showStoredValue(Sheet* sheet, DlgItem* item)
{
    if (item->window) {
        SetWindowTextA(item->window, formatDlgItemValue(sheet, item).c_str());
        SendMessageA(item->window, EM_SETSEL, 0, -1);
    }
    // Cleared last, because SetWindowTextA can itself make an edit control report a change.
    setFieldValueChanged(item, false);
}

// Tests only which characters occur, not whether they form a number: "1-2" passes too. What
// matters to setDlgItemValue is that such text names no variable, so the same text means the same
// value.
bool isPlainNumberText(const char* text)
{
    if (!*text)
        return false;
    for (const char* p = text; *p; p++)
        if (!((*p >= '0' && *p <= '9') || *p == '-' || *p == '.'))
            return false;
    return true;
}

// Sets *failed on a parse error and then returns 0, so callers must look at it before reading 0 as
// "not satisfied".
int evaluateToInt(Sheet* sheet, const std::string& expression, bool* failed)
{
    ExprValue value{};
    *failed = parseExp(sheet->symbols, expression.c_str(), &value) != 0;
    if (*failed)
        return 0;
    // A real result is cut toward zero: a check that yields 0.5 becomes 0 and counts as not met,
    // while 1.5 becomes 1 and passes.
    int result = value.type == EXPR_REAL ? (int)value.real : valueToInt(value);
    freeValue(value);
    return result;
}

// The field's own check: 1 accepted, 0 refused or failed (rejected tells which).
int checkFieldValue(Sheet* sheet, DlgItem* item, const std::string& text, int* rejected)
{
    const char* expression = item->checkExp;
    const char* message = item->checkMsg;
    // The item's expression and message are replaced as a pair, so an item without its own
    // expression uses the dialog's default message even if it has a message itself.
    if (!expression || !*expression) {
        expression = item->dialog ? item->dialog->defCheckExp : nullptr;
        message = item->dialog ? item->dialog->defCheckMsg : nullptr;
    }
    // With the preference off, or with no expression at either level, every value is accepted.
    if (!appPreferences.checkReq || !expression || !*expression)
        return 1;
    // An empty field is checked as 0, so the substituted expression still has an operand where x
    // stood.
    std::string value = text.empty() ? "0" : text;
    std::string check = expression;
    bool failed = false;
    // The value takes the place of x before evaluation: "x>=3" with 5 typed is evaluated as
    // "5>=3". A negative result from the replacement counts as a check not met, not as a bad
    // expression.
    int result = replaceTokenInString(check, "x", value.c_str()) < 0 ? 0 : evaluateToInt(sheet, check, &failed);
    if (failed) {
        showMessage("Bad check expression in %s", variableName(item).c_str());
        return 0;
    }
    if (result != 0)
        return 1;
    if (appPreferences.noBadValueDlg) {
        MessageBeep(MB_ICONEXCLAMATION);
        showStoredValue(sheet, item);
        return 0;
    }
    std::string shown;
    if (message && *message) {
        shown = expandCheckMessage(sheet, nullptr, message, value.c_str());
    } else {
        shown = "The value entered (" + value + ") is not in the acceptable range for " + variableName(item) + ".";
    }
    bool strict = appPreferences.disallowIfNotSatisfied != 0;
    // In strict mode the box has only an OK button, so its answer cannot mean consent; strict
    // therefore refuses whatever is returned.
    if (askUnacceptableValue(appState.frameWindow, item->window, shown.c_str(), strict) != IDOK || strict) {
        *rejected = 1;
        showStoredValue(sheet, item);
        return 0;
    }
    return 1;
}

// Replaces the field's text; false after "Insufficient memory.".
bool storeItemText(DlgItem* item, const char* text)
{
    // Copied before the old text is freed, so running out of memory leaves the item as it was.
    char* copy = _strdup(text);
    if (!copy) {
        showOutOfMemory();
        return false;
    }
    free(item->value);
    item->value = copy;
    return true;
}

// Returns 1 only when the variable and the item's text have both taken the value. The order
// matters: the field's own check works on the text and comes before any change, while the dialog's
// check reads the variables and must follow the assignment.
int setEditVariableValue(Sheet* sheet, DlgItem* item, const char* typed, bool check, bool extract, int* rejected)
{
    std::string text = typed;
    // Only a field with a display format needs its value picked out of the typed text; callers
    // pass extract as false when the text is already a plain value.
    if (extract && item->format && *item->format) {
        std::string value;
        if (!extractDlgValue(sheet, item, typed, value)) {
            showStoredValue(sheet, item);
            return 0;
        }
        text = value;
    }
    if (check && !checkFieldValue(sheet, item, text, rejected))
        return 0;
    if (!item->variable)
        return 0;
    if (setVariableExpression(sheet->symbols, item->variable, text.c_str()) != 0) {
        showUninterpretable(text, exprErrorText());
        showStoredValue(sheet, item);
        return 0;
    }
    // Such a field keeps the result, not the expression: typing 2+3 assigns the expression, reads
    // back 5 and assigns that as a constant. The text stored in the item is then the formatted
    // value too.
    if (item->flags & DLGITEM_FORCECONST) {
        ExprValue value{};
        getVariableValue(item->variable, &value);
        // The variable's value is copied before being assigned back to the same variable; the copy
        // is freed here whether or not the assignment works.
        ExprValue copy{};
        copyValue(copy, value);
        int failed = setVariableValue(sheet->symbols, item->variable, copy);
        freeValue(copy);
        if (failed) {
            showUninterpretable(text, exprErrorText());
            showStoredValue(sheet, item);
            return 0;
        }
        getVariableValue(item->variable, &value);
        formatValueString(value, text);
    }
    if (check && !checkDialogValue(sheet, item->dialog)) {
        *rejected = 1;
        // item->value still holds the former text, because it is replaced only after this check;
        // that is what makes the rollback possible.
        setVariableExpression(sheet->symbols, item->variable, item->value ? item->value : "");
        return 0;
    }
    if (!storeItemText(item, text.c_str()))
        return 0;
    if (item->dialog && item->window)
        applyDefaultWeight(item->dialog, item);
    return 1;
}

// Points into the list itself without copying: neither part is zero-terminated, so the lengths
// must be used, and the list must outlive the cursor.
struct PairCursor {
    const char* text;
    size_t textLength;
    const char* value;
    size_t valueLength;
};

// Pair n of a value list "text;value;text;value".
bool findPair(const char* list, int n, PairCursor& pair)
{
    // Pairs count from 0. In "Low;1;High;2" pair 1 is found by skipping past the semicolon after
    // 1, giving text "High" and value "2". A text with no semicolon after it has no value and ends
    // the search.
    if (!list || n < 0)
        return false;
    const char* p = list;
    for (int i = 0; *p; i++) {
        const char* semi = strchr(p, ';');
        if (!semi)
            return false;
        const char* value = semi + 1;
        const char* end = strchr(value, ';');
        if (i == n) {
            // The last value may end the list without a semicolon, so its length then runs to the
            // end of the string.
            pair = {p, (size_t)(semi - p), value, end ? (size_t)(end - value) : strlen(value)};
            return true;
        }
        if (!end)
            return false;
        p = end + 1;
    }
    return false;
}

}   // namespace

// Expects the DlgItem as userData and returns 0 on every path, whether or not anything was
// refreshed.
int refreshDlgItemValue(Variable* variable, void* userData)
{
    auto* item = static_cast<DlgItem*>(userData);
    if (!item)
        return 0;
    Sheet* sheet = item->dialog ? item->dialog->sheet : nullptr;
    if (!sheet) {
        showMessage("Got NULL file info pointer");
        return 0;
    }
    // A closed dialog has no controls to update and is passed over silently; an open dialog whose
    // control is missing is reported below.
    if (!item->dialog->window)
        return 0;
    if (!item->window || !IsWindow(item->window)) {
        char name[80] = "";
        getVariableName(variable, name, sizeof name);
        showMessage("Dialog item window not valid for %s", name);
        return 0;
    }
    if (item->fontExp && *item->fontExp)
        setDlgItemFont(sheet, item->dialog, item);
    std::string text = formatDlgItemValue(sheet, item);
    // A recomputation often leaves the shown text as it was; rewriting it would only
    // repaint the control.
    if (!controlShows(item->window, text)) {
        if (item->kind == KW_formula && (item->flags & DLGITEM_TRANSPARENT)) {
            // The background under the old text must be drawn again under the new one.
            InvalidateRect(item->window, nullptr, TRUE);
            if (DlgItemWindowData* data = dlgItemWindowData(item))
                InvalidateRect(item->dialog->window, &data->rect, TRUE);
        }
        SetWindowTextA(item->window, text.c_str());
    }
    // The control now shows the computed value, so nothing typed remains for commitEditValue to
    // take.
    setFieldValueChanged(item, false);
    if (item->kind == KW_editvar)
        applyDefaultWeight(item->dialog, item);
    return 0;
}

// Only marks the picture's area for redrawing; the drawing itself follows with the control's next
// WM_PAINT. Returns 0 on every path.
int repaintPictureSwitch(Variable*, void* userData)
{
    auto* item = static_cast<DlgItem*>(userData);
    if (!item)
        return 0;
    if (!item->dialog || !item->dialog->sheet) {
        showMessage("Got NULL file info pointer");
        return 0;
    }
    if (item->dialog->window && item->window && IsWindow(item->window))
        InvalidateRect(item->window, nullptr, TRUE);
    return 0;
}

// Returns 1 when the value is taken, including when it was already there, which *unchanged
// reports. The check and extract arguments affect only KW_editvar fields. No undo step is pushed
// here; commitEditValue does that for typed text.
int setDlgItemValue(Sheet* sheet, DlgItem* item, const char* text, bool check, bool extract, int* rejected,
                    bool* unchanged)
{
    int ignored = 0;
    // Both out parameters are optional; this gives the code below somewhere to write when the
    // caller does not want the answer.
    if (!rejected)
        rejected = &ignored;
    *rejected = 0;
    if (unchanged)
        *unchanged = false;
    if (!sheet || !item || !text)
        return 0;
    // Cleared before the checks, which may open a message box: a commitEditValue call arriving
    // meanwhile returns at once instead of asking again.
    setFieldValueChanged(item, false);
    switch (item->kind) {
    case KW_checkbox:
        setCheckboxValue(sheet, item, text);
        setFieldValueChanged(item, false);
        markSheetModified(sheet, 1);
        return 1;
    case KW_combobox:
        if (selectComboByText(sheet, item, text)) {
            setFieldValueChanged(item, false);
            markSheetModified(sheet, 1);
            return 1;
        }
        showMessageBox(nullptr, "Set Error", MB_ICONEXCLAMATION, "Unable to set the value of combo box %s. to %s",
                       variableName(item).c_str(), text);
        return 0;
    case KW_edittext:
        if (item->value && strcmp(item->value, text) == 0) {
            if (unchanged)
                *unchanged = true;
            return 1;
        }
        break;
    case KW_editvar:
        // Equal text is skipped only for plain numbers. An expression such as "a+1" may now yield
        // something else, and with DLGITEM_FORCECONST it has to be evaluated again.
        if (isPlainNumberText(text) && item->value && strcmp(item->value, text) == 0) {
            if (unchanged)
                *unchanged = true;
            return 1;
        }
        break;
    default: showMessageId(MB_ICONEXCLAMATION, IDS_EDITED_WRONG_TYPE, item->kind); return 0;
    }

    setWaitCursor(1);
    int taken = item->kind == KW_edittext ? storeItemText(item, text)
                                          : setEditVariableValue(sheet, item, text, check, extract, rejected);
    setWaitCursor(0);
    if (!taken)
        return 0;
    setSheetModified(sheet, 1, UNDO_FIELD_VALUE);
    setFieldValueChanged(item, false);
    return 1;
}

// Collects the runs of digits in the text, then puts them into the item's formula and evaluates
// it. With "5 ft 10 in" and the formula "$1*12+$2" the numbers are 5 and 10 and the result is 70.
// The value argument is written only on success.
int extractDlgValue(Sheet* sheet, DlgItem* item, const char* text, std::string& value)
{
    if (!item->format || !*item->format) {
        value = text;
        return 1;
    }
    std::vector<std::string> numbers;
    for (const char* p = text; *p;) {
        // Everything but a digit separates numbers, signs and decimal points included, so "2.5"
        // gives two numbers, 2 and 5.
        if (*p < '0' || *p > '9') {
            p++;
            continue;
        }
        const char* start = p;
        while (*p >= '0' && *p <= '9')
            p++;
        // Tested before the run is added, so ten numbers fit and the eleventh is refused.
        if (numbers.size() == 10) {
            showExtractError("Too many values in dialog item formula");
            return 0;
        }
        if (p - start > 16) {
            showExtractError("Value too long");
            return 0;
        }
        std::string digits(start, p);
        ExprValue number{};
        if (parseExp(sheet->symbols, digits.c_str(), &number) != 0) {
            showUninterpretable(digits, exprErrorText());
            return 0;
        }
        std::string written;
        formatValueString(number, written);
        freeValue(number);
        numbers.push_back(written);
    }
    if (!item->formula || !*item->formula) {
        // Without a formula the first number is the value, and text without digits gives 0.
        value = numbers.empty() ? "0" : numbers[0];
        return 1;
    }
    std::string built;
    for (const char* p = item->formula; *p; p++) {
        // A backslash takes the next character literally, so "\$" puts a dollar sign into the
        // expression.
        if (*p == '\\') {
            if (!p[1]) {
                showExtractError("Missing escaped character");
                return 0;
            }
            built += *++p;
        } else if (*p == '$') {
            char next = p[1];
            if (next < '0' || next > '9') {
                showMessageBox(nullptr, "Error", MB_ICONEXCLAMATION, "Bad argument number: $%c.", next);
                return 0;
            }
            int n = next - '0';
            // $0 is the whole typed text and $1 to $9 are the numbers in order; one the text did
            // not supply becomes 0, so the expression stays complete.
            built += n == 0 ? std::string(text) : n <= (int)numbers.size() ? numbers[n - 1] : std::string("0");
            p++;
        } else {
            built += *p;
        }
        if (built.size() > 510) {
            showExtractError("String length exceeded in extracted value.");
            return 0;
        }
    }
    ExprValue result{};
    if (parseExp(sheet->symbols, built.c_str(), &result) != 0) {
        showUninterpretable(built, exprErrorText());
        return 0;
    }
    formatValueString(result, value);
    freeValue(result);
    return 1;
}

// Returns 1 at once when nothing was typed since the flag was last cleared. *changed becomes true
// only for a value that was taken and differs from the stored one.
int commitEditValue(Sheet* sheet, DlgItem* item, HWND control, int* rejected, bool* changed)
{
    int ignored = 0;
    if (!rejected)
        rejected = &ignored;
    *rejected = 0;
    if (changed)
        *changed = false;
    if (!fieldValueChanged(item))
        return 1;
    std::string text;
    try {
        int length = GetWindowTextLengthA(control);
        text.assign(length + 1, '\0');
        GetWindowTextA(control, text.data(), length + 1);
        // Cut at the first zero, since the length Windows announces may be larger than the text it
        // then copies.
        text.resize(strlen(text.c_str()));
    } catch (const std::bad_alloc&) {
        showOutOfMemory();
        return 0;
    }
    // Built before setDlgItemValue runs, while the item still holds its former value.
    auto* undo = new DlgItemTextUndo(sheet, item);
    // Undo puts back the modified flag the sheet had before this change.
    int wasModified = (sheet->flags & SHEET_CHANGED) ? 1 : 0;
    bool unchanged = false;
    int result = setDlgItemValue(sheet, item, text.c_str(), true, true, rejected, &unchanged);
    HWND context = item->dialog ? item->dialog->window : nullptr;
    // Only a value taken is a step back for Undo.
    if (!result || unchanged || !pushUndo(sheet, UNDO_FIELD_VALUE, context, undo, wasModified)) {
        undo->discard();
        delete undo;
    }
    if (changed)
        *changed = result && !unchanged && !*rejected;
    if (!(item->flags & DLGITEM_MULTILINE) && control)
        SendMessageA(control, EM_SETSEL, 0, 0);
    return result;
}

void revertEditText(Sheet* sheet, DlgItem* item, HWND control)
{
    if (!item || !control)
        return;
    // A text field shows its stored text as it is; other kinds go through formatDlgItemValue, so
    // they show the display form and not the raw expression.
    std::string text = item->kind == KW_edittext ? std::string(item->value ? item->value : "")
                                                 : formatDlgItemValue(sheet, item);
    SetWindowTextA(control, text.c_str());
    setFieldValueChanged(item, false);
}

int resetDlgItem(Sheet* sheet, DlgItem* item, HWND, int* rejected)
{
    if (rejected)
        *rejected = 0;
    if (!item || !item->defaultValue)
        return 1;
    // The default is a value and not display text, so nothing is extracted from it, but it must
    // still pass the checks.
    return setDlgItemValue(sheet, item, item->defaultValue, true, false, rejected);
}

// Judges the variables as they stand now. Callers assign the new value first and must put the old
// one back when this returns 0. A dialog without a check expression passes.
int checkDialogValue(Sheet* sheet, SheetDialog* dialog)
{
    if (!appPreferences.checkReq || !dialog || !dialog->checkExp || !*dialog->checkExp)
        return 1;
    bool failed = false;
    int result = evaluateToInt(sheet, dialog->checkExp, &failed);
    if (failed) {
        showMessage("Error in check expression for dialog %s", dialog->title);
        return 0;
    }
    if (result != 0)
        return 1;
    if (appPreferences.noBadValueDlg) {
        MessageBeep(MB_ICONEXCLAMATION);
        return 0;
    }
    const char* message = dialog->checkMsg && *dialog->checkMsg ? dialog->checkMsg
                                                                : "The requirements are not met by this value";
    std::string shown = expandCheckMessage(sheet, nullptr, message, nullptr);
    bool strict = appPreferences.disallowIfNotSatisfied != 0;
    int answer = askUnacceptableValue(GetActiveWindow(), dlgFocusedControl(dialog), shown.c_str(), strict);
    // The strict box can only be answered with OK, so strict has to be ruled out before the answer
    // counts as consent.
    return !strict && answer == IDOK;
}

// Returns IDOK without a box when this very message was already accepted for the same control. The
// comparison is by full text, so with the default wording accepting "The value entered (25)..."
// does not cover 30.
int askUnacceptableValue(HWND owner, HWND control, const char* message, bool strict)
{
    if (control != accepted.control)
        accepted.messages.clear();
    if (strict) {
        // A strict refusal is not remembered; dropping the control makes the next question about a
        // control start afresh.
        accepted.control = nullptr;
        return runMessageDlg(owner, message, "Unacceptable Value", MB_OK | MB_ICONINFORMATION);
    }
    accepted.control = control;
    if (std::find(accepted.messages.begin(), accepted.messages.end(), message) != accepted.messages.end())
        return IDOK;
    int answer = runMessageDlg(owner, message, "Unacceptable Value", MB_OKCANCEL | MB_ICONINFORMATION);
    if (answer == IDOK)
        accepted.messages.push_back(message);
    return answer;
}

// Focus coming back to the same control keeps what was accepted there. For another control the
// messages are left in place, and askUnacceptableValue clears them when it next sees a different
// control.
void noteEditFieldFocus(HWND control)
{
    if (control != accepted.control)
        accepted.control = nullptr;
}

// An empty list succeeds with no entries. On a pair without a value, or when the control refuses
// an entry, it returns false and leaves the entries added so far.
bool fillComboValues(DlgItem* item)
{
    if (!item || !item->window)
        return false;
    const char* p = item->comboValues ? item->comboValues : "";
    for (int pair = 0; *p; pair++) {
        const char* semi = strchr(p, ';');
        if (!semi)
            return false;
        std::string text(p, semi);
        int entry = (int)SendMessageA(item->window, CB_ADDSTRING, 0, (LPARAM)text.c_str());
        if (entry < 0)
            return false;
        // Each entry carries its pair number, because a sorted combo box may place it at another
        // position than it has in the list.
        SendMessageA(item->window, CB_SETITEMDATA, entry, pair);
        const char* next = strchr(semi + 1, ';');
        if (!next)
            break;
        p = next + 1;
    }
    // Looked up only after all entries are in, since a later insertion in a sorted box can shift
    // positions.
    int entry = findComboEntry(item);
    if (entry >= 0)
        SendMessageA(item->window, CB_SETCURSEL, entry, 0);
    return true;
}

// Turns the stored pair number into a position in the control, or -1 when no entry carries it.
int findComboEntry(DlgItem* item)
{
    if (!item || !item->window)
        return -1;
    int count = (int)SendMessageA(item->window, CB_GETCOUNT, 0, 0);
    for (int i = 0; i < count; i++)
        if ((int)SendMessageA(item->window, CB_GETITEMDATA, i, 0) == item->comboSelection)
            return i;
    return -1;
}

bool getComboValueAt(const char* list, int n, std::string& value)
{
    PairCursor pair;
    if (!findPair(list, n, pair))
        return false;
    value.assign(pair.value, pair.valueLength);
    return true;
}

bool getComboTextAt(const char* list, int n, std::string& text)
{
    PairCursor pair;
    if (!findPair(list, n, pair))
        return false;
    text.assign(pair.text, pair.textLength);
    return true;
}

// Here entry is a position in the control, while comboSelection is a pair number; the item data
// translates between them. Only an accepted value changes comboSelection.
int selectComboIndex(Sheet* sheet, DlgItem* item, int entry)
{
    if (!item || item->kind != KW_combobox || entry < 0 || !item->window) {
        showInternalError("Dialog", __LINE__);
        return 0;
    }
    int pair = (int)SendMessageA(item->window, CB_GETITEMDATA, entry, 0);
    std::string value;
    if (!getComboValueAt(item->comboValues, pair, value)) {
        showMessage("Can't get combo box value.");
        return 0;
    }
    if (!item->variable)
        return 0;
    if (setVariableExpression(sheet->symbols, item->variable, value.c_str()) != 0) {
        std::string error = exprErrorText();
        if (error.size() > 63)
            error.resize(63);
        showMessageId(MB_ICONEXCLAMATION, IDS_EXPRESSION_ERROR, error.c_str(), value.c_str());
        return 0;
    }
    if (checkDialogValue(sheet, item->dialog)) {
        item->comboSelection = pair;
        return 1;
    }
    std::string former;
    // comboSelection has not been touched yet, so it still names the pair whose value must return
    // to the variable.
    if (getComboValueAt(item->comboValues, item->comboSelection, former))
        setVariableExpression(sheet->symbols, item->variable, former.c_str());
    // If no entry matches, findComboEntry gives -1, which makes CB_SETCURSEL clear the selection.
    SendMessageA(item->window, CB_SETCURSEL, findComboEntry(item), 0);
    return 0;
}

// Finds the first pair whose text matches, ignoring case. With a control present, the matching
// entry goes through selectComboIndex and its dialog check; without one, the item and its variable
// are set directly.
int selectComboByText(Sheet* sheet, DlgItem* item, const char* text)
{
    if (!item || !text)
        return 0;
    PairCursor cursor;
    for (int pair = 0; findPair(item->comboValues, pair, cursor); pair++) {
        std::string pairText(cursor.text, cursor.textLength);
        if (lstrcmpiA(pairText.c_str(), text) != 0)
            continue;
        if (item->window) {
            int count = (int)SendMessageA(item->window, CB_GETCOUNT, 0, 0);
            for (int entry = 0; entry < count; entry++) {
                if ((int)SendMessageA(item->window, CB_GETITEMDATA, entry, 0) != pair)
                    continue;
                // CB_SETCURSEL sends no selection notice to the parent, so the value is applied
                // first and the entry shown only if it was accepted.
                if (selectComboIndex(sheet, item, entry))
                    SendMessageA(item->window, CB_SETCURSEL, entry, 0);
                break;
            }
        } else {
            item->comboSelection = pair;
            if (item->variable) {
                std::string value(cursor.value, cursor.valueLength);
                setVariableExpression(sheet->symbols, item->variable, value.c_str());
            }
        }
        return 1;
    }
    return 0;
}

int setCheckboxValue(Sheet* sheet, DlgItem* item, const char* text)
{
    // Leading digits decide: "2" and "-1" switch the box on, while "0", empty text and words such
    // as "yes" switch it off.
    int on = strtol(text ? text : "", nullptr, 10) != 0 ? 1 : 0;
    if (item->variable)
        setVariableValue(sheet->symbols, item->variable, makeIntegerValue(on));
    item->checkState = (short)on;
    if (item->window)
        SendMessageA(item->window, BM_SETCHECK, on ? BST_CHECKED : BST_UNCHECKED, 0);
    return 1;
}

// Reads the state the control already shows and does nothing if the item agrees. Otherwise the
// variable is set first, so that the dialog's check sees the new state.
void checkboxClicked(Sheet* sheet, DlgItem* item)
{
    if (!item || !item->window)
        return;
    int state = SendMessageA(item->window, BM_GETCHECK, 0, 0) == BST_CHECKED ? 1 : 0;
    if (state == item->checkState)
        return;
    if (item->variable)
        setVariableValue(sheet->symbols, item->variable, makeIntegerValue(state));
    if (checkDialogValue(sheet, item->dialog)) {
        item->checkState = (short)state;
        markSheetModified(sheet, 1);
        return;
    }
    // checkState is updated only on acceptance, so it still holds the former state for both the
    // variable and the control.
    if (item->variable)
        setVariableValue(sheet->symbols, item->variable, makeIntegerValue(item->checkState));
    SendMessageA(item->window, BM_SETCHECK, item->checkState ? BST_CHECKED : BST_UNCHECKED, 0);
}
