// Filling an owner-drawn list box with the items of a chain, as the item choice windows
// show a category: as a tree (sublists as rows, the children of open sublists below
// them) or flattened and sorted by name with equal duplicates dropped. Both apply the
// selection rules and an optional category pattern. Each row's data is its Item, and
// every Item shown records its row and list box (row -1 when it is not shown).
#pragma once
#include <windows.h>

#include <vector>

struct Item;
class RuleSet;

// The item a list box row shows; null for a missing list box, a row before the first or
// past the last.
Item* rowItem(HWND listBox, int row);

// Adds the rows of the chain as a tree, with redrawing off while it adds; makes row 0
// current when the list box has no current row. True (at once for an empty chain), or
// false after "Couldn't add item %s" for the first row the list box refused.
bool fillItemListBox(HWND listBox, Item* first, RuleSet* rules, const char* pattern);
// Adds one item (after `previous` in its chain) and, for an open sublist, its children.
// An item the rules reject, an ordinary item the pattern rejects and a sublist without
// a visible item are skipped. False only when the list box refused a row.
bool addItemRow(HWND listBox, Item* item, Item* previous, RuleSet* rules, const char* pattern);
// Whether the sublist's tree holds an ordinary item the rules accept (after the
// sublist's own predecessor). The first ordinary child the pattern rejects ends the
// search with false.
bool sublistHasVisibleItem(Item* sublist, Item* previous, RuleSet* rules, const char* pattern);
// Adds every accepted ordinary item of the tree (inside accepted sublists), sorted by
// name and data-sheet code, each run of equal items of one name shown once. False after
// "Insufficient memory." when no room for the items can be had.
bool fillSortedItemListBox(HWND listBox, Item* first, RuleSet* rules, const char* pattern);
// Appends the accepted ordinary items of the tree, growing the room by half when full;
// when it cannot grow, "Error resizing list" and the items so far stay. The number
// appended.
int collectVisibleItems(Item* first, std::vector<Item*>& items, RuleSet* rules, const char* pattern);
// Adds the items as rows in order (closing each); false after "Couldn't add item %s".
bool addItemArrayToListBox(HWND listBox, const std::vector<Item*>& items);
// Adds c to the buffer and makes current the next row (after the current one, wrapping)
// whose item name begins with the buffer; with no match the search starts again from c
// alone.
void typeAheadSearch(HWND listBox, char c, char* buffer, int size);
