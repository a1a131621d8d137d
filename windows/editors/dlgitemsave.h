// Saving a field's property dialog: every field of the dialog is read and checked
// before the field changes at all, so a refusal (with its message) leaves the field, its
// variable, its control and the dialog's font list as they were and keeps the dialog
// open. When something changed, the field takes the new values, its variable is defined
// again under a new name or given its new expression, its control is updated or made
// anew, and the sheet is marked modified (which empties the undo stack).
#pragma once
#include <windows.h>

#include <string>

#include "windows/editors/dlgitemdialog.h"

// True when the dialog may close: nothing changed, or the field was updated.
bool saveDlgFields(HWND dlg, DlgItemEditData& data);

// Whether the text may name a field's variable: not empty, not beginning with a digit,
// only letters, digits and '_'.
bool isValidDlgItemName(const std::string& name);
