/*
 * Converts between numbers, expression values and the text shown to people. formatValue goes
 * through formatValueString, which hands reals to formatNumber, while valueToDouble and valueToInt
 * pick a field by the value's type. getLookupText turns an item's level into a text, either by
 * evaluating an inline list or by searching an array variable of the sheet; inline results sit in
 * one static buffer that the next inline lookup overwrites. The two separators are heap copies
 * that readIntlSeparators replaces, so a pointer to an old one must not be kept.
 */
#include "model/services/numformat.h"

#include <windows.h>

#include <cctype>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/appglobals.h"
#include "lang/exprapi.h"
#include "lang/symtab.h"
#include "model/item.h"
#include "model/services/messages.h"
#include "model/services/strutil.h"
#include "model/sheet.h"

char* thousandsSeparator = nullptr;
char* decimalSeparator = nullptr;

namespace {

// Closer than this to a quarter or to a whole number counts as one.
constexpr double kTolerance = 1e-13;

// The lookup result buffer: the text getLookupText returns lives here.
char lookupResult[128];

// The real truncated toward zero, kept inside the 32-bit range (NaN gives 0).
int truncateToInt(double x)
{
    // NaN fails both range tests below, and converting it or an out-of-range real to int is
    // undefined in C++, so all three cases are handled before the cast.
    if (std::isnan(x))
        return 0;
    if (x >= 2147483647.0)
        return INT_MAX;
    if (x <= -2147483648.0)
        return INT_MIN;
    return static_cast<int>(x);
}

// Expects the fraction without its sign; 0 means that no fraction character fits.
unsigned char fractionCharOf(double magnitude)
{
    if (std::fabs(magnitude - 0.5) <= kTolerance)
        return kFractionHalf;
    if (std::fabs(magnitude - 0.25) <= kTolerance)
        return kFractionQuarter;
    if (std::fabs(magnitude - 0.75) <= kTolerance)
        return kFractionThreeQuarters;
    return 0;
}

// Every character other than the quarter and the half gives 0.75, so the caller must have checked
// it with isFractionChar.
double fractionValue(unsigned char c)
{
    return c == kFractionQuarter ? 0.25 : c == kFractionHalf ? 0.5 : 0.75;
}

// Cuts trailing zeros (and, for the display form, blanks) but never the first
// character; a point left last goes too when `dropPoint` and something was cut.
void cutTrailing(char* text, bool blanksToo, bool dropPoint)
{
    int n = static_cast<int>(strlen(text));
    bool cut = false;
    // "2.5000000" becomes "2.5". "0.0000000" becomes "0." and, with dropPoint, "0"; the n > 1 test
    // keeps that last zero.
    while (n > 1 && (text[n - 1] == '0' || (blanksToo && text[n - 1] == ' '))) {
        text[--n] = '\0';
        cut = true;
    }
    if (dropPoint && cut && n > 1 && text[n - 1] == '.')
        text[--n] = '\0';
}

// Reads an optional sign and decimal digits after white space; the sum saturates.
const char* readSignedDigits(const char* text, int* value)
{
    if (!text)
        return nullptr;
    const char* p = text;
    while (isspace(static_cast<unsigned char>(*p)))
        p++;
    bool negative = false;
    if (*p == '-' || *p == '+')
        negative = *p++ == '-';
    // A sign without a digit fails here, before the caller's value is touched.
    if (!isdigit(static_cast<unsigned char>(*p)))
        return nullptr;
    long long n = 0;
    // Digits past the limit are skipped but still consumed, so n cannot overflow and the returned
    // position is after the whole run. "99999999999" stops adding at 9999999999 and is stored as
    // INT_MAX.
    for (; isdigit(static_cast<unsigned char>(*p)); p++)
        if (n <= 2147483648LL)
            n = n * 10 + (*p - '0');
    if (negative)
        n = -n;
    *value = n > INT_MAX ? INT_MAX : n < INT_MIN ? INT_MIN : static_cast<int>(n);
    return p;
}

// Evaluates an item expression of the item; false, after showing the error, when it
// fails.
bool evaluateForItem(Item* item, const char* text, ExprValue* value)
{
    *value = ExprValue{};
    if (parseItemExp(item->sheet->symbols, item, nullptr, text, value) != 0) {
        showExpressionError(text);
        return false;
    }
    return true;
}

// Takes the list without its leading '$'. For "Low;1;High;2" and level 2, the value 1 does not
// match, the value 2 does, and "High" is returned. Values are evaluated one by one until a match,
// so a failing expression ends the search only if it is reached.
const char* lookupInline(Item* item, const char* list)
{
    char work[128];
    const char* p = list;
    while (*p) {
        // The text goes straight into the shared buffer, so it is already in place if its value
        // matches.
        p = copyUntil(lookupResult, sizeof lookupResult, p, ";");
        if (*p != ';')
            break;   // a last text without a value
        p = copyUntil(work, sizeof work, p + 1, ";");
        if (*p == ';')
            p++;
        ExprValue value;
        if (!evaluateForItem(item, work, &value))
            return nullptr;
        bool match = compareValues(value, item->levelResult) == 0;
        freeValue(value);
        if (!match)
            continue;
        if (lookupResult[0] != '$')
            return lookupResult;
        // The text is itself an expression: its value is what is shown.
        std::string expression = lookupResult + 1;
        if (!evaluateForItem(item, expression.c_str(), &value))
            return nullptr;
        // This writes over the buffer the expression text came from, which is why the expression
        // was first copied to a string.
        formatValue(value, lookupResult, sizeof lookupResult);
        freeValue(value);
        return lookupResult;
    }
    return nullptr;
}

const char* lookupArray(Item* item, const char* name)
{
    Variable* array = findVariable(item->sheet->symbols, name);
    // An odd count cannot be split into pairs of text and value, so the array is refused as a
    // whole.
    if (!array || array->kind != VAR_ARRAY || array->count % 2 != 0)
        return nullptr;
    for (int i = 0; i + 1 < array->count; i += 2) {
        const ExprValue& text = array->elements[i];
        // An element that is not a text ends the search, even if a later pair would match.
        if (text.type != EXPR_STRING)
            return nullptr;
        if (compareValues(array->elements[i + 1], item->levelResult) == 0)
            return text.text;
    }
    return nullptr;
}

// The copy belongs to the caller and is released with free.
char* copyProfileText(const char* name, const char* defaultText)
{
    char buffer[256];
    GetProfileStringA("intl", name, defaultText, buffer, sizeof buffer);
    return strdup(buffer);
}

} // namespace

void formatNumber(char* buffer, double x)
{
    if (x == 0) {
        strcpy(buffer, "0");
        return;
    }
    // Compared directly: log10 of 1e100 may come out a hair above 100.
    double magnitude = std::fabs(x);
    // Written as a negated range test so that NaN, which fails every comparison, also ends up here
    // along with the infinities.
    if (!(magnitude <= 1e100 && magnitude >= 1e-100)) {
        strcpy(buffer, "#Display Error");
        return;
    }
    double whole = 0;
    double fraction = std::modf(x, &whole);
    if (appPreferences.useFractions) {
        if (unsigned char c = fractionCharOf(std::fabs(fraction))) {
            char wholeText[kNumberTextSize] = "";
            if (whole != 0)
                snprintf(wholeText, sizeof wholeText, "%-1.0f", std::fabs(whole));
            // The sign is written separately because the whole part of -0.5 is zero and would lose
            // it. -2.5 gives "-", "2" and the half character.
            snprintf(buffer, kNumberTextSize, "%s%s%c", x < 0 ? "-" : "", wholeText, c);
            return;
        }
    }
    // A value just below a whole number, such as 2.99999999999995, does not pass this test; it is
    // rounded to "3.0000000" below and cut to "3".
    if (std::fabs(fraction) < kTolerance) {
        snprintf(buffer, kNumberTextSize, "%-1.0f", whole);
        return;
    }
    snprintf(buffer, kNumberTextSize, "%-9.7f", x);
    cutTrailing(buffer, true, true);
}

void formatPlainNumber(char* buffer, double x)
{
    if (x == 0) {
        strcpy(buffer, "0");
        return;
    }
    if (x >= -2147483647.0 && x <= 2147483647.0 && x == std::trunc(x)) {
        snprintf(buffer, kNumberTextSize, "%ld", static_cast<long>(x));
        return;
    }
    int n;
    if (std::fabs(x) >= 0.00001) {
        // snprintf returns the length the full text needs, so a result of kNumberTextSize or more
        // means it was cut and the exponent form at the end is used instead.
        n = snprintf(buffer, kNumberTextSize, "%10.8f", x);
        if (n >= 0 && n < kNumberTextSize) {
            cutTrailing(buffer, false, false);
            return;
        }
    } else {
        // Zeros are kept here: 0.000001 gives "0.0000010000000000".
        n = snprintf(buffer, kNumberTextSize, "%18.16f", x);
        if (n >= 0 && n < kNumberTextSize)
            return;
    }
    // Too many digits in fixed notation to fit: still every significant one.
    snprintf(buffer, kNumberTextSize, "%.17g", x);
}

void formatValue(const ExprValue& value, char* buffer, int size)
{
    if (!buffer || size <= 0)
        return;
    std::string text;
    formatValueString(value, text);
    copyBounded(buffer, text.c_str(), size);
}

void formatValueString(const ExprValue& value, std::string& out)
{
    char buffer[kNumberTextSize];
    switch (value.type) {
    case EXPR_INTEGER:
        snprintf(buffer, sizeof buffer, "%d", value.integer);
        out = buffer;
        break;
    case EXPR_REAL:
        formatNumber(buffer, value.real);
        out = buffer;
        break;
    case EXPR_STRING:
        out = value.text ? value.text : "";
        break;
    case EXPR_ARRAY:
        out = value.array && value.array->name ? value.array->name : "";
        break;
    case EXPR_ITEM:
        // Only the low 32 bits of the address are shown.
        snprintf(buffer, sizeof buffer, "*0x%X", static_cast<unsigned>(reinterpret_cast<uintptr_t>(value.item)));
        out = buffer;
        break;
    default:
        out.clear();
        break;
    }
}

double valueToDouble(const ExprValue& value)
{
    switch (value.type) {
    case EXPR_REAL:
        return value.real;
    case EXPR_STRING:
        return value.text ? atof(value.text) : 0.0;
    default:
        return value.integer;
    }
}

int valueToInt(const ExprValue& value)
{
    switch (value.type) {
    case EXPR_REAL:
        return truncateToInt(value.real);
    case EXPR_STRING: {
        const char* t = value.text ? value.text : "";
        unsigned char first = static_cast<unsigned char>(*t);
        // "12abc" gives 12 and a lone "-" gives 0, but ".5" and " 5" give 1, since neither begins
        // with a digit or sign.
        if (isdigit(first) || first == '-' || first == '+') {
            // strtol keeps a long digit run inside the range (long is 32 bits here).
            return static_cast<int>(strtol(t, nullptr, 10));
        }
        return *t ? 1 : 0;
    }
    default:
        return value.integer;
    }
}

double parseFractionNumber(const char* text)
{
    if (!text)
        return 0;
    const char* p = text;
    // The whole text is searched first, so the digit loop below is sure to meet a fraction
    // character and needs no test for the end.
    while (*p && !isFractionChar(*p))
        p++;
    if (!*p)
        return atof(text);
    double sign = 1;
    p = text;
    if (*p == '-' || *p == '+')
        sign = *p++ == '-' ? -1 : 1;
    const char* digits = p;
    double whole = 0;
    for (; !isFractionChar(*p); p++) {
        if (isdigit(static_cast<unsigned char>(*p))) {
            whole = whole * 10 + (*p - '0');
        } else if (*p != ' ') {
            // The message shows the text after the sign.
            showMessage("Poorly formatted floating point value: %s", digits);
            return 0;
        }
    }
    // The sign applies to the sum, so "-2" followed by the half character is -2.5 and not -1.5.
    // Text after the fraction character is ignored.
    return sign * (whole + fractionValue(static_cast<unsigned char>(*p)));
}

bool isFractionChar(int c)
{
    // Where char is signed, character 189 arrives as -67; the cast restores it.
    unsigned char u = static_cast<unsigned char>(c);
    return u == kFractionQuarter || u == kFractionHalf || u == kFractionThreeQuarters;
}

bool isNumberChar(int c)
{
    // The cast is also needed for isdigit, which is undefined for negative values other than EOF.
    unsigned char u = static_cast<unsigned char>(c);
    return isdigit(u) || u == '+' || u == '-' || u == '.' || isFractionChar(u);
}

const char* parseSignedInt(const char* text, int* value) { return readSignedDigits(text, value); }

const char* parseIntegerLiteral(const char* text, int* value) { return readSignedDigits(text, value); }

const char* getLookupText(Item* item)
{
    if (!item || !item->sheet || !item->sheet->symbols || !item->lookupArray)
        return nullptr;
    if (item->lookupArray[0] == '$')
        return lookupInline(item, item->lookupArray + 1);
    return lookupArray(item, item->lookupArray);
}

void readIntlSeparators()
{
    // Both pointers start as null and free accepts null, so the first call works like later ones.
    freeIntlSeparators();
    thousandsSeparator = copyProfileText("sThousand", ",");
    decimalSeparator = copyProfileText("sDecimal", ".");
}

void freeIntlSeparators()
{
    free(thousandsSeparator);
    free(decimalSeparator);
    // Nulling the pointers makes a repeated call harmless.
    thousandsSeparator = nullptr;
    decimalSeparator = nullptr;
}
