// "ChooseCharsheetFile": one of several open character sheets, by file name.
#pragma once
#include <windows.h>

#include <vector>

struct Sheet;

// Runs the dialog titled `title` over the sheets (sorted by file name, the first
// selected); the sheet chosen by OK or a double click, null on Cancel.
Sheet* runChooseSheetDialog(HWND owner, const char* title, int helpContext, const std::vector<Sheet*>& sheets);
