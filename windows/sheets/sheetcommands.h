// The commands every window of a character sheet shares: the sheet window, its dialog
// windows, its list, notes and details windows each carry out the commands that depend
// on their own focus and hand the rest here. Commands whose windows or tools the
// program does not have yet say so when chosen and are greyed in the menu.
#pragma once
#include <windows.h>

#include <span>

#include "windows/frame/commandtable.h"

struct Sheet;

// Carries out the sheet command of a WM_COMMAND received by `window`; 0 for every
// command handled here. Help and utility commands go on to the frame's fallback, and
// anything else to the default MDI child processing.
LRESULT charsheetProcCommand(Sheet* sheet, HWND window, UINT msg, WPARAM wParam, LPARAM lParam);

// Greys the sheet commands that cannot run and checks Overlap Windows (WM_INITMENU).
void updateSheetMenu(HMENU menu, Sheet* sheet, HWND window);

// A command every window of a sheet carries out here: its menu and accelerator id and
// what it does for the window and the sheet.
struct SheetCommand {
    UINT id;
    void (*run)(HWND window, Sheet* sheet);
};
// The commands charsheetProcCommand runs, and those every sheet window offers that are
// not built yet.
std::span<const SheetCommand> sheetCommands();
std::span<const UnavailableCommand> sheetUnavailableCommands();

// Whether the id is one of the sheet's Data menu entries (its dialogs from 1700, its
// lists from 1800) or its game system's script menu entries (from 10000).
bool isSheetRangeCommand(const Sheet* sheet, UINT id);

// A sheet window's answer to kMsgFindUnavailableCommand: its own row of the id, else
// the row every sheet window shares, else null.
const UnavailableCommand* findSheetUnavailableCommand(std::span<const UnavailableCommand> own, UINT id);
