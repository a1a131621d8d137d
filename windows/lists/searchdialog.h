// "SearchDlg": Search and Change over the list a search position was set up for. Find
// Next, Change and Change All move the position on and keep the list box's current row
// on the found item; the settings stay for the next search.
#pragma once
#include <windows.h>

struct SearchPosition;

// Runs the dialog modally; the button that ended it.
INT_PTR runSearchDialog(HWND owner, SearchPosition& position);
