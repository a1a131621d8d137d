// Starts the program on a character sheet, opens its first list window, selects three
// of its rows and starts dragging them with the Edit menu's list commands shown, for
// looking at a multiple selection and a drag on a screen:
//   showlistdrag.exe sheet.chr [menu]
// With "menu" the Edit menu is opened over the selection instead of a drag begun.
#include <windows.h>

#include <algorithm>
#include <string>

#include "resources/resource.h"
#include "services/appstate.h"
#include "windows/frame/openfile.h"
#include "windows/frame/startup.h"
#include "windows/frame/wiring.h"
#include "windows/lists/listwindow.h"
#include "windows/sheets/charsheetwindow.h"

namespace {

std::string sheetPath;
bool withMenu = false;

// Runs once the message loop runs, as a user's actions would.
void CALLBACK showSelection(HWND, UINT, UINT_PTR timer, DWORD)
{
    KillTimer(nullptr, timer);
    HWND sheetWindow = nullptr;
    openFileByType(appState.frameWindow, sheetPath, nullptr, &sheetWindow, false);
    Sheet* sheet = sheetWindow ? getWindowSheet(sheetWindow) : nullptr;
    if (!sheet || !openListWindow(sheet, 0))
        return;
    HWND window = sheet->lists[0].window;
    HWND rows = GetDlgItem(window, IDC_LIST_ROWS);
    for (int row : {0, 1, 6})
        SendMessageA(rows, LB_SETSEL, TRUE, row);
    RECT r;
    SendMessageA(rows, LB_GETITEMRECT, 1, (LPARAM)&r);
    if (withMenu) {
        // The Edit menu with the list commands enabled for the selection.
        PostMessageA(appState.frameWindow, WM_SYSCOMMAND, SC_KEYMENU, 'e');
    } else {
        // The press held on a selected row becomes a drag.
        SendMessageA(rows, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(r.left + 30, (r.top + r.bottom) / 2));
        SendMessageA(rows, WM_TIMER, 1, 0);
        POINT over{r.left + 40, r.bottom + 60};
        ClientToScreen(rows, &over);
        SetCursorPos(over.x, over.y);
    }
}

}   // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR commandLine, int show)
{
    wireProgram();
    if (!startApplication(instance, "", show))
        return 0;
    sheetPath = commandLine;
    sheetPath.erase(std::remove(sheetPath.begin(), sheetPath.end(), '"'), sheetPath.end());
    withMenu = sheetPath.size() > 5 && sheetPath.compare(sheetPath.size() - 5, 5, " menu") == 0;
    if (withMenu)
        sheetPath.resize(sheetPath.size() - 5);
    SetTimer(nullptr, 0, 1000, showSelection);
    return runMessageLoop();
}
