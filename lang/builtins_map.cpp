#include "lang/builtins_map.h"

#include <windows.h>

#include "lang/exprerror.h"
#include "lang/symtab.h"
#include "lang/valuearray.h"

namespace {

// Builtin numbers of this family.
enum : int {
    idGetmap = 66,
    idPutmap = 67,
    idListmap = 68,
    idClearmap = 72,
};

// Converts the arguments to text; false when one cannot be made.
bool textArguments(ExprValue* args, int count)
{
    for (int i = 0; i < count; i++)
        if (!forceString(args[i]))
            return false;
    return true;
}

// putmap(map, key, value): integer 0 as value removes the key.
int builtinPutmap(SymbolTable* table, ExprValue* args, int, ExprValue& result)
{
    if (!textArguments(args, 2))
        return setExprError(-3);
    // Without a table there is nowhere to keep a map; only a failed store is an error.
    if (table && !putMapValue(table, args[0].text, args[1].text, args[2]))
        return setExprError(-3);
    result = makeIntegerValue(0);
    return 0;
}

// getmap(map, key) and getmap(op, map, unused) for op min, max, sum or count.
int builtinGetmap(SymbolTable* table, ExprValue* args, int count, ExprValue& result)
{
    if (count != 2 && count != 3)
        return setExprError(-5);
    if (!textArguments(args, count))
        return setExprError(-3);
    ExprValue value = makeIntegerValue(0);
    if (count == 2) {
        getMapValue(table, args[0].text, args[1].text, value);
    } else {
        const char* op = args[0].text;
        const char* name = args[1].text;
        if (lstrcmpiA(op, "min") == 0)
            getMapMin(table, name, value);
        else if (lstrcmpiA(op, "max") == 0)
            getMapMax(table, name, value);
        else if (lstrcmpiA(op, "sum") == 0)
            getMapSum(table, name, value);
        else if (lstrcmpiA(op, "count") == 0)
            getMapCount(table, name, value);
    }
    // A copy that could not be made comes back as a text value without text.
    if (value.type == EXPR_STRING && !value.text)
        return setExprError(-3);
    result = value;
    return 0;
}

// listmap(map, separator): the keys sorted, joined.
int builtinListmap(SymbolTable* table, ExprValue* args, int, ExprValue& result)
{
    if (!textArguments(args, 2))
        return setExprError(-3);
    ExprValue value = makeIntegerValue(0);
    listMapKeys(table, args[0].text, args[1].text, value);
    if (value.type != EXPR_STRING || !value.text)
        return setExprError(-3);
    result = value;
    return 0;
}

int builtinClearmap(SymbolTable* table, ExprValue* args, int, ExprValue& result)
{
    if (!forceString(args[0]))
        return setExprError(-3);
    clearMapValues(table, args[0].text);
    result = makeIntegerValue(0);
    return 0;
}

}   // namespace

void registerMapBuiltins(BuiltinFunction* functions)
{
    functions[idGetmap] = builtinGetmap;
    functions[idPutmap] = builtinPutmap;
    functions[idListmap] = builtinListmap;
    functions[idClearmap] = builtinClearmap;
}
