// The game-system preferences dialog: the preferences a game system's *.pref files
// define, shown as a script dialog without a symbol table and kept in the settings store
// when the user confirms.
#pragma once
#include <windows.h>

struct GameSystem;
struct Sheet;

// Shows the game system's preferences that are not hidden, with their values in the
// name space of the sheet's rule set (the shared one without a sheet or rule set); OK
// takes the values and saves every preference, Cancel changes nothing. Nothing happens
// for a game system without preferences. The help file serves the Help button when
// there is no sheet.
void editGameSystemPreferences(HWND owner, Sheet* sheet, GameSystem* gameSystem, const char* helpFile);
