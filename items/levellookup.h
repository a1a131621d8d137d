// The level text a list shows for an item through its lookuparray.
#pragma once

struct Item;

// The text a list shows for the item's level through its lookuparray, or null. An
// inline list "$text;value;text;value..." gives the text of the first value (an item
// expression) equal to the item's level, itself evaluated when it begins with '$'; any
// other lookuparray names an array variable of the sheet laid out text, value, text,
// value... Expression errors are shown and give null. The text lives in one program-
// wide buffer until the next call (or, for an array, in the array).
const char* getLookupText(Item* item);
