/*
 * Looks up built-in functions by name or number and runs them for the expression interpreter, and
 * answers its interrupt checks. A name is found by binary search in a sorted constant table; the
 * row's number then indexes a second table of function pointers, filled with this layer's
 * functions when first used and added to through installBuiltin. callBuiltin ties the two
 * together: it checks the calling class, runs the function, frees the arguments and settles the
 * error code. The interrupt check shares its counters with the inline test in the header, so both
 * must change together. One growing text buffer is shared by its users.
 */
#include "lang/builtins.h"

#include <windows.h>

#include <cstdlib>
#include <cstring>

#include "lang/builtins_array.h"
#include "lang/builtins_map.h"
#include "lang/builtins_number.h"
#include "lang/builtins_text.h"
#include "lang/exprerror.h"
#include "lang/exprvm.h"
#include "lang/symtab.h"
#include "services/messages.h"

namespace {

// Sorted by name with ASCII letters folded to lower case, for the binary search.
const BuiltinRow kRows[kBuiltinCount] = {
    {"abs", 22, 6},
    {"addelement", 38, 5},
    {"categorybonus", 46, 5},
    {"ceil", 5, 6},
    {"checkrequirements", 70, 37},
    {"childiteminfo", 26, 5},
    {"chrval", 31, 6},
    {"clearmap", 72, 6},
    {"concat", 20, 37},
    {"configparam", 36, 6},
    {"countitems", 18, 55},
    {"definearray", 80, 6},
    {"dialogfieldvalue", 42, 5},
    {"dround", 7, 6},
    {"dupstr", 21, 5},
    {"eval", 23, 37},
    {"evaluatedefault", 56, 6},
    {"extracttext", 77, 5},
    {"fileexists", 50, 37},
    {"filetimestamp", 87, 37},
    {"finditemvalue", 54, 33},
    {"float", 1, 6},
    {"format", 11, 37},
    {"getassoc", 43, 5},
    {"getcategorylist", 60, 37},
    {"getdatastore", 75, 37},
    {"getfilepath", 78, 6},
    {"getfilevalue", 59, 5},
    {"getglobal", 52, 6},
    {"getmap", 66, 37},
    {"getsourcedir", 51, 6},
    {"helpkeywordavailable", 83, 6},
    {"incategory", 45, 37},
    {"index", 9, 5},
    {"insertelement", 81, 33},
    {"integer", 0, 6},
    {"isnumber", 86, 6},
    {"itemcheckexpression", 63, 6},
    {"itemcostfunction", 62, 6},
    {"iteminfo", 24, 6},
    {"itempresent", 79, 37},
    {"listdirectory", 65, 33},
    {"listentries", 28, 6},
    {"listiteminfo", 29, 33},
    {"listmap", 68, 5},
    {"listoptions", 37, 37},
    {"log", 14, 6},
    {"log10", 15, 6},
    {"lookup", 10, 5},
    {"max", 4, 37},
    {"min", 3, 37},
    {"optavailable", 73, 6},
    {"optcount", 58, 6},
    {"optdisplayvalue", 82, 37},
    {"optnumbervalue", 71, 6},
    {"optpresent", 25, 6},
    {"optsetnames", 89, 5},
    {"optsetvalue", 88, 5},
    {"opttextvalue", 32, 6},
    {"optvalue", 30, 37},
    {"parentiteminfo", 27, 37},
    {"putassoc", 44, 33},
    {"putmap", 67, 33},
    {"qindex", 19, 37},
    {"qlookup", 85, 37},
    {"rand", 6, 6},
    {"removeallelements", 40, 6},
    {"removeelement", 39, 5},
    {"replaceString", 35, 33},
    {"replaceToken", 69, 33},
    {"rolldice", 8, 37},
    {"round", 2, 6},
    {"setconfigparam", 61, 5},
    {"setelement", 55, 33},
    {"setglobal", 53, 5},
    {"setvariable", 57, 5},
    {"sizeof", 17, 6},
    {"sortelements", 41, 5},
    {"split", 34, 37},
    {"sqrt", 13, 6},
    {"strindex", 16, 37},
    {"strlen", 33, 6},
    {"strrindex", 76, 5},
    {"sublistpresent", 90, 5},
    {"substr", 12, 33},
    {"textsectionexists", 84, 5},
    {"tolower", 48, 6},
    {"totalitems", 49, 55},
    {"totalitemvalues", 64, 5},
    {"toupper", 47, 37},
    {"variteminfo", 74, 5},
};

// Folds both sides, because the table itself holds mixed-case names such as "replaceString". The
// result is negative, zero or positive like strcmp. Bytes are compared unsigned and only A to Z
// are folded, so the order does not depend on the locale; it must match the order of kRows.
int compareNameNoCase(const char* a, const char* b)
{
    for (;; a++, b++) {
        int ca = static_cast<unsigned char>(*a), cb = static_cast<unsigned char>(*b);
        if (ca >= 'A' && ca <= 'Z')
            ca += 'a' - 'A';
        if (cb >= 'A' && cb <= 'Z')
            cb += 'a' - 'A';
        // Equal characters continue the loop; !ca ends it when both names finish together, giving
        // 0. A shorter name meets its terminator first and sorts lower: "log" against "log10"
        // gives 0 - '1', which is negative.
        if (ca != cb || !ca)
            return ca - cb;
    }
}

// Rows by built-in number.
struct ByIdIndex {
    const BuiltinRow* rows[kBuiltinCount] = {};
    ByIdIndex()
    {
        // Row numbers must be unique and lie in 0 to kBuiltinCount - 1: a larger one would write
        // past the array, and a duplicate would leave another number without a row.
        for (const BuiltinRow& row : kRows)
            rows[row.id] = &row;
    }
};
const ByIdIndex& byId()
{
    static const ByIdIndex index;
    return index;
}

void freeArguments(ExprValue* args, int count)
{
    for (int i = 0; i < count; i++)
        if (args[i].type == EXPR_STRING && args[i].text)
            freeValue(args[i]);
}

// concat(a, b) and concat(a, sep, b): a and b as text; sep joins them only when it is
// a text and both are non-empty.
int builtinConcat(SymbolTable*, ExprValue* args, int count, ExprValue& result)
{
    if (count != 2 && count != 3)
        return setExprError(-5);
    // The last argument is the second operand in both forms, so b is args[1] of two or args[2] of
    // three.
    ExprValue& a = args[0];
    ExprValue& b = args[count - 1];
    if (!forceString(a) || !forceString(b))
        return setExprError(-3);
    const char* sep = "";
    // A separator that is not a text is ignored, and the operands are then joined directly. With a
    // text, concat("", ", ", "x") gives "x" with no stray separator.
    if (count == 3 && args[1].type == EXPR_STRING && args[1].text) {
        if (!*a.text) {
            result = b;
            // The text now belongs to the result. Without this reset callBuiltin would free it
            // along with the arguments and leave the result dangling.
            b = makeIntegerValue(0);
            return 0;
        }
        if (!*b.text) {
            result = a;
            a = makeIntegerValue(0);
            return 0;
        }
        sep = args[1].text;
    }
    size_t la = strlen(a.text), ls = strlen(sep), lb = strlen(b.text);
    // The limit counts the joined text without its terminator: exactly 32000 bytes still pass.
    if (la + ls + lb > 32000)
        return setExprError(-3);
    char* text = static_cast<char*>(malloc(la + ls + lb + 1));
    if (!text)
        return setExprError(-3);
    memcpy(text, a.text, la);
    memcpy(text + la, sep, ls);
    // The extra byte copies b's terminator, which ends the joined text.
    memcpy(text + la + ls, b.text, lb + 1);
    result = makeStringValue(text);
    return 0;
}

// The built-ins by number: those of this layer from the start, the others once the
// layers above have installed theirs.
struct FunctionTable {
    BuiltinFunction functions[kBuiltinCount] = {};
    FunctionTable()
    {
        functions[20] = builtinConcat;
        registerNumberBuiltins(functions);
        registerTextBuiltins(functions);
        registerMapBuiltins(functions);
        registerArrayBuiltins(functions);
    }
};
FunctionTable& functionTable()
{
    static FunctionTable table;
    // Built at the first call, so this layer's registrations are in place before installBuiltin
    // stores anything; a later installation for the same number replaces the earlier function.
    return table;
}

// The key state is asked at most once per interval: the check runs at every jump of
// every evaluation, and asking the window system each time costs more than a loop
// step. A user holding the key is seen within the interval.
constexpr DWORD kKeyPollInterval = 10;   // milliseconds
DWORD lastKeyPoll = 0;
bool keyPolled = false;
// Even the clock is read only at every few checks: the checks come at every evaluation
// and jump, far more often than the clock ticks, and a few of them take microseconds.
constexpr unsigned kChecksPerClockRead = 8;
unsigned checksSinceClockRead = 0;

bool keyboardProbe()
{
    if (keyPolled && ++checksSinceClockRead < kChecksPerClockRead)
        return false;
    checksSinceClockRead = 0;
    DWORD now = GetTickCount();
    // Unsigned subtraction stays right when the tick count wraps: from 0xFFFFFFFB to 5 it gives
    // 10, so the key is asked again.
    if (keyPolled && now - lastKeyPoll < kKeyPollInterval)
        return false;
    keyPolled = true;
    lastKeyPoll = now;
    // VK_CANCEL is Ctrl+Break. Only the high bit means that the key is down now; the low bit is
    // masked off.
    return (GetAsyncKeyState(VK_CANCEL) & 0x8000) != 0;
}

InterruptKeyProbe interruptProbe = keyboardProbe;

char* builtinBuffer = nullptr;
int builtinBufferSize = 0;

}   // namespace

const BuiltinRow* builtinTable() { return kRows; }

// Each comparison halves the remaining range, so 91 rows need at most seven. A row added out of
// order could make itself or its neighbours unfindable.
const BuiltinRow* findBuiltin(const char* name)
{
    if (!name)
        return nullptr;
    int low = 0, high = kBuiltinCount - 1;
    while (low <= high) {
        int mid = (low + high) / 2;
        int c = compareNameNoCase(name, kRows[mid].name);
        if (c == 0)
            return &kRows[mid];
        if (c < 0)
            high = mid - 1;
        else
            low = mid + 1;
    }
    return nullptr;
}

const BuiltinRow* findBuiltinById(int id)
{
    if (id < 0 || id >= kBuiltinCount)
        return nullptr;
    return byId().rows[id];
}

bool isBuiltinBuilt(int id) { return id >= 0 && id < kBuiltinCount && functionTable().functions[id] != nullptr; }

void installBuiltin(int id, BuiltinFunction function)
{
    if (id >= 0 && id < kBuiltinCount)
        functionTable().functions[id] = function;
}

int callBuiltin(int callClass, int id, SymbolTable* table, ExprValue* args, int count, ExprValue& result)
{
    const BuiltinRow* row = findBuiltinById(id);
    // The class fixes how many arguments the call carries, so a mismatch is refused before the
    // function could read arguments that are not there.
    if (!row || row->callClass != callClass) {
        freeArguments(args, count);
        return setExprError(-26);
    }
    BuiltinFunction fn = functionTable().functions[id];
    if (!fn) {
        freeArguments(args, count);
        return setExprError(-26, row->name);
    }
    result = makeIntegerValue(0);
    int code = fn(table, args, count, result);
    freeArguments(args, count);
    if (code < 0) {
        // A function may fail after it has already stored a text; it is released here so that a
        // failed call leaves integer 0.
        if (result.type == EXPR_STRING && result.text)
            freeValue(result);
        result = makeIntegerValue(0);
        // An error already set is kept, since it is closer to the cause, and it is what the caller
        // gets: if a function returns -3 while -35 is set, the call returns -35.
        if (lastExprError >= 0)
            setExprError(code);
        return lastExprError;
    }
    return 0;
}

Item* builtinItem(SymbolTable* table)
{
    if (Item* item = currentExprItem())
        return item;
    return table ? table->itemContext : nullptr;
}

Sheet* builtinSheet(SymbolTable* table) { return table ? table->owner : nullptr; }

unsigned quietInterruptChecks = 0;

bool checkUserInterruptNow(const char* label)
{
    bool down = interruptProbe();
    // Only the keyboard probe skips checks by count; a replacement probe is asked at every check.
    if (interruptProbe == keyboardProbe && keyPolled) {
        // Its next answers until the next clock read are "not down": taken without a call.
        quietInterruptChecks = kChecksPerClockRead - 1 - checksSinceClockRead;
        // Just after a clock read the counter is 0, so 8 - 1 - 0 = 7 checks are answered by the
        // inline test. Setting the counter to 7 makes the next real probe raise it to 8 and read
        // the clock again, instead of skipping seven more.
        checksSinceClockRead = kChecksPerClockRead - 1;
    }
    if (!down)
        return false;
    MSG msg;
    while (PeekMessageA(&msg, nullptr, WM_KEYDOWN, WM_KEYDOWN, PM_REMOVE)) {
    }
    const char* name = label ? label : "";
    int answer = showMessageBox(GetActiveWindow(), "User Interrupt", MB_YESNOCANCEL | MB_ICONQUESTION,
                                "The application was interrupted while evaluating \"%s.\" Do you "
                                "wish to abort the evaluation?\r\n\r\nAborting evaluation can cause "
                                "incorrect character sheet values and unpredictable behavior.",
                                name);
    // No, Cancel and a closed box all let the evaluation go on, and no error is set.
    if (answer != IDYES)
        return false;
    setExprError(-35, name);
    return true;
}

void setInterruptKeyProbe(InterruptKeyProbe probe)
{
    interruptProbe = probe ? probe : keyboardProbe;
    // Drops the checks still to be skipped for the old probe, so the new one is asked at the very
    // next check.
    quietInterruptChecks = 0;
}

char* reserveBuiltinBuffer(int size)
{
    if (size <= builtinBufferSize && builtinBuffer)
        return builtinBuffer;
    // The result goes into a separate pointer because a failed realloc leaves the old block
    // allocated; overwriting builtinBuffer with null would leak it.
    char* grown = static_cast<char*>(realloc(builtinBuffer, static_cast<size_t>(size)));
    if (!grown)
        return nullptr;
    builtinBuffer = grown;
    builtinBufferSize = size;
    return builtinBuffer;
}

void freeBuiltinBuffers()
{
    free(builtinBuffer);
    builtinBuffer = nullptr;
    // Pointer and size are reset together, so a later reservation allocates afresh.
    builtinBufferSize = 0;
}
