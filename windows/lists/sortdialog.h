// Tools > Sort: the Sort dialog, which remembers its choices per list name (settings
// section "Sort\<list>"), and the sort of the chain that holds the current item.
#pragma once
#include <windows.h>

#include "items/listsort.h"

struct Sheet;
struct Item;

// The settings stored for the list of that name; an Option sort without a name of its
// own takes the name stored for all lists.
SortSettings readSortSettings(const char* listName);
// Runs the Sort dialog for the item; IDOK with the chosen settings (also stored for the
// item's list), IDCANCEL with `settings` as they were.
INT_PTR runSortDialog(HWND owner, Item* item, SortSettings& settings);
// The command: for the current row's item, the dialog, then the sort of its chain (the
// list's top level, or its sublist's members). Nothing without a current row.
void sortListCommand(Sheet* sheet, HWND listBox);
