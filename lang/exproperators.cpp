/*
 * Applies unary and binary operators to expression values and writes the result over the single or
 * the left operand. applyBinaryOperator first converts its operands in stages whose order matters,
 * then finishes in one of four ways: a text comparison, referenceOperator, integerArithmetic or
 * realArithmetic. The force functions release a text they turn into a number, and release frees
 * texts that are still held at the end. The two arithmetic functions answer an opcode they do not
 * know with error -26.
 */
#include "lang/exproperators.h"

#include <climits>
#include <cmath>
#include <cstdint>

#include "lang/bytecode.h"
#include "lang/exprerror.h"

namespace {

bool isText(const ExprValue& v) { return v.type == EXPR_STRING; }

// A text value may hold a null pointer, which is read here as the empty text.
const char* textOf(const ExprValue& v) { return v.text ? v.text : ""; }

// freeValue shows a message for a text value with a null pointer, so that case is kept away from
// it.
void release(ExprValue& v)
{
    if (v.type == EXPR_STRING && v.text)
        freeValue(v);
}

// Letters folded to lower case, then byte order.
int compareTexts(const char* a, const char* b)
{
    // "ab" sorts before "abc", because the terminator is smaller than any other byte. Folding to
    // lower case puts the underscore (95) before all letters (from 97).
    for (;; a++, b++) {
        int ca = static_cast<unsigned char>(*a), cb = static_cast<unsigned char>(*b);
        if (ca >= 'A' && ca <= 'Z')
            ca += 'a' - 'A';
        if (cb >= 'A' && cb <= 'Z')
            cb += 'a' - 'A';
        if (ca != cb)
            return ca < cb ? -1 : 1;
        if (!ca)
            return 0;
    }
}

// c is a three-way result: negative, zero or positive. An opcode that is no comparison would be
// answered like "not equal", so callers check op first.
int comparisonResult(int op, int c)
{
    switch (op) {
    case OP_LESS: return c < 0;
    case OP_LESS_EQUAL: return c <= 0;
    case OP_GREATER: return c > 0;
    case OP_GREATER_EQUAL: return c >= 0;
    case OP_EQUAL: return c == 0;
    default: return c != 0;   // OP_NOT_EQUAL
    }
}

bool isArithmetic(int op)
{
    return op == OP_PLUS || op == OP_MINUS || op == OP_TIMES || op == OP_DIVIDE || op == OP_POWER || op == OP_MOD;
}

// A text becomes an integer when it is an integer text, else a real.
void makeNumber(ExprValue& v) { forceNumber(v); }

// Returns the power when it is a whole number within range. Otherwise it stores a real in out and
// returns 0, so the caller must look at out's type: 2 ^ -1 leaves 0.5 there.
int32_t integerPower(int32_t base, int32_t exponent, ExprValue& out)
{
    if (exponent == 0)
        return 1;
    // The floating-point estimate decides whether the product fits. (-2) ^ 31 is -2147483648, just
    // below the lower bound, and so becomes a real.
    double p = std::pow(static_cast<double>(base), static_cast<double>(exponent));
    if (exponent > 0 && p >= -2147483647.0 && p <= 2147483647.0) {
        // Exact product; |base| <= 1 is answered without looping over a huge exponent.
        if (base == 0 || base == 1)
            return base;
        if (base == -1)
            return (exponent & 1) ? -1 : 1;
        // With |base| at least 2 and a result within 32 bits, this loop runs at most 30 times.
        int64_t r = 1;
        for (int32_t i = 0; i < exponent; i++)
            r *= base;
        return static_cast<int32_t>(r);
    }
    // Also brings an infinite result down to a finite number: 0 ^ -1 ends as 1e38.
    if (p > 1e38)
        p = 1e38;
    else if (p < -1e38)
        p = -1e38;
    out = makeRealValue(p);
    return 0;
}

int integerArithmetic(int op, int32_t l, int32_t r, ExprValue& out)
{
    // Sums, differences and products are formed unsigned, where overflow wraps by definition; in
    // signed arithmetic it would be undefined. 2147483647 + 1 gives -2147483648.
    uint32_t ul = static_cast<uint32_t>(l), ur = static_cast<uint32_t>(r);
    int32_t n = 0;
    switch (op) {
    case OP_PLUS: n = static_cast<int32_t>(ul + ur); break;
    case OP_MINUS: n = static_cast<int32_t>(ul - ur); break;
    case OP_TIMES: n = static_cast<int32_t>(ul * ur); break;
    // Dividing -2147483648 by -1 overflows and can trap, so -1 is answered by a wrapping negation
    // instead.
    case OP_DIVIDE:
        if (r == 0)
            n = 0;
        else if (r == -1)
            n = static_cast<int32_t>(0u - ul);
        else
            n = l / r;
        break;
    // The remainder by -1 is 0 for every number, and answering it directly avoids the same
    // overflow. Otherwise the sign follows the left operand: -7 mod 3 is -1.
    case OP_MOD: n = (r == 0 || r == -1) ? 0 : l % r; break;
    case OP_POWER:
        // Gives out the integer type first, so that a real type afterwards can only come from
        // integerPower.
        out = makeIntegerValue(0);
        n = integerPower(l, r, out);
        if (out.type == EXPR_REAL)
            return 0;
        break;
    case OP_AND: n = (l != 0 && r != 0); break;
    case OP_OR: n = (l != 0 || r != 0); break;
    default:
        if (!isComparisonOperator(op))
            return setExprError(-26);
        n = comparisonResult(op, l < r ? -1 : l == r ? 0 : 1);
        break;
    }
    out = makeIntegerValue(n);
    return 0;
}

// Comparisons and the logical operators give an integer 0 or 1, not a real. Like the integer
// remainder, fmod takes the sign of the left operand.
int realArithmetic(int op, double l, double r, ExprValue& out)
{
    switch (op) {
    case OP_PLUS: out = makeRealValue(l + r); return 0;
    case OP_MINUS: out = makeRealValue(l - r); return 0;
    case OP_TIMES: out = makeRealValue(l * r); return 0;
    case OP_DIVIDE: out = makeRealValue(r == 0.0 ? 0.0 : l / r); return 0;
    case OP_MOD: out = makeRealValue(r == 0.0 ? 0.0 : std::fmod(l, r)); return 0;
    case OP_POWER: out = makeRealValue(r == 0.0 ? 1.0 : std::pow(l, r)); return 0;
    case OP_AND: out = makeIntegerValue(l != 0.0 && r != 0.0); return 0;
    case OP_OR: out = makeIntegerValue(l != 0.0 || r != 0.0); return 0;
    case OP_LESS: out = makeIntegerValue(l < r); return 0;
    case OP_LESS_EQUAL: out = makeIntegerValue(l <= r); return 0;
    case OP_GREATER: out = makeIntegerValue(l > r); return 0;
    case OP_GREATER_EQUAL: out = makeIntegerValue(l >= r); return 0;
    case OP_EQUAL: out = makeIntegerValue(l == r); return 0;
    case OP_NOT_EQUAL: out = makeIntegerValue(l != r); return 0;
    default: return setExprError(-26);
    }
}

// Tests by exclusion, so any type that is not a number or a text is handled as a reference.
bool isReference(const ExprValue& v) { return v.type != EXPR_INTEGER && v.type != EXPR_REAL && v.type != EXPR_STRING; }

// Array and item references (and local slots) carry no number: = and <> tell whether
// they are the same thing, every other operator refuses them.
int referenceOperator(int op, ExprValue& left, const ExprValue& right)
{
    // Returns before left is touched, so the caller can still release both operands.
    if (op != OP_EQUAL && op != OP_NOT_EQUAL)
        return setExprError(-6);
    bool same = left.type == right.type;
    if (same) {
        switch (left.type) {
        case EXPR_ARRAY: same = left.array == right.array; break;
        case EXPR_ITEM: same = left.item == right.item; break;
        case EXPR_LOCAL: same = left.integer == right.integer; break;
        default: same = false; break;
        }
    }
    left = makeIntegerValue(op == OP_EQUAL ? same : !same);
    return 0;
}

}   // namespace

bool takeTruth(ExprValue& value)
{
    // Reals are tested before any conversion, because forceInteger would truncate 0.5 to 0 and
    // make it false.
    if (value.type == EXPR_REAL)
        return value.real != 0.0;
    if (value.type == EXPR_INTEGER)
        return value.integer != 0;
    forceInteger(value);
    return value.integer != 0;
}

// Negation leaves reals as reals and turns everything else into an integer first, so the text "12"
// becomes -12. Unary plus changes nothing, and a text stays a text.
int applyUnaryOperator(int op, ExprValue& value)
{
    switch (op) {
    case OP_UNARY_PLUS: return 0;
    case OP_NEGATE:
        if (value.type == EXPR_REAL) {
            value.real = -value.real;
        } else {
            forceInteger(value);
            // Negated unsigned so that -2147483648 wraps to itself instead of overflowing.
            value.integer = static_cast<int32_t>(0u - static_cast<uint32_t>(value.integer));
        }
        return 0;
    case OP_NOT: {
        // takeTruth has already released a text, so the value can be overwritten in the next step
        // without losing memory.
        bool truth = takeTruth(value);
        value = makeIntegerValue(truth ? 0 : 1);
        return 0;
    }
    default: release(value); return setExprError(-26);
    }
}

int applyBinaryOperator(int op, ExprValue& left, ExprValue& right)
{
    bool comparison = isComparisonOperator(op);
    // 1-3: number texts take part as numbers.
    if (isText(left) && isText(right)) {
        // Both texts must be number texts: "2" + "3" gives 5, while "2" + "x" stays a pair of
        // texts and ends as 0 below. Comparisons are left out, so "10" < "9" is decided as text
        // and is true.
        if (isArithmetic(op) && isNumberText(textOf(left)) && isNumberText(textOf(right))) {
            makeNumber(left);
            makeNumber(right);
        }
    } else if (isText(left) && right.type == EXPR_INTEGER) {
        if (isNumberText(textOf(left)))
            makeNumber(left);
    } else if (isText(right) && left.type == EXPR_INTEGER) {
        if (isNumberText(textOf(right)))
            makeNumber(right);
    }
    // 4: a text meeting an integer compares as text; an item reference joins a text as
    // its text form.
    if ((isText(left) && right.type == EXPR_INTEGER) || (isText(right) && left.type == EXPR_INTEGER)) {
        // Only a comparison turns the integer into text here: "abc" > 5 compares "abc" with "5".
        // For other operators the text becomes a number further down.
        if (comparison && (!forceString(left) || !forceString(right))) {
            release(left);
            release(right);
            return setExprError(-3);
        }
    } else if ((isText(left) && right.type == EXPR_ITEM) || (isText(right) && left.type == EXPR_ITEM)) {
        if (!forceString(left) || !forceString(right)) {
            release(left);
            release(right);
            return setExprError(-3);
        }
    }
    // 5: two texts.
    if (isText(left) && isText(right)) {
        // Computed before the releases, since it reads both texts. An operator other than a
        // comparison gives 0.
        int n = comparison ? comparisonResult(op, compareTexts(textOf(left), textOf(right))) : 0;
        release(left);
        release(right);
        left = makeIntegerValue(n);
        return 0;
    }
    // A text paired with an item has already been settled as two texts, so the item cases left
    // here are those with a number or another reference.
    if (isReference(left) || isReference(right)) {
        int code = referenceOperator(op, left, right);
        if (code < 0) {
            release(left);
            release(right);
        } else {
            release(right);
        }
        return code;
    }
    // 6: numbers of one kind.
    if (op == OP_DIVIDE && left.type == EXPR_INTEGER)
        forceDouble(left);
    // A text that still stands here is paired with a number. If it is no number text, forceInteger
    // takes its leading digits or 1: "12ab" + 1 gives 13 and "abc" + 2 gives 3.
    if (isText(left)) {
        if (isNumberText(textOf(left)))
            forceDouble(left);
        else
            forceInteger(left);
    }
    if (isText(right)) {
        if (isNumberText(textOf(right)))
            forceDouble(right);
        else
            forceInteger(right);
    }
    // One real operand makes both real, so after this step the two have the same type and testing
    // left alone is enough to choose the arithmetic.
    if (left.type == EXPR_REAL)
        forceDouble(right);
    else if (right.type == EXPR_REAL)
        forceDouble(left);
    // 7.
    if (left.type == EXPR_INTEGER)
        return integerArithmetic(op, left.integer, right.integer, left);
    // The operands go in by value, which is why left can also receive the result.
    return realArithmetic(op, left.real, right.real, left);
}
