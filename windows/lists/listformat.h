// Painting the rows of every list box that shows items (list windows, list fields of
// sheet dialogs, item selection windows), and the small column language that lays an
// item's texts out in a row: "%[-]n{l|r|c}code" starts a column n character widths from
// the left edge (with '-', from the right edge), "^code" appends a field to the current
// column, "%%" and "^^" stand for themselves. The same language draws a list's header
// and its total line. Also the alternate formats a list or an item carries and the List
// Format menus through which the user chooses one.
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

// The bitmaps, pen and scratch DC every row painter shares; made once with the frame.
struct ListResources {
    HBITMAP closedSublist;        // "closlist"
    HBITMAP openSublist;          // "openlist"
    HBITMAP closedWholeSublist;   // "pdcllist": a sublist added as a whole list
    HBITMAP openWholeSublist;     // "pdoplist"
    SIZE closedSize, openSize, closedWholeSize, openWholeSize;
    HPEN treePen;   // width 0, 0xC0C0C0: the lines joining sublist members
    HDC bitmapDC;   // memory DC the bitmaps are selected into for copying
};
extern ListResources listResources;

// Loads the shared resources from the program's module; false when a bitmap is
// missing, the rest stays usable. freeListResources releases them; both may be called
// again.
bool loadListResources();
void freeListResources();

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

// Draws `length` characters of text between rect.left and rect.right with its top at
// rect.top, aligned by `alignment` (TA_LEFT, TA_RIGHT, TA_CENTER); text too wide ends in
// "..." (only "..." when no character fits). Returns the width drawn (0 for no text).
int drawTextEllipsis(HDC dc, const char* text, int length, const RECT& rect, int alignment);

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

// Draws one line in the rectangle: the item in its chosen format or, without an item,
// the first non-null of the two texts (else "%0ln"), centred vertically on the DC's
// font.
void drawItemFormatted(Sheet* sheet, GameSystem* gameSystem, HDC dc, const RECT& rect, Item* item, bool selectionWindow,
                       const char* textFormat, const char* secondFormat);

// Paints one owner-drawn row: colours, tree lines, the "+" of automatic items, the
// sublist bitmap and the formatted text. `maxItems` 1 marks a list field showing a
// single row (selected only while focused, no focus rectangle); `item` null takes the
// row's item data. Message boxes stay suppressed throughout.
void drawListItem(const DRAWITEMSTRUCT* draw, GameSystem* gameSystem, bool selectionWindow, bool treeLines,
                  int maxItems, Item* item = nullptr);

// The alternate format a list has chosen: 0 for the default, n for its n-th entry. The
// choice lives with the list's window; a list without one shows the default.
int chosenListFormat(const SheetList* list);
void setChosenListFormat(SheetList* list, int number);
// The 1-based number of the first entry named so (ignoring case), 0 for none.
int findAltFormatByName(const AltFormatList* formats, const char* name);
// Chooses the list's format n (0 default; beyond its formats nothing changes), records
// the choice under "AltFormat" as "<game system>\<list>" (the format's name, empty for
// the default) and repaints the list's window. The List Format commands 2000-2099.
void chooseListFormat(SheetList* list, int number);
// Reads the remembered choice back for a list whose window is being created.
void restoreListFormatChoice(SheetList* list);

// The submenu of `menu` (searched depth first) whose first item has the id; null when
// none.
HMENU findSubmenuByFirstId(HMENU menu, UINT id);
// Refills a List Format popup: "Default" (2000) kept, one item per format (2001 +
// index, "&&" shown as "&"), the chosen one checked; without formats "Default" grayed.
void fillListFormatMenu(HMENU menu, int chosen, const AltFormatList* formats);
// The List Format popup at the cursor (command 1137); nothing for a list without
// alternate formats, "Couldn't create menu." when it cannot be made.
void showListFormatPopup(Sheet* sheet, SheetList* list);

// Alternate formats edited in a dialog's combo box; each entry's data is its AltFormat.
// `formats` may be replaced by a new list (or made, for Add); `changed` is set when the
// formats changed.
void fillAltFormatCombo(HWND dialog, int comboId, const AltFormatList* formats, int chosen);
void addAltFormat(AltFormatList*& formats, HWND dialog, int comboId, bool& changed);
void deleteAltFormat(AltFormatList*& formats, HWND dialog, int comboId, bool& changed);
void editAltFormat(AltFormatList*& formats, HWND dialog, int comboId, bool& changed);
