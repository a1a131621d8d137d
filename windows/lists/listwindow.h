// The list window: an MDI child of class KTXlistClass showing one of a sheet's lists,
// with an optional header line, one owner-drawn row per item (members of open sublists
// indented below them) and the list's total line. Also the list-box operations every
// window that shows items shares: the current row, opening and closing sublists, the
// type-ahead search and redrawing the total and the selected rows.
//
// Window extra bytes as for every window of a sheet (windows/sheets/charsheetwindow.h): the Sheet
// at byte 30 and the list's index at byte 34.
#pragma once
#include <windows.h>

#include <span>

#include "model/sheet.h"
#include "windows/frame/commandtable.h"

struct Item;
class RuleSet;

inline constexpr const char* kListClassName = "KTXlistClass";
// Type-ahead text shared by every list box of the program: 15 characters and the end.
constexpr int kTypeAheadSize = 16;
extern char typeAheadBuffer[kTypeAheadSize];

// The commands a list window carries out itself, before the list commands
// (windows/lists/listcommands.h) and the sheet's (windows/sheets/sheetcommands.h); the
// List Format menu's range 2000-2100 is its own too. And what it offers beside the
// sheet's commands that is not built yet.
std::span<const Command> listWindowCommands();
std::span<const UnavailableCommand> listWindowUnavailableCommands();

// Registers KTXlistClass; false when it cannot be registered.
bool registerListWindowClass();
LRESULT CALLBACK listWndProc(HWND window, UINT msg, WPARAM wParam, LPARAM lParam);

// Shows list n of the sheet in its window, making the window at the list's remembered
// place (packed beside the sheet's other windows when it has none) or bringing the
// existing one forward; loads the data sheet the list names. True when the window
// exists afterwards; a failed creation leaves the list's flags as they were.
bool openListWindow(Sheet* sheet, int n);
// Sets the position of an MDI creation record: the stored place when it lies inside
// the MDI client (less 20 pixels), packed when never placed (x -1) unless windows may
// overlap, else the default position.
void placeNewWindow(Sheet* sheet, int x, int y, int width, int height, MDICREATESTRUCTA* create);
// Restores the MDI child, moves it back into the client when its corner lies beyond
// the client's size less 20, and brings it to the top.
void showMdiChild(HWND window);

// The list's font (null for none: no face or no size), sized for the window's DC.
HFONT createListFont(HWND window, const SheetList* list);
// Builds the list box (id 99) of a list window from the list's font and items and
// gives it the focus; false when it cannot be made.
bool createListBoxChild(HWND window, SheetList* list);
// Undoes the list box's subclassing and forgets the rows of every item shown in it.
void restoreListBox(SheetList* list, HWND listBox);

// Opens or closes the sublist shown at `row`: closing removes every row below it that
// is deeper (closing nested sublists too), opening inserts its members (those the rules
// and pattern accept, when given). The rows below keep their recorded rows in step.
void toggleSublist(HWND listBox, int row, Item* sublist, RuleSet* rules, const char* pattern);
// Invalidates the total line at the bottom of a list window.
void invalidateListFooter(HWND window);
// Redraws the rows that are selected.
void redrawSelectedRows(HWND listBox);
