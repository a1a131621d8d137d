#include "windows/printing/gamesystemcombo.h"

#include "model/gamesystem.h"

void fillGameSystemCombo(HWND combo, const char* text)
{
    SetWindowTextA(combo, text ? text : "");
    for (const GameSystem* gs = gameSystems; gs; gs = gs->next) {
        // A game system built on a core system is offered through its core system.
        if (gs->coreSystem && *gs->coreSystem)
            continue;
        SendMessageA(combo, CB_ADDSTRING, 0, (LPARAM)gs->name);
    }
    SendMessageA(combo, CB_LIMITTEXT, sizeof(GameSystem::name) - 1, 0);
}
