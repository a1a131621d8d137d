// Name Finder Options: the names files the Name Finder loads and how many names each
// rule draws, kept in the settings.
#pragma once
#include <windows.h>

// Runs the dialog; true when it ended with OK after the file list was changed (the
// Name Finder then loads again).
bool runNamesOptionsDialog(HWND owner);
