// Drives real windows in tests the way a user does, under Wine's null display: finds
// controls, types into edits, clicks buttons, presses keys, picks list rows and reads
// back what the controls show; MemoryCanvas gives drawing code a DC whose pixels can be
// read.
#pragma once
#include <windows.h>

#include <string>
#include <vector>

// The descendant of parent with this control id, or nullptr.
HWND findControl(HWND parent, int id);
// The index-th descendant (depth first, in z order) whose window class is className,
// compared case-insensitively; nullptr when there are fewer.
HWND findControlByClass(HWND parent, const char* className, int index = 0);
// The text of the control with this id ("" when there is no such control).
std::string controlText(HWND parent, int id);

// Focuses the edit, selects all of it and sends one WM_CHAR per character, so its
// parent gets EN_CHANGE as when a user types; an empty text clears the edit.
void typeInto(HWND edit, const char* text);
// BM_CLICK on the button with this id, which notifies parent as a real click does.
void clickButton(HWND parent, int id);
// WM_KEYDOWN, then WM_CHAR when the key makes a character, then WM_KEYUP, sent to window.
void pressKey(HWND window, UINT vk);
// Selects the row (LB_SETCURSEL, or LB_SETSEL in a multi-select list box) and sends the
// list box's parent WM_COMMAND LBN_SELCHANGE, as a click would.
void pickListRow(HWND listBox, int row);
// The text of every row; for an owner-drawn list box without LBS_HASSTRINGS, each row's
// item data as "0x%X".
std::vector<std::string> listRows(HWND listBox);

// Whether the control with this id exists and is enabled.
bool isEnabled(HWND parent, int id);
// Whether the button with this id is checked (BST_CHECKED).
bool isChecked(HWND parent, int id);

// Dispatches the thread's waiting messages. The one definition is dialogseam.cpp's, which
// declares it too, so both headers can be included together.
void pumpMessages();

// A memory DC with a 32-bit top-down DIB section of the given size selected into it,
// filled white, for reading back what drawing code paints.
struct MemoryCanvas {
    MemoryCanvas(int width, int height);
    ~MemoryCanvas();
    MemoryCanvas(const MemoryCanvas&) = delete;
    MemoryCanvas& operator=(const MemoryCanvas&) = delete;

    HDC dc() const { return dc_; }
    // The colour at (x, y); CLR_INVALID outside the canvas.
    COLORREF pixel(int x, int y) const;

private:
    int width_;
    int height_;
    HDC dc_;
    HBITMAP bitmap_;
    HGDIOBJ oldBitmap_;   // the DC's own bitmap, put back before the DC is deleted
    const DWORD* bits_;   // the DIB's pixels, row by row from the top, 0x00RRGGBB
};
