// The Item Notes dialog: the notes of one list item, with the item's name as caption.
#pragma once
#include <windows.h>

struct Item;

// Runs the dialog on the item. OK stores notes that differ from the item's (an empty
// text removes them) and marks the item's sheet modified; unchanged notes change
// nothing. The button that ended it.
INT_PTR editItemNotes(HWND owner, Item* item);
