// The display formats in which items are laid out in a row, on screen and in print: the
// small column language "%[-]n{l|r|c}code" that starts a column n character widths from
// the left edge (with '-', from the right edge), "^code" that appends a field to the
// current column, "%%" and "^^" standing for themselves; the field codes of an item's
// texts; and which format an item is shown in, with the alternate formats a list or an
// item carries.
#pragma once
#include <windows.h>

#include "model/sheet.h"

struct Item;
struct GameSystem;

// A row has room for this many columns; column codes beyond them add their text to the
// last column.
constexpr int kMaxListColumns = 10;
// Capacity of a row's text and of one field's text, terminator included.
constexpr int kListRowTextSize = 1024;

// One column of a laid-out row.
struct ListColumn {
    int left;        // x where the column starts
    int right;       // x where it ends (the next column's left less one character width)
    int alignment;   // TA_LEFT, TA_RIGHT or TA_CENTER
    int start;       // offset of its text in the row's text buffer
    int length;      // characters of its text
};

// Lays `format` out for the item (null: the item codes give nothing): the row's text
// goes into `buffer` (bufferSize characters, always terminated) and one record per
// column into `columns` (room for maxColumns, at least 1). Positions are measured from
// `rect` with `charWidth` per character; columns come back sorted by their left x, each
// ending one character width before the next and the last at rect.right - 4. Text
// before the first column code starts at rect.left. Returns the number of columns.
// Allocates nothing unless the format holds an expression ('x') or option ('o') field.
int formatListItem(Sheet* sheet, GameSystem* gameSystem, Item* item, ListColumn* columns, int maxColumns,
                   const char* format, char* buffer, int bufferSize, const RECT& rect, int charWidth,
                   bool useDisplayNames);

// The text of the field code at *cursor into `buffer` (size characters, terminated);
// *cursor moves past the code and, for 'o' and 'x', past the delimited name or
// expression (never beyond the format's end). Returns the text's length. Unknown codes
// give nothing; an unknown option "??", an expression that fails "???".
int formatItemField(Sheet* sheet, GameSystem* gameSystem, const char** cursor, Item* item, char* buffer, int size,
                    bool useDisplayNames);

// The item's categories and then its options' categories, ';'-separated entries with
// leading blanks skipped and those beginning with '*' left out, joined by ", ", into
// the buffer; null when there are none.
const char* buildCategoriesText(Item* item, char* buffer, int size);

// The display format an item is drawn in: its selection format (selection windows) or
// display format, else its list's item format or the built-in default; outside
// selection windows the chosen alternate format of the item's list takes precedence.
// "$!" in an alternate format becomes the item's unnamed alternate format (or "^n");
// such a format is built in `scratch` (size characters). Never null.
const char* chooseItemFormat(Item* item, bool selectionWindow, char* scratch, int size);

// The alternate format a list has chosen: 0 for the default, n for its n-th entry. The
// choice lives with the list's window; a list without one shows the default.
int chosenListFormat(const SheetList* list);
void setChosenListFormat(SheetList* list, int number);
// The 1-based number of the first entry named so (ignoring case), 0 for none.
int findAltFormatByName(const AltFormatList* formats, const char* name);
