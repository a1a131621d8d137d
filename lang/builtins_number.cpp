#include "lang/builtins_number.h"

#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "lang/exprapi.h"
#include "lang/exprerror.h"
#include "lang/hooks.h"
#include "lang/symtab.h"
#include "services/random.h"

namespace {

// Builtin numbers of this family.
enum : int {
    idInteger = 0,
    idFloat = 1,
    idRound = 2,
    idMin = 3,
    idMax = 4,
    idCeil = 5,
    idRand = 6,
    idDround = 7,
    idRolldice = 8,
    idSqrt = 13,
    idLog = 14,
    idLog10 = 15,
    idQindex = 19,
    idAbs = 22,
    idEval = 23,
    idQlookup = 85,
    idIsnumber = 86,
};

// Hands an argument over to the result; the argument is left as integer 0 so that
// the caller frees nothing twice.
void takeArgument(ExprValue& arg, ExprValue& result)
{
    result = arg;
    arg = makeIntegerValue(0);
}

// The magnitude rounded by one member of the rounding family.
using Rounding = double (*)(double a);

double roundTowardZero(double a) { return std::floor(a); }
// Halves, and anything up to 0.500001 above them, go toward zero.
double roundHalfDown(double a)
{
    double whole = std::floor(a);
    return a - 0.500001 > whole ? whole + 1 : whole;
}
// A fraction below 0.001 is taken for noise from earlier arithmetic.
double roundUp(double a)
{
    double whole = std::floor(a);
    return std::fabs(whole - a) < 0.001 ? whole : std::ceil(a);
}

// s * rounding(|x|): an integer while it fits, else a real.
ExprValue roundReal(double x, Rounding rounding)
{
    double sign = x < 0 ? -1.0 : 1.0;
    double r = rounding(std::fabs(x));
    if (r < 2147483647.0)
        return makeIntegerValue(static_cast<int32_t>(sign * r));
    return makeRealValue(sign * r);
}

int roundArgument(ExprValue* args, ExprValue& result, Rounding rounding)
{
    ExprValue& x = args[0];
    if (x.type == EXPR_STRING)
        forceDouble(x);
    if (x.type != EXPR_REAL) {
        takeArgument(x, result);
        return 0;
    }
    result = roundReal(x.real, rounding);
    return 0;
}

int builtinRound(SymbolTable*, ExprValue* args, int, ExprValue& result)
{
    ExprValue& x = args[0];
    if (x.type == EXPR_STRING)
        forceDouble(x);
    if (x.type != EXPR_REAL) {
        takeArgument(x, result);
        return 0;
    }
    // Round decides by the magnitude itself: anything below 2^31 - 1 becomes an integer.
    double sign = x.real < 0 ? -1.0 : 1.0;
    double a = std::fabs(x.real);
    if (a < 2147483647.0)
        result = makeIntegerValue(static_cast<int32_t>(sign * std::trunc(a + 0.5)));
    else
        result = makeRealValue(sign * std::floor(a + 0.5));
    return 0;
}

int builtinDround(SymbolTable*, ExprValue* args, int, ExprValue& result)
{
    return roundArgument(args, result, roundHalfDown);
}

int builtinCeil(SymbolTable*, ExprValue* args, int, ExprValue& result) { return roundArgument(args, result, roundUp); }

int builtinInteger(SymbolTable*, ExprValue* args, int, ExprValue& result)
{
    ExprValue& x = args[0];
    if (x.type == EXPR_REAL) {
        result = roundReal(x.real, roundTowardZero);
        return 0;
    }
    forceInteger(x);
    result = x;
    return 0;
}

int builtinFloat(SymbolTable*, ExprValue* args, int, ExprValue& result)
{
    forceDouble(args[0]);
    result = args[0];
    return 0;
}

int builtinAbs(SymbolTable*, ExprValue* args, int, ExprValue& result)
{
    ExprValue& x = args[0];
    if (x.type == EXPR_REAL) {
        result = makeRealValue(std::fabs(x.real));
        return 0;
    }
    forceInteger(x);
    // The negation of the smallest integer does not exist; the largest is nearest.
    int32_t n = x.integer;
    result = makeIntegerValue(n >= 0 ? n : n == INT32_MIN ? INT32_MAX : -n);
    return 0;
}

int builtinSqrt(SymbolTable*, ExprValue* args, int, ExprValue& result)
{
    forceDouble(args[0]);
    result = makeRealValue(std::sqrt(std::fabs(args[0].real)));
    return 0;
}

int logarithm(ExprValue* args, ExprValue& result, double (*fn)(double))
{
    forceDouble(args[0]);
    double x = args[0].real;
    result = makeRealValue(x == 0.0 ? 0.0 : fn(std::fabs(x)));
    return 0;
}

int builtinLog(SymbolTable*, ExprValue* args, int, ExprValue& result)
{
    return logarithm(args, result, [](double x) { return std::log(x); });
}

int builtinLog10(SymbolTable*, ExprValue* args, int, ExprValue& result)
{
    return logarithm(args, result, [](double x) { return std::log10(x); });
}

int builtinIsnumber(SymbolTable*, ExprValue* args, int, ExprValue& result)
{
    result = makeIntegerValue(args[0].type == EXPR_INTEGER || args[0].type == EXPR_REAL ? 1 : 0);
    return 0;
}

// rand(n): 1 to |n|, every value equally likely, also for n above 32767 so that picks
// weighted by large totals reach every entry.
int builtinRand(SymbolTable*, ExprValue* args, int, ExprValue& result)
{
    forceInteger(args[0]);
    int64_t n = args[0].integer;
    if (n < 0)
        n = -n;
    if (n > INT32_MAX)
        n = INT32_MAX;
    if (n == 0) {
        result = makeIntegerValue(1);
        return 0;
    }
    result = makeIntegerValue(static_cast<int32_t>(randomBelow(static_cast<uint32_t>(n)) + 1));
    return 0;
}

// Replaces an array reference by a copy of its smallest (sign -1) or largest (sign 1)
// element, the first of equal ones; an empty array gives integer 0.
bool reduceArray(ExprValue& arg, int sign)
{
    const Variable* array = arg.array;
    arg = makeIntegerValue(0);
    if (!array || array->kind != VAR_ARRAY || array->count <= 0 || !array->elements)
        return true;
    int best = 0;
    for (int i = 1; i < array->count; i++)
        if (compareValues(array->elements[i], array->elements[best]) * sign > 0)
            best = i;
    return copyValue(arg, array->elements[best]) != 0;
}

// min and max: arrays first reduced to one element; then the arguments are compared
// from the last back, an earlier one winning only when strictly beyond.
int extremeOf(ExprValue* args, int count, ExprValue& result, int sign)
{
    if (count < 1)
        return setExprError(-5);
    for (int i = 0; i < count; i++) {
        if (args[i].type == EXPR_ARRAY && !reduceArray(args[i], sign)) {
            args[i] = makeIntegerValue(0);
            return setExprError(-3);
        }
    }
    int best = count - 1;
    for (int i = count - 2; i >= 0; i--)
        if (compareValues(args[i], args[best]) * sign > 0)
            best = i;
    takeArgument(args[best], result);
    return 0;
}

int builtinMin(SymbolTable*, ExprValue* args, int count, ExprValue& result)
{
    return extremeOf(args, count, result, -1);
}

int builtinMax(SymbolTable*, ExprValue* args, int count, ExprValue& result)
{
    return extremeOf(args, count, result, 1);
}

int builtinQindex(SymbolTable*, ExprValue* args, int count, ExprValue& result)
{
    if (count < 2)
        return setExprError(-5);
    forceInteger(args[0]);
    int choices = count - 1;
    int i = args[0].integer;
    if (i < 1)
        i = 1;
    if (i > choices)
        i = choices;
    takeArgument(args[i], result);
    return 0;
}

int builtinQlookup(SymbolTable*, ExprValue* args, int count, ExprValue& result)
{
    if (count < 2)
        return setExprError(-5);
    for (int i = 1; i < count; i++) {
        if (compareValues(args[0], args[i]) == 0) {
            result = makeIntegerValue(i);
            return 0;
        }
    }
    return 0;
}

// The sum of the `keep` highest of `count` dice of `sides` sides.
int rollNumericDice(int keep, int count, int sides, ExprValue& result)
{
    if (count <= 0 || sides <= 0 || keep <= 0)
        return 0;
    if (count > kRollDiceCountLimit)
        return setExprError(-39);
    int kept = keep < count ? keep : count;
    // A sum that could pass the integer range would come back wrong.
    if (static_cast<int64_t>(kept) * sides > INT32_MAX)
        return setExprError(-39);
    result = makeIntegerValue(rollDice(kept, count, sides, 0, nullptr));
    return 0;
}

int builtinRolldice(SymbolTable*, ExprValue* args, int count, ExprValue& result)
{
    if (count < 1 || count > 3)
        return setExprError(-5);
    if (count == 1) {
        if (!forceString(args[0]))
            return setExprError(-3);
        // A failure has been shown by the die roller; what it produced before stands.
        std::string text;
        rollDieSpec(args[0].text, text, nullptr);
        char* copy = strdup(text.c_str());
        if (!copy)
            return setExprError(-3);
        result = makeStringValue(copy);
        return 0;
    }
    for (int i = 0; i < count; i++)
        forceInteger(args[i]);
    if (count == 2)
        return rollNumericDice(args[0].integer, args[0].integer, args[1].integer, result);
    return rollNumericDice(args[0].integer, args[1].integer, args[2].integer, result);
}

// eval(expr [, test [, inSheet]]).
int builtinEval(SymbolTable* table, ExprValue* args, int count, ExprValue& result)
{
    if (count < 1 || count > 3)
        return setExprError(-5);
    int test = 0, inSheet = 0;
    if (count >= 2) {
        forceInteger(args[1]);
        test = args[1].integer;
    }
    if (count >= 3) {
        forceInteger(args[2]);
        inSheet = args[2].integer;
    }
    SymbolTable* where = table;
    SymbolTable* sheetTable = inSheet && table && table->owner ? langHooks.sheetSymbols(table->owner) : nullptr;
    if (sheetTable)
        where = sheetTable;

    ExprValue& expr = args[0];
    if (expr.type != EXPR_STRING) {
        takeArgument(expr, result);
        return 0;
    }

    ExprValue value = makeIntegerValue(0);
    int status = parseExp(where, expr.text, &value);
    if (status < 0) {
        if (value.type == EXPR_STRING && value.text)
            freeValue(value);
        if (!test)
            return lastExprError < 0 ? lastExprError : setExprError(-3);
        setExprError(0);
        result = makeIntegerValue(0);
        return 0;
    }
    if (test) {
        // parseExp's text lives in its own buffer: dropping the reference is enough.
        if (value.type == EXPR_STRING)
            freeValue(value);
        result = makeIntegerValue(1);
        return 0;
    }
    if (value.type == EXPR_STRING) {
        char* copy = strdup(value.text);
        freeValue(value);
        if (!copy)
            return setExprError(-3);
        result = makeStringValue(copy);
        return 0;
    }
    result = value;
    return 0;
}

}   // namespace

void registerNumberBuiltins(BuiltinFunction* functions)
{
    functions[idInteger] = builtinInteger;
    functions[idFloat] = builtinFloat;
    functions[idRound] = builtinRound;
    functions[idMin] = builtinMin;
    functions[idMax] = builtinMax;
    functions[idCeil] = builtinCeil;
    functions[idRand] = builtinRand;
    functions[idDround] = builtinDround;
    functions[idRolldice] = builtinRolldice;
    functions[idSqrt] = builtinSqrt;
    functions[idLog] = builtinLog;
    functions[idLog10] = builtinLog10;
    functions[idQindex] = builtinQindex;
    functions[idAbs] = builtinAbs;
    functions[idEval] = builtinEval;
    functions[idQlookup] = builtinQlookup;
    functions[idIsnumber] = builtinIsnumber;
}
