/*
 * Edits a sheet's variable, function and array defines. A define keeps its name and value as text
 * and points to a live variable in the sheet's symbol table, and the two have to stay in step.
 * editDefineRecord picks the dialog for the kind; OK passes the typed texts to the matching apply
 * function. That one checks them, brings the symbol table up to date where needed, stores the
 * texts and marks the sheet modified. When it returns false the dialog stays open, so the user can
 * correct the entry; unchanged texts succeed at once and touch nothing.
 */
#include "windows/editors/definedialogs.h"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "lang/exprapi.h"
#include "lang/exprengine.h"
#include "lang/exprerror.h"
#include "lang/symtab.h"
#include "lang/valuetext.h"
#include "resources/resource.h"
#include "services/appstate.h"
#include "services/help.h"
#include "services/messages.h"
#include "services/modaldialog.h"
#include "services/numformat.h"
#include "services/resizelayout.h"
#include "services/windowutil.h"

namespace {

constexpr int kNameChars = 256;
constexpr int kDefinitionChars = 5000;
constexpr int kElementChars = 255;

// One of these lasts as long as its dialog does. The layout stays null until the controls have
// been set up, so the size messages must test for it.
struct DefineDialogData {
    Sheet* sheet;
    DefineValue* define;
    std::unique_ptr<ResizeLayout> layout;
};

DefineDialogData* dataOf(HWND dialog) { return (DefineDialogData*)GetWindowLongPtrA(dialog, DWLP_USER); }

std::string dlgText(HWND dialog, int id)
{
    std::string text;
    getDlgItemString(dialog, id, text);
    return text;
}

// Replaces an owned text with a copy; false when out of memory (the old text kept).
bool replaceText(char** slot, const std::string& text)
{
    char* copy = static_cast<char*>(malloc(text.size() + 1));
    if (!copy)
        return false;
    memcpy(copy, text.c_str(), text.size() + 1);
    free(*slot);
    *slot = copy;
    return true;
}

// A null text counts as empty. The comparison is exact, so a change of letter case alone is still
// an edit to be stored.
bool sameText(const char* stored, const std::string& text) { return strcmp(stored ? stored : "", text.c_str()) == 0; }

// Used for names, where a change of letter case alone does not make a different variable.
bool sameTextIgnoringCase(const char* stored, const std::string& text)
{
    return lstrcmpiA(stored ? stored : "", text.c_str()) == 0;
}

// A variable of that name that is more than a name referred to before it was defined.
bool definedElsewhere(SymbolTable* table, const std::string& name)
{
    Variable* v = findVariable(table, name.c_str());
    return v && !(v->flags & VAR_PLACEHOLDER);
}

// The part of a display name before its '[' or '('.
std::string baseName(const char* display)
{
    std::string text = display ? display : "";
    // "Str[3]" gives "Str" and "f(x,y)" gives "f"; a name without a bracket comes back whole.
    size_t cut = text.find_first_of("[(");
    return cut == std::string::npos ? text : text.substr(0, cut);
}

void showDefineFailure(const std::string& name, const std::string& definition)
{
    showMessage("Can't define %s with value %s", name.c_str(), definition.c_str());
}

// Stores the define's new texts; false after "Insufficient memory." (nothing changed).
bool storeDefine(DefineValue* define, const std::string& name, const std::string& definition)
{
    char* oldName = define->name;
    // The slot is emptied first so that replaceText has nothing to free there. The old name stays
    // alive in oldName until both copies exist, and can be put back when either fails.
    define->name = nullptr;
    if (!replaceText(&define->name, name)) {
        define->name = oldName;
        showOutOfMemory();
        return false;
    }
    if (!replaceText(&define->value, definition)) {
        free(define->name);
        define->name = oldName;
        showOutOfMemory();
        return false;
    }
    free(oldName);
    return true;
}

// Text that does not fit in the buffer's 256 characters cannot be shown whole. Without a live
// variable the result is empty.
std::string currentValueText(const Variable* variable)
{
    if (!variable)
        return "";
    ExprValue value{};
    getVariableValue(variable, &value);
    char text[256];
    formatValue(value, text, sizeof text);
    return text;
}

// Each entry joins a control's id with flags for how it follows the dialog's size; a 0 ends the
// list.
const DWORD kDefineLayout[] = {IDC_DEFINE_NAME | LayoutStretchWidth,
                               IDC_DEFINE_VALUE | LayoutStretchWidth | LayoutStretchHeight, 0};
const DWORD kArrayLayout[] = {IDC_ARRAYDEF_NAME | LayoutStretchWidth,
                              IDC_ARRAYDEF_LIST | LayoutStretchWidth | LayoutStretchHeight,
                              IDC_ARRAYDEF_ELEMENT | LayoutStretchWidth | LayoutMoveDown, 0};

// Variable and function dialogs ---------------------------------------------------------

void updateDefineButtons(HWND dialog)
{
    bool ready = GetWindowTextLengthA(GetDlgItem(dialog, IDC_DEFINE_NAME)) > 0 &&
                 GetWindowTextLengthA(GetDlgItem(dialog, IDC_DEFINE_VALUE)) > 0;
    EnableWindow(GetDlgItem(dialog, IDOK), ready);
}

// Serves both the variable and the function dialog, which share the name and value controls.
BOOL initDefineDialog(HWND dialog, DefineDialogData* data)
{
    SetWindowLongPtrA(dialog, DWLP_USER, (LONG_PTR)data);
    DefineValue* define = data->define;
    // The limits hold for what the user types or pastes, not for text set by the program, so a
    // longer stored text is still shown whole.
    SendDlgItemMessageA(dialog, IDC_DEFINE_NAME, EM_LIMITTEXT, kNameChars, 0);
    SendDlgItemMessageA(dialog, IDC_DEFINE_VALUE, EM_LIMITTEXT, kDefinitionChars, 0);
    // A single tab stop value repeats across the whole field, so this sets a stop at every 8
    // dialog units.
    int tabStop = 8;
    SendDlgItemMessageA(dialog, IDC_DEFINE_VALUE, EM_SETTABSTOPS, 1, (LPARAM)&tabStop);
    SetDlgItemTextA(dialog, IDC_DEFINE_NAME, define->name ? define->name : "");
    SetDlgItemTextA(dialog, IDC_DEFINE_VALUE, define->value ? define->value : "");
    // Only a variable has a current value and the script flag. Set needs a live variable to write
    // to, so it is disabled when the define has none.
    if (define->kind == DEFINE_VAR) {
        SetDlgItemTextA(dialog, IDC_DEFINE_CURRENT, currentValueText(define->variable).c_str());
        CheckDlgButton(dialog, IDC_DEFINE_SCRIPT_ADDED, (define->flags & DEFINE_SCRIPTADDED) ? BST_CHECKED : 0);
        EnableWindow(GetDlgItem(dialog, IDC_DEFINE_SET), define->variable != nullptr);
    }
    updateDefineButtons(dialog);
    // Built last: WM_SIZE can reach the dialog procedure before this point, and it skips the
    // layout while the pointer is null.
    data->layout = std::make_unique<ResizeLayout>(dialog, kDefineLayout, 0, 0);
    return TRUE;
}

// Set: the live variable takes the typed expression now; the define keeps its text.
void setCurrentValue(HWND dialog, DefineDialogData* data)
{
    std::string expression = dlgText(dialog, IDC_DEFINE_VALUE);
    SymbolTable* table = data->sheet->symbols;
    ExprValue probe{};
    // A trial run on a throwaway value, so that a faulty expression is reported before the
    // variable is touched.
    if (parseExp(table, expression.c_str(), &probe) != 0) {
        showExpressionError(expression.c_str());
        return;
    }
    freeValue(probe);
    if (setVariableExpression(table, data->define->variable, expression.c_str()) != 0) {
        showExpressionError(expression.c_str());
        return;
    }
    SetDlgItemTextA(dialog, IDC_DEFINE_CURRENT, currentValueText(data->define->variable).c_str());
}

void okDefineDialog(HWND dialog, DefineDialogData* data)
{
    DefineValue* define = data->define;
    std::string name = dlgText(dialog, IDC_DEFINE_NAME);
    std::string definition = dlgText(dialog, IDC_DEFINE_VALUE);
    bool done;
    if (define->kind == DEFINE_VAR) {
        // The flag is taken only with a definition that holds, so that Cancel after a
        // refused one leaves the define as it was.
        bool scriptAdded = IsDlgButtonChecked(dialog, IDC_DEFINE_SCRIPT_ADDED) == BST_CHECKED;
        done = applyVariableDefine(data->sheet, define, name, definition);
        // The apply function returns true without marking the sheet when the texts are unchanged,
        // so a change of the flag alone has to mark it here. The two states are known to differ,
        // so flipping the bit gives it the checkbox's state.
        if (done && scriptAdded != ((define->flags & DEFINE_SCRIPTADDED) != 0)) {
            define->flags ^= DEFINE_SCRIPTADDED;
            markSheetModified(data->sheet, 1);
        }
    } else {
        done = applyFunctionDefine(data->sheet, define, name, definition);
    }
    if (done)
        EndDialog(dialog, IDOK);
}

INT_PTR CALLBACK editDefineDlg(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam)
{
    // Null until WM_INITDIALOG has stored the pointer; messages that come earlier go to the
    // default handling.
    DefineDialogData* data = dataOf(dialog);
    switch (msg) {
    case WM_INITDIALOG: return initDefineDialog(dialog, (DefineDialogData*)lParam);
    case WM_SIZE:
    case WM_GETMINMAXINFO:
        if (data && data->layout)
            data->layout->handleMessage(dialog, msg, wParam, lParam);
        break;
    case WM_COMMAND:
        if (!data)
            break;
        switch (LOWORD(wParam)) {
        case IDC_DEFINE_NAME:
        case IDC_DEFINE_VALUE:
            if (HIWORD(wParam) == EN_CHANGE)
                updateDefineButtons(dialog);
            return TRUE;
        case IDC_DEFINE_SET: setCurrentValue(dialog, data); return TRUE;
        case IDOK: okDefineDialog(dialog, data); return TRUE;
        case IDCANCEL: EndDialog(dialog, IDCANCEL); return TRUE;
        case IDC_HELP_BUTTON:
            callWinHelp(dialog, appState.mainHelpFile.c_str(), HELP_CONTEXT,
                        data->define->kind == DEFINE_VAR ? HELP_VARIABLE_DEFINE : HELP_FUNCTION_DEFINE);
            return TRUE;
        default: break;
        }
        break;
    default: break;
    }
    return defaultDlgProc(dialog, msg, wParam, lParam);
}

// Array dialog --------------------------------------------------------------------------

int currentRow(HWND list) { return (int)SendMessageA(list, LB_GETCURSEL, 0, 0); }

// OK needs a name and at least one row, so an array cannot be emptied through this dialog. Change,
// Delete, Copy and Cut go by the row count and not by the selection, so their handlers test the
// current row themselves. Paste shows the clipboard's state at the last update.
void updateArrayButtons(HWND dialog)
{
    HWND list = GetDlgItem(dialog, IDC_ARRAYDEF_LIST);
    int rows = (int)SendMessageA(list, LB_GETCOUNT, 0, 0);
    bool element = GetWindowTextLengthA(GetDlgItem(dialog, IDC_ARRAYDEF_ELEMENT)) > 0;
    bool name = GetWindowTextLengthA(GetDlgItem(dialog, IDC_ARRAYDEF_NAME)) > 0;
    EnableWindow(GetDlgItem(dialog, IDOK), rows > 0 && name);
    EnableWindow(GetDlgItem(dialog, IDC_ARRAYDEF_ADD), element);
    EnableWindow(GetDlgItem(dialog, IDC_ARRAYDEF_CHANGE), element && rows > 0);
    for (int id : {IDC_ARRAYDEF_DELETE, IDC_ARRAYDEF_COPY, IDC_ARRAYDEF_CUT})
        EnableWindow(GetDlgItem(dialog, id), rows > 0);
    EnableWindow(GetDlgItem(dialog, IDC_ARRAYDEF_PASTE), IsClipboardFormatAvailable(CF_TEXT));
    SetDlgItemInt(dialog, IDC_ARRAYDEF_COUNT, (UINT)rows, FALSE);
}

std::string listRowText(HWND list, int row)
{
    int length = (int)SendMessageA(list, LB_GETTEXTLEN, row, 0);
    // Only LB_ERR is negative; an empty row has length 0 and goes on to give an empty string.
    if (length < 0)
        return "";
    std::string text(length + 1, '\0');
    SendMessageA(list, LB_GETTEXT, row, (LPARAM)text.data());
    text.resize(strlen(text.c_str()));
    return text;
}

// Also copies the row into the element field, ready to be changed. A negative row clears the
// selection and leaves the field as it is.
void selectRow(HWND dialog, int row)
{
    HWND list = GetDlgItem(dialog, IDC_ARRAYDEF_LIST);
    SendMessageA(list, LB_SETCURSEL, row, 0);
    if (row >= 0)
        SetDlgItemTextA(dialog, IDC_ARRAYDEF_ELEMENT, listRowText(list, row).c_str());
}

BOOL initArrayDialog(HWND dialog, DefineDialogData* data)
{
    SetWindowLongPtrA(dialog, DWLP_USER, (LONG_PTR)data);
    SendDlgItemMessageA(dialog, IDC_ARRAYDEF_NAME, EM_LIMITTEXT, kNameChars, 0);
    SendDlgItemMessageA(dialog, IDC_ARRAYDEF_ELEMENT, EM_LIMITTEXT, kElementChars, 0);
    SetDlgItemTextA(dialog, IDC_ARRAYDEF_NAME, baseName(data->define->name).c_str());
    HWND list = GetDlgItem(dialog, IDC_ARRAYDEF_LIST);
    // The rows come from the live array and not from the define's text, so they show its present
    // elements. Without a live array the list starts empty.
    if (const Variable* array = data->define->variable) {
        for (int i = 0; i < array->count; i++)
            SendMessageA(list, LB_ADDSTRING, 0, (LPARAM)arrayElementText(array->elements[i]).c_str());
        if (array->count > 0)
            selectRow(dialog, 0);
    }
    updateArrayButtons(dialog);
    data->layout = std::make_unique<ResizeLayout>(dialog, kArrayLayout, 0, 0);
    return TRUE;
}

// The whole text is selected so that the next typing replaces it, which lets the user enter
// several elements in a row.
void focusElementField(HWND dialog)
{
    HWND field = GetDlgItem(dialog, IDC_ARRAYDEF_ELEMENT);
    SetFocus(field);
    SendMessageA(field, EM_SETSEL, 0, -1);
}

// Add (after the current row) or Change (the current row) from the element field.
void putElement(HWND dialog, bool replace)
{
    std::string text = dlgText(dialog, IDC_ARRAYDEF_ELEMENT);
    // The field's own limit covers typing only; selectRow can put a longer row there.
    if (text.size() > (size_t)kElementChars)
        text.resize(kElementChars);
    if (text.empty())
        return;
    // The rows are later joined with commas into the array's definition, so each entry has to be a
    // constant by itself.
    if (!isConstantExp(text.c_str())) {
        showMessage("%s", "Value is not valid constant.");
        return;
    }
    HWND list = GetDlgItem(dialog, IDC_ARRAYDEF_LIST);
    int row = currentRow(list);
    int rows = (int)SendMessageA(list, LB_GETCOUNT, 0, 0);
    // With rows a, b, c and b selected, Add inserts at index 2, between b and c, while Change
    // deletes row 1 and inserts the new text there. With nothing selected, Add goes to the end and
    // Change does nothing.
    if (replace) {
        if (row < 0)
            return;
        SendMessageA(list, LB_DELETESTRING, row, 0);
    } else {
        row = row < 0 ? rows : row + 1;
    }
    row = (int)SendMessageA(list, LB_INSERTSTRING, row, (LPARAM)text.c_str());
    SendMessageA(list, LB_SETCURSEL, row, 0);
    updateArrayButtons(dialog);
    focusElementField(dialog);
}

void deleteElement(HWND dialog)
{
    HWND list = GetDlgItem(dialog, IDC_ARRAYDEF_LIST);
    int row = currentRow(list);
    if (row < 0)
        return;
    SendMessageA(list, LB_DELETESTRING, row, 0);
    int rows = (int)SendMessageA(list, LB_GETCOUNT, 0, 0);
    // The row that moved up is selected, or the new last one: deleting row 2 of three selects row
    // 1. When the list is empty the element field keeps its text, so it can be added again.
    if (rows > 0)
        selectRow(dialog, row < rows ? row : rows - 1);
    updateArrayButtons(dialog);
}

void copyElement(HWND dialog)
{
    HWND list = GetDlgItem(dialog, IDC_ARRAYDEF_LIST);
    int row = currentRow(list);
    if (row < 0)
        return;
    if (!OpenClipboard(dialog)) {
        showMessageId(MB_ICONINFORMATION, IDS_CANT_OPEN_CLIPBOARD);
        return;
    }
    // Emptying the clipboard makes this dialog its owner, which has to happen before new data is
    // set.
    EmptyClipboard();
    // Once SetClipboardData succeeds the memory belongs to the system and must not be freed here.
    // It is freed only when the call fails.
    if (HGLOBAL memory = stringToGlobalMemory(listRowText(list, row)))
        if (!SetClipboardData(CF_TEXT, memory))
            GlobalFree(memory);
    CloseClipboard();
}

void pasteElement(HWND dialog)
{
    if (!OpenClipboard(dialog)) {
        showMessageId(MB_ICONINFORMATION, IDS_CANT_OPEN_CLIPBOARD);
        return;
    }
    std::string text;
    if (HGLOBAL block = GetClipboardData(CF_TEXT)) {
        if (const char* p = (const char*)GlobalLock(block)) {
            // The block's size bounds the search because clipboard data may lack its terminating
            // zero. The element limit cuts longer text to 255 characters.
            text.assign(p, strnlen(p, std::min<size_t>(GlobalSize(block), kElementChars)));
            GlobalUnlock(block);
        }
    }
    // Closed before putElement runs, since that may show a message, and other programs could not
    // use the clipboard while it waits.
    CloseClipboard();
    SetDlgItemTextA(dialog, IDC_ARRAYDEF_ELEMENT, text.c_str());
    // A pasted element is always added after the current row and never replaces one. If it is not
    // a constant, it stays in the field to be corrected.
    putElement(dialog, false);
}

void okArrayDialog(HWND dialog, DefineDialogData* data)
{
    HWND list = GetDlgItem(dialog, IDC_ARRAYDEF_LIST);
    std::vector<std::string> elements;
    int rows = (int)SendMessageA(list, LB_GETCOUNT, 0, 0);
    // Rows are taken in list order, which becomes the order of the array's elements.
    for (int i = 0; i < rows; i++)
        elements.push_back(listRowText(list, i));
    if (applyArrayDefine(data->sheet, data->define, dlgText(dialog, IDC_ARRAYDEF_NAME), elements))
        EndDialog(dialog, IDOK);
}

INT_PTR CALLBACK editArrayDlg(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam)
{
    DefineDialogData* data = dataOf(dialog);
    switch (msg) {
    case WM_INITDIALOG: return initArrayDialog(dialog, (DefineDialogData*)lParam);
    case WM_SIZE:
    case WM_GETMINMAXINFO:
        if (data && data->layout)
            data->layout->handleMessage(dialog, msg, wParam, lParam);
        break;
    case WM_COMMAND:
        if (!data)
            break;
        switch (LOWORD(wParam)) {
        case IDC_ARRAYDEF_NAME:
        case IDC_ARRAYDEF_ELEMENT:
            if (HIWORD(wParam) == EN_CHANGE)
                updateArrayButtons(dialog);
            return TRUE;
        case IDC_ARRAYDEF_LIST:
            if (HIWORD(wParam) == LBN_SELCHANGE) {
                // The list's own handle comes in lParam. The text is selected afterwards so that
                // typing replaces it, though the focus stays in the list until a double click
                // moves it.
                selectRow(dialog, currentRow((HWND)lParam));
                SendDlgItemMessageA(dialog, IDC_ARRAYDEF_ELEMENT, EM_SETSEL, 0, -1);
            } else if (HIWORD(wParam) == LBN_DBLCLK) {
                SetFocus(GetDlgItem(dialog, IDC_ARRAYDEF_ELEMENT));
            }
            return TRUE;
        case IDC_ARRAYDEF_ADD: putElement(dialog, false); return TRUE;
        case IDC_ARRAYDEF_CHANGE: putElement(dialog, true); return TRUE;
        case IDC_ARRAYDEF_DELETE: deleteElement(dialog); return TRUE;
        case IDC_ARRAYDEF_COPY: copyElement(dialog); return TRUE;
        case IDC_ARRAYDEF_CUT:
            copyElement(dialog);
            deleteElement(dialog);
            return TRUE;
        case IDC_ARRAYDEF_PASTE: pasteElement(dialog); return TRUE;
        case IDOK: okArrayDialog(dialog, data); return TRUE;
        case IDCANCEL: EndDialog(dialog, IDCANCEL); return TRUE;
        case IDC_HELP_BUTTON:
            callWinHelp(dialog, appState.mainHelpFile.c_str(), HELP_CONTEXT, HELP_ARRAY_DEFINE);
            return TRUE;
        default: break;
        }
        break;
    default: break;
    }
    return defaultDlgProc(dialog, msg, wParam, lParam);
}

}   // namespace

// Writes an element the way it would be typed in a definition, so that the rows can be joined and
// parsed again by applyArrayDefine. This is why strings get quotes.
std::string arrayElementText(const ExprValue& element)
{
    if (element.type == EXPR_REAL) {
        char text[64];
        formatPlainNumber(text, element.real);
        return text;
    }
    if (element.type == EXPR_STRING) {
        const char* text = element.text ? element.text : "";
        // Text that holds a double quote is put in single quotes: say "yes" becomes 'say "yes"'.
        // Other text gets double quotes.
        char quote = strchr(text, '"') ? '\'' : '"';
        return std::string(1, quote) + text + quote;
    }
    std::string text;
    formatValueString(element, text);
    return text;
}

// On a rename the new variable is made first, then the texts are stored, and only then is the old
// variable deleted. Until that last step a failure can be undone by deleting the new one. When the
// name stays the same, only the stored texts change and the live variable keeps its value;
// setCurrentValue is what changes that.
bool applyVariableDefine(Sheet* sheet, DefineValue* define, const std::string& name, const std::string& definition)
{
    if (sameText(define->name, name) && sameText(define->value, definition))
        return true;
    SymbolTable* table = sheet->symbols;
    ExprValue probe{};
    // The result is thrown away; this only makes sure the definition can be evaluated before
    // anything is changed.
    if (parseExp(table, definition.c_str(), &probe) != 0) {
        showExpressionError(definition.c_str());
        return false;
    }
    freeValue(probe);
    Variable* variable = define->variable;
    // Changing "str" to "Str" is no rename: the variable stays and only the stored text follows.
    bool renamed = !sameTextIgnoringCase(define->name, name);
    if (renamed) {
        if (definedElsewhere(table, name)) {
            showMessage("Variable %s is already defined.", name.c_str());
            return false;
        }
        variable = defineVariable(table, name.c_str(), definition.c_str(), nullptr, nullptr, nullptr);
        if (!variable) {
            showDefineFailure(name, definition);
            return false;
        }
    }
    if (!storeDefine(define, name, definition)) {
        // The new variable is removed again, so the define and the table are as they were. Without
        // a rename the variable is the define's own and must stay.
        if (renamed)
            deleteVariable(table, variable);
        return false;
    }
    // Renaming Str to Dex reaches this line with Dex defined and the texts stored, so Str can go
    // and the define then points to Dex.
    if (renamed && define->variable)
        deleteVariable(table, define->variable);
    define->variable = variable;
    markSheetModified(sheet, 1);
    return true;
}

// The header is parsed for the name and argument names, and the formula is compiled once as a test
// with those arguments. Only after that is the symbol table changed.
bool applyFunctionDefine(Sheet* sheet, DefineValue* define, const std::string& header, const std::string& formula)
{
    if (sameText(define->name, header) && sameText(define->value, formula))
        return true;
    SymbolTable* table = sheet->symbols;
    char name[kMaxVariableName + 1];
    char** args = nullptr;
    int argc = 0;
    if (parseFunctionHeader(header.c_str(), name, kMaxVariableName, &args, &argc, kMaxFunctionArgs) != 0) {
        showExpressionError(header.c_str());
        return false;
    }
    Variable* old = define->variable;
    // Going from f(x) to f(x,y) changes the count from 1 to 2, and the user must agree to that
    // first. Any answer but Yes leaves the function alone; the argument names belong to this
    // method and are freed on that path too.
    if (old && old->kind == VAR_FUNCTION && old->argCount != argc &&
        showMessageId(MB_YESNOCANCEL | MB_ICONQUESTION, IDS_ARGUMENTS_CHANGED) != IDYES) {
        freeArgumentNames(args, argc);
        return false;
    }
    int capacity = 256;
    // The compiled code is only a test and is freed at once, because defineFunction below works
    // from the texts. A failed allocation sets an expression error and goes through the same
    // length test as a faulty formula.
    char* code = static_cast<char*>(calloc(capacity, 1));
    int constant = 0;
    int length = code ? compileExp(table, formula.c_str(), code, capacity, args, argc, constant) : setExprError(-3);
    free(code);
    freeArgumentNames(args, argc);
    if (length <= 0) {
        showExpressionError(formula.c_str());
        return false;
    }
    Variable* function = old;
    if (!sameTextIgnoringCase(define->name, header) || !sameTextIgnoringCase(define->value, formula)) {
        // Only the part before the bracket counts, so f(x) and f(x,y) have the same name and the
        // old function does not count as a conflict with the new one.
        bool sameName = old && lstrcmpiA(baseName(define->name).c_str(), name) == 0;
        if (!sameName && definedElsewhere(table, name)) {
            showMessage("Function %s is already defined.", name);
            return false;
        }
        // The old function gives way first only when the new one takes its name; it is
        // made again when the new one cannot be, so that nothing using it breaks.
        if (sameName)
            deleteVariable(table, old);
        function = defineFunction(table, header.c_str(), formula.c_str());
        if (!function) {
            showDefineFailure(header, formula);
            if (sameName)
                define->variable = defineFunction(table, define->name, define->value ? define->value : "");
            return false;
        }
        // Under a different name the old function stays until the new one exists, so a failure
        // above leaves it in place.
        if (!sameName && old)
            deleteVariable(table, old);
        define->variable = function;
    }
    if (!storeDefine(define, header, formula))
        return false;
    markSheetModified(sheet, 1);
    return true;
}

bool applyArrayDefine(Sheet* sheet, DefineValue* define, const std::string& name,
                      const std::vector<std::string>& elements)
{
    std::string joined;
    // The elements 1, 2 and 3 under the name Str give the value "1,2,3" and the display name
    // "Str[3]".
    for (size_t i = 0; i < elements.size(); i++)
        joined += (i ? "," : "") + elements[i];
    std::string display = name + "[" + std::to_string(elements.size()) + "]";
    if (sameText(define->name, display) && sameText(define->value, joined))
        return true;
    SymbolTable* table = sheet->symbols;
    Variable* old = define->variable;
    // The size is left out of the comparison, so growing Str[3] to Str[4] counts as the same name
    // and replaces the old array.
    bool sameName = old && lstrcmpiA(baseName(define->name).c_str(), name.c_str()) == 0;
    if (!sameName && definedElsewhere(table, name)) {
        showMessage("Array %s is already defined.", display.c_str());
        return false;
    }
    // As for functions: the old array is deleted before its successor only when they
    // share the name, and made again when the successor fails.
    if (sameName)
        deleteVariable(table, old);
    Variable* array = defineArray(table, display.c_str(), joined.c_str());
    if (!array) {
        // The error text is fetched before the old array is defined again, since that call may set
        // an error of its own.
        char error[256];
        getExprErrorText(error, sizeof error);
        showMessage("%s", error);
        if (sameName)
            define->variable = defineArray(table, define->name, define->value ? define->value : "");
        return false;
    }
    if (!sameName && old)
        deleteVariable(table, old);
    // The old array is gone by now in either case, so the define must point to the new one before
    // anything else uses it.
    define->variable = array;
    if (!storeDefine(define, display, joined))
        return false;
    markSheetModified(sheet, 1);
    return true;
}

// Variables and functions share a dialog procedure and differ in their template; arrays have a
// procedure of their own. The result is 1 when OK was accepted, even if nothing had changed, and 0
// otherwise. The data can live on the stack because the dialog is modal and has closed before this
// returns.
int editDefineRecord(HWND owner, Sheet* sheet, DefineValue* define)
{
    DefineDialogData data{sheet, define, nullptr};
    const char* name = define->kind == DEFINE_ARRAY  ? "EDITARRAYDEF"
                       : define->kind == DEFINE_FUNC ? "EDITFUNCDEF"
                                                     : "EDITVARDEF";
    DLGPROC proc = define->kind == DEFINE_ARRAY ? editArrayDlg : editDefineDlg;
    return runModalDialog(owner, name, proc, (LPARAM)&data) == IDOK ? 1 : 0;
}
