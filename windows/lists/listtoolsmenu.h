// What the list box of a list window and of a sheet dialog's list field do alike with
// keys and the right button, and the ListTools menu that a right press on the rows
// opens: the list commands, greyed as the list and its selection allow, with the list's
// display formats.
#pragma once
#include <windows.h>

struct SheetList;

// Loads the menu and enables its popup for the list and the rows selected in the list
// box; the caller destroys the returned menu (its popup is GetSubMenu(menu, 0)). Null
// when the menu cannot be loaded. With the owner that will receive its commands, what
// the owner says is not built yet (kMsgFindUnavailableCommand) is greyed too.
HMENU makeListToolsMenu(const SheetList* list, HWND listBox, HWND owner = nullptr);

// Backspace makes the current row's parent sublist current; Delete without Ctrl or Shift
// sends Clear to the owner; a right press selects the row under it (a selected row only
// becomes the caret row), focuses the list box and shows the menu. True when the message
// was one of these and is done.
bool handleListBoxKeys(HWND owner, HWND listBox, const SheetList* list, UINT msg, WPARAM wParam, LPARAM lParam);

// Shows the menu at the client point of the list box, tracked with the right button;
// its commands go to the owner window.
void showListToolsMenu(HWND owner, HWND listBox, const SheetList* list, POINT point);
