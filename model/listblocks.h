// The list and dialog blocks of character sheet and template files. Each list of a
// sheet is a `list` block (its settings, then its items); each sheet dialog a `dialog`
// block with its fields, where a `list` field embeds a list block of its own. Reading
// a block defines the variables of the list and of the fields in the sheet's symbol
// table.
//
// Positions and sizes are stored in the writer's screen pixels; the readers scale them
// from the file's pixels per inch (Sheet::pixInX and pixInY, 0 counting as 96) to the
// screen's, x and widths horizontally, y and heights vertically. -1 (no place stored)
// is never scaled.
//
// Readers report their own errors, once, and fail; a failure the token layer had
// already reported travels up silently. Writers return 0 or the first token-layer error
// code.
#pragma once
#include <string>

#include "model/sheet.h"

// Reads a list block after its `list` keyword: the name, the settings and the items (of
// data-sheet id `dataSheetId`) up to `end`. Marks the list in use and links it to the
// sheet. A list without a prompt gets "Total". 1, or 0 after a reported error.
int readSheetList(Sheet* sheet, SheetList* list, int dataSheetId);
// Reads a dialog block after its `dialog` keyword into the sheet's next dialog record,
// which is counted and marked in use before it is read (a failed one is freed with the
// sheet). 1, or 0 after a reported error.
int readSheetDialog(Sheet* sheet);
// Reads one field whose first keyword (`begin` or the kind) was just read and appends it
// to the dialog's fields. 0 when it was added; -3 when it failed (the dialog reader then
// reports the dialog); -8 when the failure was already reported by the token layer.
int readDialogField(Sheet* sheet, SheetDialog* dialog, int keyword);

// One list block, from `list` to `end`.
int writeSheetList(Sheet* sheet, const SheetList* list);
// Every list of the sheet that is in use.
int writeSheetLists(Sheet* sheet);
// Every dialog of the sheet that is in use, with its fields. A field of an unknown kind
// is reported as an internal error and stops the writer with -8.
int writeSheetDialogs(Sheet* sheet);

// Reads a whole string token and keeps at most capacity - 1 characters of it in `dest`
// (a longer text in the file is cut, never left behind as the next token). 0, or the
// token layer's code.
int readSheetTextLimited(Sheet* sheet, char* dest, int capacity);

// Binds a list's change variable to its change expression (`changeexp`); installed by
// the list windows, which own that variable's change callback. While none is installed
// the expression is only kept.
using ListVariableBinder = void (*)(Sheet* sheet, SheetList* list);
extern ListVariableBinder listVariableBinder;

// The value part of the pair at `index` (from 0) of a combo box's values text ("text;
// value;text;value..."). False when the text has fewer pairs.
bool comboValueAt(const char* values, int index, std::string& out);
// The text part of that pair; false in the same cases.
bool comboTextAt(const char* values, int index, std::string& out);
