// "setGameSystem": asks for the game system of a new file (a print template, a data
// sheet), among the known ones or a new name typed in.
#pragma once
#include <windows.h>

#include <string>

// Runs the dialog starting from `name`. On OK `name` holds the choice (at most 23
// characters), which is made known to the program (the settings list "GameSystems"),
// and IDOK is returned; Cancel returns 0 and leaves `name` alone.
INT_PTR runSetGameSystemDialog(HWND owner, std::string* name);
INT_PTR CALLBACK setGameSystemDlg(HWND dlg, UINT msg, WPARAM wParam, LPARAM lParam);
