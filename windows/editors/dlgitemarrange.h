// The dialog editor's commands on the selected fields: aligning their edges, giving them
// one size, spacing them evenly (each one undoable change), moving them to the front or
// back of the tab order, and Clear, Cut, Copy and Paste. The list commands cannot be
// undone: they mark the sheet modified, which empties its undo stack.
#pragma once
#include <windows.h>

#include "model/sheet.h"

// IDM_ALIGN_LEFT ... IDM_ALIGN_BOTTOM: the selected fields' left, right, top or bottom
// edges on the outermost one's. Nothing without a selected field.
void alignDlgItems(HWND window, SheetDialog* dialog, UINT command);
// IDM_SIZE_SHORTEST ... IDM_SIZE_WIDEST: the smallest or largest height or width among
// the selected fields given to all of them, keeping their top-left corners.
void sizeDlgItems(HWND window, SheetDialog* dialog, UINT command);
// IDM_DISTRIBUTE_HORIZONTALLY or _VERTICALLY: equal gaps between the selected fields
// from the first start to the last end, in the order of their starts. Fields wider
// together than their span do not move (the change is still recorded). Nothing with
// fewer than two selected.
void distributeDlgItems(HWND window, SheetDialog* dialog, UINT command);
// The selected fields, in their order, to the end or the start of the dialog's list.
void bringDlgItemsToFront(SheetDialog* dialog);
void sendDlgItemsToBack(SheetDialog* dialog);

// Takes the selected fields out of the dialog: their variables and controls go. With
// `taken` the fields (a chain, in order) are handed to the caller, else freed.
void deleteSelectedDlgItems(SheetDialog* dialog, DlgItem** taken);
// Cut and Copy put the selected fields on the clipboard; Paste adds copies of the
// fields held there, each at the place of its original, with a name made unique in the
// sheet, selected. "Can't define control variable %s" drops that field and the rest.
void cutDlgItems(SheetDialog* dialog);
void copyDlgItems(SheetDialog* dialog);
void pasteDlgItems(HWND window, SheetDialog* dialog);

// A copy of a field for the clipboard: its own texts, kind data and list (with copies of
// the list's items), without variable, control, font object or link. Null after
// "Insufficient memory.".
DlgItem* cloneDlgItem(const DlgItem* item);
