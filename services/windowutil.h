// Small window, rectangle, bitmap and dialog-control operations many windows share.
#pragma once
#include <windows.h>
#include <string>

// Centres the window over the frame window (the screen without one), kept on screen.
void centerOverFrame(HWND window);

// Selection handles: the 5 by 5 pixel square from (x-2, y-2) to (x+3, y+3).
bool hitSelectionHandle(int x, int y, POINT pt);
// Draws the handle inverted (drawing it twice removes it); restores the context.
void drawSelectionHandle(HDC dc, int x, int y);
void invalidateSelectionHandle(HWND window, int x, int y, int dx, int dy);

// The rectangle with the two points as corners; when square, cut to the shorter side.
void normalizeRect(int x1, int y1, int x2, int y2, BOOL square, RECT* rect);
// The control's window rectangle in its parent's client coordinates.
void getChildWindowRect(HWND control, RECT* rect);
void clientToScreenRect(HWND window, RECT* rect);
void screenToClientRect(HWND window, RECT* rect);

// Enables and shows, or disables and hides, a dialog control.
void showDlgControl(HWND dlg, int id, BOOL on);
// The window's whole text.
void copyWindowText(HWND window, std::string& out);
// The dialog control's whole text into out; the number of characters.
int getDlgItemString(HWND dlg, int id, std::string& out);
// Makes the button newId the dialog's default push button and the one *currentId names
// (unless -1) a plain one, then stores newId in *currentId; nothing when they are equal.
void setDefaultButton(HWND dlg, int* currentId, int newId);
// Replaces *text (malloc'ed) with a copy of the control's text, null when empty;
// false when out of memory, the old text kept.
BOOL getDlgItemTextCopy(char** text, HWND dlg, int id);
// Grows (or allocates) an array of 4-byte slots by `add` zeroed slots when `index` is
// not below its slot count. 0 on failure.
int ensureGlobalArrayRoom(HGLOBAL* mem, int index, int add);
// A movable copy of a block smaller than 64 KB; null for larger blocks or no memory.
HGLOBAL copySmallGlobalBlock(HGLOBAL mem);
// New movable zeroed memory holding the text; null when out of memory.
HGLOBAL stringToGlobalMemory(const std::string& text);

// Loads the application's bitmap and describes it; the bitmap or null.
HBITMAP loadBitmapInfo(const char* name, BITMAP* info);
// Draws the bitmap ANDed onto the context at (x, y).
void drawBitmapMasked(HDC dc, HBITMAP bitmap, int x, int y);
// Uses the control's text as the format of the version text and puts the result back.
void showAboutVersion(HWND dlg, int id);
// A raised border of the given width inside the client area.
void drawRaisedBorder(HWND window, HDC dc, int width);
// An etched one-pixel frame inside the client area.
void drawEtchedFrame(HWND window, HDC dc);
