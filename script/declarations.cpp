/*
 * Runs the script statements that declare variables, arrays and functions, assign values and reset
 * dialog fields. Each statement function takes the position of its text and returns the position
 * after it, or null on failure. The usual path scans to a terminator, expands the text, evaluates
 * it and stores the result; the form of an assignment's target decides whether that is a script
 * variable, a sheet variable, a dialog field or a list item. Scalar declarations and plain
 * assignments at cached positions leave a record, from which later runs work without scanning. On
 * both paths scriptPosition.line must advance with the text.
 */
#include "script/declarations.h"

#include <windows.h>

#include <cctype>
#include <cstdlib>
#include <cstring>

#include "items/itemlinks.h"
#include "items/itemvalue.h"
#include "lang/exprapi.h"
#include "lang/exprerror.h"
#include "lang/symtab.h"
#include "lang/valuetext.h"
#include "model/dlgitempicture.h"
#include "model/gamesystem.h"
#include "model/item.h"
#include "model/itemfind.h"
#include "model/sheet.h"
#include "script/debughooks.h"
#include "script/dispatcher.h"
#include "script/hooks.h"
#include "script/itemstack.h"
#include "script/itemstatements.h"
#include "script/scriptexpand.h"
#include "script/scriptrun.h"
#include "script/scripttokenizer.h"
#include "script/sheetcopy.h"
#include "script/statementcache.h"
#include "script/subroutine.h"
#include "services/numformat.h"

namespace {

constexpr int kNameCapacity = 257;     // names and headers: 256 characters
constexpr int kTargetCapacity = 129;   // an assignment's target: 128
constexpr int kRightCapacity = 1025;   // an assignment's right side: 1024

std::string errorText()
{
    char text[256];
    getExprErrorText(text, sizeof text);
    return text;
}

// Leading blanks are spaces and tabs only, while line ends are also cut from the tail. The text
// only gets shorter, so the caller's buffer is large enough in any case.
void trimInPlace(char* text)
{
    char* start = text;
    while (*start == ' ' || *start == '\t')
        start++;
    // The ranges overlap, hence memmove; the extra byte carries the terminator along.
    if (start != text)
        memmove(text, start, strlen(start) + 1);
    size_t n = strlen(text);
    while (n > 0 && (text[n - 1] == ' ' || text[n - 1] == '\t' || text[n - 1] == '\r' || text[n - 1] == '\n'))
        text[--n] = '\0';
}

bool expand(SymbolTable* table, Sheet* source, Sheet* destination, char* text, int capacity)
{
    return expandScriptText(table, source, destination, text, capacity) != 0;
}

// The dialog of that title and its field of that name in the sheet.
DlgItem* findDialogField(Sheet* sheet, const char* title, const char* field, SheetDialog** dialogOut = nullptr)
{
    if (!sheet)
        return nullptr;
    for (int d = 0; d < sheet->dialogCount && d < maxSheetDialogs; d++) {
        SheetDialog* dialog = &sheet->dialogs[d];
        if (lstrcmpiA(dialog->title, title) != 0)
            continue;
        // A dialog of the right title without the field does not end the search, so several
        // dialogs may share a title and the first one holding the field wins. dialogOut is written
        // only on success.
        if (DlgItem* found = findDlgItemByName(dialog, field)) {
            if (dialogOut)
                *dialogOut = dialog;
            return found;
        }
    }
    return nullptr;
}

// The sheet's define of that name; names compare cut at their first '[' or '('.
DefineValue* findSheetDefine(Sheet* sheet, const char* name)
{
    // Cutting lets a bare name find a define kept with a size or parameters: "Skill[10]" and
    // "Skill(x)" both compare as "Skill". A null name counts as empty.
    auto cut = [](const char* text) {
        std::string s = text ? text : "";
        size_t at = s.find_first_of("[(");
        return at == std::string::npos ? s : s.substr(0, at);
    };
    std::string wanted = cut(name);
    for (DefineValue* d = sheet->defines; d; d = d->next)
        if (lstrcmpiA(cut(d->name).c_str(), wanted.c_str()) == 0)
            return d;
    return nullptr;
}

// isalpha and isalnum, with ASCII decided here (a library call per character costs more
// than the rest of a short assignment).
bool isNameStart(unsigned char c)
{
    if (c < 0x80)
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
    // Bytes from 0x80 up depend on the C locale. The parameter is unsigned because isalpha is
    // undefined for negative values other than EOF, which a plain char could give.
    return isalpha(c) != 0;
}

bool isNamePart(unsigned char c)
{
    if (c < 0x80)
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
    return isalnum(c) != 0;
}

// What stands before the first '(' of an assignment's right side, trimmed: the name of
// the subroutine it calls when one is defined by that name.
std::string calledName(const char* text)
{
    // "roll(2) + 1" gives "roll", while "2 * max(a, b)" gives "2 * max", which the callers look up
    // without finding a subroutine unless one has that very name. Text that starts with the
    // parenthesis gives an empty name.
    const char* paren = strchr(text, '(');
    if (!paren)
        return std::string();
    std::string name(text, paren - text);
    size_t a = name.find_first_not_of(" \t");
    size_t b = name.find_last_not_of(" \t");
    return a == std::string::npos ? std::string() : name.substr(a, b - a + 1);
}

bool isValidName(const char* name)
{
    if (!isNameStart(static_cast<unsigned char>(*name)))
        return false;
    for (const char* p = name + 1; *p; p++)
        if (!isNamePart(static_cast<unsigned char>(*p)))
            return false;
    return true;
}

// Stores the value in a variable of the destination sheet and keeps the sheet's define
// of it, so that the value is saved with the sheet.
bool assignSheetVariable(Sheet* destination, const char* name, const ExprValue& value)
{
    // Names owned by a dialog field or a list are refused before anything is changed, since a
    // second definition in the same sheet would compete with theirs.
    if (DlgItem* field = findDlgItemByVarName(destination, name)) {
        reportScriptError(
            "The variable '%s' cannot be assigned because the dialog '%s' already defines a variable "
            "by that name",
            name, field->dialog ? field->dialog->title : "");
        return false;
    }
    for (int i = 0; i < destination->listCount && i < maxSheetLists; i++) {
        if (lstrcmpiA(destination->lists[i].variableName, name) == 0) {
            reportScriptError("The variable '%s' cannot be assigned because the list '%s' defines it.", name,
                              destination->lists[i].name);
            return false;
        }
    }
    Variable* v = findVariable(destination->symbols, name);
    if (!v && !(v = defineVariable(destination->symbols, name, "0", nullptr, nullptr, nullptr))) {
        reportScriptError("Error defining '%s' in character sheet.", name);
        return false;
    }
    if (setVariableValue(destination->symbols, v, value) != 0) {
        reportScriptError("Error setting '%s' in character sheet.", name);
        return false;
    }
    // The text is taken from the variable after the store, not from the argument, and quoted so
    // that a string reads back as a string expression.
    std::string text = quoteValueText(v->value);
    DefineValue* define = findSheetDefine(destination, name);
    if (define) {
        define->flags |= DEFINE_SCRIPTADDED;
        // Only a different text replaces the old one and marks the sheet changed; assigning the
        // same value again leaves SHEET_CHANGED as it was.
        if (!define->value || strcmp(define->value, text.c_str()) != 0) {
            // The copy is made before the old value is freed, so running out of memory leaves the
            // define intact.
            char* copy = _strdup(text.c_str());
            if (!copy) {
                showOutOfMemory();
                return false;
            }
            free(define->value);
            define->value = copy;
            destination->flags |= SHEET_CHANGED;
        }
        return true;
    }
    define = newDefineValue(DEFINE_VAR, name, text.c_str(), 0);
    if (!define) {
        showOutOfMemory();
        return false;
    }
    define->flags |= DEFINE_SCRIPTADDED;
    define->variable = v;
    // Appends at the end, keeping the existing defines in their order.
    DefineValue** tail = &destination->defines;
    while (*tail)
        tail = &(*tail)->next;
    *tail = define;
    destination->flags |= SHEET_CHANGED;
    return true;
}

// The value of a field of the source sheet named "$$dialog.field" (the field name
// expanded): Found with an owned value, NotAField when the text names none, Failed after
// reporting a bad field name.
enum class FieldValue { Found, NotAField, Failed };

// Must see the text before it is expanded, while the leading "$$" still stands. For "$$Main.Str"
// it looks in dialog "Main" for field "Str". For "$$Main.Str + 1" the field name would be "Str +
// 1"; if no field is called that, the answer is NotAField and the caller treats the text as an
// ordinary expression.
FieldValue sourceFieldValue(SymbolTable* table, Sheet* source, Sheet* destination, const char* text, ExprValue& out)
{
    if (text[0] != '$' || text[1] != '$' || !strchr(text, '.'))
        return FieldValue::NotAField;
    std::string spec = text + 2;
    size_t dot = spec.find('.');
    // The field name is expanded in a full-size buffer because its expansion may be longer than
    // what was written. The dialog title is used as it stands.
    ScriptBuffer fieldName;
    if (!fieldName.get()) {
        showOutOfMemory();
        return FieldValue::Failed;
    }
    std::string name = spec.substr(dot + 1);
    memcpy(fieldName.get(), name.c_str(), name.size() + 1);
    if (!expand(table, source, destination, fieldName.get(), ScriptBuffer::capacity))
        return FieldValue::Failed;
    DlgItem* field = findDialogField(source, spec.substr(0, dot).c_str(), fieldName.get());
    if (!field)
        return FieldValue::NotAField;
    bool ok = true;
    switch (field->kind) {
    case 30:   // checkbox
        out = makeIntegerValue(field->checkState);
        break;
    case 84: {   // picture: its size
        char size[64];
        // A picture 32 wide and 48 high gives the string "32x48".
        snprintf(size, sizeof size, "%dx%d", field->rect[2], field->rect[3]);
        out = makeStringValue(_strdup(size));
        ok = out.text != nullptr;
        break;
    }
    default:
        // A scalar variable behind the field is copied with its type, so a number stays a number.
        // Otherwise the field's own text is returned as a string, empty when there is none.
        if (field->variable && field->variable->kind == VAR_SCALAR) {
            ok = copyValue(out, field->variable->value) != 0;
        } else {
            out = makeStringValue(_strdup(field->value ? field->value : ""));
            ok = out.text != nullptr;
        }
        break;
    }
    if (!ok) {
        // Replaces a string value whose text is null, so the caller is left with a plain integer
        // and nothing to free.
        out = makeIntegerValue(0);
        showOutOfMemory();
        return FieldValue::Failed;
    }
    return FieldValue::Found;
}

// Assigns to an item of a list in the destination sheet. The value is worked out first, then
// option statements that directly follow are run on the item, and only then is the value set. The
// returned position therefore lies behind those options, not just behind the assignment.
const char* assignListItem(SymbolTable* table, Sheet* source, Sheet* destination, SheetList* list, const char* itemName,
                           char* right, const char* pos, char* buffer, int capacity)
{
    Item* item = findItem(list->items, itemName, 0);
    if (!item) {
        reportScriptError("Cannot find %s in list %s", itemName, list->name);
        return nullptr;
    }
    if (!expand(table, source, destination, right, ScriptBuffer::capacity))
        return nullptr;
    ExprValue value = makeIntegerValue(0);
    if (!evaluateAssignedValue(table, source, destination, right, value, buffer, capacity))
        return nullptr;
    // Takes the text before the value is freed and before the token is read, since from here on
    // only the text is needed.
    std::string text;
    formatValueString(value, text);
    freeValue(value);
    // Option statements right after the assignment apply to the item assigned.
    const ScriptPosition saved = scriptPosition;
    int code;
    // Looks one token ahead, which may also move scriptPosition over line ends. An option
    // statement is reported to the debugger here, as the chain is run from inside this statement
    // rather than as one of its own.
    const char* next = readToken(pos, buffer, capacity, &code);
    if (!next)
        return nullptr;
    if (code == CMD_OPTION || code == CMD_ADDOPTION) {
        traceScriptLine(scriptPosition.file, scriptPosition.line);
        pos = runOptionChain(code, item, table, source, destination, next, buffer, capacity);
        if (!pos)
            return nullptr;
    } else {
        // The token belongs to the next statement and will be read again from pos. Without
        // restoring the position, the lines skipped to reach it would be counted twice.
        scriptPosition = saved;
    }
    // The item keeps the assigned text as its level text, which is what its sheet saves.
    char* level = _strdup(text.c_str());
    // The new text exists before the old one is freed, so a failed copy leaves the item's level
    // untouched.
    if (!level) {
        showOutOfMemory();
        return nullptr;
    }
    free(item->level);
    item->level = level;
    // The flag is up only while the value is being set and is taken down before the result is
    // looked at, so a failure does not leave it behind.
    item->flags1 |= ITEM_SETTING_VALUE;
    int set = setItemValue(destination, list, item, item->level, 1, 1);
    item->flags1 &= ~ITEM_SETTING_VALUE;
    return set ? pos : nullptr;
}

// The text of pair n's value in a combo box's list "text;value;text;value..."; empty
// when there is no such pair.
std::string comboPairValue(const char* list, int n)
{
    // With "Low;1;High;2", pair 0 gives "1" and pair 1 gives "2"; the last value needs no closing
    // semicolon. A negative n, a null list or a pair past the end gives an empty text.
    const char* p = list;
    for (int pair = 0; p && *p && n >= 0; pair++) {
        const char* textEnd = strchr(p, ';');
        if (!textEnd)
            break;
        const char* valueEnd = strchr(textEnd + 1, ';');
        if (pair == n)
            return valueEnd ? std::string(textEnd + 1, valueEnd) : std::string(textEnd + 1);
        p = valueEnd ? valueEnd + 1 : nullptr;
    }
    return "";
}

// An assignment to a field of the destination's dialogs: from a field of the source
// ("$$dialog.field"), from a string variable named by the right side, or from the right
// side's value.
const char* assignDialogField(SymbolTable* table, Sheet* source, Sheet* destination, SheetDialog* dialog,
                              DlgItem* field, const char* title, const char* name, char* right, const char* pos,
                              char* buffer, int capacity)
{
    std::string text;
    // A reference to a source field is copied directly, without expanding or evaluating it. What
    // is copied depends on the origin's kind: the check state as a number, the field's text, the
    // value of the selected combo pair, or the picture itself.
    if (right[0] == '$' && right[1] == '$') {
        char* dot = strchr(right + 2, '.');
        if (!dot) {
            reportScriptError("Colon missing in field reference");
            return nullptr;
        }
        std::string from(right + 2, dot);
        std::string fieldName = dot + 1;
        DlgItem* origin = findDialogField(source, from.c_str(), fieldName.c_str());
        if (!origin) {
            reportScriptError("%s.%s is not a dialog field", from.c_str(), fieldName.c_str());
            return nullptr;
        }
        switch (origin->kind) {
        case 30: text = std::to_string(origin->checkState); break;
        case 31:
        case 36: text = origin->value ? origin->value : ""; break;
        case 54: text = comboPairValue(origin->comboValues, origin->comboSelection); break;
        case 84:
            // A picture can go only into another picture field. The message has been shown here
            // already, so scriptQuiet is set instead of reporting a script error as well.
            if (field->kind != 84) {
                showMessage("Assigned picture to non-picture field (%s)", field->name ? field->name : "");
                scriptRun.scriptQuiet = true;
                return nullptr;
            }
            // The picture is copied from field to field, so there is no text to assign and the
            // statement ends here.
            return copyDlgItemPicture(origin, field) ? pos : nullptr;
        default: return pos;   // no text: the field stays as it was
        }
    } else {
        if (!expand(table, source, destination, right, ScriptBuffer::capacity))
            return nullptr;
        std::string variableName = right;
        // Trims inside the string's own buffer, which leaves its length unchanged; the resize
        // below brings the length back in line with the new terminator.
        trimInPlace(variableName.data());
        variableName.resize(strlen(variableName.c_str()));
        // A right side that is just the name of a string variable hands over the variable's text
        // as it is. Anything else, such as "name + 1" or the name of a numeric variable, is
        // evaluated as an expression.
        Variable* v = isValidName(variableName.c_str()) ? findVariableLocalFirst(table, variableName.c_str()) : nullptr;
        if (v && v->kind == VAR_SCALAR && v->value.type == EXPR_STRING) {
            text = v->value.text ? v->value.text : "";
        } else {
            ExprValue value = makeIntegerValue(0);
            if (!evaluateAssignedValue(table, source, destination, right, value, buffer, capacity))
                return nullptr;
            formatValueString(value, text);
            freeValue(value);
        }
    }
    // The serial tells whether the assignment reported an error of its own. The general message
    // appears only when it did not, so one failure does not produce two messages.
    const unsigned errors = scriptErrorSerial;
    if (!assignDlgItemValue(destination, dialog, field, text.c_str())) {
        if (errors == scriptErrorSerial)
            reportScriptError("Error setting dialog field %s.%s", title, name);
        else
            scriptRun.scriptQuiet = true;
        return nullptr;
    }
    return pos;
}

}   // namespace

// Non-blank elements are passed on unchanged. With blank elements the array is first defined with
// size 0 and then grown: "a[5]" is defined as "a[0]" and sized to 5. A size that atoi reads as 0
// or less leaves the array empty.
Variable* defineDeclaredArray(SymbolTable* table, const char* header, const char* elements)
{
    const char* p = elements;
    while (*p == ' ' || *p == '\t')
        p++;
    if (*p)
        return defineArray(table, header, elements);
    // No elements: an empty array of the declared size, all elements 0.
    std::string text = header;
    size_t open = text.find('[');
    if (open == std::string::npos)
        return defineArray(table, header, elements);
    int size = atoi(text.c_str() + open + 1);
    std::string empty = text.substr(0, open) + "[0]";
    Variable* v = defineArray(table, empty.c_str(), "");
    if (v && size > 0 && !sizeArrayVariable(v, size)) {
        // A failed resize leaves no expression error by itself here, so one is set for the
        // caller's message. The array stays defined with size 0.
        setExprError(-3);
        return nullptr;
    }
    return v;
}

// Turns a value into expression text that evaluates back to it. Numbers are written bare; a string
// takes double quotes, or single quotes when it contains double ones.
std::string quoteValueText(const ExprValue& value)
{
    std::string text;
    if (value.type != EXPR_STRING) {
        formatValueString(value, text);
        return text;
    }
    std::string s = value.text ? value.text : "";
    bool hasDouble = s.find('"') != std::string::npos;
    bool hasSingle = s.find('\'') != std::string::npos;
    if (!hasDouble)
        return "\"" + s + "\"";
    if (!hasSingle)
        return "'" + s + "'";
    // Both kinds: pieces that each lack one kind, quoted with it and joined.
    std::string result;
    size_t i = 0;
    while (i < s.size()) {
        // Each piece opens with the quote its first character is not, so it holds at least one
        // character and the loop moves on. The text a"b'c yields the pieces "a", '"b' and "'c",
        // joined as concat(concat("a", '"b'), "'c").
        char quote = s[i] == '"' ? '\'' : '"';
        size_t j = i;
        while (j < s.size() && s[j] != quote)
            j++;
        std::string piece = std::string(1, quote) + s.substr(i, j - i) + quote;
        result = result.empty() ? piece : "concat(" + result + ", " + piece + ")";
        i = j;
    }
    return result;
}

// Evaluates a right side that has already been expanded. A subroutine named before the first
// parenthesis takes precedence over the expression parser and delivers its result through out.
// Callers start out as integer 0 and free it after success.
bool evaluateAssignedValue(SymbolTable* table, Sheet* source, Sheet* destination, const char* text, ExprValue& out,
                           char* buffer, int capacity)
{
    std::string name = calledName(text);
    if (!name.empty() && findSubroutine(name.c_str()))
        return callSubroutine(table, source, destination, text, buffer, capacity, &out) != nullptr;
    ExprValue value{};
    if (parseItemExp(table, scriptPosition.item, nullptr, text, &value) != 0) {
        reportScriptError("Error in assignment expression (may be missing semicolon): %s\n\nError: %s", text,
                          errorText().c_str());
        return false;
    }
    // Gives the caller a value of its own, which it may free independently of the parser's result.
    if (!copyValue(out, value))
        return false;
    return true;
}

namespace {

// `var name = value;` as kept: what the statement does after its two scans.
const char* runKeptDeclaration(SymbolTable* table, DeclarationRecord& kept)
{
    // The scans are skipped, so the lines they would have passed are added here, before anything
    // can report an error with its line.
    scriptPosition.line += kept.value.lines;
    if (inSubroutine())
        return defineLocal(table, VAR_SCALAR, kept.name.c_str(), kept.value.text.c_str(), &kept.value.handle,
                           &kept.reserved)
                   ? kept.value.after
                   : nullptr;
    if (!defineVariable(table, kept.name.c_str(), kept.value.text.c_str(), nullptr, nullptr, nullptr)) {
        reportScriptError("Error defining %s: %s", kept.name.c_str(), errorText().c_str());
        return nullptr;
    }
    return kept.value.after;
}

// Keeps what the scans of a `var name = value;` without '$' found.
void keepDeclaration(DeclarationRecord* kept, const char* start, const char* after, int lineBefore, unsigned errors,
                     const char* name, const char* value)
{
    // A record is kept only when the scans reported no error and the statement holds no '$': text
    // with one may expand differently on the next run, while the record would repeat the first
    // result.
    if (!kept || errors != scriptErrorSerial || !withoutDollar(start, after))
        return;
    try {
        kept->name = name;
        kept->value.text = value;
    } catch (...) {
        return;
    }
    kept->value.after = after;
    kept->value.lines = scriptPosition.line - lineBefore;
    // Set last, so a record whose strings could not be copied stays unready and the statement is
    // simply scanned again next time.
    kept->ready = true;
}

}   // namespace

// Handles "var x = 1;", "var a, b, c;" and, by handing over, "var a[3];". Inside a subroutine the
// names become locals, elsewhere they go into the table. Only the form with a value is kept in a
// record.
const char* executeVar(SymbolTable* table, Sheet* source, Sheet* destination, const char* pos, char* buffer,
                       int capacity)
{
    DeclarationRecord* kept = isCachedPosition(pos) ? statementCache.declarations.obtain(pos) : nullptr;
    if (kept && kept->ready)
        return runKeptDeclaration(table, *kept);
    const char* start = pos;
    const int lineBefore = scriptPosition.line;
    const unsigned errors = scriptErrorSerial;
    // Looks ahead for a bracket in the declared name itself. In "var a[3] = 1, 2;" it comes first
    // and makes an array; in "var x = a[1];" the search stops at the equals sign and x is a
    // scalar.
    const char* look = pos;
    while (*look && *look != ';' && *look != '=' && *look != '(' && *look != '[')
        look++;
    if (*look == '[')
        return executeArray(table, source, destination, pos, buffer, capacity);
    bool local = inSubroutine() != 0;
    char name[kNameCapacity];
    char found = 0;
    pos = scanToTerminator(pos, name, sizeof name, "=,;", &found);
    if (!pos || !expand(table, source, destination, name, sizeof name))
        return nullptr;
    if (found == '=') {
        ScriptBuffer expression;
        if (!expression.get()) {
            showOutOfMemory();
            return nullptr;
        }
        pos = scanToTerminator(pos, expression.get(), ScriptBuffer::capacity, ";");
        // Kept before the expression is expanded, because expansion works in the same buffer and
        // the record needs the text as scanned.
        if (pos)
            keepDeclaration(kept, start, pos, lineBefore, errors, name, expression.get());
        if (!pos || !expand(table, source, destination, expression.get(), ScriptBuffer::capacity))
            return nullptr;
        if (local)
            return defineLocal(table, VAR_SCALAR, name, expression.get()) ? pos : nullptr;
        if (!defineVariable(table, name, expression.get(), nullptr, nullptr, nullptr)) {
            reportScriptError("Error defining %s: %s", name, errorText().c_str());
            return nullptr;
        }
        return pos;
    }
    // Defines one name per round with the value "0". For "var a, b;" the first round defines a and
    // scans b with found set to ';', and the second defines b and returns.
    for (;;) {
        if (local) {
            if (!defineLocal(table, VAR_SCALAR, name, "0"))
                return nullptr;
        } else if (!defineVariable(table, name, "0", nullptr, nullptr, nullptr)) {
            reportScriptError("Unable to define %s (%s)", name, errorText().c_str());
            return nullptr;
        }
        if (found == ';')
            return pos;
        pos = scanToTerminator(pos, name, sizeof name, ",;", &found);
        if (!pos)
            return nullptr;
    }
}

// Defines an array from a header such as "a[3]" and an optional element list. Both parts are
// scanned before either is expanded, so characters brought in by expansion cannot act as
// terminators.
const char* executeArray(SymbolTable* table, Sheet* source, Sheet* destination, const char* pos, char*, int)
{
    char header[kNameCapacity];
    char found = 0;
    pos = scanToTerminator(pos, header, sizeof header, "=;", &found);
    if (!pos)
        return nullptr;
    ScriptBuffer elements;
    if (!elements.get()) {
        showOutOfMemory();
        return nullptr;
    }
    if (found == '=') {
        pos = scanToTerminator(pos, elements.get(), ScriptBuffer::capacity, ";");
        if (!pos)
            return nullptr;
    }
    if (!expand(table, source, destination, header, sizeof header) ||
        !expand(table, source, destination, elements.get(), ScriptBuffer::capacity))
        return nullptr;
    // Reduces the header to the plain name for the lookup: "a [3]" becomes "a".
    std::string bare = header;
    bare = bare.substr(0, bare.find('['));
    while (!bare.empty() && (bare.back() == ' ' || bare.back() == '\t'))
        bare.pop_back();
    // Returns before the table is searched, so a local array may share its name with a variable of
    // the table.
    if (inSubroutine())
        return defineLocal(table, VAR_ARRAY, header, elements.get()) ? pos : nullptr;
    Variable* v = findVariable(table, bare.c_str());
    // Declaring an existing array again succeeds and keeps its elements, so a script may run the
    // declaration more than once. A scalar of that name is an error, while a placeholder gives way
    // to the new array.
    if (v && !(v->flags & VAR_PLACEHOLDER)) {
        if (v->kind == VAR_ARRAY)
            return pos;
        reportScriptError("Redefined %s as an array", bare.c_str());
        return nullptr;
    }
    if (!defineDeclaredArray(table, header, elements.get())) {
        reportScriptError("Error defining %s: %s", header, errorText().c_str());
        return nullptr;
    }
    return pos;
}

// Defines a function from either "name(args) = expression;" or a body in braces. Neither header
// nor body is expanded here; both reach defineFunction as written.
const char* executeFunc(SymbolTable* table, Sheet*, Sheet*, const char* pos, char*, int)
{
    char header[kNameCapacity];
    char found = 0;
    pos = scanToTerminator(pos, header, sizeof header, "={", &found);
    if (!pos)
        return nullptr;
    std::string body;
    if (found == '{') {
        // The body runs to the brace that closes it; braces inside strings do not count.
        body = "{";
        // The scan has already consumed the opening brace, so the depth starts at 1. In "{ a { b }
        // c }" it goes 1, 2, 1, 0 and the loop ends at the last brace.
        int depth = 1;
        char quote = 0;
        for (;; pos++) {
            char c = *pos;
            if (c == '\0') {
                reportScriptError("Premature end found scanning for statement end");
                return nullptr;
            }
            // This loop reads the text itself instead of using scanToTerminator, so it has to
            // count the lines for later error messages.
            if (c == '\n')
                scriptPosition.line++;
            body += c;
            // Inside a string only the same quote character ends it, so an apostrophe within
            // double quotes, or a brace in either kind, has no effect.
            if (quote) {
                if (c == quote)
                    quote = 0;
            } else if (c == '"' || c == '\'') {
                quote = c;
            } else if (c == '{') {
                depth++;
            } else if (c == '}' && --depth == 0) {
                // Steps past the closing brace, which ends the statement without a semicolon.
                pos++;
                break;
            }
        }
    } else {
        ScriptBuffer text;
        if (!text.get()) {
            showOutOfMemory();
            return nullptr;
        }
        pos = scanToTerminator(pos, text.get(), ScriptBuffer::capacity, ";");
        if (!pos)
            return nullptr;
        body = text.get();
    }
    // The function outlives a running call, so its names are those of the table.
    OutsideLocals outside(table);
    if (!defineFunction(table, header, body.c_str())) {
        reportScriptError("Error defining %s: %s", header, errorText().c_str());
        return nullptr;
    }
    return pos;
}

namespace {

// Stores the value (which it frees) in the script variable of that name, the running
// subroutine's locals first; made with "0" when missing.
bool storeScriptValue(SymbolTable* table, const char* name, ExprValue& value, KeptVariable* kept = nullptr)
{
    bool ok;
    // With a kept record the lookup can reuse the answer stored there. A name found neither among
    // the locals nor in the table is defined through the table.
    Variable* v = kept ? findVariableLocalFirstKept(table, name, *kept) : findVariableLocalFirst(table, name);
    if (!v && !(v = defineVariable(table, name, "0", nullptr, nullptr, nullptr))) {
        reportScriptError("Error defining '%s'", name);
        ok = false;
    } else if (setVariableValue(table, v, value) != 0) {
        reportScriptError("Error setting '%s'", name);
        ok = false;
    } else {
        ok = true;
    }
    // Reached on failure as well, so callers must not free or use the value after this call.
    freeValue(value);
    return ok;
}

}   // namespace

// An assignment to a script variable as kept: what the statement does after its scans.
const char* executeKeptAssignment(SymbolTable* table, Sheet* source, Sheet* destination, AssignmentRecord& kept,
                                  char* buffer, int capacity)
{
    // Replays the line count of the skipped scans first, so that errors and calls below see the
    // line the statement ends on.
    scriptPosition.line += kept.lines;
    ExprValue value = makeIntegerValue(0);
    // The subroutine is looked up on each run, not remembered: one defined since the record was
    // made is called, and without one the text is evaluated as an expression.
    if (!kept.callName.empty() && findSubroutine(kept.callName.c_str())) {
        // The record is not used once the call ran: the call may run any statement.
        char name[kTargetCapacity];
        // Names are short: copied here, as a library call would cost more.
        for (size_t i = 0; i <= kept.name.size(); i++)
            name[i] = kept.name[i];
        const char* after = kept.after;
        // The target's kept answer is a copy too; it goes back while the record lives.
        KeptVariable target = kept.target;
        const unsigned epoch = statementCacheEpoch;
        if (!callKeptSubroutine(table, source, destination, kept.right.c_str(), buffer, capacity, &value, kept.call))
            return nullptr;
        bool stored = storeScriptValue(table, name, value, &target);
        // The kept lookup is written back only if the cache epoch is the same as before the call.
        // A changed epoch means the record may be gone, and the reference must not be touched.
        if (epoch == statementCacheEpoch)
            kept.target = target;
        return stored ? after : nullptr;
    }
    ExprValue result{};
    if (parseItemExpKept(table, scriptPosition.item, nullptr, kept.right.c_str(), kept.handle, &result) != 0) {
        reportScriptError("Error in assignment expression (may be missing semicolon): %s\n\nError: %s",
                          kept.right.c_str(), errorText().c_str());
        return nullptr;
    }
    if (!copyValue(value, result))
        return nullptr;
    return storeScriptValue(table, kept.name.c_str(), value, &kept.target) ? kept.after : nullptr;
}

namespace {

// Keeps what the scans of an assignment to a plain script variable without '$' found.
void keepAssignment(AssignmentRecord* kept, const char* start, const char* after, int lineBefore, unsigned errors,
                    const char* name, const char* right)
{
    // As for declarations, an error or a '$' rules out a record. The length check upholds the
    // fixed name buffer used when the record is run.
    if (!kept || errors != scriptErrorSerial || !withoutDollar(start, after) ||
        strlen(name) >= static_cast<size_t>(kTargetCapacity))
        return;
    try {
        kept->name = name;
        kept->right = right;
        kept->callName = calledName(right);
    } catch (...) {
        return;
    }
    kept->after = after;
    kept->lines = scriptPosition.line - lineBefore;
    kept->ready = true;
}

}   // namespace

// Runs "target = right;". A target with a dot is a dialog field or a list item, "$@name" is a
// variable saved with the destination sheet, and any other name is a script variable. Only the
// last kind is kept in a record.
const char* executeAssignment(SymbolTable* table, Sheet* source, Sheet* destination, const char* pos, char* buffer,
                              int capacity)
{
    AssignmentRecord* kept = isCachedPosition(pos) ? statementCache.assignments.obtain(pos) : nullptr;
    if (kept && kept->ready)
        return executeKeptAssignment(table, source, destination, *kept, buffer, capacity);
    const char* start = pos;
    const int lineBefore = scriptPosition.line;
    const unsigned errors = scriptErrorSerial;
    char target[kTargetCapacity];
    char found = 0;
    pos = scanToTerminator(pos, target, sizeof target, "=;", &found);
    if (!pos)
        return nullptr;
    // A semicolon met before any equals sign means the text is no assignment at all, so an unknown
    // command ends up here too.
    if (found == ';') {
        reportScriptError("Illegal command or '=' expected for assignment");
        return nullptr;
    }
    // The "$@" prefix is recognised before expansion and such a target is not expanded, as its '$'
    // is a marker and not the start of something to replace.
    bool sheetVariable = target[0] == '$' && target[1] == '@';
    if (!sheetVariable && !expand(table, source, destination, target, sizeof target))
        return nullptr;
    ScriptBuffer rightBuffer;
    char* right = rightBuffer.get();
    if (!right) {
        showOutOfMemory();
        return nullptr;
    }
    // The scan takes at most 1024 characters, while the later expansion may use the buffer's whole
    // capacity.
    pos = scanToTerminator(pos, right, kRightCapacity, ";");
    if (!pos)
        return nullptr;
    if (!*right) {
        reportScriptError("Expression missing for assignment");
        return nullptr;
    }

    // "Main.Str" is split at the first dot into "Main" and "Str". A dialog field is tried first,
    // so it wins over a list whose prefix is the same; when the dialog lacks the field, the list
    // still gets its chance.
    if (char* dot = strchr(target, '.')) {
        *dot = '\0';
        char* left = target;
        char* name = dot + 1;
        trimInPlace(left);
        trimInPlace(name);
        SheetDialog* dialog = nullptr;
        if (DlgItem* field = findDialogField(destination, left, name, &dialog))
            return assignDialogField(table, source, destination, dialog, field, left, name, right, pos, buffer,
                                     capacity);
        if (SheetList* list = destination ? findListByPrefix(destination, left) : nullptr)
            return assignListItem(table, source, destination, list, name, right, pos, buffer, capacity);
        reportScriptError("%s.%s is not a field in a dialog", left, name);
        return nullptr;
    }

    char* name = sheetVariable ? target + 2 : target;
    trimInPlace(name);
    if (!isValidName(name)) {
        reportScriptError("Bad command or illegal symbol for assignment");
        return nullptr;
    }
    // Done before the right side is expanded in place, and only once the name has proved valid, so
    // a record never stands for a statement that would be refused for its name.
    if (!sheetVariable)
        keepAssignment(kept, start, pos, lineBefore, errors, name, right);
    ExprValue value = makeIntegerValue(0);
    // The field reference is tried on the raw text; only when it names no field is the text
    // expanded and evaluated. On Failed the value is a plain integer 0, so returning without
    // freeing it loses nothing.
    FieldValue field = sourceFieldValue(table, source, destination, right, value);
    if (field == FieldValue::Failed)
        return nullptr;
    if (field == FieldValue::NotAField &&
        (!expand(table, source, destination, right, ScriptBuffer::capacity) ||
         !evaluateAssignedValue(table, source, destination, right, value, buffer, capacity)))
        return nullptr;
    // storeScriptValue frees the value itself, unlike assignSheetVariable, after which it is freed
    // here. Without a destination sheet, assigning a sheet variable fails.
    if (!sheetVariable)
        return storeScriptValue(table, name, value) ? pos : nullptr;
    bool ok = destination && assignSheetVariable(destination, name, value);
    freeValue(value);
    return ok ? pos : nullptr;
}

// Puts a field of the destination's dialogs back to its default, written as "title.field". Title
// and field name are scanned and expanded separately, so a dot produced by expansion does not
// split them.
const char* executeResetField(SymbolTable* table, Sheet* source, Sheet* destination, const char* pos, char*, int)
{
    char title[kTargetCapacity];
    char fieldName[kTargetCapacity];
    char found = 0;
    pos = scanToTerminator(pos, title, sizeof title, ".;", &found);
    if (!pos)
        return nullptr;
    if (found == ';') {
        reportScriptError("Field name missing in resetfield.");
        return nullptr;
    }
    if (!expand(table, source, destination, title, sizeof title))
        return nullptr;
    pos = scanToTerminator(pos, fieldName, sizeof fieldName, ";");
    if (!pos || !expand(table, source, destination, fieldName, sizeof fieldName))
        return nullptr;
    DlgItem* field = findDialogField(destination, title, fieldName);
    if (!field) {
        reportScriptError("No dialog field named %s found in dialog %s", fieldName, title);
        return nullptr;
    }
    if (field->kind != 36) {
        reportScriptError("Dialog field %s.%s is not a variable and cannot be reset.", title, fieldName);
        return nullptr;
    }
    // A field without a default is left as it is, and the statement still succeeds.
    if (!field->defaultValue)
        return pos;
    // The default goes in as typed text would, through the field's checks; a refused
    // default has been reported by the check and the script goes on.
    int rejected = 0;
    // The hook may be unset; the field then keeps its value and the script continues.
    if (scriptHooks.setFieldValue)
        scriptHooks.setFieldValue(destination, field, field->defaultValue, true, false, &rejected, nullptr);
    return pos;
}
