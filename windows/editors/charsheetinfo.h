// Character Sheet Info: the four-page property sheet that edits what a sheet holds
// beside its lists and dialogs (game system, template, level, cost rules, data sheets,
// auxiliary files).
#pragma once
#include <windows.h>

#include "model/filekinds.h"

struct Sheet;

// Runs the editor on a working copy of the sheet's information; on OK copies the
// changes back and, when anything changed, marks the sheet modified. Cancel leaves the
// sheet as it was (data sheets loaded from the Data Sheets page stay loaded).
void editCharsheetInfo(HWND owner, Sheet* sheet);

// Fills the dialog's combo box with the files a game system can use: with a kind below
// 0 the names matching the pattern in each of the game system's search directories, in
// their order; otherwise the files of that system, pattern and kind from the file-type
// cache. A given current text then becomes the combo's text. Returns the combo box.
HWND fillAuxFileCombo(HWND dlg, const char* gameSystemName, int controlId, const char* pattern, const char* current,
                      FileKind kind);

// Copies every edited field of the source that differs into the destination and sets
// *changed when any did (it is never cleared). The data-sheet list is rebuilt from the
// source's names when it differs in any name or in length. False, after
// "Insufficient memory.", when a copy cannot be made; the fields before it are copied.
bool copySheetInfo(Sheet* destination, const Sheet* source, bool* changed);
