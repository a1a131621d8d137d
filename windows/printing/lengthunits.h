// Length units: lengths on paper are twips (1/1440 inch) held in 16 bits; dialogs show
// and read them in the user's measure unit, and filters write them with a unit suffix.
// Every reader here refuses a length that 16 bits cannot hold instead of wrapping it.
#pragma once
#include <windows.h>

#include <string>

// Measure units, numbered as the "Measure" setting stores them; millimetres are only
// typed after a number.
enum : int {
    MEASURE_CENTIMETRES = 0,
    MEASURE_INCHES = 1,
    MEASURE_POINTS = 2,
    MEASURE_MILLIMETRES = 3,
};

// The largest length a twips field holds, and its most negative one.
constexpr int kMaxTwips = 32767;
constexpr int kMinTwips = -32768;

// Twips to device units (twips x pixels per logical inch / 1440, integer arithmetic).
inline int twipsToDevice(int twips, int pixelsPerInch) { return twips * pixelsPerInch / 1440; }

// A length in twips rounded to the nearest whole twip (halves away from zero, so that a
// negative length is the mirror of its positive one). False when the result does not fit
// in 16 bits; `twips` is then unchanged.
bool roundTwips(double twips, short* result);

// The text of a length typed by the user: a number, then optionally (with or without
// blanks) "in" or a double quote, "cm", "mm" or "pt" in any case; a number alone is in
// `defaultUnit`; an empty text is 0. Inches, centimetres and millimetres round to the
// nearest twip; points (x 20) are truncated toward zero. True with the length in
// `twips`; false with the message the user is shown in `error` and `twips` unchanged:
// "Invalid measurement: <word>", "Unrecognizable measurement", or, for a length beyond
// 16 bits, "Length out of range: <text>..." naming the limit.
bool parseMeasurement(const char* text, int defaultUnit, short* twips, std::string* error);

// A length as shown in a unit: centimetres, inches, points or millimetres with at most
// two decimals, trailing zeros and point removed, then "cm", "in", "pt" or "mm" without a
// blank: 1440 twips are "2.54cm", "1in", "72pt"; 720 twips in inches "0.5in".
std::string formatMeasurementText(int unit, int twips);
// formatMeasurementText into a buffer of `size` characters (cut to fit).
void formatMeasurement(int unit, int twips, char* buffer, int size);

// Reads the dialog control's text (at most 255 characters) with parseMeasurement. On a
// refusal the message is shown and false returned, `twips` unchanged.
bool readMeasurement(HWND dialog, int controlId, int defaultUnit, short* twips);
// Sets the control's text to the length shown in the unit.
void showMeasurement(HWND dialog, int controlId, int unit, int twips);
