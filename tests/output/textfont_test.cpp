// The font of a text-properties record: its height at a resolution, the text zoom for
// zoomable records, and the style bits.
#include <gtest/gtest.h>

#include <cstring>

#include "services/appstate.h"
#include "windows/printing/textfont.h"

namespace {

// The text zoom preference set for a test and put back afterwards.
struct ZoomSetting {
    // The member initialisers run before the constructor body, so these two hold the old
    // preferences by the time the body overwrites them.
    int savedOn = appPreferences.textZoomOn;
    double savedFactor = appPreferences.textZoomFactor;
    ZoomSetting(int on, double factor)
    {
        appPreferences.textZoomOn = on;
        appPreferences.textZoomFactor = factor;
    }
    // Objects in one scope are destroyed in reverse order, so nested settings unwind correctly:
    // the inner one puts back the outer one's values, then the outer one the original ones.
    ~ZoomSetting()
    {
        appPreferences.textZoomOn = savedOn;
        appPreferences.textZoomFactor = savedFactor;
    }
};

// Sizes count 1440 to the inch, twenty to the point, so 200 is ten points. At 96 units per inch
// that is 96 x 200 / 1440 = 13.
TextProperties tenPoint(DWORD flags)
{
    TextProperties props{};
    strcpy(props.faceName, "Arial");
    props.fontSize = 200;
    props.flags = flags;
    return props;
}

}   // namespace

TEST(TextFont, HeightsInIntegerArithmetic)
{
    EXPECT_EQ(textFontHeight(96, 200, false, 1.0), -13);   // 13.33 truncated
    EXPECT_EQ(textFontHeight(96, 200, true, 1.5), -20);    // 13 x 1.5 + 0.5, truncated
    // 600 x 240 / 1440 is exactly 100, so nothing is truncated here.
    EXPECT_EQ(textFontHeight(600, 240, false, 1.0), -100);
    // The rounding half must not give an empty size a height: 0 x 2.0 + 0.5 truncates to 0.
    EXPECT_EQ(textFontHeight(96, 0, true, 2.0), 0);
}

TEST(TextFont, OnlyZoomableRecordsFollowTheZoom)
{
    ZoomSetting zoom(1, 1.5);
    TextProperties zoomable = tenPoint(TEXT_ZOOMABLE);
    TextProperties fixed = tenPoint(0);
    EXPECT_EQ(textLogFont(&zoomable, 96, true).lfHeight, -20);
    EXPECT_EQ(textLogFont(&fixed, 96, true).lfHeight, -13);
    EXPECT_EQ(textLogFont(&zoomable, 96, false).lfHeight, -13);   // the caller may refuse the zoom
    // The factor stays at 1.5, so only the switch can bring the height back to 13.
    ZoomSetting off(0, 1.5);
    EXPECT_EQ(textLogFont(&zoomable, 96, true).lfHeight, -13);
}

TEST(TextFont, StyleAngleAndFace)
{
    TextProperties props = tenPoint(0);
    props.style = TEXT_BOLD | TEXT_UNDERLINE;
    props.orientation = 900;
    props.charSet = 2;
    props.pitchAndFamily = 0x22;
    LOGFONTA font = textLogFont(&props, 96, false);
    EXPECT_EQ(font.lfWeight, 700);
    EXPECT_EQ(font.lfItalic, 0);
    EXPECT_EQ(font.lfUnderline, 1);
    EXPECT_EQ(font.lfStrikeOut, 0);
    EXPECT_EQ(font.lfEscapement, 900);
    EXPECT_EQ(font.lfOrientation, 900);
    EXPECT_EQ(font.lfCharSet, 2);
    EXPECT_EQ(font.lfPitchAndFamily, 0x22);
    EXPECT_STREQ(font.lfFaceName, "Arial");
    // The style is replaced, not added to, so the weight must fall back to 400.
    props.style = TEXT_ITALIC | TEXT_STRIKEOUT;
    font = textLogFont(&props, 96, false);
    EXPECT_EQ(font.lfWeight, 400);
    EXPECT_EQ(font.lfItalic, 1);
    EXPECT_EQ(font.lfStrikeOut, 1);

    HDC dc = GetDC(nullptr);
    HFONT made = createTextFont(dc, &props, false);
    ASSERT_NE(made, nullptr);
    LOGFONTA back{};
    ASSERT_EQ(GetObjectA(made, sizeof back, &back), (int)sizeof back);
    // The screen's resolution varies, so the expected height is computed from it instead of being
    // written as a number.
    EXPECT_EQ(back.lfHeight, textFontHeight(GetDeviceCaps(dc, LOGPIXELSY), 200, false, 1.0));
    EXPECT_EQ(back.lfItalic, 1);
    DeleteObject(made);
    ReleaseDC(nullptr, dc);
}
