// Button bars (class "WrightButtonBar"): a 30-pixel strip of drawn three-dimensional
// buttons and combo boxes whose commands go to an owner window, with delayed tips. The
// frame stacks its bars at the top of its client area; other windows may have bars of
// their own.
#pragma once
#include <windows.h>

// The bar's class name.
extern const char kButtonBarClass[];   // "WrightButtonBar"

// Entry kinds.
constexpr int kPushButton = 0;
constexpr int kLatchButton = 1;    // one of a group of which one stays pressed
constexpr int kToggleButton = 2;   // flips between pressed and raised with each click
constexpr int kBarComboBox = 3;
// The command id of a 10-pixel gap between entries.
constexpr int kBarGap = -1;
// Button flag: the button is enabled whatever the frame's menu says.
constexpr int kAlwaysEnabled = 1;

// WM_USER+1 to a bar: draws the button with command id wParam pressed (low word of lParam
// non-zero) or raised; pressing a latching button raises the pressed ones of its group.
constexpr UINT kMsgBarSetButton = WM_USER + 1;
// WM_USER+2 to a bar: the combo box window of command id wParam, 0 when it has none.
constexpr UINT kMsgBarGetCombo = WM_USER + 2;

// The bars' height; every bar is laid out to it.
constexpr int kButtonBarHeight = 30;

// Where a bar's tip stands (ButtonBar::tipState).
constexpr int kTipNone = 0;
constexpr int kTipWaiting = 1;   // the pointer rests on a button; the timer runs
constexpr int kTipShown = 2;

// One button, combo box or gap of a bar, in a table the caller keeps for the bar's
// lifetime. The caller fills the first six fields; the bar fills in the rest.
struct ButtonBarEntry {
    int command;       // the command id; kBarGap for a gap
    int image;         // the cell in the bitmap strip, or the width of a combo box
    int kind;          // kPushButton, kLatchButton, kToggleButton or kBarComboBox
    const char* tip;   // the tip text, or null
    int group;         // the group of a latching button
    int flags;         // buttons: kAlwaysEnabled; combo boxes: extra window styles
    RECT rect;         // the button in the bar; right and bottom are its last pixels
    int drawn;         // 1 drawn pressed, 0 raised
    int toggled;       // the state of a toggle button
    HWND combo;        // the combo box window
};

// The per-window state, kept in the bar window's first extra long.
struct ButtonBar {
    HWND owner = nullptr;   // receives the commands
    HWND window = nullptr;
    HBITMAP strip = nullptr;    // the bar's bitmap strip, deleted with the bar
    COLORREF transparent = 0;   // the colour of the strip's top-left pixel
    int cellHeight = 0;         // the strip's height
    int cellWidth = 0;          // cellHeight + 1
    ButtonBarEntry* entries = nullptr;
    int count = 0;
    int pressed = -1;           // the entry pressed with the mouse, or -1
    bool captured = false;      // the bar holds the mouse capture for that press
    int drawnBeforePress = 0;   // how the pressed entry was drawn before the press
    int tipState = kTipNone;
    int hovered = -1;               // the entry whose tip is waited for or shown
    UINT_PTR timer = 0;             // the running tip timer's id, 0 when none runs
    POINT lastPointer = {-1, -1};   // where the pointer was when a tip last checked it
    DWORD tipExpiry = 0;            // when the shown tip goes away (tick count)
};

// The frame's tables (24 entries each): the main bar ("btnbar"), the dialog editor's
// ("edbtnbar") and the print-template editor's ("epbtnbar").
constexpr int kBarTableSize = 24;
extern ButtonBarEntry mainBarTable[kBarTableSize];
extern ButtonBarEntry dialogEditorBarTable[kBarTableSize];
extern ButtonBarEntry printTemplateBarTable[kBarTableSize];

// Registers WrightButtonBar for the application's instance (start-up). False, with the
// system's error in GetLastError, when it cannot be registered; registering again when
// it exists is not an error.
bool registerButtonBarClass();

// Makes a visible bar as a child of owner at (0, 0) with the bitmap resource's cells for
// its buttons, laying the entries out from x = 10 and creating the combo boxes. The bar
// keeps the table and changes its last four fields. On failure it shows "Unable to create
// button bar window %s", "Unable to allocate memory for window" or "Unable to load bitmap
// %s", destroys what it made and returns null.
HWND createButtonBar(HWND owner, const char* bitmapName, ButtonBarEntry* entries, int count);

// The bar's state; null for a window that is not a finished bar.
ButtonBar* buttonBarOf(HWND bar);

// Sends WM_COMMAND and the combo-committed message (21518) on to the owner; clicks,
// WM_USER+1 and WM_USER+2 as above; shows tips after the pointer rests 1000 ms on a
// button, for up to 6000 ms; a right-button press on a bar of the frame shows the
// ToolsContext menu.
LRESULT CALLBACK buttonBarWndProc(HWND window, UINT msg, WPARAM wParam, LPARAM lParam);

// Draws a button in rect (right and bottom are its last pixels) on the button face:
// raised with the highlight at the top and left, or pressed with black there; the cell of
// the strip at imageX (cellWidth by cellHeight) goes at left+3, top+3 (pressed: +4, +4)
// with its transparent colour showing the face.
void draw3DButton(HDC dc, BOOL pressed, HBITMAP strip, const RECT& rect, int cellWidth, int cellHeight, int imageX,
                  COLORREF transparent);
// Copies width by height pixels of the bitmap from (srcX, srcY) to (x, y), leaving the
// target's pixels where the bitmap has the transparent colour.
void blitTransparentCell(HDC dc, HBITMAP bitmap, int srcX, int srcY, int width, int height, int x, int y,
                         COLORREF transparent);
