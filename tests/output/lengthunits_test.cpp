// Lengths typed and shown in the user's unit, and the 16-bit limit of a twips field.
#include <gtest/gtest.h>

#include <string>

#include "support/dialogseam.h"
#include "windows/printing/lengthunits.h"

namespace {

// A row pairs the typed text with the unit assumed when the text names none. A twip is 1/1440
// inch, so 1in is 1440, 1pt is 20 and 1cm is 566.93, rounded to 567.
struct TypedLength {
    const char* text;
    int defaultUnit;
    short twips;
};

}   // namespace

TEST(LengthUnits, TypedLengthsConvertToTwips)
{
    // Where a row names its unit, the default is a different one, so a parser that ignored the
    // suffix would fail: "2cm" read as inches would give 2880 instead of 1134.
    const TypedLength cases[] = {
        {"2cm", MEASURE_INCHES, 1134},
        {"2 cm", MEASURE_INCHES, 1134},
        {"2 CM", MEASURE_INCHES, 1134},
        {"1\"", MEASURE_CENTIMETRES, 1440},
        {"1in", MEASURE_CENTIMETRES, 1440},
        {" 1 In ", MEASURE_CENTIMETRES, 1440},
        {"10.5pt", MEASURE_INCHES, 210},
        {"10.33pt", MEASURE_INCHES, 206},   // points truncate
        {"3", MEASURE_INCHES, 4320},
        {"3", MEASURE_POINTS, 60},
        {"1", MEASURE_CENTIMETRES, 567},
        {"10mm", MEASURE_INCHES, 567},
        {"", MEASURE_INCHES, 0},
        {"   ", MEASURE_CENTIMETRES, 0},
        {".5in", MEASURE_CENTIMETRES, 720},
        {"-1in", MEASURE_CENTIMETRES, -1440},   // mirrors +1in, no off-by-one toward zero
        {"-2cm", MEASURE_INCHES, -1134},
        {"22.75in", MEASURE_CENTIMETRES, 32760},
    };
    for (const TypedLength& c : cases) {
        // No row expects 999, so a call that returns true without storing a result is caught, also
        // for blank text, which must store 0.
        short twips = 999;
        std::string error;
        EXPECT_TRUE(parseMeasurement(c.text, c.defaultUnit, &twips, &error)) << c.text << ": " << error;
        EXPECT_EQ(twips, c.twips) << c.text;
    }
}

TEST(LengthUnits, RefusedLengthsNameTheProblemAndKeepTheValue)
{
    const struct {
        const char* text;
        const char* message;
    } cases[] = {
        {"2 ft", "Invalid measurement: ft"},
        {"2inches", "Invalid measurement: inches"},
        {"abc", "Unrecognizable measurement"},
        {"in", "Unrecognizable measurement"},
        {"inf", "Unrecognizable measurement"},
        {"23in", "Length out of range: 23in"},   // 33,120 twips would wrap negative
        {"-23in", "Length out of range: -23in"},
        {"32768", "Length out of range: 32768"},
        {"1639pt", "Length out of range: 1639pt"},
    };
    for (const auto& c : cases) {
        // A refused length must leave the caller's value alone; 77 has to survive each row.
        short twips = 77;
        std::string error;
        EXPECT_FALSE(parseMeasurement(c.text, MEASURE_POINTS, &twips, &error)) << c.text;
        // Searching backwards from position 0 can match only at the start, so the message may go
        // on after the expected words.
        EXPECT_EQ(error.rfind(c.message, 0), 0u) << c.text << " gave " << error;
        EXPECT_EQ(twips, 77) << c.text;
    }
    // The exact limit: 1638.35pt times 20 is 32,767, the largest short, while 1638.4pt makes
    // 32,768 and is refused. As points truncate, a product a hair too small would show up here as
    // 32,766.
    short edge = 0;
    std::string error;
    EXPECT_TRUE(parseMeasurement("1638.35pt", MEASURE_INCHES, &edge, &error));
    EXPECT_EQ(edge, 32767);
    EXPECT_FALSE(parseMeasurement("1638.4pt", MEASURE_INCHES, &edge, &error));
    EXPECT_EQ(edge, 32767);
}

TEST(LengthUnits, LengthsShowInEachUnit)
{
    // Two decimals at most, with trailing zeros dropped: 100 twips are 0.0694 inch, shown as
    // 0.07in, and 720 are 0.5in, not 0.50in.
    const struct {
        int unit;
        int twips;
        const char* shown;
    } cases[] = {
        {MEASURE_CENTIMETRES, 567, "1cm"}, {MEASURE_CENTIMETRES, 0, "0cm"},       {MEASURE_INCHES, 0, "0in"},
        {MEASURE_POINTS, 0, "0pt"},        {MEASURE_CENTIMETRES, 1440, "2.54cm"}, {MEASURE_INCHES, 1440, "1in"},
        {MEASURE_POINTS, 1440, "72pt"},    {MEASURE_INCHES, 720, "0.5in"},        {MEASURE_POINTS, 210, "10.5pt"},
        {MEASURE_INCHES, -720, "-0.5in"},  {MEASURE_MILLIMETRES, 567, "10mm"},    {MEASURE_INCHES, 32767, "22.75in"},
        {MEASURE_INCHES, 100, "0.07in"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(formatMeasurementText(c.unit, c.twips), c.shown) << c.unit << " " << c.twips;
    // Four bytes leave room for three characters and the terminator, so "2.54cm" is cut to "2.5",
    // unit and all.
    char small[4];
    formatMeasurement(MEASURE_CENTIMETRES, 1440, small, sizeof small);
    EXPECT_STREQ(small, "2.5");
}

TEST(LengthUnits, ShownLengthsReadBackToTheSameTwips)
{
    for (int unit : {MEASURE_CENTIMETRES, MEASURE_INCHES, MEASURE_POINTS})
        for (int twips : {0, 20, 567, 720, 1134, 1440, 14400}) {
            short back = -1;
            std::string error;
            std::string shown = formatMeasurementText(unit, twips);
            ASSERT_TRUE(parseMeasurement(shown.c_str(), MEASURE_INCHES, &back, &error)) << shown;
            // The tolerance is what two decimals lose. A hundredth of an inch is 14.4 twips, so
            // rounding costs up to 7: 20 twips show as 0.01in and read back as 14. A hundredth of
            // a centimetre is 5.67 twips, costing up to 3.
            EXPECT_NEAR(back, twips, unit == MEASURE_INCHES ? 7 : 3) << shown;
        }
}

TEST(LengthUnits, DialogFieldsReadAndShowLengths)
{
    HWND dialog = CreateWindowA("STATIC", "", WS_POPUP, 0, 0, 200, 100, nullptr, nullptr, GetModuleHandleA(nullptr),
                                nullptr);
    // For a child window the menu argument is its control id, which is how the dialog functions
    // find this edit as 104.
    HWND edit = CreateWindowA("EDIT", "", WS_CHILD, 0, 0, 100, 20, dialog, (HMENU)(INT_PTR)104,
                              GetModuleHandleA(nullptr), nullptr);
    ASSERT_NE(edit, nullptr);

    showMeasurement(dialog, 104, MEASURE_INCHES, 720);
    char text[32] = "";
    GetDlgItemTextA(dialog, 104, text, sizeof text);
    EXPECT_STREQ(text, "0.5in");
    short twips = 0;
    EXPECT_TRUE(readMeasurement(dialog, 104, MEASURE_CENTIMETRES, &twips));
    EXPECT_EQ(twips, 720);

    SetDlgItemTextA(dialog, 104, "2 ft");
    {
        DialogSeam seam;
        seam.expectMessage("Invalid measurement: ft").press(IDOK);
        EXPECT_FALSE(readMeasurement(dialog, 104, MEASURE_CENTIMETRES, &twips));
    }
    // The refusal has shown its message and left the 720 of the earlier successful read.
    EXPECT_EQ(twips, 720);

    SetDlgItemTextA(dialog, 104, "30in");
    {
        DialogSeam seam;
        seam.expectMessage("Length out of range: 30in").press(IDOK);
        EXPECT_FALSE(readMeasurement(dialog, 104, MEASURE_CENTIMETRES, &twips));
    }
    EXPECT_EQ(twips, 720);
    DestroyWindow(dialog);
}

TEST(LengthUnits, DeviceUnitsUseIntegerArithmetic)
{
    EXPECT_EQ(twipsToDevice(1440, 96), 96);
    EXPECT_EQ(twipsToDevice(200, 96), 13);   // 13.33 truncated
    EXPECT_EQ(twipsToDevice(-1440, 600), -600);
}
