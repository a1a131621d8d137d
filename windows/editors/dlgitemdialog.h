// The property dialogs of dialog fields in the dialog editor: one template per kind of
// field, run by one procedure. OK saves the fields into the field
// (windows/editors/dlgitemsave.h); Cancel leaves it as it was.
#pragma once
#include <windows.h>

#include "model/sheet.h"
#include "windows/editors/fontlistdialog.h"

// What a property dialog works on while it is open.
struct DlgItemEditData {
    HWND window;   // the dialog window in edit mode
    Sheet* sheet;
    SheetDialog* dialog;
    int position;   // the field's place in the dialog's list
    DlgItem* item;
    COLORREF bgColor;   // the working background colour
    FontListState fonts;
};

// The template of a kind of field, or null for a kind that has none.
const char* dlgItemTemplate(int kind);

// Opens the field's property dialog; true when it ended with OK (the field then holds
// what was entered and the sheet is marked modified when anything changed). Another
// kind of field shows "Missing case in editDlgItem" and gives false.
bool editDlgItem(HWND window, Sheet* sheet, SheetDialog* dialog, int position, DlgItem* item);
