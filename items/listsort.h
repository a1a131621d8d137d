// Sorting the items of one chain of a list (its top level or one sublist's members) by
// name, class, cost, level, category or the value of a named option, optionally
// reversed, with sublists kept together at the beginning or the end, and optionally
// inside every sublist too. The Sort command and the script language's sort use it.
#pragma once
#include <windows.h>

#include <string>

#include "model/item.h"
#include "model/sheet.h"

// The sort types, numbered as the Sort dialog's buttons.
enum : int {
    SORT_BY_NAME = 101,
    SORT_BY_CLASS = 102,
    SORT_BY_COST = 103,
    SORT_BY_LEVEL = 104,
    SORT_BY_CATEGORY = 105,
    SORT_BY_OPTION = 106,
};
// Where sublists go: among the items, before them or after them.
enum : int { SUBLISTS_INTERSPERSED = 0, SUBLISTS_FIRST = 1, SUBLISTS_LAST = 2 };

struct SortSettings {
    int type = SORT_BY_NAME;
    bool reverse = false;
    int sublistPosition = SUBLISTS_INTERSPERSED;
    bool recursive = false;
    std::string optionName;   // for SORT_BY_OPTION, at most 255 characters
};

// The settings the last sort ran with (compareItemsForSort reads them).
extern SortSettings currentSortSettings;

// Negative, 0 or positive by the current settings. Equal keys (and the name type) are
// decided by the names, compared ignoring case and a leading ignored word. An item
// without a class (category) comes first by those types also in reverse order; an item
// without the option counts as an empty integer value.
int compareItemsForSort(const Item* a, const Item* b);

// Sorts the chain at *head in place (positions renumbered) with the given settings, and
// with `recursive` the members of every sublist in it too. With a list box that shows
// the chain, the chain's open sublists are closed first and its rows replaced in the
// new order, the first of them current. The sheet is marked modified. False after
// "Insufficient memory." (the chain as it was, its sublists closed).
bool sortItemList(Sheet* sheet, HWND listBox, Item** head, const SortSettings& settings);

// Adds to the combo box every option name of the chain's items from `first` on (and of
// the members of their sublists) that it does not hold yet.
void fillSortOptionCombo(HWND combo, const Item* first);
