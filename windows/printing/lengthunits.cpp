/*
 * Converts between typed lengths and 16-bit twips. Parsing runs in stages: trim, scan the number,
 * match the unit, scale to twips, then range-check in roundTwips, and the result is stored only
 * once a stage has succeeded. Formatting goes the other way with two decimals, so fine lengths do
 * not survive a round trip: 100 twips show as "0.07in", which reads back as 101. The dialog
 * helpers wrap these two directions.
 */
#include "windows/printing/lengthunits.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "services/messages.h"
#include "services/strutil.h"

namespace {

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// A decimal number with optional sign and point at the start of `pos`; null when there
// are no digits. strtod would also take "inf", "nan" and hexadecimal, none of which is a
// length.
const char* scanNumber(const char* pos, double* value)
{
    // Stops at the first character that cannot belong to the number: "-.5in" gives -0.5 and
    // returns the position of "in". "5." counts as a number, a lone "." or sign does not.
    // Exponents are not taken, so "1e3" leaves "e3" to be refused as a unit.
    const char* start = pos;
    if (*pos == '+' || *pos == '-')
        pos++;
    bool digits = false;
    while (*pos >= '0' && *pos <= '9') {
        pos++;
        digits = true;
    }
    if (*pos == '.') {
        pos++;
        while (*pos >= '0' && *pos <= '9') {
            pos++;
            digits = true;
        }
    }
    if (!digits)
        return nullptr;
    *value = atof(std::string(start, pos).c_str());
    return pos;
}

// An unlisted unit counts as inches, matching the default branches of the conversions below.
const char* unitSuffix(int unit)
{
    switch (unit) {
    case MEASURE_CENTIMETRES: return "cm";
    case MEASURE_POINTS: return "pt";
    case MEASURE_MILLIMETRES: return "mm";
    default: return "in";
    }
}

}   // namespace

bool roundTwips(double twips, short* result)
{
    // Negative values are mirrored before flooring: 2.5 becomes 3 and -2.5 becomes -3, where a
    // plain floor(x + 0.5) would give -2.
    double rounded = twips < 0 ? -std::floor(-twips + 0.5) : std::floor(twips + 0.5);
    // Tested before the cast, since converting an out-of-range double to short is undefined. The
    // negated form also refuses NaN, for which both comparisons are false.
    if (!(rounded >= kMinTwips && rounded <= kMaxTwips))
        return false;
    *result = (short)rounded;
    return true;
}

bool parseMeasurement(const char* text, int defaultUnit, short* twips, std::string* error)
{
    std::string field = text ? text : "";
    // Matches the 255 characters a dialog read can deliver; anything beyond is ignored.
    if (field.size() > 255)
        field.resize(255);
    trimString(field);
    if (field.empty()) {
        *twips = 0;
        return true;
    }
    double value = 0;
    const char* pos = scanNumber(field.c_str(), &value);
    if (!pos) {
        *error = "Unrecognizable measurement";
        return false;
    }
    while (isBlank(*pos))
        pos++;
    int unit = defaultUnit;
    if (*pos) {
        // The whole remainder must equal a unit, so "5 inches" is refused rather than read as 5
        // in.
        if (compareStringsNoCase(pos, "in") == 0 || strcmp(pos, "\"") == 0)
            unit = MEASURE_INCHES;
        else if (compareStringsNoCase(pos, "cm") == 0)
            unit = MEASURE_CENTIMETRES;
        else if (compareStringsNoCase(pos, "mm") == 0)
            unit = MEASURE_MILLIMETRES;
        else if (compareStringsNoCase(pos, "pt") == 0)
            unit = MEASURE_POINTS;
        else {
            *error = std::string("Invalid measurement: ") + pos;
            return false;
        }
    }
    double exact;
    // Scaling goes through the inch: 2.54 cm, 25.4 mm and 72 pt all come to 1440. For points, 0.99
    // pt is 19.8 and becomes 19, which the later rounding leaves alone.
    switch (unit) {
    case MEASURE_CENTIMETRES: exact = value * 1440 / 2.54; break;
    case MEASURE_MILLIMETRES: exact = value * 1440 / 25.4; break;
    case MEASURE_POINTS: exact = std::trunc(value * 20); break;   // points are truncated, not rounded
    default: exact = value * 1440; break;
    }
    if (!roundTwips(exact, twips)) {
        *error = "Length out of range: " + field +
                 "\r\n\r\nA length must lie between -22.75in and 22.75in (-32768 and 32767 twips).";
        return false;
    }
    return true;
}

std::string formatMeasurementText(int unit, int twips)
{
    double value;
    switch (unit) {
    case MEASURE_CENTIMETRES: value = twips * 2.54 / 1440; break;
    case MEASURE_POINTS: value = twips / 20.0; break;
    case MEASURE_MILLIMETRES: value = twips * 25.4 / 1440; break;
    default: value = twips / 1440.0; break;
    }
    char number[64];
    snprintf(number, sizeof number, "%4.2f", value);
    std::string text = number;
    trimString(text);
    // Zeros are stripped only behind a decimal point, so a whole number such as "10" could not
    // lose its own: "0.50" becomes "0.5" and "1.00" becomes "1".
    if (text.find('.') != std::string::npos) {
        while (!text.empty() && text.back() == '0')
            text.pop_back();
        if (!text.empty() && text.back() == '.')
            text.pop_back();
    }
    // A tiny negative length rounds to "-0.00" and is stripped to "-0"; -1 twip in inches is such
    // a case.
    if (text == "-0")
        text = "0";
    return text + unitSuffix(unit);
}

void formatMeasurement(int unit, int twips, char* buffer, int size)
{
    copyBounded(buffer, formatMeasurementText(unit, twips).c_str(), size);
}

bool readMeasurement(HWND dialog, int controlId, int defaultUnit, short* twips)
{
    char text[256] = "";
    GetDlgItemTextA(dialog, controlId, text, sizeof text);
    std::string error;
    if (parseMeasurement(text, defaultUnit, twips, &error))
        return true;
    // The message can quote what the user typed, so it goes through "%s"; a percent sign in it
    // would otherwise be taken as a format.
    showMessage("%s", error.c_str());
    return false;
}

void showMeasurement(HWND dialog, int controlId, int unit, int twips)
{
    SetDlgItemTextA(dialog, controlId, formatMeasurementText(unit, twips).c_str());
}
