// Choosing the filter or print template for one run: the dialog that lists the matching
// files of the sheet's game system with their descriptions, and sets the text zoom
// (and, for print templates, printing a blank character sheet) on the way.
#pragma once
#include <windows.h>

#include "model/filekinds.h"

struct Sheet;

// Shows the files of `pattern` and `kind` for the sheet's game system under the title
// string `titleId` formatted with the sheet's file name. The entry preselected is the
// last one chosen under the same title (unless it names another sheet type), else the
// name `buffer` holds, else the first. OK with an entry copies its file name into
// `buffer` (at most size - 1 characters) and remembers it for the rest of the run; OK
// also stores the text zoom and scale-to-fit settings. A ".prt" pattern shows the
// Print Blank Character Sheet choice, which OK makes the blank sheet mode; any other
// pattern clears that mode. IDOK when a file was chosen, else 0.
int askForFilter(HWND owner, Sheet* sheet, char* buffer, int size, const char* pattern, UINT titleId, FileKind kind);
