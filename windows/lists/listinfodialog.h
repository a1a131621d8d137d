// A sheet's lists as things the user manages: the Modify List Information dialog over
// all of a list's properties, adding and deleting lists, the list's change expression
// (a variable whose changes repaint the list window), and the Data menu of the
// character-sheet menu, from which the sheet's lists and dialogs are opened.
#pragma once
#include <windows.h>

#include "model/sheet.h"

// Change flags of the list information dialog; 0 when nothing changed.
enum : int {
    LISTCHANGE_FONT = 0x1,
    LISTCHANGE_NAME = 0x2,
    LISTCHANGE_MENUCHAR = 0x4,
    LISTCHANGE_CANCELLED = 0x8,   // alone
    LISTCHANGE_VARIABLE = 0x10,
    LISTCHANGE_CATEGORY = 0x20,
    LISTCHANGE_TOTAL_PROMPT = 0x40,
    LISTCHANGE_COST_PROMPT = 0x80,
    LISTCHANGE_CHECKS = 0x100,   // check expression or message, change expression, default message
    LISTCHANGE_LEVEL_PROMPT = 0x200,
    LISTCHANGE_FORMAT = 0x400,
    LISTCHANGE_OTHER = 0x800,   // alternate formats, keyword, data sheet, requirements flag, edit dialog
    LISTCHANGE_HEADER = 0x1000,
};

// The Data popup's position in the character-sheet menu.
constexpr int kDataMenuPosition = 3;
// Data menu commands: a list n is 1800 + n, a dialog n 1700 + n.
constexpr UINT kOpenListCommand = 1800;
constexpr UINT kOpenDialogCommand = 1700;

// Runs "Modify List Information" on the list; the list changes only on OK with at
// least one change. Returns the change flags.
int runChangeListInfoDialog(HWND owner, Sheet* sheet, SheetList* list);
INT_PTR CALLBACK changeListInfoDlgProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam);

// Window Information of a list: the dialog, then whatever its changes call for (the
// Data menu, the window's title, font, layout and header line, the list's variable and
// change variable); the sheet is marked modified only when something changed.
void editListInfo(HWND window, Sheet* sheet, SheetList* list);
// Adds a list named "Untitled List" after the last and lets the user describe it: its
// index, or -1 when cancelled (nothing left behind) or the sheet has 12 lists already.
int newSheetList(HWND window, Sheet* sheet);
// Removes list n; the lists after it move down one place, their windows and items
// following. Refused ("Error -- freeing open list window") while its window is open.
void deleteSheetList(Sheet* sheet, int n);
// (Re)defines the list's change variable from its change expression ("name=expression",
// or an expression under a name made from the list's variable name): whenever what it
// depends on changes, the list's window repaints its rows and total.
void bindListVariable(Sheet* sheet, SheetList* list);

// Refills the Data popup of the menu with the sheet's Data menu entries (and its game
// system's script menus).
void rebuildWindowMenu(Sheet* sheet, HMENU menu);
// The character-sheet menu while a window of a sheet has it installed; null while the
// frame shows its own menu, whose fourth popup is the window list.
HMENU installedSheetMenu();
// The text with "&" before its mnemonic: the menu character when the text has it, else
// the first character not yet in `used` (which gains it); at the start when none fits.
// Writes at most size - 1 characters.
void makeMenuTitle(const char* text, char* output, int size, char* used, int usedSize, char menuChar);
