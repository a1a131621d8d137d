// The dialog editor: a sheet dialog window in edit mode. Its controls stop reacting to
// the user; the editor selects fields, moves them by dragging or with the arrow keys,
// sizes them by their corner handles, sets the tab order by clicks, records the
// window's size, and paints frames and handles over the controls. Geometry changes go
// on the sheet's undo stack (windows/editors/dialogeditundo.h).
#pragma once
#include <windows.h>

#include <span>

#include "model/sheet.h"
#include "windows/frame/commandtable.h"

// What the mouse is doing in edit mode.
enum DlgEditState : int {
    DLGEDIT_NONE = 0,
    DLGEDIT_ADD_TOOL = 1,
    DLGEDIT_MOVING = 2,
    DLGEDIT_RESIZING = 3,
    DLGEDIT_RUBBER_BAND = 4,
    DLGEDIT_TAB_ORDER = 5,
};

// Whether the dialog's window is in edit mode, and its edit state (none out of it).
bool isDlgEditMode(const SheetDialog* dialog);
int dlgEditState(const SheetDialog* dialog);

// Enters (on) or leaves edit mode. Entering puts the editor's procedure on every control,
// shows the editor's button bar and the pressed Dialog Item Properties button, and with
// `updateMenus` the editor's menu and keys. Leaving gives the controls their own
// procedures back, clears the selection, finds the first focusable field (focusing it
// with `focusFirst`) and rebuilds the stretch layout. The sheet is not changed.
void setDlgEditMode(HWND window, Sheet* sheet, SheetDialog* dialog, int on, int updateMenus, int focusFirst);

// The window procedure of the dialog window while in edit mode: what it does not handle
// gets default MDI child processing.
LRESULT dlgEditModeProc(Sheet* sheet, SheetDialog* dialog, HWND window, UINT msg, WPARAM wParam, LPARAM lParam);

// The procedure edit mode puts on each control: mouse and keys go to the dialog window's
// editor (points in the window's coordinates), right clicks are swallowed, the rest goes
// to the control's own procedure.
LRESULT CALLBACK dlgSubclass(HWND control, UINT msg, WPARAM wParam, LPARAM lParam);

// Menus, keys, tips and the Dialog Item Properties button of a dialog window being
// activated or deactivated (`other`: the window activated instead), in either mode.
void setDlgEditMenus(HWND window, int activated, Sheet* sheet, SheetDialog* dialog, HWND other);

// Ends the add tool, a drag or the tab-order state (the numbers go).
void endEditTool(SheetDialog* dialog);

// Selection; a change redraws the field and its handles and never marks the sheet.
bool isDlgItemSelected(const DlgItem* item);
void setDlgItemSelected(DlgItem* item, bool on);
void selectAllDlgItems(SheetDialog* dialog, bool on);
int selectedDlgItemCount(const SheetDialog* dialog);

// Gives the field the rectangle with the two corners and moves its control; an edit
// text field whose height changes gets a new control (single- or multi-line is chosen
// from the height), keeping its id, place in the stacking order and selection.
void setDlgItemRect(DlgItem* item, POINT corner1, POINT corner2);

// Moves every selected field by (dx, dy) as one undoable change (an empty one when
// nothing is selected) and marks the sheet modified.
void moveSelectedDlgItems(HWND window, SheetDialog* dialog, int dx, int dy);

// The editor's commands and those of its menu not built yet.
std::span<const Command> dlgEditCommands();
std::span<const UnavailableCommand> dlgEditUnavailableCommands();
