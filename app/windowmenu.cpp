#include "app/windowmenu.h"

#include "app/frame.h"
#include "app/listformat.h"
#include "app/listinfodialog.h"
#include "model/gamesystem.h"
#include "model/sheet.h"
#include "resources/resource.h"
#include "services/appstate.h"

namespace {

// Both menus are handed over together with their Window popup, so that the MDI client
// keeps listing the windows in the menu being shown.
void setFrameMenu(HMENU menu, int windowMenuIndex)
{
    if (!appState.mdiClient || !menu)
        return;
    SendMessageA(appState.mdiClient, WM_MDISETMENU, (WPARAM)menu, (LPARAM)GetSubMenu(menu, windowMenuIndex));
    if (appState.frameWindow)
        DrawMenuBar(appState.frameWindow);
}

}   // namespace

void loadSheetMenu()
{
    frameResources.sheetMenu = LoadMenuA(appInstance(), "KTXChar");
    frameResources.listFormats = findSubmenuByFirstId(GetSubMenu(frameResources.sheetMenu, kSheetToolsMenuIndex),
                                                      IDM_LIST_FORMAT_DEFAULT);
}

void freeSheetMenu()
{
    HMENU menu = frameResources.sheetMenu;
    if (!menu)
        return;
    // A frame destroyed with the sheet menu on it would destroy that menu and leave its
    // own behind.
    HWND frame = appState.frameWindow;
    if (frame && IsWindow(frame) && GetMenu(frame) == menu && frameResources.frameMenu)
        SetMenu(frame, frameResources.frameMenu);
    DestroyMenu(menu);
    frameResources.sheetMenu = nullptr;
    frameResources.listFormats = nullptr;
}

void installSheetMenu(Sheet* sheet)
{
    // Refilled before it goes on the frame: a maximized child adds its system menu in
    // front of the popups there, which would move the Data popup.
    rebuildWindowMenu(sheet, frameResources.sheetMenu);
    setFrameMenu(frameResources.sheetMenu, kSheetWindowMenuIndex);
    appState.gameSystemAccelerators = sheet && sheet->gameSystem ? sheet->gameSystem->accelerators : nullptr;
}

void restoreFrameMenu()
{
    setFrameMenu(frameResources.frameMenu, kFrameWindowMenuIndex);
    appState.gameSystemAccelerators = nullptr;
}
