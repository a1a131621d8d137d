// The application's calls of the WinHelp viewer.
#pragma once
#include <windows.h>

// WinHelp for the window on the help file. Tests may set winHelpHook to see the
// calls instead of starting the viewer.
BOOL callWinHelp(HWND window, const char* helpFile, UINT command, ULONG_PTR data);

using WinHelpHook = BOOL (*)(HWND window, const char* helpFile, UINT command, ULONG_PTR data);
extern WinHelpHook winHelpHook;
