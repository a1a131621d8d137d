// Edit Properties: every field of one item edited in a tabbed property sheet, on a copy
// that replaces the item only when the sheet ends with OK and the copy differs.
#pragma once
#include <windows.h>

#include <string>
#include <vector>

#include "model/item.h"
#include "model/sheet.h"

// Runs "Edit Properties: <name>" on a copy of the item (a sublist is copied without
// its children). `listNames` are the windows its requirements may name, listIndex the
// item's own list among them. `dataSheet` tells that the item belongs to a data sheet,
// which keeps its original name and whose requirement values stay text. The edited
// copy, with no expression variables, for the caller to place or free; null when
// cancelled or the copy could not be made.
Item* runItemPropertySheet(HWND parent, const Item* item, const std::vector<std::string>& listNames, int listIndex,
                           bool dataSheet);

// The list window's Edit Properties on the item at the row. A sublist's children are
// set aside while it is edited and end under the item that stays (the edited copy on
// OK, the old item otherwise), with its row closed. A changed item replaces the old
// one in place, marks the sheet modified and empties its undo stack; an unchanged or
// cancelled edit leaves the sheet as it was.
void editItemProperties(HWND parent, Sheet* sheet, SheetList* list, HWND listBox, int row);
