// Length fields with a unit: an edit control shows a number with its unit's suffix and
// reads back what the user typed in any unit, converted.
#pragma once
#include <windows.h>

// Units, numbered as the settings and dialogs store them.
enum LengthUnit {
    UnitCentimetres = 0,   // "cm"
    UnitInches = 1,        // a double quote; typed as " or i
    UnitPoints = 2,        // "pt"
    UnitMillimetres = 3,   // "mm"
};

struct UnitEntry {
    // Writes the value (already in the unit) with at most two decimals, trailing zeros
    // and point dropped, and the unit's suffix; an unknown unit writes an empty text.
    static void showValue(HWND control, double value, int unit);
    // The control's number in the target unit: a number followed by a unit's letter (c,
    // i or ", p, m, either case) is converted from that unit; without one it is taken to
    // be in the target unit already.
    static void readValue(HWND control, double* value, int targetUnit);
    // Adds steps times the increment to the value shown in the unit, clamped to the
    // minimum and then the maximum, and shows it.
    static void step(HWND control, int steps, double increment, int unit, double minimum, double maximum);
};
