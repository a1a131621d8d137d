// The bytecode interpreter: runExpCode (declared in exprengine.h) runs compiled code on
// a stack of at most 39 values and yields one value. It is re-entered from within
// itself (user functions, built-ins that evaluate, change callbacks), so each run keeps
// its stack and locals to itself; what runs share is the expression error state and
// the current item.
#pragma once
#include "lang/exprengine.h"

// Values one run's stack holds; pushing one more fails with -7.
constexpr int kExprStackSize = 39;
// Runs nested inside one another (user functions calling themselves, evaluations
// started from built-ins); one more fails with -9 ("Expression too complicated")
// rather than exhausting the program's stack.
constexpr int kMaxRunDepth = 400;

// runExpCode without arguments and without a current item, as the entry points of
// lang/exprapi.h run a text's code: the same results, errors and interrupt check, with
// short code of numbers evaluated without setting up a full run.
int runExpressionCode(SymbolTable* table, const char* label, const char* code, ExprValue& result);

// The item whose expression is being evaluated: the item argument of the innermost
// running runExpCode (none outside every run).
Item* currentExprItem();

// The element access of `array[index]`: the index made an integer, counted from 1 and
// held to the array (0 and below give the first element, beyond the count the last);
// an array without elements gives integer 0. Frees both operands. False after setting
// -6 (not an array reference) or -3 (the copy could not be made).
bool indexArrayValue(ExprValue& array, ExprValue& index, ExprValue& result);
