/*
 * Converts expression values between integer, real and text, compares them, and offers text
 * helpers for reading numbers, searching and capitalizing. The force functions change a value in
 * place: they work out the new content, release an old text and then set the new type. A value's
 * text is released with free, except for the result buffer registered through setExprResultBuffer,
 * which releaseText leaves alone. compareValues leaves its operands as they are and reads numbers
 * out of texts without converting them.
 */
#include "lang/exprvalue.h"

#include <windows.h>

#include <cctype>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "lang/symtab.h"
#include "services/messages.h"
#include "services/numformat.h"

namespace {

// Borrowed, not owned. It is recognised by its address, so a value must point at its very start to
// be spared by releaseText.
const char* resultBuffer = nullptr;

bool isDecimalDigit(int c) { return c >= '0' && c <= '9'; }

bool isFraction(int c)
{
    // A plain char may be signed, which makes codes from 128 up negative; the mask brings them
    // back to 0 to 255.
    c &= 0xFF;
    return c == kFractionQuarter || c == kFractionHalf || c == kFractionThreeQuarters;
}

// The integer of an optional sign and the digits that follow, saturated to 32 bits
// (long digit runs must not wrap).
int32_t leadingInteger(const char* text)
{
    bool negative = false;
    if (*text == '-' || *text == '+') {
        negative = *text == '-';
        text++;
    }
    int64_t n = 0;
    for (; isDecimalDigit(*text); text++) {
        n = n * 10 + (*text - '0');
        // The bound is one above INT32_MAX so that -2147483648 can still be formed: the digits
        // give 2147483648, which fits after negation and is clamped to 2147483647 without it.
        if (n > int64_t(INT32_MAX) + 1)
            n = int64_t(INT32_MAX) + 1;   // keep it bounded; clamped below
    }
    if (negative)
        n = -n;
    if (n > INT32_MAX)
        return INT32_MAX;
    if (n < INT32_MIN)
        return INT32_MIN;
    return static_cast<int32_t>(n);
}

int32_t clampToInteger(double d)
{
    // Must come first: NaN fails both range tests below, and converting it to an integer is
    // undefined.
    if (std::isnan(d))
        return 0;
    if (d > 2147483647.0)
        return INT32_MAX;
    if (d < -2147483648.0)
        return INT32_MIN;
    return static_cast<int32_t>(d);   // truncation toward zero
}

int32_t itemPayload(const ExprValue& v) { return static_cast<int32_t>(reinterpret_cast<intptr_t>(v.item)); }

// Drops a value's text: released unless it is the evaluator's result buffer.
void releaseText(ExprValue& v)
{
    if (v.text && v.text != resultBuffer)
        free(v.text);
    // The type is left as it was, so the caller must give the value a new type or text afterwards.
    v.text = nullptr;
}

// The real number at the start of a text for comparisons of different types: leading
// white space, sign, digits, point, fraction digits and an exponent; 0.0 when the text
// starts with no number.
double leadingReal(const char* text)
{
    if (!text)
        return 0.0;
    const char* p = text;
    while (isspace(static_cast<unsigned char>(*p)))
        p++;
    const char* start = p;
    if (*p == '-' || *p == '+')
        p++;
    int digits = 0;
    while (isDecimalDigit(*p)) {
        p++;
        digits++;
    }
    if (*p == '.') {
        p++;
        while (isDecimalDigit(*p)) {
            p++;
            digits++;
        }
    }
    // A sign or point alone is no number. ".5" and "5." both pass, as digits on either side of the
    // point are counted.
    if (digits == 0)
        return 0.0;
    if (*p == 'e' || *p == 'E') {
        const char* e = p + 1;
        if (*e == '-' || *e == '+')
            e++;
        // The exponent belongs to the number only when digits follow it: "12e" is read as 12,
        // "1.5e3x" as 1500.
        if (isDecimalDigit(*e)) {
            while (isDecimalDigit(*e))
                e++;
            p = e;
        }
    }
    // Only the span checked above is converted, so strtod's other forms (hexadecimal,
    // "inf", "nan") never apply.
    std::string span(start, p);
    return strtod(span.c_str(), nullptr);
}

double realForComparison(const ExprValue& v)
{
    switch (v.type) {
    case EXPR_INTEGER: return v.integer;
    case EXPR_ITEM: return itemPayload(v);
    case EXPR_REAL: return v.real;
    case EXPR_STRING: return leadingReal(v.text);
    default: return 0.0;
    }
}

bool isNumericType(int type)
{
    return type == EXPR_INTEGER || type == EXPR_REAL || type == EXPR_STRING || type == EXPR_ITEM;
}

int sign3(double d) { return d < 0 ? -1 : d > 0 ? 1 : 0; }

int compareReals(double l, double r)
{
    if (l < r)
        return -1;
    if (l == r)
        return 0;
    // Also the answer when either number is NaN, since both tests above are then false.
    return 1;
}

}   // namespace

void setExprResultBuffer(const char* buffer) { resultBuffer = buffer; }

bool isExprResultBuffer(const char* text) { return text && text == resultBuffer; }

// Leaves the integer 0 behind, so freeing the same value again does nothing. A text value with a
// null pointer is only reported and keeps its type.
void freeValue(ExprValue& value)
{
    if (value.type != EXPR_STRING)
        return;
    if (!value.text) {
        showMessage("%s", "Tried to free NULL value");
        return;
    }
    releaseText(value);
    value.type = EXPR_INTEGER;
    value.integer = 0;
}

// source.text must not be null, because strdup reads it. An earlier text in dest is not released,
// so the caller has to do that first. When memory runs out, dest is left as a text with a null
// pointer and the result is 0.
int copyTextValue(ExprValue& dest, const ExprValue& source)
{
    dest.type = EXPR_STRING;
    dest.text = strdup(source.text);
    if (!dest.text) {
        showMessage("%s", "Ran out of memory allocating string in expression");
        return 0;
    }
    return 1;
}

// A text starting with a digit or sign gives its leading integer, any other text 1 and an empty
// one 0: "12ab" gives 12, "-x" gives 0, "abc" gives 1. Array references become 0.
void forceInteger(ExprValue& value)
{
    int32_t n = 0;
    switch (value.type) {
    case EXPR_INTEGER: return;
    case EXPR_REAL: n = clampToInteger(value.real); break;
    case EXPR_STRING: {
        const char* t = value.text ? value.text : "";
        if (isDecimalDigit(*t) || *t == '-' || *t == '+')
            n = leadingInteger(t);
        else
            n = *t ? 1 : 0;
        // n already holds the result, so the text can go before the value is overwritten.
        releaseText(value);
        break;
    }
    case EXPR_ITEM: n = itemPayload(value); break;
    default: n = 0; break;
    }
    value.type = EXPR_INTEGER;
    value.integer = n;
}

void forceDouble(ExprValue& value)
{
    double d = 0.0;
    switch (value.type) {
    case EXPR_REAL: return;
    case EXPR_INTEGER: d = value.integer; break;
    case EXPR_STRING: {
        const char* t = value.text ? value.text : "";
        // Unlike forceInteger, this also accepts a point or a fraction character as the start of a
        // number.
        if (isDigitLike(*t) || *t == '-' || *t == '+')
            d = parseFractionNumber(t);
        else
            d = *t ? 1.0 : 0.0;
        releaseText(value);
        break;
    }
    case EXPR_ITEM: d = itemPayload(value); break;
    default: d = 0.0; break;
    }
    value.type = EXPR_REAL;
    value.real = d;
}

// Returns 1 on success. A value that is already a text is accepted as it is, even with a null
// pointer, so readers of the text still have to allow for that.
int forceString(ExprValue& value)
{
    char buffer[128];
    switch (value.type) {
    case EXPR_STRING: return 1;
    case EXPR_INTEGER: snprintf(buffer, sizeof buffer, "%d", static_cast<int>(value.integer)); break;
    case EXPR_REAL: formatNumber(buffer, value.real); break;
    case EXPR_ARRAY:
        // snprintf cuts the array's name to 127 characters, and an array without a name gives the
        // empty text.
        snprintf(buffer, sizeof buffer, "%s", value.array && value.array->name ? value.array->name : "");
        break;
    case EXPR_ITEM:
        snprintf(buffer, sizeof buffer, "*0x%X", static_cast<unsigned>(reinterpret_cast<uintptr_t>(value.item)));
        break;
    default: showMessage("%s", "Error in forceString"); return 0;
    }
    // The value is changed only after the copy exists, so on failure it keeps its old type and
    // content.
    char* text = strdup(buffer);
    if (!text)
        return 0;
    value.type = EXPR_STRING;
    value.text = text;
    return 1;
}

void forceNumber(ExprValue& value)
{
    if (value.type != EXPR_STRING)
        return;
    // "12" becomes an integer and "1.5" a real. An empty text counts as an integer text and gives
    // 0, while "abc" goes to forceDouble and gives 1.0.
    if (isIntegerText(value.text ? value.text : ""))
        forceInteger(value);
    else
        forceDouble(value);
}

int compareValues(const ExprValue& left, const ExprValue& right)
{
    if (left.type == right.type) {
        switch (left.type) {
        case EXPR_INTEGER: return left.integer < right.integer ? -1 : left.integer == right.integer ? 0 : 1;
        case EXPR_ITEM: {
            int32_t l = itemPayload(left), r = itemPayload(right);
            return l < r ? -1 : l == r ? 0 : 1;
        }
        case EXPR_REAL: return compareReals(left.real, right.real);
        case EXPR_STRING: {
            const char* l = left.text ? left.text : "";
            const char* r = right.text ? right.text : "";
            // Two texts that start with digits are ordered by their leading integers alone: "10"
            // comes after "9", and "2a" equals "2b". Other pairs use the Windows comparison, which
            // ignores case and follows the user's locale.
            if (isDecimalDigit(*l) && isDecimalDigit(*r)) {
                int32_t a = leadingInteger(l), b = leadingInteger(r);
                return a < b ? -1 : a == b ? 0 : 1;
            }
            int c = lstrcmpiA(l, r);
            return c < 0 ? -1 : c > 0 ? 1 : 0;
        }
        default: return 1;   // array references are never equal
        }
    }
    // An array reference (or any other non-number) sorts after every number and text.
    bool leftNumeric = isNumericType(left.type), rightNumeric = isNumericType(right.type);
    // Exactly one non-number decides by its side; two of different types are ordered by their type
    // codes.
    if (!leftNumeric || !rightNumeric)
        return leftNumeric ? -1 : rightNumeric ? 1 : sign3(left.type - right.type);
    // Different types meet as reals: the text "10.5" is greater than the integer 10, and "abc"
    // counts as 0.0 and equals the integer 0.
    return compareReals(realForComparison(left), realForComparison(right));
}

bool isDigitLike(int c)
{
    c &= 0xFF;
    return isDecimalDigit(c) || c == '.' || isFraction(c);
}

// Checks the characters, not their arrangement: "1.2.3" and a lone "+" pass, while "1e5", " 5" and
// the empty text do not. A sign may stand only at the front.
bool isNumberText(const char* text)
{
    if (!text || !*text)
        return false;
    if (!isDigitLike(*text) && *text != '+' && *text != '-')
        return false;
    for (const char* p = text + 1; *p; p++)
        if (!isDigitLike(*p))
            return false;
    return true;
}

// Null, the empty text and a lone sign count as integers too; forceNumber relies on this to turn
// an empty text into 0.
bool isIntegerText(const char* text)
{
    if (!text)
        return true;
    if (*text == '+' || *text == '-')
        text++;
    for (; *text; text++)
        if (!isDecimalDigit(*text))
            return false;
    return true;
}

// Reads a sign, digits and a fraction and stops at the first other character: "-12.5x" gives
// -12.5. The point is "." whatever the locale, and neither leading blanks nor exponents are
// accepted.
double parseDecimal(const char* text)
{
    if (!text)
        return 0.0;
    double sign = 1.0;
    if (*text == '-' || *text == '+') {
        if (*text == '-')
            sign = -1.0;
        text++;
    }
    double n = 0.0;
    for (; isDecimalDigit(*text); text++)
        n = n * 10.0 + (*text - '0');
    if (*text == '.') {
        double scale = 0.1;
        for (text++; isDecimalDigit(*text); text++) {
            n += (*text - '0') * scale;
            scale /= 10.0;
        }
    }
    return sign * n;
}

// Compares the first n characters. The result is 0 only if both texts have at least n; a shorter
// one that matches so far gives -1 for a and 1 for b, with a tested first. With n of 0 or less
// nothing is compared and the result is 0. A differing character returns the difference of the two
// codes, not just -1 or 1.
int compareTextNoCase(const char* a, const char* b, int n)
{
    // Only the first n characters matter: measuring further made searches quadratic.
    size_t limit = n > 0 ? static_cast<size_t>(n) : 0;
    int lenA = static_cast<int>(strnlen(a, limit)), lenB = static_cast<int>(strnlen(b, limit));
    int m = n;
    if (lenA < m)
        m = lenA;
    if (lenB < m)
        m = lenB;
    for (int i = 0; i < m; i++) {
        int ca = tolower(static_cast<unsigned char>(a[i]));
        int cb = tolower(static_cast<unsigned char>(b[i]));
        if (ca != cb)
            return ca - cb;
    }
    if (lenA < n)
        return -1;
    if (lenB < n)
        return 1;
    return 0;
}

// Returns a pointer into text, or null when nothing matches or the pattern is empty.
const char* findTextNoCase(const char* text, const char* pattern)
{
    if (!text || !pattern || !*pattern)
        return nullptr;
    int len = static_cast<int>(strlen(pattern));
    int first = tolower(static_cast<unsigned char>(*pattern));
    // Comparing the first character here saves a call at most positions. Near the end, a remainder
    // shorter than the pattern gives -1 and so cannot match.
    for (const char* p = text; *p; p++)
        if (tolower(static_cast<unsigned char>(*p)) == first && compareTextNoCase(p, pattern, len) == 0)
            return p;
    return nullptr;
}

void capitalizeWords(char* text)
{
    if (!text)
        return;
    char* p = text;
    while (*p) {
        // A word's capital goes to its first letter or digit, and the rest up to the next white
        // space is skipped unchanged: "(hello) world-wide" becomes "(Hello) World-wide".
        if (IsCharAlphaNumericA(*p)) {
            CharUpperBuffA(p, 1);
            while (*p && !isspace(static_cast<unsigned char>(*p)))
                p++;
        } else {
            p++;
        }
    }
}
