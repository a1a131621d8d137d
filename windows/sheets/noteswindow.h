// The notes window of a character sheet: an MDI child of class MdiNotesChild holding one
// multi-line edit control for the sheet's free notes (at most 10000 characters). While
// the window is closed the text lives in the sheet as a movable global block, which is
// what the sheet file stores; the window's place is kept in the sheet too.
#pragma once
#include <windows.h>

#include <span>

#include "windows/frame/commandtable.h"

struct Sheet;

inline constexpr const char* kNotesClassName = "MdiNotesChild";

// The commands the notes window carries out itself, before those of every sheet window
// (windows/sheets/sheetcommands.h), and what it offers beside those that is not built yet.
std::span<const Command> notesWindowCommands();
std::span<const UnavailableCommand> notesWindowUnavailableCommands();

// Registers MdiNotesChild; false when it cannot be registered.
bool registerNotesWindowClass();
// Activates the notes window of the sheet of `window`, or creates it at the place the
// sheet remembers (200 by 200 when it was never placed).
void openNotesWindow(HWND window);
LRESULT CALLBACK notesWndProc(HWND window, UINT msg, WPARAM wParam, LPARAM lParam);
// Copies the notes window's text into the sheet's notes block; empty text leaves the
// sheet without a block. When no new block can be had, "Insufficient memory." and the
// old block stays.
void keepNotesText(Sheet* sheet);
