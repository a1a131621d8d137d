// The ?directives of automatic-items texts (items/autoitems.h): conditions (?if,
// ?elseif, ?else, ?endif), random picks, pending options, adjustments and categories
// for the next items, the target list and source category, the user's choices among
// items (?choose and its kin), and changes to the item whose automatic items run, to
// variables and to dialog fields. The dialogs they open are reached through itemHooks.
#pragma once
#include <windows.h>

#include <string>
#include <vector>

#include "items/autoitems.h"
#include "model/keywords.h"

// One entry of a ?choose.
struct ChoiceEntry {
    bool chosen = false;
    bool forceAdd = false;
    bool addToValue = false;   // raise the existing item instead of adding one
    std::string reference;     // the item reference (prefixes read off)
    std::string level;         // the level text after '='
    bool hasLevel = false;
};

// The entries of one ?choose and how many of them to choose (maximum 0: no limit).
struct ChoiceList {
    std::string title;
    std::vector<ChoiceEntry> entries;
    int minimum = 0;
    int maximum = 0;
};

// The directive names and their identifiers (0 to 44), sorted by name.
constexpr int autoItemModifierCount = 46;
extern const KeywordEntry autoItemModifiers[autoItemModifierCount];

// Runs one directive whose name has been read; `pos` is just past the name's
// delimiter and `delimiter` that delimiter (':' or ';'). Returns where the run goes on,
// or null after an error (shown). A user's Cancel sets *stop.
const char* runAutoItemModifier(Sheet* sheet, SheetList* list, HWND listBox, AutoItemState& state, AddItemLink* chain,
                                const char* pos, char delimiter, const std::string& name, int* stop);

// ?choose and its kin: mode 0 choose, 1 unique, 2 random; with `cost` the entries show
// their costs. The position after the directive, or null after an error.
const char* chooseAutoItems(Sheet* sheet, SheetList* list, HWND listBox, AutoItemState& state, AddItemLink* chain,
                            const char* pos, int mode, int cost, int* stop);

// The category ?choose entries are taken from: ?cat, else the owner's original
// category, else the list's.
std::string choiceCategoryName(const AutoItemState& state);

// How many entries ?randsel draws for a count of minimum to maximum: from the minimum up
// to one less than a larger maximum (the maximum itself when it is not larger), at most
// `available`.
int randomChoiceCount(int minimum, int maximum, int available);
// Stores a value chosen for ?setval as the variable's text value (defined with "0"
// first when missing). 1; 0 after "Unable to define variable %s".
int storeSetValue(Sheet* sheet, const char* variable, const std::string& value);

// Sets an option of the item whose automatic items run ("name[display]", value): the
// owner's adjustments are undone around the change. 1; 0 after a message.
int setOwnerOption(AutoItemState& state, const std::string& spec, const std::string& value);
