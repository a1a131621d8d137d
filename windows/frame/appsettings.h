// The program-wide settings that start-up reads and the frame's teardown writes back.
#pragma once
#include <windows.h>

// Reads the number separators again, then every start-up setting into appState and
// appPreferences (services/appstate.h), in the order of the settings catalogue's start-up
// list: the source directory, the select-item rectangle, text zoom, the current game
// system (registered among the known names), the main and "Preferences" switches, the
// dialog background colour and the working directory (made current when one is stored).
// Last, the main help file is looked for in the source and program directories (the bare
// name when it is in neither, for WinHelp's own search).
//
// Gives the stored frame rectangle: x and y are 0 when the stored ones lie off the
// screen (negative, or beyond the full-screen client area less 40 and 60 pixels); width
// and height as stored. Without a stored "screenPos" all four are CW_USEDEFAULT, so that
// the system places the frame.
void readSettings(int* x, int* y, int* width, int* height);
// The same, with the frame rectangle as one record.
struct FramePosition {
    int x, y, width, height;
};
FramePosition readSettings();

// Reads "Measure" into appPreferences.measure and returns it: 0 metric, 1 inches. Until
// the user chooses, win.ini's [intl] "iMeasure" (default 1) gives the unit.
int readMeasureSetting();

// The frame's write-back as it is destroyed: "screenPos" (left, top, width, height of the
// frame rectangle, only when not maximized), "OverlappingWindows", "selectItemDlgRect",
// "maximized", "Measure", "SnapToGrid", "ShowRuler", "gameSystem", "CheckReq",
// "ShowNamesOnly" and "curDir" (when the current directory can be read).
void saveFrameSettings(const RECT& frame, bool maximized);
