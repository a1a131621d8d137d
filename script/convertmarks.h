// The marks a conversion keeps on the items of the old sheet and the options of the new
// one: an item is "converted" once a statement has carried it into the new sheet or
// otherwise handled it; an option is "set by script" once a copy or a statement has
// assigned it. At the end of a conversion the items still unmarked are counted and may
// be listed in the new sheet.
#pragma once
#include <windows.h>

struct Sheet;
struct SheetList;
struct Item;

// Item::flags1 bit 5 and OptionLeaf::flags bit 1.
constexpr DWORD itemConvertedFlag = 1u << 5;
constexpr DWORD optionSetByScriptFlag = 1u << 1;

// Clears the converted mark of every item and the set-by-script mark of every option of
// the sheet's lists and of the list fields of its dialogs, sublist members included.
void markUnconverted(Sheet* sheet);
// The number of items without the converted mark (sublists themselves not counted);
// clears the option marks.
int countUnconverted(Sheet* sheet);
// Clears the set-by-script mark of every option of the sheet's items.
void clearScriptOptionMarks(Sheet* sheet);
// For each item of the chain (members of sublists in their place) that lacks the
// converted mark, adds a plain item "Unconverted: name-level" (or "Unconverted: name"
// without a level text) at the end of the destination list and marks the old item
// converted. False after "Insufficient memory." or a failed value.
bool addUnconvertedItems(Item* chain, Sheet* destination, SheetList* list);
