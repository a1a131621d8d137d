// The Text Properties dialog: alignment, font, tab stops, indents, line height,
// columns, orientation and the wrap-tabs and zoomable switches of a TextProperties
// record; and the font chooser it opens. Page setup's Text Format runs it on a filter's
// page text.
#pragma once
#include <windows.h>

#include "model/textproperties.h"

// The font dialog (through showFontDialog) on the record's face, size, style, character
// set and colour, with screen and printer fonts. True when a font was chosen: the record
// then holds it. A dialog error shows "Can't select font (error %ld)".
bool chooseTextFont(HWND owner, TextProperties* props);

// Runs "TextProperties" on a working copy of the record. True on OK, the record then
// holding the edited properties; on Cancel the record is as it was.
bool editTextProperties(HWND owner, TextProperties* props);
