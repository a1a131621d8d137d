// The built-ins that compute with numbers, roll dice, pick one value out of several
// and evaluate a text as an expression: integer, float, round, dround, ceil, rand,
// sqrt, log, log10, abs, isnumber, min, max, qindex, qlookup, rolldice and eval.
//
// Random numbers come from the program's one generator (services/random.h);
// rolldice of a specification text rolls through the die roller (lang/dicespec.h)
// without recording the dice anywhere.
#pragma once
#include "lang/builtins.h"
#include "lang/dicespec.h"

// Largest number of dice rolldice(count, sides) and rolldice(keep, count, sides) roll
// in one call; more stop the evaluation with -39 ("Number too large").
constexpr int kRollDiceCountLimit = dicePerRollLimit;

// Puts these built-ins into the function table, indexed by built-in number.
void registerNumberBuiltins(BuiltinFunction* functions);
