// Comparing an item's value with a number, and counting the items of a tree that
// compare so and carry a category: the tests behind requirement counts, category
// counts and the expression built-ins that count items.
#pragma once
#include "model/item.h"
#include "model/sheet.h"

// Whether the item's value compares with the integer by the operator (1 "<", 2 "<=",
// 3 "=", 4 ">=", 5 ">", in compareValues order). The value is the total cost of an
// item without a cost formula; otherwise its evaluated level when it belongs to a sheet
// or no sheet is given; otherwise its value text evaluated in the given sheet with the
// item as context (an error is shown and gives false). An unknown operator shows "error
// in compareItemvalue" and gives false.
bool compareItemvalue(Item* item, int op, int value, Sheet* sheet);
// The items of the tree, sublists and their children alike, other than `excluded`,
// whose value compares so (op 0: every value; compared without a sheet) and that match
// the category pattern (null: every item; a leading '*' of the pattern is skipped).
int countMatchingItems(Item* first, const Item* excluded, const char* pattern, int op, int value);
