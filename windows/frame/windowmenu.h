// The menu bar that the windows of a character sheet share: the frame shows it while
// one of them is active and its own menu otherwise.
#pragma once
#include <windows.h>

struct Sheet;

// The Window popup of the sheet menu: the MDI client lists the document windows there.
constexpr int kSheetWindowMenuIndex = 6;
// The Tools popup, which holds the List Format submenu.
constexpr int kSheetToolsMenuIndex = 4;

// Puts the menu on the frame, its popup at the index being the MDI client's window list
// (both are handed over together, so the window list stays in the menu being shown).
void setFrameMenu(HMENU menu, int windowMenuIndex);

// Loads the sheet menu once and finds its List Format submenu.
void loadSheetMenu();
// Frees the sheet menu, first giving the frame its own menu back when the sheet menu is
// still on it.
void freeSheetMenu();

// Puts the sheet menu on the frame with its Window popup as the window list, refills
// its Data popup with the sheet's dialogs, lists and script menus, and makes the shortcut
// keys of the sheet's game system current (a sheet window being activated).
void installSheetMenu(Sheet* sheet);
// The same with the details menu, whose Data and Window popups stand where the sheet
// menu's do (a details window being activated).
void installDetailsMenu(Sheet* sheet);
// Drops the game system's shortcut keys and gives the frame its own menu and window list
// back (a sheet window being deactivated), unless `activating`, the window that becomes
// active instead, is a window of a sheet and so puts up its own menu.
void restoreFrameMenu(HWND activating);
