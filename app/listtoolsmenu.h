// The ListTools menu that a right press on a list's rows opens: the list commands, greyed
// as the list and its selection allow, with the list's display formats.
#pragma once
#include <windows.h>

struct SheetList;

// Loads the menu and enables its popup for the list and the rows selected in the list
// box; the caller destroys the returned menu (its popup is GetSubMenu(menu, 0)). Null
// when the menu cannot be loaded.
HMENU makeListToolsMenu(const SheetList* list, HWND listBox);

// Shows the menu at the client point of the list box, tracked with the right button;
// its commands go to the owner window.
void showListToolsMenu(HWND owner, HWND listBox, const SheetList* list, POINT point);
