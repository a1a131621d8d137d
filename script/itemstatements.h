// The script statements that put items into the destination sheet's lists and change
// the item a script added last: add and addnoauto, the option statements, set, exclude,
// resetcurrentitem, edititem, deleteoption and deleteitem. The work on the items is done
// by the item layer (items/listinsert.h, items/itemvalue.h, items/optionadjust.h ...);
// these read their arguments, choose the item and call it in a fixed order.
// Handlers follow the statement contract of script/dispatcher.h.
#pragma once

struct SymbolTable;
struct Sheet;
struct SheetList;
struct Item;

// Sets the item's level text again and recomputes it: the text becomes a copy of
// `level` (null clears it; an equal text is left alone), its cost modifiers and total
// cost are computed, setItemValue runs with the text and the two switches, the evaluated
// level follows the value and the totals are updated. False when the item belongs to no
// sheet, the text cannot be copied ("Error copying expression for %s") or setItemValue
// fails.
bool setItemLevelText(Sheet* sheet, SheetList* list, Item* item, const char* level, int adjust, int validate);

// `add` (runAutomatic 1) and `addnoauto` (0), from the position after the keyword.
const char* executeAddItem(SymbolTable* table, Sheet* source, Sheet* destination, const char* pos, char* buffer,
                           int capacity, bool runAutomatic);

// Runs the `option` or `addoption` statement (`code`, its keyword just read, `pos`
// after it) on the item, and every option, addoption and optqualifier statement that
// directly follows it; ends with the item recomputed. The position after the last
// statement of the chain, or null after one report. Refuses a read-only current item.
const char* runOptionChain(int code, Item* item, SymbolTable* table, Sheet* source, Sheet* destination, const char* pos,
                           char* buffer, int capacity);

// `option` and `addoption` as statements of their own: the chain on the last item
// added ("No current item for option (processing %s)" / "No current item for option").
const char* executeOptionStatement(SymbolTable* table, Sheet* source, Sheet* destination, const char* pos, char* buffer,
                                   int capacity, int code);

// `optioncategory`, `optiondisplayoutput` and `optionitemref` (by `code`).
const char* executeOptionData(SymbolTable* table, Sheet* source, Sheet* destination, const char* pos, char* buffer,
                              int capacity, int code);

// `addautoitems` text [',' result variable] {',' flag} ';': the automatic items of a
// text for the last item added.
const char* executeAddAutoItems(SymbolTable* table, Sheet* source, Sheet* destination, const char* pos, char* buffer,
                                int capacity);

// `deleteoption`, `deleteitem`, `edititem`, `exclude`, `resetcurrentitem` and `set`.
const char* executeDeleteOption(SymbolTable* table, Sheet* source, Sheet* destination, const char* pos, char* buffer,
                                int capacity);
const char* executeDeleteItem(SymbolTable* table, Sheet* source, Sheet* destination, const char* pos, char* buffer,
                              int capacity);
const char* executeEditItem(SymbolTable* table, Sheet* source, Sheet* destination, const char* pos, char* buffer,
                            int capacity);
const char* executeExclude(const char* pos);
const char* executeResetCurrentItem(const char* pos);
const char* executeSet(SymbolTable* table, Sheet* source, Sheet* destination, const char* pos, char* buffer,
                       int capacity);
