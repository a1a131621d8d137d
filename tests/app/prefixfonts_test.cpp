// The fonts every window relies on must be in the prefix: caption buttons draw their
// glyphs from Marlett, and dialogs use Tahoma and MS Sans Serif.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

namespace {

int CALLBACK noteFontType(const LOGFONTA*, const TEXTMETRICA*, DWORD type, LPARAM found)
{
    *reinterpret_cast<DWORD*>(found) |= type | 0x80000000u;
    return 1;
}

// The font type bits of every font of the family (0x80000000 set when it was found at
// all), or 0.
DWORD familyType(const char* face)
{
    HDC dc = GetDC(nullptr);
    LOGFONTA font = {};
    font.lfCharSet = DEFAULT_CHARSET;
    lstrcpynA(font.lfFaceName, face, LF_FACESIZE);
    DWORD found = 0;
    EnumFontFamiliesExA(dc, &font, noteFontType, reinterpret_cast<LPARAM>(&found), 0);
    ReleaseDC(nullptr, dc);
    return found;
}

TEST(PrefixFonts, WindowFontsAreInstalled)
{
    for (const char* face : {"Marlett", "Tahoma"}) {
        SCOPED_TRACE(face);
        DWORD type = familyType(face);
        EXPECT_NE(type & 0x80000000u, 0u) << "not installed in the test prefix";
        EXPECT_NE(type & TRUETYPE_FONTTYPE, 0u) << "only a bitmap stand-in";
    }
    // MS Sans Serif is a bitmap font on Windows too; it must only be its own.
    EXPECT_NE(familyType("MS Sans Serif") & 0x80000000u, 0u);
}

// A caption button is drawn as a Marlett glyph: the font chosen for the face must be
// Marlett itself, a symbol font, not a text font standing in for it.
TEST(PrefixFonts, MarlettIsChosenForCaptionGlyphs)
{
    HDC dc = CreateCompatibleDC(nullptr);
    HFONT font = CreateFontA(16, 0, 0, 0, FW_NORMAL, 0, 0, 0, SYMBOL_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                             DEFAULT_QUALITY, DEFAULT_PITCH, "Marlett");
    ASSERT_NE(font, nullptr);
    HGDIOBJ old = SelectObject(dc, font);
    char face[LF_FACESIZE] = "";
    GetTextFaceA(dc, sizeof face, face);
    TEXTMETRICA metrics = {};
    GetTextMetricsA(dc, &metrics);
    SelectObject(dc, old);
    DeleteObject(font);
    DeleteDC(dc);
    EXPECT_EQ(std::string(face), "Marlett");
    EXPECT_EQ(metrics.tmCharSet, SYMBOL_CHARSET);
}

}   // namespace
