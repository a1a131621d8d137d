/*
 * Passes each call unchanged to the hook when one is set, otherwise to WinHelpA.
 */
#include "services/help.h"

WinHelpHook winHelpHook = nullptr;

BOOL callWinHelp(HWND window, const char* helpFile, UINT command, ULONG_PTR data)
{
    if (winHelpHook)
        return winHelpHook(window, helpFile, command, data);
    return WinHelpA(window, helpFile, command, data);
}
