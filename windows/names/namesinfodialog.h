// Name Information: the selected name of the Name Finder with its attributes and note.
#pragma once
#include <windows.h>

class NameDatabase;

// Runs the dialog over the Name Finder's names list (item data: the name's NameEntry).
void runNamesInfoDialog(HWND owner, HWND namesList, const NameDatabase& database);
