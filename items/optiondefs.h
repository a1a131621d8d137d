// Option definitions of a game system: finding one by name, and the outline list that
// shows the definition tree (folders that open and close, leaves) in an owner-drawn
// list box whose row data is the row's OptionDef. A folder's shown descendants are the
// rows right after it that are deeper than it. The editing operations keep the tree
// (sorted siblings, depths) and the rows in step and mark the data sheet changed.
#pragma once
#include <windows.h>

#include "model/gamesystem.h"
#include "model/item.h"
#include "model/sheet.h"

// Depth first in sibling order (a folder's children searched where the folder stands):
// the first leaf whose name equals the name without regard to case; null when none.
OptionDef* findOptionDef(OptionDef* first, const char* name);

// The name a row shows and sorts by: a folder's name or a leaf's option name ("" for
// none).
const char* optionDefName(const OptionDef* def);
// Sets the definition's depth bits.
void setOptionDefDepth(OptionDef* def, int depth);

// Inserts one row per definition of the chain from `row` on (-1: at the end); the
// number inserted.
int insertOptionDefRows(HWND list, int row, OptionDef* first);
// Closes an open folder (its deeper rows go, their open flags cleared) or opens a closed
// one (its children's rows, one level, right after it); flips its open flag and redraws
// its row.
void toggleOptionFolderRows(HWND list, int row, OptionDef* folder);
// toggleOptionFolderRows; a closed folder opened without room for two more rows below
// it, and not the top row, becomes the top row.
void toggleOptionFolder(HWND list, int row, OptionDef* folder);
// Clears the open flag of every shown row (a dialog showing the tree closes).
void clearShownOptionFolders(HWND list);
// Selects the next row after the selected one (row 0 counts as selected when none is),
// round past the end but never back to it, whose name begins with the character
// (case-insensitive). Returns -2, the list's answer to WM_CHARTOITEM that ends the
// list box's own handling.
int selectOptionByInitial(HWND list, int character);
// Draws one row for its WM_DRAWITEM: folders with the "openlist" or "closlist" bitmap,
// leaves by kind; text indented 4 + 16 x depth and cut with an ellipsis.
void drawOptItem(const DRAWITEMSTRUCT* draw);
// The row's text as drawOptItem draws it (no bitmap); false for an unknown option kind.
bool formatOptionDefRow(const OptionDef* def, std::string& out);

// Where a shown definition sits in the tree.
struct OptionDefParent {
    OptionDef* folder = nullptr;   // null at the top level
    int position = -1;             // index in its chain
    int folderRow = -1;            // the folder's row, -1 at the top level
};
// Finds the folder that holds the definition at `row` from the rows above it. False
// after a message when rows and tree disagree.
bool findOptionDefParent(Sheet* sheet, HWND list, int row, OptionDef* def, OptionDefParent* out);
// Links the definition into the folder (null: the game system's top level) at its
// sorted place, sets its depth (and its descendants'), inserts its row there, selects
// it and marks the sheet changed. False after a message.
bool insertOptionDefRow(HWND list, Sheet* sheet, OptionDef* def, OptionDef* folder, int folderRow);
// Places a new definition by the selection: into a selected open folder, beside any
// other selected row, at the top level of an empty tree. False after a message (the
// definition stays the caller's).
bool insertOptionDefAtSelection(HWND list, Sheet* sheet, OptionDef* def);
// After an edit that may have renamed it: the row goes, the definition leaves its chain
// and is placed again at its sorted place.
bool moveOptionDefToSortedPlace(HWND list, Sheet* sheet, OptionDef* def, int row);
// Removes the row (a shown open folder closed first), frees the definition with all it
// holds, selects the same row (or the last) and marks the sheet changed.
bool deleteOptionDefRow(Sheet* sheet, HWND list, int row, OptionDef* def, const OptionDefParent& parent);

// Opens the shown tree at the item: the first folder (depth first, a folder's children
// searched only when it does not match, at most 20 levels) whose name is a prefix of
// the item's name, else of its original name, else of its first category; every folder
// on the way is opened. Returns the row of that folder, -1 when none matched (or after
// "Recursed too far in option list search").
int openOptionTreeAtItem(HWND list, GameSystem* gs, const Item* item);
