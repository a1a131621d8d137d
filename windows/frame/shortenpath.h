// Paths shortened to a width for menus and list rows: directories are dropped from the
// end, one at a time, behind "\...\" until the text fits.
#pragma once
#include <windows.h>

#include <string>

// The path itself when its text is at most `width` pixels wide in the DC's font;
// otherwise "dir\...\name" with the directory cut one level at a time from its end,
// until it fits or no directory is left (then the last form tried).
std::string shortenPath(HDC dc, int width, const std::string& path);
// The same measured in the font the window draws with.
std::string shortenPathForWindow(HWND window, int width, const std::string& path);
