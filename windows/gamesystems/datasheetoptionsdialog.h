// The data sheet options dialog "datasheetOptions": the option definitions of a data
// sheet's game system as an outline, where they are created, edited, moved through the
// clipboard and deleted. Every change marks the data sheet changed.
#pragma once
#include <windows.h>

#include "model/sheet.h"

// Runs the dialog on the data sheet (whose game system holds the tree); ends with 0.
INT_PTR runDataSheetOptionsDialog(HWND owner, Sheet* dataSheet);
