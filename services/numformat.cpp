/*
 * Converts numbers to display and editing text and reads them back, including the single
 * characters for quarters. Both formatters try special cases in order, zero first, and fall
 * through to fixed decimals whose trailing zeros are cut. The integer parsers share one saturating
 * digit reader. The regional separators are heap strings held in globals, replaced as a pair on
 * each reading.
 */
#include "services/numformat.h"

#include <windows.h>

#include <cctype>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "services/appstate.h"
#include "services/messages.h"
#include "services/strutil.h"

char* thousandsSeparator = nullptr;
char* decimalSeparator = nullptr;

namespace {

// Closer than this to a quarter or to a whole number counts as one.
constexpr double kTolerance = 1e-13;

// Expects the fraction without its sign; 0 means no character fits.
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

// Callers must pass a fraction character: whatever is neither a quarter nor a half counts as three
// quarters.
double fractionValue(unsigned char c) { return c == kFractionQuarter ? 0.25 : c == kFractionHalf ? 0.5 : 0.75; }

// Cuts trailing zeros (and, for the display form, blanks) but never the first
// character; a point left last goes too when `dropPoint` and something was cut.
void cutTrailing(char* text, bool blanksToo, bool dropPoint)
{
    int n = static_cast<int>(strlen(text));
    bool cut = false;
    // "2.5000000" becomes "2.5". "3.0000000" becomes "3.", and "3" when dropPoint is set. Stopping
    // at one character keeps a lone "0".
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
    if (!isdigit(static_cast<unsigned char>(*p)))
        return nullptr;
    // Once past 2147483648 further digits are skipped but not added, so the sum cannot overflow
    // and the returned position is still behind the last digit. "99999999999" gives INT_MAX, while
    // "-2147483648" comes out exact.
    long long n = 0;
    for (; isdigit(static_cast<unsigned char>(*p)); p++)
        if (n <= 2147483648LL)
            n = n * 10 + (*p - '0');
    if (negative)
        n = -n;
    *value = n > INT_MAX ? INT_MAX : n < INT_MIN ? INT_MIN : static_cast<int>(n);
    return p;
}

// The copy comes from strdup and must be released with free, as freeIntlSeparators does.
char* copyProfileText(const char* name, const char* defaultText)
{
    char buffer[256];
    GetProfileStringA("intl", name, defaultText, buffer, sizeof buffer);
    return strdup(buffer);
}

}   // namespace

// The limits are tested before the cast because converting a double outside the int range is
// undefined.
int truncateToInt(double x)
{
    if (std::isnan(x))
        return 0;
    if (x >= 2147483647.0)
        return INT_MAX;
    if (x <= -2147483648.0)
        return INT_MIN;
    return static_cast<int>(x);
}

void formatNumber(char* buffer, double x)
{
    if (x == 0) {
        strcpy(buffer, "0");
        return;
    }
    // Compared directly: log10 of 1e100 may come out a hair above 100.
    double magnitude = std::fabs(x);
    // Written as a negated range so that NaN, which fails every comparison, also ends here.
    if (!(magnitude <= 1e100 && magnitude >= 1e-100)) {
        strcpy(buffer, "#Display Error");
        return;
    }
    // Both parts carry the sign of x: -2.25 splits into -2 and -0.25.
    double whole = 0;
    double fraction = std::modf(x, &whole);
    if (appPreferences.useFractions) {
        if (unsigned char c = fractionCharOf(std::fabs(fraction))) {
            char wholeText[kNumberTextSize] = "";
            if (whole != 0)
                snprintf(wholeText, sizeof wholeText, "%-1.0f", std::fabs(whole));
            // The sign comes from x, since the whole part of -0.5 is zero and shows none. -2.25
            // gives "-2" and the quarter character; 0.5 gives the half character alone.
            snprintf(buffer, kNumberTextSize, "%s%s%c", x < 0 ? "-" : "", wholeText, c);
            return;
        }
    }
    // Catches values just beyond a whole number. One just short of it, such as 2.99999999999999,
    // is rounded to "3.0000000" below and cut to "3".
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
    // The range test also protects the cast, as long has 32 bits on Windows.
    if (x >= -2147483647.0 && x <= 2147483647.0 && x == std::trunc(x)) {
        snprintf(buffer, kNumberTextSize, "%ld", static_cast<long>(x));
        return;
    }
    int n;
    if (std::fabs(x) >= 0.00001) {
        n = snprintf(buffer, kNumberTextSize, "%10.8f", x);
        // snprintf returns the length it needed, so a result of the buffer size or more means the
        // text was cut. 2e120 needs 121 digits, a point and 8 decimals, 130 in all, and goes on to
        // the exponent form.
        if (n >= 0 && n < kNumberTextSize) {
            cutTrailing(buffer, false, false);
            return;
        }
    } else {
        // Zeros are kept here: 0.0000012 becomes "0.0000012000000000".
        n = snprintf(buffer, kNumberTextSize, "%18.16f", x);
        if (n >= 0 && n < kNumberTextSize)
            return;
    }
    // Too many digits in fixed notation to fit: still every significant one.
    snprintf(buffer, kNumberTextSize, "%.17g", x);
}

double parseFractionNumber(const char* text)
{
    if (!text)
        return 0;
    const char* p = text;
    while (*p && !isFractionChar(*p))
        p++;
    if (!*p)
        return atof(text);
    double sign = 1;
    p = text;
    // A sign counts only as the very first character; after a blank it is reported as badly
    // formed.
    if (*p == '-' || *p == '+')
        sign = *p++ == '-' ? -1 : 1;
    const char* digits = p;
    double whole = 0;
    // Needs no test for the end of the text, because the scan above has found a fraction
    // character. Whatever follows that character is ignored.
    for (; !isFractionChar(*p); p++) {
        if (isdigit(static_cast<unsigned char>(*p))) {
            whole = whole * 10 + (*p - '0');
        } else if (*p != ' ') {
            showMessage("Poorly formatted floating point value: %s", digits);
            return 0;
        }
    }
    // The sign covers both parts: "-2" with the quarter character gives -2.25, not -1.75.
    return sign * (whole + fractionValue(static_cast<unsigned char>(*p)));
}

bool isFractionChar(int c)
{
    // Where char is signed, code 188 arrives as -68; the cast brings it back.
    unsigned char u = static_cast<unsigned char>(c);
    return u == kFractionQuarter || u == kFractionHalf || u == kFractionThreeQuarters;
}

bool isNumberChar(int c)
{
    unsigned char u = static_cast<unsigned char>(c);
    return isdigit(u) || u == '+' || u == '-' || u == '.' || isFractionChar(u);
}

const char* parseSignedInt(const char* text, int* value) { return readSignedDigits(text, value); }

const char* parseIntegerLiteral(const char* text, int* value) { return readSignedDigits(text, value); }

// Frees the old strings first, so a pointer kept from before a re-read is no longer valid.
void readIntlSeparators()
{
    freeIntlSeparators();
    thousandsSeparator = copyProfileText("sThousand", ",");
    decimalSeparator = copyProfileText("sDecimal", ".");
}

// free accepts null, so this works before the first reading, and the reset makes a second call
// harmless.
void freeIntlSeparators()
{
    free(thousandsSeparator);
    free(decimalSeparator);
    thousandsSeparator = nullptr;
    decimalSeparator = nullptr;
}
