#include "services/appstate.h"

AppState appState;
AppPreferences appPreferences;

static int busyCount = 0;

// The system's shared cursors never change while the program runs, and loading one
// costs far more than setting it, so each is loaded once.
static HCURSOR systemCursor(LPCSTR id)
{
    static HCURSOR wait = nullptr, arrow = nullptr;
    HCURSOR& slot = id == (LPCSTR)IDC_WAIT ? wait : arrow;
    if (!slot)
        slot = LoadCursorA(nullptr, id);
    return slot;
}

HCURSOR setWaitCursor(int on)
{
    if (on) {
        busyCount++;
        return SetCursor(systemCursor((LPCSTR)IDC_WAIT));
    }
    busyCount--;
    if (busyCount > 0)
        return nullptr;
    busyCount = 0;
    return SetCursor(systemCursor((LPCSTR)IDC_ARROW));
}

int waitCursorCount() { return busyCount; }

HINSTANCE appInstance() { return GetModuleHandleA(nullptr); }
