// Saving a data sheet document: through a temporary file beside the target that
// replaces it only once it is whole (the old file kept as its backup when the
// preference asks for one), in the form the setting "binary" gives.
#pragma once
#include <windows.h>

#include "model/sheet.h"

// Save: Save As for an untitled data sheet; asks before a data sheet read from text is
// overwritten in binary form. True when the file now holds the document.
bool saveDataSheet(HWND window, Sheet* sheet, bool invertBinary);
// Save As: asks for the file name, then writes. True when written.
bool saveDataSheetAs(HWND window, Sheet* sheet, bool invertBinary);
// Writes the document to its path; on success the sheet is no longer modified or
// untitled. False after a message; the sheet then stays modified.
bool writeDataSheetFile(HWND window, Sheet* sheet, bool binary);
