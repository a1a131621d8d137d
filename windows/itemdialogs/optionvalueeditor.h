// The option value editor: picks the form of an option's value text (plain text, a
// list of choices, an item reference, a toggle, an entered expression, an option set)
// and fills in its parts instead of the user typing the syntax; the check-expression
// dialog; and the combo box of target items that the option dialog shows.
#pragma once
#include <windows.h>

#include <string>

#include "items/optioneditrecord.h"
#include "model/item.h"

// One list entry from its parts: "label, value", or the one part that is given.
std::string makeOptionListEntry(const std::string& label, const std::string& value);
// An entry read back: label before the first comma, value after the blanks that follow
// it; without a comma the whole entry is the label.
void splitOptionListEntry(const std::string& entry, std::string& label, std::string& value);

// "editOptionValue": on OK the record's value text is rewritten in the chosen form.
// IDOK or IDCANCEL (-1 when the dialog cannot be made).
INT_PTR runEditOptionValueDialog(HWND owner, OptionEditRecord& record);
// "optionCheckExpression": on OK the record's check text is rewritten.
INT_PTR runOptionCheckExpressionDialog(HWND owner, OptionEditRecord& record);

// Adds to the combo box, depth first through sublists, the name of every item from
// `first` on that has a variable name, is not `excluded` and (for a non-empty pattern)
// matches the category pattern; the item is the entry's data. The number added.
int fillOptionCombo(const Item* excluded, HWND combo, Item* first, const char* pattern);
// Selects the first entry whose item's variable name equals the name (without regard
// to case); nothing is selected when none does.
void selectOptionCombo(HWND combo, const char* varName);
