// New fields of a dialog in the dialog editor: the field each Control tool adds, with the size, texts and variable a
// new field of its kind starts with.
#pragma once
#include <windows.h>

#include "model/sheet.h"

// Adds a field of the kind with its top-left corner at (x, y), appended to the dialog
// with its control and made the only selected field; the sheet is marked modified. Null
// after a message ("Can't define variable %s", "Can't create window for dialog item"),
// nothing added and no variable left behind.
DlgItem* addDlgItem(HWND window, Sheet* sheet, SheetDialog* dialog, int kind, int x, int y);

// Makes the control of a new or pasted field at the end of the dialog (id 20000 plus
// the number of fields), edited as the others are, and appends the field; the sheet is
// marked modified. False after "Can't create window for dialog item" (not appended).
bool createNewDlgItemWindow(HWND window, Sheet* sheet, SheetDialog* dialog, DlgItem* item);
