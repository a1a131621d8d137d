// The font routines shared by the editors of sheet dialogs and lists: showing a font
// record as words, letting the user choose one, and offering the categories of the
// sheet's game system.
#pragma once
#include <windows.h>

#include <string>

#include "model/sheet.h"

// "Face size", then ", Bold", ", Italic", ", Underline", ", Strikeout" for the styles
// set, then ", " and the colour's name (one of the sixteen named colours) or
// ", R: r, G: g, B: b"; black adds nothing.
std::string describeFont(const FontSpec& font);

// Lets the user choose a screen font with its effects and colour, starting from the
// record; true and the record holds the choice, false (record unchanged) when cancelled
// or when the choice has no face name.
bool chooseDlgFont(HWND owner, FontSpec& font);

// The LOGFONT the font chooser starts from: the point size turned into a height on a
// screen of that many pixels per inch, in whole-number arithmetic.
LOGFONTA dlgFontToLogFont(const FontSpec& font, int pixelsPerInch);

// Adds the names of the categories of the sheet's game system, in their order.
void fillCategoryCombo(Sheet* sheet, HWND combo);
