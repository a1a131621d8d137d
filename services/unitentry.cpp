/*
 * Turns lengths into edit-control text with a unit suffix and back again, going through inches
 * when the typed unit differs from the wanted one. Nothing is kept between calls: the control's
 * text is the only state. A step therefore reads the text, adds to the number and writes it back,
 * so it starts from the rounded decimals shown and not from the value once passed in.
 */
#include "services/unitentry.h"

#include <cctype>
#include <cstdio>
#include <cstring>

#include "services/numformat.h"

namespace {

// The unit a suffix character names, -1 when none.
int unitOfSuffix(char c)
{
    switch (std::tolower(static_cast<unsigned char>(c))) {
    case 'c': return UnitCentimetres;
    case '"':
    case 'i': return UnitInches;
    case 'p': return UnitPoints;
    case 'm': return UnitMillimetres;
    default: return -1;
    }
}

double toInches(double value, int unit)
{
    switch (unit) {
    case UnitCentimetres: return value / 2.54;
    case UnitPoints: return value / 72;
    case UnitMillimetres: return value / 25.4;
    default: return value;
    }
}

double fromInches(double value, int unit)
{
    switch (unit) {
    case UnitCentimetres: return value * 2.54;
    case UnitPoints: return value * 72;
    case UnitMillimetres: return value * 25.4;
    default: return value;
    }
}

}   // namespace

void UnitEntry::showValue(HWND control, double value, int unit)
{
    char number[64];
    snprintf(number, sizeof number, "%4.2f", value);
    size_t n = strlen(number);
    // Two decimals at most, so at most two zeros go, then a bare point.
    for (int i = 0; i < 2 && n > 0 && number[n - 1] == '0'; i++)
        number[--n] = '\0';
    // The point is last only when both decimals went: 3.00 is "3." here and becomes "3", while
    // 2.50 is already "2.5".
    if (n > 0 && number[n - 1] == '.')
        number[--n] = '\0';
    char text[72] = "";
    switch (unit) {
    case UnitCentimetres: snprintf(text, sizeof text, "%scm", number); break;
    case UnitInches: snprintf(text, sizeof text, "%s\"", number); break;
    case UnitPoints: snprintf(text, sizeof text, "%spt", number); break;
    case UnitMillimetres: snprintf(text, sizeof text, "%smm", number); break;
    default: break;
    }
    SetWindowTextA(control, text);
}

void UnitEntry::readValue(HWND control, double* value, int targetUnit)
{
    char text[64] = "";
    GetWindowTextA(control, text, sizeof text);
    double parsed = parseFractionNumber(text);
    *value = parsed;
    // Blanks belong to the run, so "2.5 cm" stops at the c. A bare number stops at the terminator,
    // which names no unit, and keeps the parsed value stored above.
    size_t run = strspn(text, "1234567890.+- ");
    if (run == 0)
        return;
    int typed = unitOfSuffix(text[run]);
    if (typed < 0 || typed == targetUnit)
        return;
    *value = fromInches(toInches(parsed, typed), targetUnit);
}

void UnitEntry::step(HWND control, int steps, double increment, int unit, double minimum, double maximum)
{
    double value = 0;
    readValue(control, &value, unit);
    value = steps * increment + value;
    if (value < minimum)
        value = minimum;
    if (value > maximum)
        value = maximum;
    showValue(control, value, unit);
}
