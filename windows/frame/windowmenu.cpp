#include "windows/frame/windowmenu.h"

#include "model/gamesystem.h"
#include "model/sheet.h"
#include "resources/resource.h"
#include "services/appstate.h"
#include "windows/frame/frame.h"
#include "windows/lists/listformat.h"
#include "windows/lists/listinfodialog.h"
#include "windows/lists/listwindow.h"
#include "windows/sheets/charsheetwindow.h"
#include "windows/sheets/detailswindow.h"
#include "windows/sheets/noteswindow.h"
#include "windows/sheets/sheetdialogwindow.h"

namespace {

// The sheet whose Data popup the sheet menu holds while the menu is on the frame.
Sheet* menuSheet = nullptr;

// Whether activating the window puts the sheet menu up itself.
bool putsUpSheetMenu(HWND window)
{
    char name[32];
    if (!window || !GetClassNameA(window, name, sizeof name))
        return false;
    for (const char* sheetClass :
         {kCharsheetClassName, kDlgClassName, kListClassName, kNotesClassName, kDetailsClassName})
        if (lstrcmpiA(name, sheetClass) == 0)
            return true;
    return false;
}

}   // namespace

void setFrameMenu(HMENU menu, int windowMenuIndex)
{
    if (!appState.mdiClient || !menu)
        return;
    SendMessageA(appState.mdiClient, WM_MDISETMENU, (WPARAM)menu, (LPARAM)GetSubMenu(menu, windowMenuIndex));
    if (appState.frameWindow)
        DrawMenuBar(appState.frameWindow);
}

void loadSheetMenu()
{
    frameResources.sheetMenu = LoadMenuA(appInstance(), "KTXChar");
    frameResources.detailsMenu = LoadMenuA(appInstance(), "KTXRichEd");
    frameResources.textMenu = LoadMenuA(appInstance(), "KTXText");
    frameResources.listFormats = findSubmenuByFirstId(GetSubMenu(frameResources.sheetMenu, kSheetToolsMenuIndex),
                                                      IDM_LIST_FORMAT_DEFAULT);
}

void freeSheetMenu()
{
    // A frame destroyed with the details menu on it would destroy that menu and leave
    // its own behind.
    HWND frame = appState.frameWindow;
    if (HMENU details = frameResources.detailsMenu) {
        if (frame && IsWindow(frame) && GetMenu(frame) == details && frameResources.frameMenu)
            SetMenu(frame, frameResources.frameMenu);
        DestroyMenu(details);
        frameResources.detailsMenu = nullptr;
    }
    if (HMENU text = frameResources.textMenu) {
        if (frame && IsWindow(frame) && GetMenu(frame) == text && frameResources.frameMenu)
            SetMenu(frame, frameResources.frameMenu);
        DestroyMenu(text);
        frameResources.textMenu = nullptr;
    }
    HMENU menu = frameResources.sheetMenu;
    if (!menu)
        return;
    // The same for the sheet menu.
    if (frame && IsWindow(frame) && GetMenu(frame) == menu && frameResources.frameMenu)
        SetMenu(frame, frameResources.frameMenu);
    DestroyMenu(menu);
    frameResources.sheetMenu = nullptr;
    menuSheet = nullptr;
    frameResources.listFormats = nullptr;
}

void installSheetMenu(Sheet* sheet)
{
    appState.gameSystemAccelerators = sheet && sheet->gameSystem ? sheet->gameSystem->accelerators : nullptr;
    // Moving between the windows of one sheet leaves its menu as it is: swapping and
    // refilling it at every activation cost more than the windows' own work. Changes to
    // the sheet's lists refill the popup themselves.
    HWND frame = appState.frameWindow;
    if (sheet == menuSheet && frame && GetMenu(frame) == frameResources.sheetMenu)
        return;
    // Refilled before it goes on the frame: a maximized child adds its system menu in
    // front of the popups there, which would move the Data popup.
    rebuildWindowMenu(sheet, frameResources.sheetMenu);
    setFrameMenu(frameResources.sheetMenu, kSheetWindowMenuIndex);
    menuSheet = sheet;
}

void installDetailsMenu(Sheet* sheet)
{
    appState.gameSystemAccelerators = sheet && sheet->gameSystem ? sheet->gameSystem->accelerators : nullptr;
    rebuildWindowMenu(sheet, frameResources.detailsMenu);
    setFrameMenu(frameResources.detailsMenu, kSheetWindowMenuIndex);
    // The sheet menu's Data popup is refilled when a window showing it comes back.
    menuSheet = nullptr;
}

void restoreFrameMenu(HWND activating)
{
    appState.gameSystemAccelerators = nullptr;
    // The window being activated puts up the menu it needs; restoring first would only
    // swap the menu bar twice.
    if (putsUpSheetMenu(activating))
        return;
    setFrameMenu(frameResources.frameMenu, kFrameWindowMenuIndex);
    menuSheet = nullptr;
}
