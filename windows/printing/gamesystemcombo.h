// The game-system combo boxes of the dialogs that ask for a game system.
#pragma once
#include <windows.h>

// Sets the combo box's text to the name, adds the name of every game system of the
// program's list that names no core system (the box sorts them when it has CBS_SORT)
// and limits the text to what a game-system name holds (23 characters).
void fillGameSystemCombo(HWND combo, const char* text);
