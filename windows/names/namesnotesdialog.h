// Notes: the notes sections of the Name Finder's names files.
#pragma once
#include <windows.h>

#include <string>

void runNamesNotesDialog(HWND owner, const std::string& notes);
