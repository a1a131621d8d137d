// Saving a character sheet from its window: the save prompt on closing, Save and Save
// As. A sheet is written into a temporary file beside its target first; only a complete
// file replaces the target (keeping a ".bak" backup when backups are on), so a failed
// save never touches the file on disk and leaves the sheet marked changed.
#pragma once
#include <windows.h>

struct Sheet;

// Saves the sheet (askName forces the Save As dialog, as does an untitled sheet), with
// the notes window's text. A successful save empties the undo stack and clears the
// changed and untitled marks. The sheet takes the chosen path and title once the
// temporary file exists, and keeps them when the write then fails; the file on disk is
// untouched then. 1 when saved, else 0 (after a message, or silently when the user
// cancelled the dialog). Choosing a filtered file type writes the sheet's filtered text
// to that file instead and leaves the sheet as it was (path, title and changed mark):
// 0 then, since the sheet itself was not saved.
int saveCharsheet(HWND window, Sheet* sheet, bool askName);

// Before the window closes: a changed sheet asks "File '%s' has been changed.\n\nSave
// Changes?" (Yes/No/Cancel). 1 when closing may go on (saved, not changed, or No); 2
// when the user cancelled or the save failed.
int querySaveCharsheet(HWND window);

// Writes the sheet to the target (a full path) through a temporary file beside it that
// replaces the target only once complete, keeping a ".bak" backup when backups are on;
// the sheet takes the target's path and title first. 1, or 0 after a message with the
// target untouched.
int writeCharsheetTo(HWND window, Sheet* sheet, const char* target);
