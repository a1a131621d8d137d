// Edit Requirement: one term of a requirement text (an expression, an item, with a
// value or an option, or a count of items in a list, a category or of categories) as
// the requirements page of the item property sheet edits it.
#pragma once
#include <windows.h>

#include <string>
#include <vector>

#include "items/prereq.h"
#include "model/gamesystem.h"
#include "model/item.h"
#include "model/sheet.h"

// What the item property sheet shares with its requirement editing.
struct ItemPropertyContext {
    Sheet* sheet = nullptr;   // null while a data sheet item is edited
    Item* item = nullptr;     // the item (copy) being edited
    std::vector<std::string> listNames;
    int currentList = -1;   // index into listNames, -1 for none
    GameSystem* gameSystem = nullptr;
    char** prereq = nullptr;   // the owned requirement text the page replaces (null: empty)
};

// Runs the dialog on the term; on IDOK the term holds what the dialog shows (its NOT
// mark and link kept), on IDCANCEL it is as it was.
INT_PTR runEditRequirementDialog(HWND owner, ItemPropertyContext& context, Prereq& term);
