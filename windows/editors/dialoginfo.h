// Modify Dialog Information: a sheet dialog's title, check expressions and messages,
// help keyword, menu character, font, skin and background colour, edited on a working
// copy that replaces them on OK; and applying a new font to an open dialog window.
#pragma once
#include <windows.h>

#include "model/sheet.h"

// What the dialog changed; 0 when nothing did.
enum : int {
    DLGINFO_FONT = 0x1,
    DLGINFO_TITLE = 0x2,
    DLGINFO_MENUCHAR = 0x4,
    DLGINFO_CANCELLED = 0x8,   // alone
    DLGINFO_CHECKS = 0x10,     // a check expression or message, or the keyword
    DLGINFO_SKIN = 0x20,       // the skin, its tiling and stretching, or the background colour
};

// Runs the dialog on the record; on OK the record takes the edited fields. Returns the
// change flags, DLGINFO_CANCELLED alone for Cancel (nothing changed then).
int runChangeDlgInfo(HWND owner, Sheet* sheet, SheetDialog* dialog);
INT_PTR CALLBACK editDialogInfoDlg(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam);

// Window Information of a sheet dialog: the dialog, then what its changes call for (the
// Data menu, the open window's title, font, skin and background); the sheet is marked
// modified only when something changed.
void editDialogInfo(HWND window, Sheet* sheet, SheetDialog* dialog);

// Gives the open dialog window the record's font and scales the client size and every
// field by how much wider and taller its characters are than the old font's. Nothing
// changes when the font cannot be made ("Can't create font for dialog.").
void applyDlgFont(Sheet* sheet, HWND window, SheetDialog* dialog);
