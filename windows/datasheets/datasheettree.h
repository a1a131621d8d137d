// The outline of a data sheet document: list 0's chain holds one sublist per category,
// the categories' items and sublists below them. Every chain stays sorted by name
// (case-insensitively) and each shown item keeps its row of the editor's list box in
// step, so that inserting and removing never refill the whole box.
#pragma once
#include <windows.h>

#include "model/item.h"
#include "model/sheet.h"

// A zeroed item of the kind with a copy of the name, belonging to the sheet's first list
// at that depth. Null after "Insufficient memory.".
Item* newTreeRecord(Sheet* sheet, int kind, const char* name, int depth);

// Links the item in under the parent (null: the top level, which takes only sublists;
// an item there gives "Can't insert item in root of datasheet" and false, the item
// staying the caller's) in name order. A sublist named like a sibling sublist (ignoring
// case) is merged into it: its children move there and the item itself is freed. When
// the chain is shown, the item's row goes after the open contents of the sibling before
// it and becomes current; the rows below move down. True when placed or merged.
bool insertTreeItemSorted(Sheet* sheet, HWND listBox, Item* parent, Item* item);

// Takes the item (closed first when an open sublist) out of its chain and, when it had
// a row, out of the list box, whose current row becomes the one at the same place (or
// the last). With `free` the item and its children are freed; else they are the
// caller's, with no row and no next.
void removeTreeItem(Sheet* sheet, HWND listBox, Item* item, bool free);

// Whether every chain of the outline is in name order, case-insensitively.
bool isTreeSorted(const Item* chain);

// Sorts the outline again when it is no longer in order (a search changed names),
// refilling the list box and showing again the item that was current.
void resortDataSheetTree(Sheet* sheet, HWND listBox);

// Fills the list box again with the whole outline (open sublists open), row 0 current.
void refillDataSheetTree(Sheet* sheet, HWND listBox);

// Gives each descendant of the sublist its parent, sheet, list and depth.
void attachTreeChildren(Sheet* sheet, Item* sublist);
