// The small pale-yellow tip window (class "WrightToolTip") and the one tip the button bars
// show at a time. Other windows create WrightToolTip windows of their own for their tips.
#pragma once
#include <windows.h>

// The tip window's class name.
extern const char kToolTipClass[];   // "WrightToolTip"
// The tip's background colour (pale yellow).
constexpr COLORREF kToolTipColor = 0xD8FFFF;

// Registers WrightToolTip for the application's instance (start-up). False, with the
// system's error in GetLastError, when it cannot be registered; registering again when
// it exists is not an error.
bool registerToolTipClass();

// A WrightToolTip window shows its window text. On creation a trailing "\r\n" is removed
// from the text, and the window sizes itself to the text in the small interface font
// (+5 pixels each way) at its creation position, moved left (not past 0) when it would
// cross the right edge of its parent's client area.
LRESULT CALLBACK toolTipWndProc(HWND window, UINT msg, WPARAM wParam, LPARAM lParam);

// Shows the button-bar tip with this text as a child of the frame window, its top-left
// corner at the given point of the frame's client area; removes any tip shown before.
// The tip, or null when it could not be made (or there is no frame window).
HWND showBarToolTip(const char* text, POINT framePoint);
// Removes the button-bar tip, if one is shown, without touching the status bar.
void removeBarToolTip();
// The button-bar tip window while one is shown, else null.
HWND barToolTipWindow();
// Removes the button-bar tip, if one is shown, and then shows the remembered status help
// again. Nothing when no tip is shown. The frame calls it on commands, activation
// changes, system commands, menu characters and key presses.
void hideToolTip();
