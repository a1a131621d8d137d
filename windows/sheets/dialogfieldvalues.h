// The values of sheet dialog fields, both ways. A field shows its variable's value
// (formatDlgItemValue, model/dlgitemtext.h, refreshed by the variable's change
// callback); a typed value goes back through setDlgItemValue: extracted through the
// display format, tested against the field's and the dialog's checks, made the
// variable's expression (which recomputes every dependent field) and remembered as the
// field's text. Scripts and other
// subsystems set field values through the same entry.
#pragma once
#include <windows.h>

#include <string>

struct Sheet;
struct DlgItem;
struct SheetDialog;
struct Variable;

// The change callback of edit-variable and formula fields (userData is the DlgItem):
// shows the new value, writing the control only when its text differs. "Got NULL file
// info pointer" without a sheet; nothing while the dialog has no window; "Dialog item
// window not valid for %s" when the control is gone.
int refreshDlgItemValue(Variable* variable, void* userData);
// The change callback of picture switches: repaints the control.
int repaintPictureSwitch(Variable* variable, void* userData);

// Sets a field's value from a text. `check` runs the field's check (the dialog's
// default check when it has none) and the dialog's check; `extract` reads the value
// through the display format and reverse formula first. 1 when the value was taken,
// else 0 after a message (or a beep with "NoBadValueDlg"); `rejected` is set only when a
// check refused the value, and the field then shows its stored value again. `unchanged`
// (may be null) tells that an edit field got its own text, or an edit-variable field its
// own number, back, so nothing was done. Edit and edit-variable fields mark the sheet
// modified keeping the undo stack; other kinds mark it as an ordinary change.
int setDlgItemValue(Sheet* sheet, DlgItem* item, const char* text, bool check, bool extract, int* rejected,
                    bool* unchanged = nullptr);
// The value text of a typed text: the text itself without a display format; else the
// numbers found in it (runs of digits, at most 10) through the reverse formula ($0 the
// typed text, $1-$9 the numbers, "\" quotes the next character), or the first number.
// 1, or 0 after an error message.
int extractDlgValue(Sheet* sheet, DlgItem* item, const char* text, std::string& value);
// Commits what was typed into an edit or edit-variable field whose changed flag is set:
// when the new value is taken, the former text goes on the undo stack with the sheet's
// modified flag from before. 1 when nothing failed. `changed` (may be null) tells
// whether a new value was taken.
int commitEditValue(Sheet* sheet, DlgItem* item, HWND control, int* rejected, bool* changed = nullptr);
// Shows the field's stored value again and clears its changed flag.
void revertEditText(Sheet* sheet, DlgItem* item, HWND control);
// Sets the field to its default value (checks on, no extraction); 1 when it has none.
int resetDlgItem(Sheet* sheet, DlgItem* item, HWND control, int* rejected);
// Whether the dialog's check accepts the sheet's current values (asking the user when
// it does not and the check is not strict). 1 without a check or with "CheckReq" off.
int checkDialogValue(Sheet* sheet, SheetDialog* dialog);
// Asks "Unacceptable Value" about a refused value: OK only when strict, else OK and
// Cancel, where a message accepted once is not asked again while the same control is
// being checked. 1 OK, 2 Cancel.
int askUnacceptableValue(HWND owner, HWND control, const char* message, bool strict);
// An edit field got the focus: when it is not the control whose accepted messages are
// remembered, they are forgotten.
void noteEditFieldFocus(HWND control);

// Adds the pairs of the combo box's value list ("text;value;text;value") with their
// pair numbers as entry data, then selects the current pair. False when a text has no
// following ';' (the list cannot be read).
bool fillComboValues(DlgItem* item);
// The entry whose data is the current pair number, or -1.
int findComboEntry(DlgItem* item);
// The value and the text of pair n of a value list; false when there is no pair n.
bool getComboValueAt(const char* list, int n, std::string& value);
bool getComboTextAt(const char* list, int n, std::string& text);
// Takes the pair of the control's entry as the field's value; the dialog check may
// refuse it, and the former pair is then selected again. 1 when taken.
int selectComboIndex(Sheet* sheet, DlgItem* item, int entry);
// Takes the first pair whose text equals the text (ignoring case); 1 when one matched.
int selectComboByText(Sheet* sheet, DlgItem* item, const char* text);

// A check box from a text: checked (value 1) for a non-zero integer, else 0. Returns 1.
int setCheckboxValue(Sheet* sheet, DlgItem* item, const char* text);
// Takes over the control's new check state when the dialog check accepts it, marking
// the sheet modified; else puts the former state back.
void checkboxClicked(Sheet* sheet, DlgItem* item);
