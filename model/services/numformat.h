// Numbers and expression values as text and back: the display form of a real (quarters
// as the fraction characters 188, 189 and 190 while the "UseFractions" preference is
// on), the editing form, the text of any ExprValue, numbers typed with fraction
// characters, values as reals or integers, the level text an item's lookuparray gives,
// and the thousands and decimal separators of the user's regional settings.
//
// The display and editing forms are for people: they keep at most 7 (display) or 8 to
// 16 (editing) decimals. Files that must read a real back exactly use formatFileReal
// (model/tokenfile.h).
#pragma once
#include <string>

#include "lang/exprvalue.h"

struct Item;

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

// The value's text cut to size - 1 characters and terminated: an integer "%d", a real
// in the display form, a text as it is, an array reference the array's name, an item
// reference "*0x%X"; any other type the empty text.
void formatValue(const ExprValue& value, char* buffer, int size);
// The same without a length limit.
void formatValueString(const ExprValue& value, std::string& out);

// A real: itself; a text by the runtime's atof; other types their integer field.
double valueToDouble(const ExprValue& value);
// An integer: a real truncated toward zero (kept inside the 32-bit range); a text that
// begins with a digit or sign by its leading integer, any other non-empty text 1 and
// the empty text 0; other types their integer field.
int valueToInt(const ExprValue& value);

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

// The text a list shows for the item's level through its lookuparray, or null. An
// inline list "$text;value;text;value..." gives the text of the first value (an item
// expression) equal to the item's level, itself evaluated when it begins with '$'; any
// other lookuparray names an array variable of the sheet laid out text, value, text,
// value... Expression errors are shown and give null. The text lives in one program-
// wide buffer until the next call (or, for an array, in the array).
const char* getLookupText(Item* item);

// The thousands and decimal separators from win.ini [intl] "sThousand" (default ",")
// and "sDecimal" (default "."); null until first read.
extern char* thousandsSeparator;
extern char* decimalSeparator;
// (Re)reads both; at start-up and whenever win.ini changes.
void readIntlSeparators();
// Frees both and sets them to null (at exit).
void freeIntlSeparators();
