// The controls of a sheet dialog: each field (DlgItem) of a SheetDialog becomes a real
// control in the dialog's window, with its font, colours and stretch layout; owner-drawn
// kinds are painted here, and everything the window made is released when it goes.
//
// A field's control has the id 20000 plus its creation index (its place in the dialog's
// field list) and holds the DlgItem in its user data. What the window makes for its
// controls (fonts, brushes, the layout, each field's rectangle and saved selection)
// lives in a DlgWindowData kept for the dialog while its window exists.
#pragma once
#include <windows.h>

#include <map>
#include <memory>
#include <string>

#include "model/sheet.h"
#include "services/resizelayout.h"

// DlgItem::flags the window sets besides those the reader sets (model/sheet.h).
enum : DWORD {
    DLGITEM_DEFAULTWEIGHT = 1u << 5,   // the value equals the default: the contrast weight is shown
    DLGITEM_MULTILINE = 1u << 6,       // an edit field tall enough to be multi-line
    DLGITEM_SCRIPTRUNNING = 1u << 8,   // its script is running now
};

// Control ids of fields start here.
constexpr int kDlgItemFirstId = 20000;

// What the window keeps for one field while the dialog is open.
struct DlgItemWindowData {
    int position = -1;     // creation index; the control id is 20000 + position
    RECT rect = {};        // the control in the dialog's client coordinates
    short fontIndex = 0;   // the font chosen: 0 the dialog font, k entry k of the font list
    DWORD selStart = 0;    // the edit selection saved when the focus left
    DWORD selEnd = 0;
    HBRUSH brush = nullptr;               // its own background brush, made on first use
    SkinPicture* textPicture = nullptr;   // picture switch: the picture a text value named
    std::string textPath;                 // and its path
    // The dialog editor's marks and the control's own procedure while it edits.
    bool selected = false;
    bool numbered = false;   // given its place in the tab order already
    WNDPROC savedProc = nullptr;
};

// What the window keeps for its dialog.
struct DlgWindowData {
    HFONT font = nullptr;           // the dialog font (null: the system font)
    HFONT contrastFont = nullptr;   // its opposite weight, made on first use
    int charWidth = 0;              // average character width and height of the dialog font
    int charHeight = 0;
    HWND focusedControl = nullptr;          // the control that last had the focus
    std::unique_ptr<ResizeLayout> layout;   // null when no field stretches
    std::map<const DlgItem*, DlgItemWindowData> items;
    std::map<HFONT, int> fontHeights;   // text heights of the fonts the fields use, measured once
    bool editMode = false;              // the dialog editor has the window
    int editState = 0;                  // DlgEditState, windows/editors/dialogeditor.h
    SIZE outerSize = {};                // the window's size as the editor last recorded it
};

// The window data of a dialog whose controls are built, or null.
DlgWindowData* dlgWindowData(const SheetDialog* dialog);
// The window data kept for a dialog record moves with it to another place (the sheet's
// dialogs after the one deleted move down).
void moveDlgWindowData(const SheetDialog* from, const SheetDialog* to);
// The data of a field of an open dialog, or null.
DlgItemWindowData* dlgItemWindowData(const DlgItem* item);

// Builds every control of dialog n in the window, sizes the window to the dialog's
// client size and returns that window size. The sheet's modified flag is as before.
// 1, or 0 when a control could not be made (after its message).
int buildDlgWindow(HWND window, Sheet* sheet, int n, SIZE* windowSize);
// Makes the control of one field at the creation index. 1, or 0 after "Error creating
// dialog control" (or the value list's own message for a combo box).
int createDlgItemControl(HWND window, Sheet* sheet, SheetDialog* dialog, int n, DlgItem* item, int position);
// Sizes the window so that its client area has the dialog's client size, keeping its
// position; the window size through windowSize (may be null).
void sizeDlgWindow(HWND window, SheetDialog* dialog, SIZE* windowSize, bool repaint);
// (Re)builds the resize layout from the stretching fields; none when nothing stretches.
void layoutDlgItems(SheetDialog* dialog);
// Stores the window's client size and the controls' rectangles back into the dialog.
void recordDlgItemRects(SheetDialog* dialog);
// Control ids 20000 + list position and Z order in list order.
void renumberDlgItems(SheetDialog* dialog);

// The font a font record describes on the window's screen, or null for a size of 0 or
// less; with `contrast` the opposite weight.
HFONT createDlgFont(HWND window, const FontSpec& spec, bool contrast = false);
// Average character width and height of the font (the window's default font for null).
void getFontMetrics(HFONT font, HWND window, int* charWidth, int* charHeight);
// Chooses a field's font index (fixed index, else its font expression, limited to the
// font list) and returns that font; a bad expression shows "Bad font expression: %s".
HFONT chooseDlgItemFont(Sheet* sheet, SheetDialog* dialog, DlgItem* item);
// Gives the field's control its font; an edit-variable field also its default weight.
void setDlgItemFont(Sheet* sheet, SheetDialog* dialog, DlgItem* item);
// Shows an edit-variable field in the contrast weight exactly while its text equals its
// default value, ignoring case.
void applyDefaultWeight(SheetDialog* dialog, DlgItem* item);
// The colour of the font index's record (0: the dialog font).
COLORREF dlgFontColor(const SheetDialog* dialog, int fontIndex);
// The font object of the font index (0 or an entry without a font: the dialog font; the
// interface font when the dialog has none).
HFONT dlgFontForIndex(const SheetDialog* dialog, int fontIndex, bool contrast = false);

// Paints an owner-drawn text, formula, picture button or picture switch; 1 when the
// field is one of those, else 0.
int drawDlgItem(Sheet* sheet, DlgItem* item, const DRAWITEMSTRUCT* draw);
// The topmost field whose rectangle holds the point (the last in list order first), or
// null; its creation index through position (may be null).
DlgItem* hitTestDlgItem(SheetDialog* dialog, int x, int y, int* position);
// The field at a creation index, or null.
DlgItem* dlgItemAtPosition(SheetDialog* dialog, int position);
// The tooltip window of a text or formula field while one is shown, else null.
HWND dlgToolTipWindow();
// Removes that tooltip: its window, its timer and the control it belongs to.
void removeDlgToolTip();
// Releases what the window made for its dialog: fonts, brushes, pictures, the layout;
// the fields lose their windows and the dialog its window.
void releaseDlgWindow(SheetDialog* dialog);
