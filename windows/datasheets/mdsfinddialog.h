// Find of the tabbed editor (template "MDSFIND"): finds the next element holding a text,
// replaces it in the current cell and moves on, or replaces it everywhere. It stays open
// until closed; what it searched for stays for Search Again (model/mdssearch.h).
#pragma once
#include <windows.h>

struct TabbedEditor;

INT_PTR runMdsFindDialog(HWND owner, TabbedEditor& editor);
// Search Again: the next occurrence of the last search after the current cell, shown; the
// Find dialog when nothing was searched for yet.
void searchAgain(HWND owner, TabbedEditor& editor);
