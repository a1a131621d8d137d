// The display side of sheet dialog fields: the text a field shows for its variable's
// value, the refresh when that variable changes, and the entries of combo boxes. The
// other direction (commits of typed values, checks, undo) is not here yet.
#pragma once
#include <windows.h>

#include <string>

struct Sheet;
struct DlgItem;
struct Variable;

// The display text of an edit-variable or formula field: through its display format
// (the token x replaced by the value text, then evaluated; on an error the plain value
// text), a text value of an edit-variable field without a format in quotes ('%s' when
// it holds a double quote, else "%s"), else the value's text.
std::string formatDlgItemValue(Sheet* sheet, DlgItem* item);

// The change callback of edit-variable and formula fields (userData is the DlgItem):
// shows the new value. "Got NULL file info pointer" without a sheet; nothing while the
// dialog has no window; "Dialog item window not valid for %s" when the control is gone.
int refreshDlgItemValue(Variable* variable, void* userData);
// The change callback of picture switches: repaints the control.
int repaintPictureSwitch(Variable* variable, void* userData);

// Adds the pairs of the combo box's value list ("text;value;text;value") with their
// pair numbers as entry data, then selects the current pair. False when a text has no
// following ';' (the list cannot be read).
bool fillComboValues(DlgItem* item);
// The entry whose data is the current pair number, or -1.
int findComboEntry(DlgItem* item);
