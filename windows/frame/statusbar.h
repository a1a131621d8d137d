// The status bar at the bottom of the frame (class "WrightStatusBar") and the help text it
// shows: the frame's windows remember a help id for the current context; menus and button
// bars show other texts for a moment and the remembered one comes back afterwards.
#pragma once
#include <windows.h>

// The status bar's class name.
extern const char kStatusBarClass[];   // "WrightStatusBar"
// WM_USER+1 to the status bar: wParam a string-table id to show (an id equal to the last
// one loaded is not loaded or drawn again), or 0 with lParam a text to show (or null); an
// id 0 always forgets the last loaded id. An id without a string-table text shows an
// empty bar.
constexpr UINT kMsgStatusSetText = WM_USER + 1;
// The help text shown while nothing more particular applies ("Press F1 for help.").
constexpr int kStatusDefaultHelp = 59;

// Registers WrightStatusBar for the application's instance (start-up). False, with the
// system's error in GetLastError, when it cannot be registered; registering again when
// it exists is not an error.
bool registerStatusBarClass();

// The status bar paints a black line and a highlight line along its top and its window
// text in the small interface font on the button face; a right-button press shows the
// ToolsContext menu. On creation it takes its height from the font (see statusBarHeight).
LRESULT CALLBACK statusBarWndProc(HWND window, UINT msg, WPARAM wParam, LPARAM lParam);

// The status bar window while it exists, else null.
HWND statusBarWindow();
// The height the status bar took when it was created (the small font's character height
// + 5); 0 before any was created.
int statusBarHeight();

// Remembers the help id and shows it when there is a status bar.
void setStatusHelpId(int id);
// Shows the remembered help id again (when there is a status bar).
void restoreStatusHelp();
// Shows the help id without remembering it (when there is a status bar).
void showStatusHelp(int id);
// The context of no particular window: remembers and shows help 59 and makes the general
// tip (tip 2, the main help contents) current.
void resetStatusContext();
// The remembered help id (59 until another is set).
int rememberedStatusHelpId();
