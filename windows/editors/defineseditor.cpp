/*
 * Runs the modal list in which a sheet's defines are added, edited, deleted, copied, cut and
 * pasted. Row n of the list box stands for define n of the sheet's linked list and carries its
 * pointer as item data, so code that changes one must change the other at the same place. Commands
 * go from editVariablesDlg through command to a handler, which updates the define list, then the
 * row and the buttons. A new or edited define is checked for late references at once, and the
 * whole list again on closing.
 */
#include "windows/editors/defineseditor.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "items/valuecheck.h"
#include "lang/exprerror.h"
#include "lang/symtab.h"
#include "resources/resource.h"
#include "services/appstate.h"
#include "services/help.h"
#include "services/messages.h"
#include "services/modaldialog.h"
#include "services/windowutil.h"
#include "windows/editors/definedialogs.h"

namespace {

constexpr size_t kMaxPasteBytes = 5000;
constexpr size_t kMaxPastedName = 255;
constexpr int kUniqueNameSize = 64;   // 63 characters and the terminator

// Lives on the stack of editDefines for as long as the modal dialog runs; the window holds just a
// pointer to it.
struct DefinesData {
    Sheet* sheet;
};

// Null until initDialog has stored the pointer, which is why editVariablesDlg tests it before
// running a command.
DefinesData* dataOf(HWND dialog) { return (DefinesData*)GetWindowLongPtrA(dialog, DWLP_USER); }

void insertDefine(Sheet* sheet, DefineValue* define, int position)
{
    // Walking the address of the link rather than the node makes the head a place like the others.
    // A position past the end appends: position 5 in a list of two stops at the final null link.
    DefineValue** link = &sheet->defines;
    for (int i = 0; *link && i < position; i++)
        link = &(*link)->next;
    define->next = *link;
    *link = define;
}

// Takes the define out of the list without freeing it, so the caller still owns it and can use its
// fields; a define that is not in the list is left alone.
void unlinkDefine(Sheet* sheet, DefineValue* define)
{
    for (DefineValue** link = &sheet->defines; *link; link = &(*link)->next)
        if (*link == define) {
            *link = define->next;
            define->next = nullptr;
            return;
        }
}

// The first position at which each variable is defined, for the defines up to `last`
// (all for -1): an open-addressed table in one block, so that a look-up touches one or
// two neighbouring slots however many defines there are.
class DefinePositions {
public:
    DefinePositions(const Sheet* sheet, int last)
    {
        // `last` is a position, not a count: last = 2 takes the defines 0, 1 and 2, or fewer when
        // the list is shorter.
        int count = 0;
        for (const DefineValue* d = sheet->defines; d && (last < 0 || count <= last); d = d->next)
            count++;
        // The size stays a power of two so that slotOf can wrap with a mask, and at least half the
        // slots stay empty, which is what ends its probing. For 20 defines it grows 16, 32, 64.
        size_t size = 16;
        while (size < 2 * (size_t)count)
            size *= 2;
        slots_.assign(size, Slot{nullptr, 0});
        int position = 0;
        for (const DefineValue* d = sheet->defines; d && position < count; d = d->next, position++)
            if (d->variable) {
                Slot& slot = slots_[slotOf(d->variable)];
                // Defines are visited in list order, so a slot already taken by this variable
                // holds the earlier position and must be kept.
                if (!slot.variable)
                    slot = Slot{d->variable, position};
            }
    }
    // The first position of the variable's define, or -1 when none defines it.
    int at(const Variable* variable) const
    {
        const Slot& slot = slots_[slotOf(variable)];
        return slot.variable ? slot.position : -1;
    }

private:
    struct Slot {
        const Variable* variable;
        int position;
    };
    // The variable's slot, or the empty one where it would go.
    size_t slotOf(const Variable* variable) const
    {
        size_t mask = slots_.size() - 1;
        // The low address bits tend to be alike because of alignment, so they are dropped before
        // the multiplication spreads the rest. The mask applies to the product, as * binds tighter
        // than &.
        size_t i = ((uintptr_t)variable >> 4) * 2654435761u & mask;
        while (slots_[i].variable && slots_[i].variable != variable)
            i = (i + 1) & mask;
        return i;
    }
    std::vector<Slot> slots_;
};

// Steps through the variable's references, each search resuming at the place the last one returned
// and ending on a negative one. One message is shown per late reference, so the same name can be
// reported more than once. Without offerCancel the result is always true.
bool reportLateReferences(HWND, const DefineValue* define, int position, const DefinePositions& positions,
                          bool offerCancel)
{
    const Variable* variable = define->variable;
    // A define whose definition failed has no variable and so no references to check.
    if (!variable)
        return true;
    Variable* found = nullptr;
    for (int at = nextVariableReference(variable, 0, &found); at >= 0;
         at = nextVariableReference(variable, at, &found)) {
        if (!found || (found->kind != VAR_FUNCTION && found->kind != VAR_ARRAY))
            continue;
        // Both kinds of table work here: one cut off at `position` gives -1 for a later define,
        // the full one gives a greater position, and either is reported. A define that refers to
        // itself has defined == position and passes.
        int defined = positions.at(found);
        if (defined >= 0 && defined <= position)
            continue;
        char name[kMaxVariableName + 1];
        getVariableName(found, name, sizeof name);
        int answer = showMessageId(MB_ICONINFORMATION | (offerCancel ? MB_OKCANCEL : MB_OK), IDS_DEFINE_ORDER,
                                   define->name ? define->name : "", name, name);
        if (offerCancel && answer == IDCANCEL)
            return false;
    }
    return true;
}

// The list ------------------------------------------------------------------------------

HWND listOf(HWND dialog) { return GetDlgItem(dialog, IDC_DEFINES_LIST); }
// LB_ERR, which is -1, when no row is selected; rowDefine and insertPosition rely on it being
// negative.
int currentRow(HWND dialog) { return (int)SendMessageA(listOf(dialog), LB_GETCURSEL, 0, 0); }

void updateButtons(HWND dialog)
{
    bool rows = SendMessageA(listOf(dialog), LB_GETCOUNT, 0, 0) > 0;
    for (int id : {IDC_DEFINES_EDIT, IDC_DEFINES_DELETE, IDC_DEFINES_COPY, IDC_DEFINES_CUT, IDC_DEFINES_LIST})
        EnableWindow(GetDlgItem(dialog, id), rows);
    // Paste depends on the clipboard instead of the rows, so it is asked again whenever the
    // selection or the rows change.
    EnableWindow(GetDlgItem(dialog, IDC_DEFINES_PASTE), IsClipboardFormatAvailable(CF_TEXT));
}

void selectRow(HWND dialog, int row)
{
    SendMessageA(listOf(dialog), LB_SETCURSEL, row, 0);
    updateButtons(dialog);
}

void addRow(HWND dialog, const DefineValue* define, int row)
{
    HWND list = listOf(dialog);
    // LB_INSERTSTRING puts the text exactly at the row even in a sorted list box, which keeps rows
    // and defines in step. The result is the real row, or negative on failure, when there is no
    // row to attach the define to.
    row = (int)SendMessageA(list, LB_INSERTSTRING, row, (LPARAM)(define->name ? define->name : ""));
    if (row >= 0)
        SendMessageA(list, LB_SETITEMDATA, row, (LPARAM)define);
}

DefineValue* rowDefine(HWND dialog, int row)
{
    if (row < 0)
        return nullptr;
    LRESULT data = SendMessageA(listOf(dialog), LB_GETITEMDATA, row, 0);
    return data == LB_ERR ? nullptr : (DefineValue*)data;
}

BOOL initDialog(HWND dialog, DefinesData* data)
{
    SetWindowLongPtrA(dialog, DWLP_USER, (LONG_PTR)data);
    centerOverFrame(dialog);
    int row = 0;
    for (DefineValue* d = data->sheet->defines; d; d = d->next)
        addRow(dialog, d, row++);
    // With no defines the selection fails harmlessly, and the call still sets the buttons for an
    // empty list.
    selectRow(dialog, 0);
    return TRUE;
}

// The define goes after the current row, or first when none is selected.
void insertNewDefine(HWND dialog, DefinesData* data, DefineValue* define, int position)
{
    insertDefine(data->sheet, define, position);
    addRow(dialog, define, position);
    selectRow(dialog, position);
    // The define is already in place, so the report comes without Cancel and its answer is not
    // used.
    if (define->variable)
        checkDefineOrder(dialog, data->sheet, define, position, false);
}

int insertPosition(HWND dialog)
{
    int row = currentRow(dialog);
    return row < 0 ? 0 : row + 1;
}

void addDefine(HWND dialog, DefinesData* data, int kind)
{
    // Zeroed memory gives the dialog a define with null name, value and variable. It joins the
    // sheet's list only after OK; until then this function owns it and frees it on Cancel.
    DefineValue* define = static_cast<DefineValue*>(calloc(1, sizeof(DefineValue)));
    if (!define) {
        showOutOfMemory();
        return;
    }
    define->kind = kind;
    if (editDefineRecord(dialog, data->sheet, define))
        insertNewDefine(dialog, data, define, insertPosition(dialog));
    else
        freeDefineValue(define);
}

void editDefine(HWND dialog, DefinesData* data)
{
    int row = currentRow(dialog);
    DefineValue* define = rowDefine(dialog, row);
    if (!define || !editDefineRecord(dialog, data->sheet, define))
        return;
    checkDefineOrder(dialog, data->sheet, define, row, false);
    HWND list = listOf(dialog);
    // A list box cannot change the text of a row, so the row is replaced. The define itself was
    // edited in place and keeps its position in the sheet's list.
    SendMessageA(list, LB_DELETESTRING, row, 0);
    addRow(dialog, define, row);
    selectRow(dialog, row);
}

void deleteDefine(HWND dialog, DefinesData* data)
{
    int row = currentRow(dialog);
    DefineValue* define = rowDefine(dialog, row);
    if (!define)
        return;
    // Asked before anything is touched, so No and Cancel leave the row, the define and the
    // variable as they were.
    if (define->variable && define->variable->dependents &&
        showMessageBox(dialog, "Warning", MB_YESNOCANCEL | MB_ICONQUESTION, "%s",
                       "Other variables reference this entry. Are you sure you want to delete it?") != IDYES)
        return;
    HWND list = listOf(dialog);
    SendMessageA(list, LB_DELETESTRING, row, 0);
    // The define leaves the row and the list first and is freed last, because its variable is
    // still needed for the symbol table.
    unlinkDefine(data->sheet, define);
    if (define->variable)
        deleteVariable(data->sheet->symbols, define->variable);
    freeDefineValue(define);
    int rows = (int)SendMessageA(list, LB_GETCOUNT, 0, 0);
    // The row that moved up is selected, or the new last one: deleting row 3 of 0 to 3 selects row
    // 2. Deleting the sole row gives -1, which clears the selection.
    selectRow(dialog, row < rows ? row : rows - 1);
    markSheetModified(data->sheet, 1);
}

// Writes the form "name=definition" that defineFromText reads back. The result tells Cut whether
// the define may be deleted.
bool copyDefine(HWND dialog)
{
    const DefineValue* define = rowDefine(dialog, currentRow(dialog));
    if (!define)
        return false;
    if (!OpenClipboard(dialog)) {
        showMessageId(MB_ICONINFORMATION, IDS_CANT_OPEN_CLIPBOARD);
        return false;
    }
    EmptyClipboard();
    std::string text = std::string(define->name ? define->name : "") + "=" + (define->value ? define->value : "");
    HGLOBAL memory = stringToGlobalMemory(text);
    // After a successful SetClipboardData the memory belongs to the system; it must be freed here
    // only when that call failed.
    bool ok = memory && SetClipboardData(CF_TEXT, memory);
    if (!ok && memory)
        GlobalFree(memory);
    CloseClipboard();
    if (!memory)
        showOutOfMemory();
    updateButtons(dialog);
    return ok;
}

void pasteDefine(HWND dialog, DefinesData* data)
{
    if (!OpenClipboard(dialog)) {
        showMessageId(MB_ICONINFORMATION, IDS_CANT_OPEN_CLIPBOARD);
        return;
    }
    std::string text;
    bool tooLarge = false;
    if (HGLOBAL block = GetClipboardData(CF_TEXT)) {
        if (const char* p = (const char*)GlobalLock(block)) {
            // Clipboard text need not end in a terminator, so the block's size bounds the search.
            // A text of 5000 bytes is taken, one of 5001 refused.
            size_t length = strnlen(p, GlobalSize(block));
            tooLarge = length > kMaxPasteBytes;
            if (!tooLarge)
                text.assign(p, length);
            GlobalUnlock(block);
        }
    }
    // The block belongs to the clipboard, so the text was copied out before this; messages come
    // afterwards so that the clipboard is not held open while one is shown.
    CloseClipboard();
    if (tooLarge) {
        showMessage("%s", "Text on clipboard too large to paste into defines");
        return;
    }
    int position = insertPosition(dialog);
    // Without text on the clipboard the string is empty, and defineFromText reports the missing
    // '='.
    DefineValue* define = defineFromText(data->sheet, text, position);
    if (!define)
        return;
    addRow(dialog, define, position);
    selectRow(dialog, position);
    if (define->variable)
        checkDefineOrder(dialog, data->sheet, define, position, false);
}

void command(HWND dialog, DefinesData* data, int id, int code)
{
    switch (id) {
    case IDC_DEFINES_LIST:
        if (code == LBN_DBLCLK)
            editDefine(dialog, data);
        else if (code == LBN_SELCHANGE)
            updateButtons(dialog);
        break;
    case IDC_DEFINES_ADD_VARIABLE: addDefine(dialog, data, DEFINE_VAR); break;
    case IDC_DEFINES_ADD_ARRAY: addDefine(dialog, data, DEFINE_ARRAY); break;
    case IDC_DEFINES_ADD_FUNCTION: addDefine(dialog, data, DEFINE_FUNC); break;
    case IDC_DEFINES_EDIT: editDefine(dialog, data); break;
    case IDC_DEFINES_DELETE: deleteDefine(dialog, data); break;
    case IDC_DEFINES_COPY: copyDefine(dialog); break;
    case IDC_DEFINES_CUT:
        // Cut deletes only what really reached the clipboard.
        if (copyDefine(dialog))
            deleteDefine(dialog, data);
        break;
    case IDC_DEFINES_PASTE: pasteDefine(dialog, data); break;
    case IDCANCEL:
        // Cancelling the order report keeps the list open so that the order can be put right.
        if (checkAllDefinesOrder(dialog, data->sheet))
            EndDialog(dialog, IDCANCEL);
        break;
    case IDC_HELP_BUTTON: callWinHelp(dialog, appState.mainHelpFile.c_str(), HELP_CONTEXT, HELP_VARIABLE_DEFINE); break;
    default: break;
    }
}

INT_PTR CALLBACK editVariablesDlg(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam)
{
    DefinesData* data = dataOf(dialog);
    switch (msg) {
    case WM_INITDIALOG: return initDialog(dialog, (DefinesData*)lParam);
    case WM_COMMAND:
        if (data) {
            command(dialog, data, LOWORD(wParam), HIWORD(wParam));
            return TRUE;
        }
        break;
    default: break;
    }
    return defaultDlgProc(dialog, msg, wParam, lParam);
}

}   // namespace

bool checkDefineOrder(HWND owner, Sheet* sheet, const DefineValue* define, int position, bool offerCancel)
{
    // The table is built just up to `position`, as later defines count as missing anyway.
    return reportLateReferences(owner, define, position, DefinePositions(sheet, position), offerCancel);
}

bool checkAllDefinesOrder(HWND owner, Sheet* sheet)
{
    // One table of first places serves every define: each check is then a look-up per
    // reference instead of a walk over the defines before it.
    DefinePositions positions(sheet, -1);
    int position = 0;
    for (const DefineValue* d = sheet->defines; d; d = d->next, position++)
        if (!reportLateReferences(owner, d, position, positions, true))
            return false;
    return true;
}

DefineValue* defineFromText(Sheet* sheet, const std::string& text, int position)
{
    // The first '=' splits the text, so a definition may hold more of them: "a=b==c" gives the
    // name "a" and the definition "b==c".
    size_t equals = text.find('=');
    if (equals == std::string::npos) {
        showMessage("%s", "Variable/function/array name must be followed by '=' and definition.");
        return nullptr;
    }
    std::string name = text.substr(0, equals);
    std::string definition = text.substr(equals + 1);
    if (name.size() >= kMaxPastedName) {
        showMessage("%s", "Name too long");
        return nullptr;
    }
    size_t bracket = name.find('[');
    size_t paren = name.find('(');
    // A bracket is looked at before a parenthesis, so a name holding both becomes an array.
    int kind = bracket != std::string::npos ? DEFINE_ARRAY : paren != std::string::npos ? DEFINE_FUNC : DEFINE_VAR;
    size_t cut = kind == DEFINE_ARRAY ? bracket : kind == DEFINE_FUNC ? paren : name.size();
    char unique[kUniqueNameSize] = "";
    if (!makeUniqueVariableName(sheet->symbols, name.substr(0, cut).c_str(), unique, sizeof unique)) {
        showMessage("%s", "Name too long");
        return nullptr;
    }
    // Only the part before the bracket or parenthesis is made unique, and the rest is put back:
    // "f(x)" is cut at 1, "f" may change and "(x)" follows it again.
    std::string display = unique + name.substr(cut);
    DefineValue* define = newDefineValue(kind, display.c_str(), definition.c_str(), 0);
    if (!define) {
        showOutOfMemory();
        return nullptr;
    }
    switch (kind) {
    case DEFINE_ARRAY: define->variable = defineArray(sheet->symbols, display.c_str(), definition.c_str()); break;
    case DEFINE_FUNC: define->variable = defineFunction(sheet->symbols, display.c_str(), definition.c_str()); break;
    default:
        define->variable = defineVariable(sheet->symbols, unique, definition.c_str(), nullptr, nullptr, nullptr);
        break;
    }
    // The failure is shown but does not end the paste: the define goes into the list without a
    // variable, so its text can be corrected there.
    if (!define->variable)
        showExpressionError(definition.c_str());
    insertDefine(sheet, define, position);
    markSheetModified(sheet, 1);
    return define;
}

void editDefines(HWND owner, Sheet* sheet)
{
    DefinesData data{sheet};
    runModalDialog(owner, "EDITVARIABLES", editVariablesDlg, (LPARAM)&data);
}
