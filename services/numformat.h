// Numbers as text and back: the display form of a real (quarters as the fraction
// characters 188, 189 and 190 while the "UseFractions" preference is on), the editing
// form, numbers typed with fraction characters, and the thousands and decimal
// separators of the user's regional settings. Expression values as text are in
// lang/valuetext.h.
//
// The display and editing forms are for people: they keep at most 7 (display) or 8 to
// 16 (editing) decimals. Files that must read a real back exactly use formatFileReal
// (model/tokenfile.h).
#pragma once
#include <string>

// The characters of code 188, 189 and 190 (one quarter, one half, three quarters).
constexpr unsigned char kFractionQuarter = 188;
constexpr unsigned char kFractionHalf = 189;
constexpr unsigned char kFractionThreeQuarters = 190;

// Buffer size that holds any result of formatNumber and formatPlainNumber.
constexpr int kNumberTextSize = 128;

// The display form: "0"; "#Display Error" for magnitudes above 1e100 or below 1e-100;
// with fractions on, a whole part (none for 0) and the character for a quarter, a half
// or three quarters; a whole number without decimals; else up to 7 decimals with
// trailing zeros (and a bare point) cut. At most 110 characters.
void formatNumber(char* buffer, double x);
// The editing form: "0"; a whole number in the 32-bit range as an integer; from 0.00001
// up 8 decimals with trailing zeros cut (a bare point stays: "30000000000."); below
// that 16 decimals. A number too long for the buffer in fixed notation (above about
// 1e117) is written with 17 significant digits in exponent form.
void formatPlainNumber(char* buffer, double x);

// The real truncated toward zero, kept inside the 32-bit range (NaN gives 0).
int truncateToInt(double x);

// The number of a text that may hold a fraction character: without one, atof of the
// text; with one, an optional sign, digits (blanks ignored) and the quarter, half or
// three quarters the character stands for. Anything else before the character shows
// "Poorly formatted floating point value: %s" and gives 0.
double parseFractionNumber(const char* text);
// Character 188, 189 or 190 (a char of either signedness may be passed).
bool isFractionChar(int c);
// A character that may occur in a number entry: a digit, '+', '-', '.' or a fraction
// character.
bool isNumberChar(int c);

// Skips white space, an optional sign, then needs at least one decimal digit: stores
// the signed value (kept inside the 32-bit range) and returns the position after the
// digits; null, with nothing stored, when there is no digit.
const char* parseSignedInt(const char* text, int* value);
// The same operation, as the expression scanner reads number literals.
const char* parseIntegerLiteral(const char* text, int* value);

// The thousands and decimal separators from win.ini [intl] "sThousand" (default ",")
// and "sDecimal" (default "."); null until first read.
extern char* thousandsSeparator;
extern char* decimalSeparator;
// (Re)reads both; at start-up and whenever win.ini changes.
void readIntlSeparators();
// Frees both and sets them to null (at exit).
void freeIntlSeparators();
