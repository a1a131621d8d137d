// An index of each list of a sheet, so that one change of an item costs what its own
// dependents cost and not a walk of its whole list: which items may depend on another
// item at all (default-based items with a default text, and items whose "?!" options
// name a target), and which item a variable name names.
//
// The index of a list is made by one walk when first needed. It follows the list by
// itself where the item code sees the change: an item given a value that the index
// does not know yet is placed where it is linked, an item whose defaults, options or
// variable name changed is filed again when its value is set, and an item taken out of
// its chain is dropped when its dependents are updated (as removal does). Code that
// changes chains in any other way (freeing a list, sorting, moving items without
// removing them through the list code) calls invalidateItemIndexes(); the indexes are
// then made again when next needed.
#pragma once
#include <vector>

#include "model/item.h"
#include "model/sheet.h"

// Every index is made again when next needed.
void invalidateItemIndexes();
// The index of the list is made again when next needed.
void invalidateItemIndex(const SheetList* list);
// Forgets every index of the sheet's lists (when the sheet is freed).
void forgetItemIndexes(const Sheet* sheet);

// Files the item again after its value was set (a new item is placed where it is
// linked; a changed one is filed under its current defaults, options and name).
void noteItemSet(SheetList* list, Item* item);
// Notes that the item may have been taken out of its chain: of the list that held it,
// or, when that is not known (null), of whichever list's index holds it.
void noteItemMayBeUnlinked(SheetList* list, Item* item);

// The first ordinary item of the list (in chain order, sublists where they stand) whose
// variable name equals the name without regard to case; null when none.
Item* indexedItemWithVarName(SheetList* list, const char* name);
// The items of the list, in chain order, that may depend on `changed`: every
// default-based item with a default text and every item with a "?!" option whose
// target is `changed`'s variable name.
void indexedDependentCandidates(SheetList* list, const Item* changed, std::vector<Item*>& out);
