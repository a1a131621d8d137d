// "Data Sheet Sublist": the name of a new sublist of a data sheet.
#pragma once
#include <windows.h>

#include <string>

// Runs the dialog over the name; OK (enabled while the name is not empty) stores it and
// returns IDOK, Cancel leaves it and returns IDCANCEL.
INT_PTR runDataSheetSublistDialog(HWND owner, std::string& name);
