// The details window of a character sheet: an MDI child of class QVRichEdClass holding
// one rich-edit control (id 100) for the sheet's formatted details. While the window is
// closed the details live in the sheet as RTF in a movable global block, which is what
// the sheet file stores; the window's place and its selection are kept in the sheet too.
#pragma once
#include <windows.h>

#include <span>

#include "windows/frame/commandtable.h"

struct Sheet;

inline constexpr const char* kDetailsClassName = "QVRichEdClass";

// The commands the details window carries out itself, before those of every sheet window
// (windows/sheets/sheetcommands.h), and what it offers beside those that is not built yet.
std::span<const Command> detailsWindowCommands();
std::span<const UnavailableCommand> detailsWindowUnavailableCommands();

// Registers QVRichEdClass; false when it cannot be registered.
bool registerDetailsWindowClass();
// Activates the details window of the sheet of `window`, or creates it at the place the
// sheet remembers (the system's default place when none is stored) with the stored
// selection. When the stored details cannot be read: "An error occurred reading %s" and
// no window; the sheet's details stay as they were.
void openDetailsWindow(HWND window);
LRESULT CALLBACK detailsWndProc(HWND window, UINT msg, WPARAM wParam, LPARAM lParam);
// The right-click Tools menu of the details control ("RichedTools", its first popup the
// menu shown), Paste enabled only with text on the clipboard; the caller destroys it.
HMENU makeDetailsToolsMenu();
// Before that menu opens: the focus goes to the control, and a click outside the
// selection moves the caret to the character clicked (client coordinates).
void placeCaretForToolsMenu(HWND edit, POINT at);
// Copies the details window's text (as RTF) into the sheet when it changed since it was
// last kept, and its selection always; empty text leaves the sheet without details.
// When the text cannot be written out: "Unable to keep text." and the old details stay.
void keepDetailsText(Sheet* sheet);
