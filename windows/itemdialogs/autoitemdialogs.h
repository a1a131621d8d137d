// The dialogs the automatic-item directives open (items/autodirectives.h reaches them
// through itemHooks): SelOptVal (one value of a value list), ChooseItems (the entries
// of a ?choose), GetItemRef (an item of a list), SetValue (a value for a variable) and
// SetItemName (an item's new name), and GetOptValList (several values of a value
// list, for option values that begin with a quote character). Each is modal, owned by
// the active window and centred over the frame; each returns IDOK or IDCANCEL.
#pragma once
#include <windows.h>

#include <string>
#include <vector>

#include "items/autodirectives.h"

// One row a value list offers: its text and, for a `see` item, the name of the item it
// refers to (empty otherwise).
struct ValueChoice {
    std::string text;
    std::string referred;
};

// Reads the tokens of a value list (',' between them, '\' escaping the next character):
// "*category[:pattern]" gives the names of the category's items that match, "list:pattern"
// those of a sheet list whose name begins with "list", an empty token or "*" nothing,
// any other token itself. Each name once. `source` becomes the category or list named
// last. False after "No data can be found for list %s." when a category is missing.
bool fillValueChoices(Sheet* sheet, const char* tokens, std::vector<ValueChoice>& out, std::string* source);

// SelOptVal: the list's first token is the title. A single entry is taken without
// showing the dialog; a missing category ends it as cancelled.
int runSelOptValDialog(AutoItemState& state, const char* valueList, std::string& chosen);
// ChooseItems: on OK the chosen entries are marked.
int runChooseItemsDialog(AutoItemState& state, ChoiceList& choices, int cost);
// GetItemRef: an item of the target list (else the list) that has a variable name and
// matches the category pattern.
int runGetItemRefDialog(AutoItemState& state, const char* pattern, const char* prompt, Item** chosen);
// SetValue: a value from the value list or typed; a single entry is taken at once.
int runSetValueDialog(AutoItemState& state, const char* prompt, const char* valueList, std::string& value);
// SetItemName: renames the item on OK (an empty name is refused with a message).
int runSetItemNameDialog(Item* item, const char* prompt);
// GetOptValList: the specification begins with a quote character; the text up to the
// next one is the separator, the next character after blanks the token delimiter, the
// first token the title. The result's pieces are selected at first; on OK the result is
// the edit text and the selected rows joined by the separator.
int runGetOptValList(Sheet* sheet, std::string& result, const char* specification);

// The cost a data item would have on the sheet at that level (none: "0"), computed on a
// copy that touches none of the sheet's variables. False when the copy failed.
bool computeTrialCost(Sheet* sheet, SheetList* list, const Item* data, const char* level, double* cost);

// While a script runs, asks "Do you wish to cancel?" and, on Yes, asks the script to
// stop; true when the dialog may close.
bool confirmScriptCancel(HWND owner);
