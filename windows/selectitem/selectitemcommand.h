// The Select Item and Insert Sublist commands of a list window and the one select-item
// window they open: which category a new item comes from, the category chooser, and
// keeping that window out of the way of other windows.
#pragma once
#include <windows.h>

#include "model/gamesystem.h"
#include "model/sheet.h"

// Commands IDM_SELECT_ITEM, IDM_INSERT_SUBLIST and IDM_SELECT_FROM_MASTER of a list
// window, inserting after `row` (-1: none). Insert Sublist inserts a sublist "Untitled";
// Select Item takes the list's (or the row's sublist's) category, Select from Master List
// or a list without one has the user choose a category of the game system; either then
// inserts a category's only plain item at once, else opens (or activates) the select-item
// window. 1 when done or cancelled by the user, 0 on failure (after a message).
int selectItemForList(HWND listWindow, Sheet* sheet, SheetList* list, HWND listBox, int row, int command,
                      const char* categoryText);
// The script statement that inserts an item: selectItemForList with its arguments.
int scriptInsertItem(HWND listWindow, Sheet* sheet, SheetList* list, HWND listBox, int row, int command,
                     const char* categoryText);

// Destroys the select-item window; nothing without one.
void closeSelectItemWindow();
// Closes it when it belongs to that list window.
void closeSelectItemWindowFor(HWND listWindow);
// Closes it when its rectangle meets the window's.
void closeSelectItemWindowIfCovering(HWND window);
// Moves it off the window.
void moveSelectItemWindowAside(HWND window);
// Around reloading data sheets: the window remembers its selection and empties itself,
// then fills itself again and reselects.
void clearSelectItemWindow();
void refillSelectItemWindow();
// Sets "CheckReq" and the window's box.
void setCheckRequirements(bool on);

// Moves `window` off the target's upper-left quarter: to its right, below, to its left
// or above it, whichever fits first in the work area, else to the target's centre.
void moveWindowAside(HWND target, HWND window);

// IDM_SELECT_ITEM, IDM_INSERT_SUBLIST or IDM_SELECT_FROM_MASTER chosen in a window of a sheet: for a list
// window, or a sheet dialog whose list field has the focus, selectItemForList after the
// list box's current row; nothing for others.
void runSelectItemCommand(HWND window, int command);
