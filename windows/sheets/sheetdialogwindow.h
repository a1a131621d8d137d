// Sheet dialog windows: dialogs 1 to 11 of a sheet each open in an MDI child of class
// KTXDlgClass; dialog 0 lives in the character-sheet window. Both hand their messages to
// one common handler, sheetDlgWndProc, which colours and paints the window (background
// colour, skin), routes the controls' notifications, reports which field has the focus,
// runs field scripts through the throttled request 21512 and keeps the accelerator
// table and modeless window of the main loop in step with the focus.
#pragma once
#include <windows.h>

#include <span>

#include "model/sheet.h"
#include "windows/frame/commandtable.h"

inline constexpr const char* kDlgClassName = "KTXDlgClass";

// Registers KTXDlgClass; false when it cannot be registered.
bool registerDlgWindowClass();

// Opens dialog n of the sheet in its own window, or restores and activates the window it
// has. Dialog 0 has none of its own ("Error -- no window for main dialog!"). Non-zero
// when the dialog has a window afterwards.
int openDlgWindow(Sheet* sheet, int n);

// The commands of the character-sheet window and the dialog windows, in the order they
// are tried: the Edit commands a focused edit field carries out (not while a list field
// has the focus, which takes the list commands, windows/lists/listcommands.h), then the
// window's own, then those of every sheet window (windows/sheets/sheetcommands.h). And
// what they offer beside the sheet's commands that is not built yet.
std::span<const Command> dialogFieldEditCommands();
std::span<const Command> dialogWindowCommands();
std::span<const UnavailableCommand> dialogWindowUnavailableCommands();
// The same for the sheet window, whose dialog cannot be edited yet.
std::span<const UnavailableCommand> mainDialogUnavailableCommands();

// Menus, keys, tips and the modeless window of a dialog window out of edit mode being
// activated (`activating` is the window) or deactivated in favour of `activating`.
void activateDlgWindowMenus(HWND window, SheetDialog* dialog, HWND activating);

LRESULT CALLBACK dlgWndProc(HWND window, UINT msg, WPARAM wParam, LPARAM lParam);
// The common handler of the character-sheet window and the dialog windows.
LRESULT sheetDlgWndProc(HWND window, UINT msg, WPARAM wParam, LPARAM lParam);

// The field of a control of the dialog: from the control's user data when it is one of
// the dialog's fields showing this control, else by searching the fields, else by the
// control id - 20000. Null for a null control.
DlgItem* findDlgItemByWindow(SheetDialog* dialog, HWND control);

// Commits the typed value of the focused edit field of the active sheet dialog window
// (running its script when the value changed), as a command from outside the window
// needs it committed first.
void commitFocusedEdit();

// Runs a field's script, unless it has none, an empty one, or it is running already.
void runDlgItemScript(Sheet* sheet, DlgItem* item);

// The control of the dialog that last had the focus (null when none).
HWND dlgFocusedControl(const SheetDialog* dialog);
