/*
 * Holds the state shared across the program and counts nested wait-cursor requests, so that the
 * arrow comes back when the last one ends.
 */
#include "app/appglobals.h"

HWND frameWindow = nullptr;
std::string mainHelpFile;
int currentHelpContext = 0;
UINT commdlgHelpMessage = 0;
HBRUSH dialogBrush = nullptr;
HFONT dialogFont = nullptr;
BOOL startupFinished = FALSE;
HWND currentModelessDialog = nullptr;
SymbolTable* fallbackSymbolTable = nullptr;
AppPreferences appPreferences;

static int busyCount = 0;

HCURSOR setWaitCursor(int on)
{
    if (on) {
        busyCount++;
        return SetCursor(LoadCursorA(nullptr, (LPCSTR)IDC_WAIT));
    }
    busyCount--;
    if (busyCount > 0)
        return nullptr;
    // A surplus release would leave -1 here and unbalance the next wait.
    busyCount = 0;
    return SetCursor(LoadCursorA(nullptr, (LPCSTR)IDC_ARROW));
}

HINSTANCE appInstance()
{
    return GetModuleHandleA(nullptr);
}
