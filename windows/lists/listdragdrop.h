// Dragging the selected items of a list to another place of the same list, to another
// list or list field, or to another sheet's lists; with Ctrl held they are copied. A
// press on a selected row becomes a drag when the mouse moves or after 500 ms; until
// then the list box has not seen the press, so a quick click still selects as usual.
//
// The drag state lives in the list's flags (bits 7-8): idle, pending (timer 1 of the
// list box runs) or dragging (the window showing the list has the mouse captured).
#pragma once
#include <windows.h>

#include "model/item.h"
#include "model/sheet.h"

class SelectedItems;

enum : int { DRAG_IDLE = 0, DRAG_PENDING = 1, DRAG_DRAGGING = 2 };
int listDragState(const SheetList* list);

// The list box's own messages (a list window's rows, a dialog list field); true when
// handled, the list box then must not see the message.
bool dragListBoxMessage(Sheet* sheet, SheetList* list, HWND window, HWND listBox, WNDPROC previous, UINT msg,
                        WPARAM wParam, LPARAM lParam);
// Command 1144: captures the mouse for the window and shows the move (or, with Ctrl,
// the copy) cursor.
void beginItemDrag(Sheet* sheet, SheetList* list, HWND window);
// The window's mouse messages and the Ctrl key while its list is dragging; true when
// handled.
bool dragMessage(Sheet* sheet, SheetList* list, HWND window, HWND listBox, UINT msg, WPARAM wParam, LPARAM lParam);
// Ends the drag at the point (window coordinates): the selection goes to the list under
// it, copied when `keys` holds MK_CONTROL.
void dropListItems(Sheet* sheet, SheetList* list, HWND window, HWND listBox, WPARAM keys, POINT point);
// The list under the point (window coordinates): a list window's list, or a list field
// of a sheet dialog window. False when there is none.
bool findDropTarget(HWND window, POINT point, Sheet** sheet, SheetList** list, SheetDialog** dialog, DlgItem** field);

// Moves or copies the collected items after the target row (-1: to the top) of the
// target list, asking about another game system or level and about associated items,
// refusing what would overflow a list or drop a sublist into itself before anything is
// changed. True when done.
bool transferItems(bool copy, Sheet* sourceSheet, SheetList* sourceList, HWND sourceListBox, Sheet* targetSheet,
                   SheetList* targetList, HWND targetListBox, int targetRow, SelectedItems& selection);
// One item: copied (a fresh copy replaces *item) or taken out of the source, its links
// translated for the target, then put after `after` (at the top without one) or, when
// not `atPosition`, at the end of the list. A moved item that cannot be put in goes
// back to its place in the source. True on success.
bool transferItem(SelectedItems& selection, Sheet* sourceSheet, SheetList* sourceList, HWND sourceListBox,
                  Sheet* targetSheet, SheetList* targetList, HWND targetListBox, Item* after, Item** item, bool copy,
                  bool atPosition);
