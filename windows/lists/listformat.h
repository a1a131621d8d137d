// Painting the rows of every list box that shows items (list windows, list fields of
// sheet dialogs, item selection windows) in their display formats (items/displayformat.h),
// the same formats drawing a list's header and its total line; the List Format menus
// through which the user chooses a list's alternate format, and the editing of
// alternate formats in a dialog.
#pragma once
#include <windows.h>

#include "items/displayformat.h"
#include "model/sheet.h"

struct Item;
struct GameSystem;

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

// Draws `length` characters of text between rect.left and rect.right with its top at
// rect.top, aligned by `alignment` (TA_LEFT, TA_RIGHT, TA_CENTER); text too wide ends in
// "..." (only "..." when no character fits). Returns the width drawn (0 for no text).
int drawTextEllipsis(HDC dc, const char* text, int length, const RECT& rect, int alignment);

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
