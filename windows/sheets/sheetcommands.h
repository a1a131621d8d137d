// The commands every window of a character sheet shares: the sheet window, its dialog
// windows, its list, notes and details windows each carry out the commands that depend
// on their own focus and hand the rest here. Commands whose windows or tools the
// program does not have yet say so when chosen and are greyed in the menu.
#pragma once
#include <windows.h>

struct Sheet;

// Carries out the sheet command of a WM_COMMAND received by `window`; 0 for every
// command handled here. Help and utility commands go on to the frame's fallback, and
// anything else to the default MDI child processing.
LRESULT charsheetProcCommand(Sheet* sheet, HWND window, UINT msg, WPARAM wParam, LPARAM lParam);

// Greys the sheet commands that cannot run and checks Overlap Windows (WM_INITMENU).
void updateSheetMenu(HMENU menu, Sheet* sheet, HWND window);
