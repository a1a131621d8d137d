// The value of an expression, its ownership rules, the conversions and the comparison
// that the interpreter, the built-in functions and every caller use, and the small text
// predicates that decide whether a text is a number.
//
// Ownership of text:
//  1. A text value owns its heap text (malloc'ed). freeValue releases it, copyValue
//     makes an independent copy, and a conversion that changes the type releases it.
//  2. A plain copy of the record (getVariableValue, cached values) shares the text with
//     its source; the receiver neither frees nor keeps it.
//  3. The text of a parseExp / parseItemExp result lives in the evaluator's result
//     buffer: freeValue, forceInteger and forceDouble only drop the reference to it.
//  4. Array and item references own nothing.
// A zero-filled ExprValue is the integer 0; every operation that clears a value leaves
// the integer 0.
#pragma once
#include <cstdint>

struct Variable;
struct Item;

// Type codes of ExprValue::type.
enum ExprType : int32_t {
    EXPR_INTEGER = 0,
    EXPR_REAL = 1,
    EXPR_STRING = 2,
    EXPR_ARRAY = 3,   // payload: an indexed array Variable
    EXPR_LOCAL = 4,   // interpreter only: a local slot number between opcodes 54 and 26
    EXPR_ITEM = 5,    // payload: an Item (or another record the lookup hook hands out)
};

struct ExprValue {
    int32_t type;   // an ExprType
    union {
        int32_t integer;   // EXPR_INTEGER, EXPR_LOCAL
        double real;       // EXPR_REAL
        char* text;        // EXPR_STRING: NUL-terminated heap text
        Variable* array;   // EXPR_ARRAY
        Item* item;        // EXPR_ITEM
    };
};

// Convenience constructors; the text of makeStringValue is taken over, not copied.
inline ExprValue makeIntegerValue(int32_t n)
{
    ExprValue v{};
    v.type = EXPR_INTEGER;
    v.integer = n;
    return v;
}
inline ExprValue makeRealValue(double d)
{
    ExprValue v{};
    v.type = EXPR_REAL;
    v.real = d;
    return v;
}
inline ExprValue makeStringValue(char* text)
{
    ExprValue v{};
    v.type = EXPR_STRING;
    v.text = text;
    return v;
}

// Registers the evaluator's result buffer (rule 3): a text value pointing at it is never
// released by freeValue, forceInteger or forceDouble. Null when there is none.
void setExprResultBuffer(const char* buffer);
// True when the text is the evaluator's result buffer.
bool isExprResultBuffer(const char* text);

// Releases the text of a text value (not the result buffer) and makes it integer 0;
// a text value without text shows "Tried to free NULL value" and stays unchanged.
// Other types are left untouched.
void freeValue(ExprValue& value);
// Deep copy into dest (whose old contents are not released). 1 on success; 0 with
// "Ran out of memory allocating string in expression" (dest is then a text value
// without text).
int copyTextValue(ExprValue& dest, const ExprValue& source);
inline int copyValue(ExprValue& dest, const ExprValue& source)
{
    // Only a text needs more than the record.
    if (source.type != EXPR_STRING || !source.text) {
        dest = source;
        return 1;
    }
    return copyTextValue(dest, source);
}

// In-place conversions. Integer: a real is truncated toward zero and saturated to the
// 32-bit range; a text starting with a digit or sign gives its leading integer
// (saturated), any other non-empty text 1, the empty text 0. Real: a text starting with
// a digit, '.', a fraction character or a sign is read as a number that may end in a
// fraction character, any other non-empty text 1.0, the empty text 0.0. Item references
// convert by their address, array references and unknown types to 0.
void forceInteger(ExprValue& value);
void forceDouble(ExprValue& value);
// Makes the value a text: "%d", the display form of a real, an array's name (at most
// 127 characters), an item as "*0x%X". 1 on success; 0 when the text cannot be made,
// or for an unknown type ("Error in forceString", value unchanged).
int forceString(ExprValue& value);
// For a text value whose text passed isNumberText: forceInteger for integer text, else
// forceDouble.
void forceNumber(ExprValue& value);

// -1, 0 or 1. Same types compare by value (texts that both begin with a digit by their
// leading integers, other texts without regard to case; two array references are never
// equal); different types compare as reals (a text by the number at its start).
int compareValues(const ExprValue& left, const ExprValue& right);

// A decimal digit, '.', or a fraction character.
bool isDigitLike(int c);
// Non-empty, first character isDigitLike or a sign, every other character isDigitLike.
bool isNumberText(const char* text);
// An optional sign followed only by decimal digits (the empty text and a lone sign
// count).
bool isIntegerText(const char* text);
// Optional sign, digits, optionally '.' and fraction digits; stops at any other
// character; no exponent.
double parseDecimal(const char* text);

// Compares at most n characters, lowered; the difference of the first differing pair,
// else -1 when a is shorter than n, 1 when b is, 0 when both reach n.
int compareTextNoCase(const char* a, const char* b, int n);
// The first position of the pattern in the text ignoring case; null when none (and for
// an empty pattern).
const char* findTextNoCase(const char* text, const char* pattern);
inline char* findTextNoCase(char* text, const char* pattern)
{
    return const_cast<char*>(findTextNoCase(static_cast<const char*>(text), pattern));
}
// Upper-cases the first letter or digit of every word in place; words end at white
// space.
void capitalizeWords(char* text);
