// The option edit dialogs: the full editor "editAdjDlg" (every field of an option) and
// the short "EditOption" (value and qualifier of an item's option on a sheet), both on
// an OptionEditRecord that the caller fills before and turns back into an option after.
// The sheet and item they work for are optionEditTarget's (items/optionstep.h).
#pragma once
#include <windows.h>

#include <string>

#include "items/optioneditrecord.h"

// Results besides IDOK and IDCANCEL: the short dialog's "&Modify", which asks for the
// full editor on what was entered.
constexpr INT_PTR kOptionEditModify = 120;

// Runs the full editor (`full`) or the short dialog on the record. IDOK with the record
// rewritten, IDCANCEL, kOptionEditModify (short dialog only), -1 when it cannot be made.
INT_PTR runEditAdjDialog(HWND owner, OptionEditRecord& record, bool full);

// The dialog for an option of an item on a sheet. Not quick: the full editor. Quick, by
// the record's value type: 1 a file path (chooseOptionFile), 2 to 7 nothing at all,
// 0 the short dialog, whose "&Modify" goes on to the full editor. 1 when the record was
// changed (OK, or a file chosen), another value otherwise.
int runOptionEditDialog(HWND owner, OptionEditRecord& record, bool quick);

// Lets the user choose a character sheet file for an option whose value is a file path.
// The value becomes the path as the sheet stores it (relative to its folder when it
// lies below it), and the sheet's associated files lose the old value and gain the new.
// 1 when a file was chosen; 0 on cancel (after "Can't get file name (error %ld)" when
// the file dialog failed).
int chooseOptionFile(HWND owner, OptionEditRecord& record);

// Lets the user choose an item for an option by its item-selection pattern (option
// references substituted first): "'..." a value specification for the option-value list
// dialog, "*Category: filter" an item of that game-system category in the select-item
// dialog, the filter narrowing it. True with the chosen text in `out`; false for an
// empty pattern, on cancel, or after saying why nothing could be chosen.
bool chooseOptionItem(HWND owner, const char* pattern, std::string& out);
// chooseOptionItem, the chosen name written into the value field.
void browseOptionItem(HWND owner, HWND valueField, const char* pattern);

// Writes into the dialog's "Text" line the record's expression with "x" the value text,
// evaluated for the item being edited; an empty expression shows nothing, an error its
// message.
void showAuxCostPreview(HWND dialog, const OptionEditRecord& record, const char* valueText);
