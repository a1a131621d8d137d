/*
 * Turns a text record into a GDI font: the height is worked out from twips, resolution and zoom,
 * put into a LOGFONTA with the record's style, and made into a font from that.
 */
#include "windows/printing/textfont.h"

#include "services/appstate.h"
#include "services/strutil.h"

// At 96 per inch, 200 twips give 19200 / 1440 = 13, so -13; zoomed by 1.5, 13 * 1.5 + 0.5 = 20, so
// -20.
int textFontHeight(int pixelsPerInchY, int fontSize, bool zoomed, double zoomFactor)
{
    int height = pixelsPerInchY * fontSize / 1440;
    if (zoomed)
        return -(int)(height * zoomFactor + 0.5);
    return -height;
}

LOGFONTA textLogFont(const TextProperties* props, int pixelsPerInchY, bool zoomAllowed)
{
    bool zoomed = zoomAllowed && (props->flags & TEXT_ZOOMABLE) && appPreferences.textZoomOn;
    // Zeroed first because the layout's font cache compares these records byte by byte.
    LOGFONTA font{};
    font.lfHeight = textFontHeight(pixelsPerInchY, props->fontSize, zoomed, appPreferences.textZoomFactor);
    font.lfWidth = 0;
    font.lfEscapement = props->orientation;
    // Same as the escapement, as GDI's compatible mode expects.
    font.lfOrientation = props->orientation;
    font.lfWeight = (props->style & TEXT_BOLD) ? FW_BOLD : FW_NORMAL;
    font.lfItalic = (props->style & TEXT_ITALIC) ? 1 : 0;
    font.lfUnderline = (props->style & TEXT_UNDERLINE) ? 1 : 0;
    font.lfStrikeOut = (props->style & TEXT_STRIKEOUT) ? 1 : 0;
    font.lfCharSet = props->charSet;
    font.lfOutPrecision = OUT_DEFAULT_PRECIS;
    font.lfClipPrecision = CLIP_DEFAULT_PRECIS;
    font.lfQuality = DEFAULT_QUALITY;
    font.lfPitchAndFamily = props->pitchAndFamily;
    copyBounded(font.lfFaceName, props->faceName, LF_FACESIZE);
    return font;
}

HFONT createTextFont(HDC dc, const TextProperties* props, bool zoomAllowed)
{
    LOGFONTA font = textLogFont(props, GetDeviceCaps(dc, LOGPIXELSY), zoomAllowed);
    return CreateFontIndirectA(&font);
}
