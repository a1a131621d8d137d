// The operators of the expression language and how they convert their operands.
// Values carry no declared type: number texts take part in arithmetic, texts compare
// without regard to case, integer arithmetic stays integral (wrapping on overflow)
// except for division, and division or remainder by zero gives 0.
#pragma once
#include "lang/exprvalue.h"

// The truth of a value, which it consumes (a text is freed): a real is true when it is
// not 0.0, anything else when forceInteger makes it non-zero ("abc" true; "", "0" and
// "0.5" false).
bool takeTruth(ExprValue& value);

// Applies a unary operator (15 minus, 56 plus, 40 not) in place. 0 or a negative code.
int applyUnaryOperator(int op, ExprValue& value);

// Applies a binary operator (1 -, 2 +, 3 *, 4 /, 22 ^, 41 mod, 16 <, 17 <=, 18 >,
// 19 >=, 20 =, 34 <>, 38 and, 39 or) to left and right; the result replaces left and
// right is consumed. 0, or a negative code with the error state set: -3 when a text
// cannot be made, -6 when an array or item reference meets anything but a text in an
// operation other than = and <> (which compare such references by identity), -26 for
// an opcode that is no binary operator. Both operands are released on failure.
int applyBinaryOperator(int op, ExprValue& left, ExprValue& right);

// True for the comparison opcodes 16 to 20 and 34.
inline bool isComparisonOperator(int op) { return (op >= 16 && op <= 20) || op == 34; }
