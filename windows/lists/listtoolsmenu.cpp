/*
 * Builds a popup of list commands whose greying follows the list's item limit, its row and
 * selection counts and the clipboard. A right press settles the selection first; the menu is then
 * built from that selection, tracked, and its chosen command goes to the owner as WM_COMMAND. The
 * menu is loaded anew for each showing, so nothing is kept between calls.
 */
#include "windows/lists/listtoolsmenu.h"

#include "items/itemlistbox.h"
#include "items/listinsert.h"
#include "model/item.h"
#include "model/sheet.h"
#include "resources/resource.h"
#include "services/appmessages.h"
#include "services/controls.h"
#include "windows/lists/itemclipboard.h"
#include "windows/lists/listformat.h"

HMENU makeListToolsMenu(const SheetList* list, HWND listBox, HWND owner)
{
    HMENU menu = LoadMenuA(GetModuleHandleA(nullptr), "ListTools");
    HMENU popup = menu ? GetSubMenu(menu, 0) : nullptr;
    if (!popup) {
        if (menu)
            DestroyMenu(menu);
        return nullptr;
    }
    int count = (int)SendMessageA(listBox, LB_GETCOUNT, 0, 0);
    int selected = (int)SendMessageA(listBox, LB_GETSELCOUNT, 0, 0);
    // A list box answers LB_ERR, which is -1, on failure; taken as 0, it greys the commands that
    // need rows or a selection.
    count = count < 0 ? 0 : count;
    selected = selected < 0 ? 0 : selected;
    // A maximum of 0 means no limit: with maxItems 3 the list is full at 3 rows, with 0 it never
    // is.
    int maximum = list ? list->maxItems : 0;
    bool full = maximum > 0 && count >= maximum;
    auto gray = [popup](UINT id, bool off) {
        EnableMenuItem(popup, id, MF_BYCOMMAND | (off ? MF_GRAYED : MF_ENABLED));
    };
    gray(IDM_SELECT_ITEM, full);
    gray(IDM_SELECT_FROM_MASTER, full);
    gray(IDM_INSERT_SUBLIST, maximum > 0);
    for (UINT id : {IDM_MODIFY_ITEM, IDM_OPEN_CLOSE_SUBLIST, IDM_EDIT_PROPERTIES, IDM_ITEM_NOTES, IDM_ITEM_INFO,
                    IDM_SHOW_REQUIREMENTS, IDM_ADD_ONE, IDM_SUBTRACT_ONE})
        gray(id, selected != 1);
    gray(IDM_LIST_SUMMARY, count == 0);
    for (UINT id : {IDM_DELETE_ITEM, IDM_COPY, IDM_CUT})
        gray(id, selected == 0);
    gray(IDM_SORT, count < 2);
    gray(IDM_PASTE,
         !IsClipboardFormatAvailable(itemClipboardFormat()) && !IsClipboardFormatAvailable(itemArrayClipboardFormat()));
    if (list)
        fillListFormatMenu(findSubmenuByFirstId(popup, IDM_LIST_FORMAT_DEFAULT), chosenListFormat(list),
                           list->altFormats);
    if (owner)
        for (int i = 0; i < GetMenuItemCount(popup); i++) {
            // Submenus give (UINT)-1 and separators 0, so neither is asked about. This pass runs
            // last and only greys, so it cannot enable what the rules above greyed.
            UINT id = GetMenuItemID(popup, i);
            if (id != (UINT)-1 && id != 0 && SendMessageA(owner, kMsgFindUnavailableCommand, id, 0))
                EnableMenuItem(popup, (UINT)i, MF_BYPOSITION | MF_GRAYED);
        }
    return menu;
}

void showListToolsMenu(HWND owner, HWND listBox, const SheetList* list, POINT point)
{
    HMENU menu = makeListToolsMenu(list, listBox, owner);
    if (!menu)
        return;
    ClientToScreen(listBox, &point);
    TrackPopupMenu(GetSubMenu(menu, 0), TPM_LEFTALIGN | TPM_RIGHTBUTTON, point.x, point.y, 0, owner, nullptr);
    // The choice is posted to the owner rather than returned, so the menu can be destroyed before
    // the command runs.
    DestroyMenu(menu);
}

bool handleListBoxKeys(HWND owner, HWND listBox, const SheetList* list, UINT msg, WPARAM wParam, LPARAM lParam)
{
    switch (msg) {
    case WM_KEYDOWN:
        if (wParam == VK_BACK) {
            int row = getListCurrent(listBox);
            Item* item = row >= 0 ? rowItem(listBox, row) : nullptr;
            // The parent must have a row in this very list box; a top-level item leaves the
            // current row alone, yet the key still counts as handled.
            if (item && item->parent && item->parent->listBox == listBox && item->parent->row >= 0) {
                setListCurrent(listBox, item->parent->row);
                scrollListBoxToItem(listBox, item->parent->row);
            }
            return true;
        }
        if (wParam == VK_DELETE && GetKeyState(VK_CONTROL) >= 0 && GetKeyState(VK_SHIFT) >= 0) {
            SendMessageA(owner, WM_COMMAND, IDM_CLEAR, 0);
            return true;
        }
        return false;
    case WM_RBUTTONDOWN: {
        SetFocus(listBox);
        LRESULT hit = SendMessageA(listBox, LB_ITEMFROMPOINT, 0, lParam);
        // The high word is set for a point outside the client area. The row count is checked too,
        // because an empty box has no row 0 to select.
        if (!HIWORD(hit) && (int)LOWORD(hit) < (int)SendMessageA(listBox, LB_GETCOUNT, 0, 0)) {
            int row = LOWORD(hit);
            if (SendMessageA(listBox, LB_GETSEL, row, 0) <= 0)
                setListCurrent(listBox, row);
        }
        showListToolsMenu(owner, listBox, list, POINT{(short)LOWORD(lParam), (short)HIWORD(lParam)});
        return true;
    }
    default: return false;
    }
}
