/*
 * Turns a font record into words and into a LOGFONT, and takes the user's choice from the font
 * dialog back into the record. The three font routines share one packing of the size field: the
 * low byte is the size in points, and bits 0x100, 0x200, 0x400 and 0x800 are bold, italic,
 * underline and strikeout. A change to that packing has to be made in all three. The category
 * routine stands apart and only fills a combo box.
 */
#include "windows/editors/dialogfont.h"

#include <commdlg.h>

#include <cstdio>

#include "model/gamesystem.h"
#include "services/fontdialog.h"
#include "services/strutil.h"

namespace {

struct NamedColor {
    COLORREF value;
    const char* name;
};

// A COLORREF holds blue in its third byte and red in its lowest, so 0xFF0000 is blue. Black is
// left out because describeFont returns before the search.
const NamedColor kNamedColors[] = {
    {0xFFFFFF, "White"},  {0x808080, "Gray"},  {0xFFFF00, "Aqua"}, {0x808000, "Teal"},   {0xFF00FF, "Fuchsia"},
    {0x800080, "Purple"}, {0xFF0000, "Blue"},  {0x800000, "Navy"}, {0x00FFFF, "Yellow"}, {0x008080, "Olive"},
    {0x00FF00, "Lime"},   {0x008000, "Green"}, {0x0000FF, "Red"},  {0x000080, "Maroon"}, {0xC0C0C0, "Silver"},
};

}   // namespace

std::string describeFont(const FontSpec& font)
{
    char text[160];
    snprintf(text, sizeof text, "%.31s %d", font.face, font.size & 0xFF);
    std::string result = text;
    if (font.size & 0x100)
        result += ", Bold";
    if (font.size & 0x200)
        result += ", Italic";
    if (font.size & 0x400)
        result += ", Underline";
    if (font.size & 0x800)
        result += ", Strikeout";
    COLORREF color = font.color & 0xFFFFFF;
    if (color == 0)
        return result;
    for (const NamedColor& named : kNamedColors)
        if (named.value == color)
            return result + ", " + named.name;
    snprintf(text, sizeof text, ", R: %d, G: %d, B: %d", GetRValue(color), GetGValue(color), GetBValue(color));
    return result + text;
}

LOGFONTA dlgFontToLogFont(const FontSpec& font, int pixelsPerInch)
{
    LOGFONTA lf = {};
    // A negative height asks for a character height rather than a cell height. The division drops
    // the fraction: 10 points at 96 pixels per inch is 960 / 72 = 13, so -13.
    lf.lfHeight = -((font.size & 0xFF) * pixelsPerInch / 72);
    lf.lfWeight = (font.size & 0x100) ? FW_BOLD : FW_NORMAL;
    lf.lfItalic = (font.size & 0x200) ? 1 : 0;
    lf.lfUnderline = (font.size & 0x400) ? 1 : 0;
    lf.lfStrikeOut = (font.size & 0x800) ? 1 : 0;
    lf.lfCharSet = (BYTE)font.charset;
    lf.lfPitchAndFamily = (BYTE)font.pitch;
    copyBounded(lf.lfFaceName, font.face, sizeof lf.lfFaceName);
    return lf;
}

bool chooseDlgFont(HWND owner, FontSpec& font)
{
    HDC dc = GetDC(owner);
    LOGFONTA lf = dlgFontToLogFont(font, GetDeviceCaps(dc, LOGPIXELSY));
    ReleaseDC(owner, dc);
    CHOOSEFONTA cf = {};
    cf.lStructSize = sizeof cf;
    cf.hwndOwner = owner;
    cf.lpLogFont = &lf;
    cf.rgbColors = font.color;
    cf.Flags = CF_SCREENFONTS | CF_EFFECTS | CF_INITTOLOGFONTSTRUCT;
    if (!showFontDialog(&cf) || !lf.lfFaceName[0])
        return false;
    copyBounded(font.face, lf.lfFaceName, sizeof font.face);
    // The font dialog reports tenths of a point, so 120 becomes 12.
    int points = cf.iPointSize / 10;
    font.size = (short)((points & 0xFF) | (lf.lfWeight > FW_NORMAL ? 0x100 : 0) | (lf.lfItalic ? 0x200 : 0) |
                        (lf.lfUnderline ? 0x400 : 0) | (lf.lfStrikeOut ? 0x800 : 0));
    font.charset = lf.lfCharSet;
    font.pitch = lf.lfPitchAndFamily;
    font.color = cf.rgbColors;
    return true;
}

void fillCategoryCombo(Sheet* sheet, HWND combo)
{
    GameSystem* gs = sheet ? sheet->gameSystem : nullptr;
    for (Category* category = gs ? gs->categories : nullptr; category; category = category->next)
        SendMessageA(combo, CB_ADDSTRING, 0, (LPARAM)category->name);
}
