// The filter page setup: the "PageSetup" dialog over a filter's margins, and the command
// that edits the sheet's print filter with it and writes the filter back. The margin
// helpers are shared by the text-file page setup and the form setup.
#pragma once
#include <windows.h>

#include "model/textproperties.h"

struct Sheet;

// Reads controls 101-104 (left, right, top, bottom) in the unit into `margins` in that
// order. All four or none: false at the first that does not read, after its message,
// with that control focused and `margins` unchanged.
bool readPageMargins(HWND dialog, int unit, short margins[4]);
// Shows the four margins in the unit and marks "&Inches" (105) or "&Centimeters" (106).
void showPageMargins(HWND dialog, int unit, const short margins[4]);

// What the "PageSetup" dialog edits: the filter's name shown and its page setup block.
struct PageSetupData {
    const char* filterName;
    PageInfo* page;
};
// Runs "PageSetup". OK with four readable margins stores them and ends with IDOK; an
// unreadable margin keeps the dialog open. Cancel leaves the block as it was.
INT_PTR runPageSetupDialog(HWND owner, PageSetupData& data);

// The Page Setup command of a character sheet: the sheet's print filter (chosen first
// when it has none) is read without macro expansion, its page setup edited, and on OK
// written back. True when the filter was written.
bool setupFilterPage(HWND owner, Sheet* sheet);
