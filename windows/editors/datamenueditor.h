// Modify Data Menu: the order of a sheet's Data menu (its dialogs and lists, with
// separators between groups), and creating, describing and deleting the dialogs and
// lists it names. The editor changes the sheet as it goes; OK rebuilds the menu.
#pragma once
#include <windows.h>

#include "model/sheet.h"

// Data menu entry kinds.
enum : short { DATAMENU_LIST = 1, DATAMENU_DIALOG = 2, DATAMENU_SEPARATOR = 3 };
// The editor allows this many separators.
constexpr int kMaxDataMenuSeparators = 6;

// Runs the editor on the sheet.
void editDataMenu(HWND owner, Sheet* sheet);

// Adds a dialog titled "Untitled Dialog" (250 by 100, the first dialog's font, placed
// when first opened) and lets the user describe it: its index, or -1 when cancelled
// (nothing left behind) or after "Too many dialogs".
int newSheetDialog(HWND owner, Sheet* sheet);
// Frees dialog n; the dialogs after it move down one place, their open windows and
// fields following.
void deleteSheetDialog(Sheet* sheet, int n);

// Inserts the entry at the position of the sheet's Data menu and its row into the list
// box; false after "Too many items in data menu" (30 entries) or when the row cannot be
// added.
bool addDataMenuEntry(HWND listBox, Sheet* sheet, int position, int kind, int index);
// Removes the entry and its row; entries naming a later list or dialog of the same kind
// as the removed one are numbered one lower (those moved down).
void removeDataMenuEntry(HWND listBox, Sheet* sheet, int position);
// The row of entry `position`: the list's name, the dialog's title or "------"; false
// after "Can't add string to data menu".
bool insertDataMenuRow(HWND listBox, Sheet* sheet, int position);
