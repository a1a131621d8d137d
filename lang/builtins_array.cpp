/*
 * Implements script built-ins that work on a table's array variables, on key and value pairs kept
 * as neighbouring elements, on variables reached by name, and on files. A built-in reads its
 * evaluated arguments, converts some of them in place, writes its answer to `result` and returns
 * 0, or records an error with setExprError and returns that code. Where a path returns 0 without
 * writing `result`, the value the caller put there stands as the answer. Array built-ins first
 * pass their argument through arrayArgument, so they change the variable itself and not a copy.
 * Positions in scripts count from 1, while `elements` counts from 0.
 */
#include "lang/builtins_array.h"

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "lang/exprerror.h"
#include "lang/symtab.h"
#include "services/paths.h"

namespace {

// Builtin numbers of this family.
enum : int {
    idIndex = 9,
    idLookup = 10,
    idSizeof = 17,
    idAddelement = 38,
    idRemoveelement = 39,
    idRemoveallelements = 40,
    idGetassoc = 43,
    idPutassoc = 44,
    idGetsourcedir = 51,
    idSetelement = 55,
    idSetvariable = 57,
    idListdirectory = 65,
    idDefinearray = 80,
    idInsertelement = 81,
    idFileexists = 50,
    idFiletimestamp = 87,
};

// Seconds between 1601 (FILETIME's origin) and 1970, in FILETIME's 100 ns units.
constexpr unsigned long long kUnixEpochTicks = 116444736000000000ULL;

// index() equality: texts ignoring case; mixed types as numbers.
bool elementEquals(const ExprValue& element, const ExprValue& wanted)
{
    // A text value without a buffer is compared as the empty text, so lstrcmpiA gets no null
    // pointer.
    if (element.type == EXPR_STRING && wanted.type == EXPR_STRING)
        return lstrcmpiA(element.text ? element.text : "", wanted.text ? wanted.text : "") == 0;
    // References are equal only when they point to the same object; two arrays with equal contents
    // are different here.
    if (element.type == wanted.type && (element.type == EXPR_ARRAY || element.type == EXPR_ITEM))
        return element.array == wanted.array;
    return compareValues(element, wanted) == 0;
}

// Fails with -34 naming the array when its elements cannot be read as pairs.
int checkPairs(const Variable* array)
{
    // Keys sit at even indexes with their values right behind them. With 5 elements the fifth
    // would be a key without a value, so getassoc and putassoc refuse the array before scanning
    // it.
    if (array->count % 2 != 0)
        return setExprError(-34, array->name);
    return 0;
}

// Gives the caller its own copy of an array element, so freeing the result leaves the array's text
// intact. After a failed copy the result is reset to integer 0 and holds no half-made text.
int copyInto(ExprValue& result, const ExprValue& source)
{
    if (!copyValue(result, source)) {
        result = makeIntegerValue(0);
        return setExprError(-3);
    }
    return 0;
}

// A text with every '\' turned into '/', as a fresh heap text.
int slashedText(const char* path, ExprValue& result)
{
    // The duplicate passes to `result` and is not freed here; the source path stays unchanged
    // because only the copy is rewritten.
    char* text = strdup(path);
    if (!text)
        return setExprError(-3);
    for (char* p = text; *p; p++)
        if (*p == '\\')
            *p = '/';
    result = makeStringValue(text);
    return 0;
}

// The path of a one- or two-argument file built-in (a directory and a name); false
// when an argument is not a text.
bool filePathArguments(const ExprValue* args, int count, std::string& path)
{
    // Arguments are not converted: a number is refused here, although other built-ins would turn
    // it into text with forceString.
    for (int i = 0; i < count; i++)
        if (args[i].type != EXPR_STRING || !args[i].text)
            return false;
    // Any count other than 1 is read as two arguments, so callers must have limited it to 1 or 2
    // beforehand.
    if (count == 1)
        path = args[0].text;
    else
        joinPath(args[0].text, args[1].text, path);
    return true;
}

int builtinSizeof(SymbolTable*, ExprValue* args, int, ExprValue& result)
{
    Variable* array = arrayArgument(args[0]);
    if (!array)
        return setExprError(-6);
    result = makeIntegerValue(array->count);
    return 0;
}

int builtinIndex(SymbolTable*, ExprValue* args, int, ExprValue& result)
{
    Variable* array = arrayArgument(args[0]);
    if (!array)
        return setExprError(-6);
    // -1 stands unless a match replaces it. Looking for "b" in a, b, b stops at i = 1 and answers
    // 2, the first match counted from 1.
    result = makeIntegerValue(-1);
    for (int i = 0; i < array->count; i++)
        if (elementEquals(array->elements[i], args[1])) {
            result = makeIntegerValue(i + 1);
            break;
        }
    return 0;
}

int builtinAddelement(SymbolTable*, ExprValue* args, int, ExprValue& result)
{
    Variable* array = arrayArgument(args[0]);
    if (!array)
        return setExprError(-6);
    // Receives the stored value from storeArrayElement; the answer is the new count, so it is
    // dropped without being freed.
    ExprValue stored{};
    // Position count + 1 is the one just behind the last element: with 3 elements the value goes
    // to position 4. The count is read again afterwards and then includes it.
    if (!storeArrayElement(array, array->count + 1, args[1], &stored))
        return setExprError(-3);
    result = makeIntegerValue(array->count);
    return 0;
}

int builtinInsertelement(SymbolTable*, ExprValue* args, int, ExprValue& result)
{
    Variable* array = arrayArgument(args[0]);
    if (!array)
        return setExprError(-6);
    // The position is converted in place, and insertArrayElement gets it without a range check
    // here.
    forceInteger(args[1]);
    if (!insertArrayElement(array, args[1].integer, args[2]))
        return setExprError(-3);
    result = makeIntegerValue(array->count);
    return 0;
}

int builtinSetelement(SymbolTable*, ExprValue* args, int, ExprValue& result)
{
    Variable* array = arrayArgument(args[0]);
    if (!array)
        return setExprError(-6);
    forceInteger(args[1]);
    // storeArrayElement fills `result` itself, so the answer is the stored value and not the
    // element count that addelement and insertelement give.
    if (!storeArrayElement(array, args[1].integer, args[2], &result))
        return setExprError(-3);
    return 0;
}

int builtinRemoveelement(SymbolTable*, ExprValue* args, int, ExprValue& result)
{
    Variable* array = arrayArgument(args[0]);
    if (!array)
        return setExprError(-6);
    forceInteger(args[1]);
    int i = args[1].integer;
    // Tested before the range, so an empty array answers 0 for any position; otherwise every
    // position would be out of range and answer -1.
    if (array->count == 0) {
        result = makeIntegerValue(0);
        return 0;
    }
    if (i < 1 || i > array->count) {
        result = makeIntegerValue(-1);
        return 0;
    }
    // The element's text must be freed before the move below overwrites the only pointer to it.
    ExprValue& gone = array->elements[i - 1];
    if (gone.type == EXPR_STRING && gone.text)
        free(gone.text);
    // Closes the gap. Removing position 2 of 5 moves the 3 elements from index 2 down to index 1;
    // removing the last one moves 0 bytes.
    memmove(&array->elements[i - 1], &array->elements[i], (size_t)(array->count - i) * sizeof(ExprValue));
    array->count--;
    // After the move this slot still holds the same text pointer as its neighbour. It is
    // overwritten without a free, so that the text has one owner.
    array->elements[array->count] = makeIntegerValue(0);
    result = makeIntegerValue(array->count);
    return 0;
}

int builtinRemoveallelements(SymbolTable*, ExprValue* args, int, ExprValue& result)
{
    Variable* array = arrayArgument(args[0]);
    if (!array)
        return setExprError(-6);
    clearArrayVariable(array);
    result = makeIntegerValue(0);
    return 0;
}

int builtinDefinearray(SymbolTable* table, ExprValue* args, int, ExprValue& result)
{
    if (!forceString(args[0]))
        return setExprError(-3);
    if (!table)
        return setExprError(-6, args[0].text);
    // An array already defined under this name is returned with its elements untouched, so a
    // repeated call is harmless to its contents. A variable of another kind under that name gives
    // -2.
    Variable* array = findVariable(table, args[0].text);
    if (array && array->kind != VAR_ARRAY)
        return setExprError(-2, args[0].text);
    if (!array) {
        // defineArray takes a declaration header, so the name "loot" is passed as "loot[0]".
        std::string header = std::string(args[0].text) + "[0]";
        array = defineArray(table, header.c_str(), "");
        // An error already recorded is passed on; -3 is the answer only when none is.
        if (!array)
            return lastExprError < 0 ? lastExprError : setExprError(-3);
    }
    // The result refers to the table's own variable, so elements stored through it change that
    // variable.
    result.type = EXPR_ARRAY;
    result.array = array;
    return 0;
}

int builtinListdirectory(SymbolTable*, ExprValue* args, int, ExprValue& result)
{
    Variable* array = arrayArgument(args[0]);
    if (!array || args[1].type != EXPR_STRING || !args[1].text || args[2].type != EXPR_STRING || !args[2].text)
        return setExprError(-6);
    // Cleared only after the arguments have been checked, so a call refused with -6 leaves the old
    // contents in place.
    clearArrayVariable(array);
    const char* patterns = args[2].text;
    // Takes one pattern at a time: "*.txt;*.rtf" runs two searches, and their names are appended
    // in that order. A name that fits both patterns is listed twice.
    while (*patterns) {
        const char* end = strchr(patterns, ';');
        std::string pattern = end ? std::string(patterns, end) : std::string(patterns);
        // After the last pattern this lands on the terminator, which ends the loop.
        patterns = end ? end + 1 : patterns + pattern.size();
        if (pattern.empty())
            continue;
        std::string search = std::string(args[1].text) + "\\" + pattern;
        WIN32_FIND_DATAA found;
        HANDLE handle = FindFirstFileA(search.c_str(), &found);
        // A pattern without matches is no error: the next one is tried, and a missing directory
        // simply gives an empty array and 0.
        if (handle == INVALID_HANDLE_VALUE)
            continue;
        do {
            // In a do-while loop `continue` jumps to the condition, so the next entry is still
            // fetched. Other subdirectories are listed like files.
            if (strcmp(found.cFileName, ".") == 0 || strcmp(found.cFileName, "..") == 0)
                continue;
            // Only borrows the search buffer, so it must not be freed. The array keeps its own
            // copy, made before the next FindNextFileA overwrites the buffer.
            ExprValue name = makeStringValue(found.cFileName);
            ExprValue stored{};
            if (!storeArrayElement(array, array->count + 1, name, &stored)) {
                FindClose(handle);
                return setExprError(-3);
            }
        } while (FindNextFileA(handle, &found));
        FindClose(handle);
    }
    result = makeIntegerValue(array->count);
    return 0;
}

// The pairs read as ascending break points: the value where the key stops being larger.
int builtinLookup(SymbolTable*, ExprValue* args, int, ExprValue& result)
{
    Variable* array = arrayArgument(args[0]);
    if (!array)
        return setExprError(-6);
    // Whole pairs only; a trailing key without a value is ignored here and not refused as in
    // getassoc.
    int pairs = array->count / 2;
    if (pairs == 0)
        return 0;
    int pair = 0;
    // Stopping at the last pair gives keys beyond all break points the last value. With 10 "a", 20
    // "b", 30 "c", key 15 passes 10, stops at 20 and gives "b"; key 99 gives "c".
    while (pair < pairs - 1 && compareValues(args[1], array->elements[2 * pair]) > 0)
        pair++;
    return copyInto(result, array->elements[2 * pair + 1]);
}

int builtinGetassoc(SymbolTable*, ExprValue* args, int, ExprValue& result)
{
    Variable* array = arrayArgument(args[0]);
    if (!array)
        return setExprError(-6);
    if (checkPairs(array) < 0)
        return lastExprError;
    // The first pair with an equal key wins. Without one, `result` stays as the caller set it and
    // the call still succeeds.
    for (int i = 0; i + 1 < array->count; i += 2)
        if (compareValues(array->elements[i], args[1]) == 0)
            return copyInto(result, array->elements[i + 1]);
    return 0;
}

int builtinPutassoc(SymbolTable*, ExprValue* args, int, ExprValue& result)
{
    Variable* array = arrayArgument(args[0]);
    if (!array)
        return setExprError(-6);
    if (checkPairs(array) < 0)
        return lastExprError;
    ExprValue stored{};
    int at = -1;
    for (int i = 0; i + 1 < array->count; i += 2)
        if (compareValues(array->elements[i], args[1]) == 0) {
            // The 1-based position of the value: a key found at index 2 has its value at index 3,
            // which is position 4.
            at = i + 2;
            break;
        }
    // A new key goes behind the last pair and its value behind the key: with 4 elements they take
    // positions 5 and 6.
    if (at < 0) {
        int keyAt = array->count + 1;
        if (!storeArrayElement(array, keyAt, args[1], &stored))
            return setExprError(-3);
        at = keyAt + 1;
    }
    if (!storeArrayElement(array, at, args[2], &stored))
        return setExprError(-3);
    result = makeIntegerValue(array->count);
    return 0;
}

int builtinSetvariable(SymbolTable* table, ExprValue* args, int, ExprValue& result)
{
    if (!forceString(args[0]))
        return setExprError(-3);
    result = makeIntegerValue(0);
    if (!table)
        return 0;
    // An unknown name is defined on the spot with "0" as its starting text, so a script can set
    // variables the table did not declare.
    Variable* variable = findVariable(table, args[0].text);
    if (!variable)
        variable = defineVariable(table, args[0].text, "0", nullptr, nullptr, nullptr);
    // A failed set is the built-in's answer, not a failure of the evaluation.
    int saved = lastExprError;
    if (variable && setVariableValue(table, variable, args[1]) == 0)
        result = makeIntegerValue(1);
    lastExprError = saved;
    return 0;
}

int builtinGetsourcedir(SymbolTable*, ExprValue*, int, ExprValue& result)
{
    return slashedText(sourceDirectory.c_str(), result);
}

int builtinFileexists(SymbolTable*, ExprValue* args, int count, ExprValue& result)
{
    if (count != 1 && count != 2)
        return setExprError(-7);
    std::string path;
    // An argument that is not a text counts as a file that was not found, not as an error.
    if (!filePathArguments(args, count, path))
        return 0;
    DWORD attributes = GetFileAttributesA(path.c_str());
    // A directory of that name does not count as an existing file.
    if (attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY))
        result = makeIntegerValue(1);
    return 0;
}

int builtinFiletimestamp(SymbolTable*, ExprValue* args, int count, ExprValue& result)
{
    if (count != 1 && count != 2)
        return setExprError(-7);
    std::string path;
    if (!filePathArguments(args, count, path))
        return 0;
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data))
        return 0;
    // The high half is widened before the shift, since shifting a 32-bit value by 32 is undefined.
    unsigned long long ticks = (static_cast<unsigned long long>(data.ftLastWriteTime.dwHighDateTime) << 32) |
                               data.ftLastWriteTime.dwLowDateTime;
    // Times up to 1970 give 0, as the unsigned subtraction would wrap below it. One day after the
    // origin is 864000000000 ticks, which gives 86400 seconds.
    long seconds = ticks > kUnixEpochTicks ? static_cast<long>((ticks - kUnixEpochTicks) / 10000000ULL) : 0;
    char text[24];
    snprintf(text, sizeof text, "%ld", seconds);
    char* copy = strdup(text);
    if (!copy)
        return setExprError(-3);
    // The answer is a text of decimal digits, not an integer value.
    result = makeStringValue(copy);
    return 0;
}

}   // namespace

// Also refuses a reference that is null or whose variable is not of array kind. The pointer is
// borrowed from the value; callers must not free it.
Variable* arrayArgument(const ExprValue& value)
{
    if (value.type != EXPR_ARRAY || !value.array || value.array->kind != VAR_ARRAY)
        return nullptr;
    return value.array;
}

// Writes only the slots of this family. The highest number is 87, so the table must have at least
// 88 entries.
void registerArrayBuiltins(BuiltinFunction* functions)
{
    functions[idSizeof] = builtinSizeof;
    functions[idIndex] = builtinIndex;
    functions[idAddelement] = builtinAddelement;
    functions[idInsertelement] = builtinInsertelement;
    functions[idSetelement] = builtinSetelement;
    functions[idRemoveelement] = builtinRemoveelement;
    functions[idRemoveallelements] = builtinRemoveallelements;
    functions[idDefinearray] = builtinDefinearray;
    functions[idListdirectory] = builtinListdirectory;
    functions[idLookup] = builtinLookup;
    functions[idGetassoc] = builtinGetassoc;
    functions[idPutassoc] = builtinPutassoc;
    functions[idSetvariable] = builtinSetvariable;
    functions[idGetsourcedir] = builtinGetsourcedir;
    functions[idFileexists] = builtinFileexists;
    functions[idFiletimestamp] = builtinFiletimestamp;
}
