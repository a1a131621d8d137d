// Adjustments: what an item does to the rest of its sheet while it is on it.
//
// An adjustment text is a list of terms "name op expression" separated by ';', with op
// one of '+', '-' (added to the variable's adjustment, evaluated once), '*', '/' (a live
// factor on the variable's expression) and '=' (the variable's expression replaced). A
// name with ':' that is not a variable ("Skills:Combat+1") is a category bonus of a
// list. Everything after a '!' is the removal part, applied when the item leaves the
// sheet; without one the adding part is applied inverted ('+' and '-' subtract what
// they added, '*' and '/' exchange, '=' sets the variable to 0).
//
// The category bonuses of a list (model/categorybonus.h) reach the items already on it
// and those added to it later.
#pragma once
#include "model/categorybonus.h"
#include "model/item.h"
#include "model/sheet.h"

// Applies (`adding` non-zero) or undoes one adjustment text for the item; `x` replaces
// the token "x". Terms run from left to right; a term that cannot define its variable
// is skipped after its message, any other error abandons the rest of the text. When an
// add stopped part-way, undoing the same text for the same item later (without a
// removal part) inverts only the terms that were applied. Returns 0.
int applyAdjustmentText(Sheet* sheet, Item* item, int adding, const char* text, int x);
// Forgets what is remembered about texts of this item that were applied only in part
// (for code that frees an item without undoing its adjustments).
void forgetPartialAdjustments(const Item* item);
// The same for every item of a sheet being freed: an item later made at a freed item's
// address must not inherit its record.
void forgetSheetPartialAdjustments(const Sheet* sheet);

// Adds the amount under a bonus name "list:pattern": to the list's bonus of that
// pattern and to the matching items already on the list.
void addCategoryBonus(Sheet* sheet, const char* bonusName, double amount);
// Applies every bonus of the list to one item being added (`adding` non-zero) or
// removed (the values subtracted).
void applyListBonuses(Sheet* sheet, SheetList* list, Item* item, int adding);
// Applies one bonus amount to every item of a chain that matches (sublists are walked,
// not adjusted themselves).
void applyBonusToItems(Sheet* sheet, Item* first, const char* pattern, double amount);
// Whether the pattern matches the item (its variable name, name or original name as a
// whole, else its categories); when it does and the item has a value variable, the
// amount is added to that variable's adjustment and the item's totals follow.
bool applyBonusToItem(Sheet* sheet, Item* item, const char* pattern, double amount);
// The bonus of that pattern name in the list's chain (case-insensitive), or null.
CategoryBonus* findCategoryBonus(SheetList* list, const char* name);
// The sum of the bonuses of the named list (by name prefix) whose patterns match the
// category text; 0 when there is no such list.
double sumCategoryBonuses(Sheet* sheet, const char* listName, const char* categories);
