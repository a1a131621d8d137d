/*
 * Gives expressions access to the sheet they run for, its game system and its item data, and sorts
 * arrays in place. The sheet handlers reach their sheet through builtinSheet, turn arguments into
 * text where needed, call the model and write result; they return 0 or an error code. Where there
 * is nothing to report, result is left as it came in, so the caller must preset it. Except for
 * getdatastore, the handlers ignore the argument count and index args directly, so the count must
 * be checked before the call.
 */
#include "model/builtins_sheet.h"

#include <windows.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "lang/builtins.h"
#include "lang/builtins_array.h"
#include "lang/exprerror.h"
#include "lang/symtab.h"
#include "model/filevalues.h"
#include "model/gameprefs.h"
#include "model/gamesystem.h"
#include "model/helpkeywords.h"
#include "model/itemdata.h"
#include "model/itemfind.h"
#include "model/keyedfile.h"
#include "model/sheet.h"

namespace {

// Builtin numbers of this family.
enum : int {
    idConfigparam = 36,
    idSortelements = 41,
    idGetglobal = 52,
    idSetglobal = 53,
    idGetfilevalue = 59,
    idSetconfigparam = 61,
    idGetdatastore = 75,
    idExtracttext = 77,
    idGetfilepath = 78,
    idHelpkeywordavailable = 83,
    idTextsectionexists = 84,
};

// Copies the text because result takes over a malloc'ed string; result is written only once the
// copy exists.
int textResult(const char* text, ExprValue& result)
{
    char* copy = strdup(text);
    if (!copy)
        return setExprError(-3);
    result = makeStringValue(copy);
    return 0;
}

bool textArguments(ExprValue* args, int count)
{
    for (int i = 0; i < count; i++)
        if (!forceString(args[i]))
            return false;
    return true;
}

// The game system's own table, where getglobal and setglobal keep their variables.
SymbolTable* gameSystemTable(SymbolTable* table)
{
    Sheet* sheet = builtinSheet(table);
    return sheet && sheet->gameSystem ? sheet->gameSystem->symbols : nullptr;
}

// Defines a missing name on the spot with the text "0", so even reading an unknown global creates
// it in the game system's table.
Variable* gameSystemVariable(SymbolTable* globals, const char* name)
{
    Variable* variable = findVariable(globals, name);
    if (!variable)
        variable = defineVariable(globals, name, "0", nullptr, nullptr, nullptr);
    return variable;
}

int builtinGetglobal(SymbolTable* table, ExprValue* args, int, ExprValue& result)
{
    SymbolTable* globals = gameSystemTable(table);
    if (args[0].type != EXPR_STRING || !args[0].text || !globals)
        return 0;
    // Saving and restoring keeps whatever the lookup or definition does to lastExprError from
    // reaching the running expression.
    int saved = lastExprError;
    Variable* variable = gameSystemVariable(globals, args[0].text);
    lastExprError = saved;
    ExprValue value{};
    if (!variable || getVariableValue(variable, &value) != 0)
        return 0;
    if (!copyValue(result, value)) {
        result = makeIntegerValue(0);
        return setExprError(-3);
    }
    return 0;
}

int builtinSetglobal(SymbolTable* table, ExprValue* args, int, ExprValue& result)
{
    SymbolTable* globals = gameSystemTable(table);
    if (args[0].type != EXPR_STRING || !args[0].text || !globals)
        return 0;
    // Here the restore comes after the store as well, so a failed assignment shows only in result
    // not becoming 1; the return is 0 either way.
    int saved = lastExprError;
    Variable* variable = gameSystemVariable(globals, args[0].text);
    if (variable && setVariableValue(globals, variable, args[1]) == 0)
        result = makeIntegerValue(1);
    lastExprError = saved;
    return 0;
}

// A parameter that reads as a number is one: a '.' makes it a real. Takes the text.
void configValue(char* text, ExprValue& result)
{
    char* p = text;
    while (*p == ' ' || *p == '\t' || *p == '\r' || *p == '\n')
        p++;
    // result now holds the same pointer that is edited below, so the memmove also changes the text
    // that the conversions read.
    result = makeStringValue(text);
    // "  42" becomes the integer 42 and " 1.5" a real, while "12 kg" and "5 " stay text with their
    // blanks. The test looks only at which characters occur, so "1-2" also goes to the number
    // conversion.
    if (strspn(p, "0123456789-.") != strlen(p))
        return;
    bool real = strchr(p, '.') != nullptr;
    memmove(text, p, strlen(p) + 1);
    if (real)
        forceDouble(result);
    else
        forceInteger(result);
}

int builtinConfigparam(SymbolTable* table, ExprValue* args, int, ExprValue& result)
{
    if (!forceString(args[0]))
        return setExprError(-3);
    std::string value;
    if (!getConfigParam(builtinSheet(table), args[0].text, value))
        return 0;
    char* copy = strdup(value.c_str());
    if (!copy)
        return setExprError(-3);
    configValue(copy, result);
    return 0;
}

int builtinSetconfigparam(SymbolTable* table, ExprValue* args, int, ExprValue& result)
{
    if (!textArguments(args, 2))
        return setExprError(-3);
    result = makeIntegerValue(setConfigParam(builtinSheet(table), args[0].text, args[1].text));
    return 0;
}

int builtinGetfilepath(SymbolTable* table, ExprValue*, int, ExprValue& result)
{
    Sheet* sheet = builtinSheet(table);
    if (!sheet || !sheet->path[0])
        return 0;
    if (textResult(sheet->path, result) < 0)
        return lastExprError;
    // The slashes are turned in the copy, so the sheet's own path keeps its form: "C:\pc\a.chr" is
    // returned as "C:/pc/a.chr".
    for (char* p = result.text; *p; p++)
        if (*p == '\\')
            *p = '/';
    return 0;
}

int builtinGetfilevalue(SymbolTable* table, ExprValue* args, int, ExprValue& result)
{
    if (!textArguments(args, 2))
        return setExprError(-3);
    ExprValue value{};
    if (!getFileValue(GetActiveWindow(), builtinSheet(table), args[0].text, args[1].text, &value))
        return setExprError(-3);
    if (!copyValue(result, value)) {
        result = makeIntegerValue(0);
        return setExprError(-3);
    }
    return 0;
}

int builtinExtracttext(SymbolTable* table, ExprValue* args, int, ExprValue& result)
{
    if (!textArguments(args, 2))
        return setExprError(-3);
    std::string text;
    extractTextSection(text, builtinSheet(table), args[0].text, args[1].text);
    // Empty extracted text leaves result as it came in instead of making it an empty text.
    if (text.empty())
        return 0;
    return textResult(text.c_str(), result);
}

int builtinTextsectionexists(SymbolTable* table, ExprValue* args, int, ExprValue& result)
{
    if (!textArguments(args, 2))
        return setExprError(-3);
    result = makeIntegerValue(textSectionExists(builtinSheet(table), args[0].text, args[1].text) ? 1 : 0);
    return 0;
}

int builtinHelpkeywordavailable(SymbolTable* table, ExprValue* args, int, ExprValue& result)
{
    if (!forceString(args[0]))
        return setExprError(-3);
    Sheet* sheet = builtinSheet(table);
    if (sheet)
        result = makeIntegerValue(isSheetHelpKeywordAvailable(sheet, args[0].text) ? 1 : 0);
    return 0;
}

// getdatastore(category, array), (category, table, key, array or separator),
// (category, table, keyA, valueA, keyB) and (category, table, keyA, arrayA, keyB, arrayB).
int builtinGetdatastore(SymbolTable* table, ExprValue* args, int count, ExprValue& result)
{
    if (count != 2 && count != 4 && count != 5 && count != 6)
        return setExprError(-5);
    Variable* arrayA = nullptr;
    Variable* arrayB = nullptr;
    // Arrays are resolved before the sheet is looked up, so a wrong array argument fails with -6
    // even when there is no sheet. With two arguments arrayB repeats arrayA, so one null test
    // serves both forms.
    if (count == 2 || count == 6) {
        arrayA = arrayArgument(args[count == 2 ? 1 : 3]);
        arrayB = count == 6 ? arrayArgument(args[5]) : arrayA;
        if (!arrayA || !arrayB)
            return setExprError(-6);
    } else if (count == 4) {
        // Null is no error here: it means that the fourth argument is a separator and the values
        // are to be joined into one text.
        arrayA = arrayArgument(args[3]);
    }
    for (int i = 0; i < count; i++)
        if (args[i].type != EXPR_ARRAY && !forceString(args[i]))
            return setExprError(-3);
    Sheet* sheet = builtinSheet(table);
    GameSystem* gs = sheet ? sheet->gameSystem : nullptr;
    if (!gs)
        return 0;
    const char* name = args[0].text;
    Category* category = count == 6 ? findSheetCategory(sheet, name) : findCategory(gs, name, 0);
    if (!category || !category->itemData)
        return 0;
    const ItemDataMap& store = *category->itemData;
    std::string text;
    switch (count) {
    case 2: store.getTableNames(arrayA); break;
    case 4:
        if (arrayA) {
            store.getValues(args[1].text, args[2].text, arrayA);
            break;
        }
        store.joinValues(args[1].text, args[2].text, args[3].text, text);
        return textResult(text.c_str(), result);
    case 5:
        if (!store.lookupValue(args[1].text, args[2].text, args[3].text, args[4].text, text))
            return 0;
        return textResult(text.c_str(), result);
    default: store.getValuePairs(args[1].text, args[2].text, arrayA, args[4].text, arrayB); break;
    }
    // Only the forms that fill an array get here, so arrayA is not null; the result is the number
    // of elements it holds after the call.
    result = makeIntegerValue(arrayA->count);
    return 0;
}

// The comparison function receives just two elements, so the sort direction reaches it through
// this variable, which must be set before each sort.
bool sortAscending = true;

int compareElements(const void* a, const void* b)
{
    int c = compareValues(*static_cast<const ExprValue*>(a), *static_cast<const ExprValue*>(b));
    return sortAscending ? c : -c;
}

int builtinSortelements(SymbolTable*, ExprValue* args, int, ExprValue& result)
{
    Variable* array = arrayArgument(args[0]);
    if (!array)
        return setExprError(-6);
    forceInteger(args[1]);
    // Any nonzero second argument sorts ascending, 0 descending.
    sortAscending = args[1].integer != 0;
    if (array->count > 1)
        shellSort(array->elements, static_cast<size_t>(array->count), sizeof(ExprValue), compareElements);
    result = makeIntegerValue(array->count);
    return 0;
}

}   // namespace

// Ties each number to its handler. The numbers must be those the language uses for these
// built-ins, or a call would reach another function.
void registerSheetBuiltins()
{
    installBuiltin(idConfigparam, builtinConfigparam);
    installBuiltin(idSortelements, builtinSortelements);
    installBuiltin(idGetglobal, builtinGetglobal);
    installBuiltin(idSetglobal, builtinSetglobal);
    installBuiltin(idGetfilevalue, builtinGetfilevalue);
    installBuiltin(idSetconfigparam, builtinSetconfigparam);
    installBuiltin(idGetdatastore, builtinGetdatastore);
    installBuiltin(idExtracttext, builtinExtracttext);
    installBuiltin(idGetfilepath, builtinGetfilepath);
    installBuiltin(idHelpkeywordavailable, builtinHelpkeywordavailable);
    installBuiltin(idTextsectionexists, builtinTextsectionexists);
}
