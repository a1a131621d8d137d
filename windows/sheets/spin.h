// Spin buttons (a pair of owner-drawn up and down buttons beside an edit control; the
// dialog that makes them handles their clicks) and the SPINCONTROL window class (a
// one-line text display with a caret, a selection and a spin picture at its right end).
#pragma once
#include <windows.h>

// The window class name of the spin control.
extern const char kSpinControlClass[];   // "SPINCONTROL"

// Codes of the WM_COMMAND the spin control sends its parent: wParam is the control id,
// lParam the low word of the control's handle with the code in the high word.
const WORD kSpinNotifySetFocus = 0x100;
const WORD kSpinNotifyKillFocus = 0x200;
const WORD kSpinNotifyTextSet = 0x400;

// Loads the program-wide "upBtn" and "dnBtn" bitmaps and their sizes (the frame's
// start-up). True when both are there.
bool loadSpinBitmaps();
// Deletes them (the frame's exit); loading again afterwards is allowed.
void freeSpinBitmaps();
// The size of the loaded up (or down) bitmap; zero before loadSpinBitmaps.
SIZE spinBitmapSize(bool down);

// Makes the up and down buttons beside the control, in its parent's client coordinates:
// at the control's right edge - 1, the up button half the control's height + 1 high,
// the down button below it half the height high, both half the height wide but at least
// the up bitmap's width + 6. With narrow the control first loses half its height + 2 of
// its width. A non-zero userData goes into each button's GWLP_USERDATA. Non-zero when
// both buttons exist.
int createSpinButtons(HWND parent, int upId, int downId, HWND control, bool narrow, LONG_PTR userData);

// Paints one spin button for its WM_DRAWITEM: the button face, a raised edge or, when
// pressed, a shadow along the top and left with the arrow one pixel right and down, and
// the arrow in the button-text colour.
void drawSpinButton(const DRAWITEMSTRUCT* item, bool down);

// Copies the bitmap of the given size centred into the rectangle with the raster
// operation (a monochrome bitmap takes the device's text and background colours).
void drawCenteredBitmap(HDC dc, const RECT& rect, HBITMAP bitmap, SIZE size, DWORD rop);

// Registers SPINCONTROL for the application's instance (start-up). False, with the
// system's error left in GetLastError, when the class cannot be registered; registering
// again when it exists is not an error.
bool registerSpinControlClass();

LRESULT CALLBACK spinControlWndProc(HWND window, UINT msg, WPARAM wParam, LPARAM lParam);
