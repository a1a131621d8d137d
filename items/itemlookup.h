// The questions the built-in functions, several script statements and the die roller
// ask about items, their options and dialog fields: whether an item has an option whose
// value compares in a given way, the n-th item of a list, the value or display text of
// an item's option, what a dialog field holds. (The dice themselves: rollDice in
// lang/dicespec.h.)
//
// Names compare without regard to case; an option is found by its name or its alias.
#pragma once
#include <string>

#include "lang/exprvalue.h"
#include "model/item.h"

struct Sheet;

// Tests the item against a category pattern, or, for "@name op expression", its
// options: op is = != <> > >= < <=; the expression is evaluated for the tested item
// (the context item as second item) and an option of that name must compare so. A bare
// "@name" holds when the tested item has an option of that name. An empty test, a '!'
// without '=', or an item without a sheet ("Unable to make aggregate comparison: item
// has no file information.") give false.
bool matchItemOption(Item* context, Item* tested, const char* test);
// The n-th (from 1) ordinary item of the list in reading order, sublists entered in
// place; `counter` carries the count through the recursion (start it at 0).
Item* findNthItem(Item* first, int n, int* counter);
// Whether an item of that name (sublists entered) has an option of that name, with a
// value equal to `wanted` when one is given.
bool findOptionValue(Item* first, const char* itemName, const char* optionName, const ExprValue* wanted);
// The option's stored value as a new text value (integer 0 when the item has no such
// option, its inherited options included). 1, or 0 on failure.
int getItemOptionValue(const char* name, Sheet* sheet, Item* item, ExprValue* value);
// The option's display text as a new text value: for a formula option its result, for
// a switched-off option "0". 1, or 0 on failure (-40 "Unable to format expression
// option." for a failing formula).
int getItemOptionText(const char* name, Sheet* sheet, Item* item, ExprValue* value);
// What a dialog field of the sheet holds (a dialog name that is empty or null looks in
// every dialog). `found` tells whether the field has a value; the value is a new copy.
// 1, or 0 when out of memory.
int getDlgItemValue(Sheet* sheet, const char* dialogName, const char* fieldName, bool* found, ExprValue* value);
