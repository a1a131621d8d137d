// Finding items in item chains (sublists included unless said otherwise), categories of
// a game system and game systems by name; the program's sort routine and the order of
// items in a chain (with the merging of same-named data-sheet items by priority); and
// the item flag tests that look at an item and its parent sublist.
#pragma once
#include <cstddef>
#include <vector>

#include "model/gamesystem.h"
#include "model/item.h"
#include "model/sheet.h"

// An item reference text, "*0x" and the item's address in hexadecimal, names that very
// item. The address is only ever compared with the items of the searched chain, never
// followed. Null for any other text.
Item* parseItemPointer(const char* text);

// The first item named so (case-insensitive), or the referenced item when the name is
// an item reference and the item is in the chain. An ordinary item matches by name, and
// so does a sublist marked addwholelist while `lookInside` is 0; any other sublist is
// searched inside.
Item* findItem(Item* first, const char* name, int lookInside);
// The item itself when it is in the chain or its sublists, else null.
Item* findItemInTree(Item* first, const Item* item);
// The first item, sublists included, with that automatic id.
Item* findItemByAutoIdInTree(Item* first, int autoId);
// The first item with that automatic id in the sheet's lists, in list order, then in the
// list fields of its dialogs, in dialog and field order.
Item* findItemByAutoId(Sheet* sheet, int autoId);
// The data sheet code of an item as one 32-bit value (0 for none).
DWORD itemDsidValue(const Item* item);
DWORD dsidValue(const char* code);
// The first ordinary item of that name (case-insensitive) with that data sheet code.
Item* findItemWithDsid(Item* first, const char* name, DWORD dsid);
// The first ordinary item with that code whose `original` (or name, without one)
// equals the text.
Item* findOriginalItemWithDsid(Item* first, const char* name, DWORD dsid);
// findItemWithDsid when a code is given and finds one, else findItem.
Item* findItemPreferDsid(Item* first, const char* name, DWORD dsid, int lookInside);
// As findItem with lookInside 0, matching the `original` or the name.
Item* findOriginalItem(Item* first, const char* name);
// The first ordinary item whose varname equals the text (case-insensitive).
Item* findItemByVarName(Item* first, const char* varName);

// Whether the flag is set on the item or on its parent sublist (one level up).
bool isDupExpected(const Item* item);
bool isNoAdjust(const Item* item);
bool isNoPrereq(const Item* item);

// Whether the item has a non-empty prereq, or the category's item attributes hold a
// live table named like the item.
bool itemHasRequirements(const Category* category, const Item* item);
// The same with the category of the list (from its sheet's game system).
bool listItemHasRequirements(const SheetList* list, const Item* item);

// The first category whose name equals the text (exact) or begins with it (not exact),
// both without regard to case.
Category* findCategory(const GameSystem* gs, const char* name, int exact);
// findCategory (exact) in the sheet's game system; without a sheet, "NULL file
// information searching for %s" and null.
Category* findSheetCategory(const Sheet* sheet, const char* name);

// Sorts `count` elements of `size` bytes in place (not stable).
void shellSort(void* base, size_t count, size_t size, int (*compare)(const void*, const void*));
// The sort type that compareItems uses: 0 except while sortItems runs.
extern int currentItemSortType;
// The order of two items (each argument points to an Item pointer) by the current sort
// type: 0 name, 1 cost, 2 class, 3 category, 4 cost with formula items last; any other
// type makes all items equal.
int compareItems(const void* a, const void* b);
// Sorts the chain in place and each sublist's children by its own sort type (except
// sublists marked addwholelist), in exactly the order shellSort with compareItems
// leaves, though through sort keys of the texts made once per sort. With `merge` and
// type 0, of two same-named ordinary items with different priorities the lower one is
// removed (from the category's keyword index first) and freed.
// With a category the keys of each sort are kept in its `sortKeys` for the next sort,
// which makes keys only for texts it has not met (new items, changed names). While the
// category's `chainEdits` stays as a strictly rising sort by name left it, the chains
// are taken to be that order with new items linked after it: only the new items and
// the chain's sublists are looked at, and the new items merged in. Whoever changes the
// category's items otherwise must count the change in `chainEdits`.
void sortItems(Item** head, int type, int merge, Category* category);
// Sorts the items by name in exactly the order shellSort with compareItems (type 0)
// leaves, through keys of the names made once.
void sortItemArray(std::vector<Item*>& items);
// Frees a category's kept sort keys.
void freeSortKeyCache(SortKeyCache* cache);
// Frees them and forgets them (after items were freed without a sort).
void dropSortKeyCache(Category* category);
// The link after the last item of the category's own chain. While the chain begins as
// its last sort left it, the walk starts at the last item that sort's records hold
// (items added since follow it), not at the first.
Item** categoryChainEnd(Category* category);
// Unlinks the data sheet's items from the category's chains into `gone` (in no
// particular order; counted in `chainEdits`): its ordinary items and whole-list sublists go; other sublists stay
// and are searched inside. Through the records the last sort kept, when a chain is as
// that sort left it but for items taken out so, only the records of that id and of
// sublists are looked at; other chains are walked.
void unlinkDataSheetItems(Category* category, int dataSheetId, std::vector<Item*>& gone);

// The game system of that name in the list, created (with its context) when absent;
// the default record for the empty name. Null after reporting.
GameSystem* findGameSystem(const char* name, GameSystem** list);
// Gives the game system its symbol table and evaluation sheet; the table or null.
SymbolTable* initGameSystemContext(GameSystem* gs, const char* name);
// Makes sure the name is known and remembered in the settings ("GameSystems").
void registerGameSystemName(const char* name);
