// Running a character sheet through a filter file chosen by name, by the user or by the
// sheet, and the two variables that tell a filter which file it writes.
#pragma once
#include <windows.h>

struct Sheet;
struct GameSystem;
struct PrintFilter;

// The sheet's output through a filter: with the AskForFilters preference on and no
// `path`, the one the user picks (the sheet's copy filter preselected); otherwise
// `path`, else the sheet's copy filter, else the one chosen in the Set Copy/Print
// Filters dialog, found along the game system's search path. The filter is read into
// `filter` (zero-filled by the caller), run, and its texts freed; its page setup stays
// for the caller to lay out and free (freeTextProperties). Null when no filter was
// chosen, or reading or running it failed (after its message).
HGLOBAL filterCharsheet(HWND owner, Sheet* sheet, PrintFilter* filter, int plainText, const char* path);

// In the game system's table "currentFile" becomes 0 and "outputFileName" the file's
// name as a text; without a name "outputFileName" is removed. Each is defined when
// missing. A null game system does nothing.
void setFilterFileVars(GameSystem* gameSystem, const char* fileName);
