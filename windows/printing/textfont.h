// The font of a TextProperties record on a device: its face, size in twips, style,
// character set and text angle, enlarged by the text zoom for records marked zoomable.
#pragma once
#include <windows.h>

#include "model/textproperties.h"

// The logical font height of `fontSize` twips at `pixelsPerInchY`: negative, so that it
// asks for the character height, -(pixels x twips / 1440) in integer arithmetic; when
// `zoomed`, the integer height times `zoomFactor`, rounded.
int textFontHeight(int pixelsPerInchY, int fontSize, bool zoomed, double zoomFactor);

// The logical font of the record at that resolution. The text zoom (the "TextZoom"
// preference) applies when `zoomAllowed`, the record is zoomable and the zoom is on.
LOGFONTA textLogFont(const TextProperties* props, int pixelsPerInchY, bool zoomAllowed);

// The record's font for the device context (its LOGPIXELSY); null when it cannot be
// made. The caller selects it and deletes it.
HFONT createTextFont(HDC dc, const TextProperties* props, bool zoomAllowed);
