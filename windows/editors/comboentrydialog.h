// The value list of a combo box field as its property dialog shows it, one row per pair
// ("value<TAB>text"), and the dialog that edits one row.
#pragma once
#include <windows.h>

#include <string>
#include <vector>

// The rows of a value list "text;value;text;value". False (with the rows read so far)
// when a text has no value after it.
bool comboEntryRows(const char* values, std::vector<std::string>& rows);
// The value list of the rows, each "text;value" joined by ';'; false (out untouched)
// when there is no row or a row has no tab.
bool buildComboValues(const std::vector<std::string>& rows, std::string& out);

// comboBoxEntryDlg on the list box of rows: edits the selected row, or inserts one at
// the top when none is selected. The value must be one constant and neither part may
// hold ';' (it separates the pairs). 1 when a row was written, else 2.
INT_PTR runComboEntryDialog(HWND owner, HWND valueList);
