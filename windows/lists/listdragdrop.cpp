/*
 * Drags the selected items of a list box and moves or copies them into the list under the mouse. A
 * press on a selected row waits as pending; a mouse move or the timer posts the begin command,
 * beginItemDrag takes the mouse capture, and dragMessage follows the mouse until the release runs
 * dropListItems. The stage is kept in the source list's flags, which the list box and window
 * handlers both read. transferItems asks its questions and checks capacity before it changes a
 * list, then transferItem carries over one item at a time.
 */
#include "windows/lists/listdragdrop.h"

#include <cstdlib>
#include <vector>

#include "items/itemlistbox.h"
#include "items/itemvalue.h"
#include "items/listinsert.h"
#include "model/itemcopy.h"
#include "model/keywords.h"
#include "resources/resource.h"
#include "services/appstate.h"
#include "services/controls.h"
#include "services/messages.h"
#include "windows/lists/itemclipboard.h"
#include "windows/lists/listcommands.h"
#include "windows/lists/listwindow.h"
#include "windows/lists/selecteditems.h"
#include "windows/sheets/charsheetwindow.h"
#include "windows/sheets/sheetdialogcontrols.h"
#include "windows/sheets/sheetdialogwindow.h"

namespace {

constexpr int kDragShift = 7;
// The drag state takes two bits, 7 and 8 (0x180), of the list's flags, so a state must lie between
// 0 and 3.
constexpr DWORD kDragMask = 3u << kDragShift;
constexpr UINT_PTR kDragTimer = 1;
// Milliseconds a press may rest on a selected row before it becomes a drag without any mouse
// movement.
constexpr UINT kDragDelay = 500;
constexpr int kGameSystemHelp = 204;
constexpr int kLevelHelp = 205;
constexpr int kCapacityHelp = 206;
constexpr int kAssociatedItemsHelp = 207;

// Clears both state bits before setting the new ones, so the old state cannot mix with the new and
// the other flags stay as they are. State 2, for example, is stored as 2 << 7 = 0x100.
void setDragState(SheetList* list, int state)
{
    list->flags = (list->flags & ~kDragMask) | ((DWORD)state << kDragShift);
}

// Loads a cursor on first use and keeps it. The id is turned into an index from IDCUR_DRAG_MOVE,
// so the three drag cursor ids must be consecutive and start with that one; a failed load leaves
// null and is tried again next time.
HCURSOR dragCursor(int id)
{
    static HCURSOR cursors[3];
    int index = id - IDCUR_DRAG_MOVE;
    if (!cursors[index])
        cursors[index] = LoadCursorA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(id));
    return cursors[index];
}

// Ends the pending stage and leaves the rest to the posted command. The state goes back to idle at
// once, so mouse moves that arrive before beginItemDrag runs do not post the command a second
// time.
void startDrag(SheetList* list, HWND window, HWND listBox)
{
    KillTimer(listBox, kDragTimer);
    setDragState(list, DRAG_IDLE);
    PostMessageA(window, WM_COMMAND, IDM_BEGIN_ITEM_DRAG, 0);
}

// Compares without regard to case. When the class name cannot be read, the buffer stays empty and
// does not match the names used here.
bool isClass(HWND window, const char* name)
{
    char className[64] = "";
    GetClassNameA(window, className, sizeof className);
    return lstrcmpiA(className, name) == 0;
}

// A list field's own control comes first, then the rows of the list's window; null when neither
// exists, which dropListItems reports and transferItems treats as a list without rows on screen.
HWND listBoxOf(SheetList* list, DlgItem* field)
{
    if (field)
        return field->window;
    return list && list->window ? GetDlgItem(list->window, IDC_LIST_ROWS) : nullptr;
}

// The row a drop at the point lands after: -1 above the top, the last row below the
// rows (or below the client area), else the row the list box finds nearest.
int dropRow(HWND listBox, POINT point)
{
    if (point.y < 0)
        return -1;
    int count = (int)SendMessageA(listBox, LB_GETCOUNT, 0, 0);
    RECT client;
    GetClientRect(listBox, &client);
    // For an empty list count - 1 is -1, the same answer as for a point above the top.
    if (point.y >= client.bottom)
        return count - 1;
    // The low word of the answer is the nearest row. It is checked against the count because an
    // empty list has no row to name.
    LRESULT hit = SendMessageA(listBox, LB_ITEMFROMPOINT, 0, MAKELPARAM(point.x, point.y));
    int row = LOWORD(hit);
    return row < count ? row : count - 1;
}

// Where an item that has no original category keeps the category it came from.
void keepOriginalCategory(Item* item, const SheetList* source, const SheetList* target, bool sameList)
{
    bool has = item->origCat && *item->origCat;
    if (has || sameList) {
        // An item back in its own category needs no record of it. An item from "Weapons" dropped
        // into "Gear" notes "Weapons"; dropped into "Weapons" again, the note is freed, as the
        // item owns that text.
        if (has && lstrcmpiA(item->origCat, target->categoryName) == 0) {
            free(item->origCat);
            item->origCat = nullptr;
        }
        return;
    }
    // Without a note, the source category is stored only when it is not blank and differs from the
    // target's.
    if (lstrcmpiA(source->categoryName, target->categoryName) != 0 && source->categoryName[0])
        dupOptionalText(&item->origCat, source->categoryName);
}

}   // namespace

int listDragState(const SheetList* list) { return (int)((list->flags & kDragMask) >> kDragShift); }

// Watches the list box's messages for the start of a drag; true means the message was used up
// here. The press on a selected row is held back because the list box would otherwise change a
// multiple selection before it could be dragged.
bool dragListBoxMessage(Sheet* sheet, SheetList* list, HWND window, HWND listBox, WNDPROC previous, UINT msg,
                        WPARAM wParam, LPARAM lParam)
{
    int state = listDragState(list);
    switch (msg) {
    case WM_LBUTTONDOWN: {
        // The list box does not see a press that is held back, so it would not take the focus by
        // itself.
        if (GetFocus() != listBox)
            SetFocus(listBox);
        LRESULT hit = SendMessageA(listBox, LB_ITEMFROMPOINT, 0, lParam);
        int row = LOWORD(hit);
        // A nonzero high word means the point is outside the client area. Such presses, and those
        // on rows that are not selected, go on as ordinary clicks.
        if (HIWORD(hit) || row >= (int)SendMessageA(listBox, LB_GETCOUNT, 0, 0))
            return false;
        if (SendMessageA(listBox, LB_GETSEL, row, 0) <= 0)
            return false;
        setDragState(list, DRAG_PENDING);
        SetTimer(listBox, kDragTimer, kDragDelay, nullptr);
        return true;
    }
    case WM_MOUSEMOVE:
        // The first mouse move after the press starts the drag without waiting for the timer.
        if (state != DRAG_PENDING)
            return false;
        startDrag(list, window, listBox);
        return true;
    case WM_TIMER:
        if (wParam != kDragTimer)
            return false;
        // A tick that comes when no press is pending just stops the timer.
        if (state == DRAG_PENDING)
            startDrag(list, window, listBox);
        else
            KillTimer(listBox, kDragTimer);
        return true;
    case WM_LBUTTONUP:
        // Released before a drag began, so it was a plain click. The held-back press is replayed
        // first, and returning false lets the release follow it in the usual order.
        if (state == DRAG_PENDING) {
            KillTimer(listBox, kDragTimer);
            setDragState(list, DRAG_IDLE);
            // The press it did not see, so that the click selects as usual.
            if (previous)
                CallWindowProcA(previous, listBox, WM_LBUTTONDOWN, wParam, lParam);
        }
        return false;
    case WM_LBUTTONDBLCLK:
        if (state == DRAG_PENDING) {
            KillTimer(listBox, kDragTimer);
            setDragState(list, DRAG_IDLE);
        }
        return false;
    case WM_KEYDOWN:
    case WM_KEYUP:
        // The list box keeps the keyboard focus during a drag while the mouse messages go to the
        // capturing window, so a change of the Ctrl key is noticed here and passed on.
        if (state == DRAG_DRAGGING && wParam == VK_CONTROL)
            return dragMessage(sheet, list, window, listBox, msg, wParam, lParam);
        return false;
    default: return false;
    }
}

void beginItemDrag(Sheet* sheet, SheetList* list, HWND window)
{
    (void)sheet;
    // With the capture, moves and the release reach this window even when the mouse is over
    // another one, which dropping into a different window depends on.
    SetCapture(window);
    setDragState(list, DRAG_DRAGGING);
    SetCursor(dragCursor(GetKeyState(VK_CONTROL) < 0 ? IDCUR_DRAG_COPY : IDCUR_DRAG_MOVE));
}

// Handles the mouse and the Ctrl key while a drag is running and returns false in the other
// states. Points are in the client coordinates of the window that holds the capture.
bool dragMessage(Sheet* sheet, SheetList* list, HWND window, HWND listBox, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (listDragState(list) != DRAG_DRAGGING)
        return false;
    switch (msg) {
    case WM_KEYDOWN:
    case WM_KEYUP: {
        if (wParam != VK_CONTROL)
            return false;
        // Pressing or releasing Ctrl is replayed as a mouse move at the present position, so the
        // cursor switches between copy and move without the mouse moving.
        POINT cursor;
        GetCursorPos(&cursor);
        ScreenToClient(window, &cursor);
        WPARAM keys = msg == WM_KEYDOWN ? MK_CONTROL : 0;
        return dragMessage(sheet, list, window, listBox, WM_MOUSEMOVE, keys, MAKELPARAM(cursor.x, cursor.y));
    }
    case WM_MOUSEMOVE: {
        // The casts to short keep the sign: with the capture, a point left of or above the window
        // is negative, and 0xFFFB must be read as -5, not 65531.
        POINT point{(short)LOWORD(lParam), (short)HIWORD(lParam)};
        Sheet* targetSheet;
        SheetList* targetList;
        SheetDialog* dialog;
        DlgItem* field;
        int cursor = IDCUR_NO_DROP;
        if (findDropTarget(window, point, &targetSheet, &targetList, &dialog, &field))
            cursor = (wParam & MK_CONTROL) ? IDCUR_DRAG_COPY : IDCUR_DRAG_MOVE;
        SetCursor(dragCursor(cursor));
        return true;
    }
    case WM_LBUTTONDOWN: return true;
    case WM_LBUTTONUP: {
        POINT point{(short)LOWORD(lParam), (short)HIWORD(lParam)};
        // The Ctrl state carried by the release itself decides between copy and move, whatever the
        // cursor showed before.
        dropListItems(sheet, list, window, listBox, wParam, point);
        return true;
    }
    default: return false;
    }
}

// Finds the list under a point given in the window's client coordinates. A list window leaves
// dialog and field null; a sheet window sets both. On false some results may already be set, so
// they count only when it returns true.
bool findDropTarget(HWND window, POINT point, Sheet** sheet, SheetList** list, SheetDialog** dialog, DlgItem** field)
{
    *sheet = nullptr;
    *list = nullptr;
    *dialog = nullptr;
    *field = nullptr;
    HWND client = appState.mdiClient;
    if (!client)
        return false;
    POINT at = point;
    // The child window is looked up in the MDI client's coordinates, so the point is converted
    // first; it is converted again below for the dialog's hit test.
    MapWindowPoints(window, client, &at, 1);
    HWND child = ChildWindowFromPointEx(client, at, CWP_SKIPINVISIBLE | CWP_SKIPDISABLED | CWP_SKIPTRANSPARENT);
    // The MDI client itself comes back when the point lies on its empty background.
    if (!child || child == client)
        return false;
    if (isClass(child, kListClassName)) {
        *sheet = getWindowList(child, list);
        return *sheet && *list;
    }
    if (!isClass(child, "MdiCharsheetChild") && !isClass(child, "KTXDlgClass"))
        return false;
    *sheet = getWindowDialog(child, dialog);
    if (!*sheet || !*dialog)
        return false;
    POINT inDialog = point;
    MapWindowPoints(window, child, &inDialog, 1);
    int position = 0;
    DlgItem* hit = hitTestDlgItem(*dialog, inDialog.x, inDialog.y, &position);
    // Within a sheet window only a list field that has a list accepts a drop; other fields and
    // bare space refuse it.
    if (!hit || hit->kind != KW_list || !hit->list)
        return false;
    *field = hit;
    *list = hit->list;
    return true;
}

// Ends the drag and carries out the drop. Capture and state are reset before anything else, so
// every early return, such as a drop outside a list, leaves no drag running.
void dropListItems(Sheet* sheet, SheetList* list, HWND window, HWND listBox, WPARAM keys, POINT point)
{
    if (GetCapture() == window)
        ReleaseCapture();
    setDragState(list, DRAG_IDLE);
    Sheet* targetSheet;
    SheetList* targetList;
    SheetDialog* dialog;
    DlgItem* field;
    if (!findDropTarget(window, point, &targetSheet, &targetList, &dialog, &field))
        return;
    HWND targetBox = listBoxOf(targetList, field);
    if (!targetBox) {
        showMessage("No list control for dropping.");
        return;
    }
    POINT inBox = point;
    MapWindowPoints(window, targetBox, &inBox, 1);
    int row = dropRow(targetBox, inBox);
    // Dropping on a selected row of the same list would place the items next to themselves, so
    // nothing happens.
    if (targetList == list && row >= 0 && SendMessageA(targetBox, LB_GETSEL, row, 0) > 0)
        return;
    SelectedItems selection(sheet);
    if (selection.collect(listBox))
        transferItems((keys & MK_CONTROL) != 0, sheet, list, listBox, targetSheet, targetList, targetBox, row,
                      selection);
}

// Moves or copies the selection after targetRow (-1 for the top), and its associated items when
// the user agrees. Refusals come before the first change; after that a failure stops the selected
// items but keeps those already transferred. True when all the selected items went over;
// associated items do not count in the result.
bool transferItems(bool copy, Sheet* sourceSheet, SheetList* sourceList, HWND sourceListBox, Sheet* targetSheet,
                   SheetList* targetList, HWND targetListBox, int targetRow, SelectedItems& selection)
{
    HWND owner = targetListBox ? GetParent(targetListBox) : nullptr;
    bool crossing = sourceSheet != targetSheet;
    // Between two sheets at most one of these questions is asked: the level is compared only when
    // the game systems agree. Anything but Yes cancels the drop.
    if (crossing) {
        int answer = IDYES;
        if (lstrcmpiA(sourceSheet->gameSystemName, targetSheet->gameSystemName) != 0)
            answer = showMessageBoxHelp(owner, "Different Game System", MB_YESNOCANCEL | MB_ICONQUESTION,
                                        kGameSystemHelp,
                                        "The source character sheet uses the %s game system, but the destination "
                                        "character sheet uses the %s game system.\r\n\r\nDo you wish to drop the "
                                        "items anyway?",
                                        sourceSheet->gameSystemName, targetSheet->gameSystemName);
        else if (sourceSheet->level != targetSheet->level)
            answer = showMessageBoxHelp(owner, "Different Game System Level", MB_YESNOCANCEL | MB_ICONQUESTION,
                                        kLevelHelp,
                                        "The source character sheet is at level %d, but the destination character "
                                        "sheet is at level %d.\r\n\r\nDo you wish to drop the items anyway?",
                                        sourceSheet->level, targetSheet->level);
        if (answer != IDYES)
            return false;
        if (selection.hasAssociated()) {
            answer = copy ? runMessageDlgHelp(owner,
                                              "Do you wish to copy the associated items as well?\r\n\r\nClick Yes to "
                                              "copy the associated items into the same lists as in the original "
                                              "character sheet. Click No to skip copying.",
                                              "Copy Associated Items?", MB_YESNOCANCEL | MB_ICONQUESTION,
                                              kAssociatedItemsHelp)
                          : runMessageDlgHelp(owner,
                                              "Do you wish to move the associated items as well?\r\n\r\nClick Yes to "
                                              "move the associated items into the same lists as in the original "
                                              "character sheet. Click No to leave the items in the original "
                                              "character sheet.",
                                              "Move Associated Items?", MB_YESNOCANCEL | MB_ICONQUESTION,
                                              kAssociatedItemsHelp);
            if (answer == IDCANCEL)
                return false;
            // No goes on with the selected items alone, while Cancel gives up the whole drop.
            if (answer == IDNO)
                selection.freeListArrays();
        }
    } else {
        // Within one sheet the associated items stay in their lists.
        selection.freeListArrays();
    }
    std::string full;
    // Capacity is tested for the selection as a whole before any item is moved, so a refusal
    // leaves both sheets unchanged.
    if (!selection.fitsInLists(targetSheet, targetList, &full)) {
        showMessageBoxHelp(owner, "Cannot Drop Items", MB_OK | MB_ICONWARNING, kCapacityHelp,
                           "The items may not be dropped here because the capacity of the %s list would be exceeded.",
                           full.c_str());
        return false;
    }
    Item* after = nullptr;
    int rows = targetListBox ? (int)SendMessageA(targetListBox, LB_GETCOUNT, 0, 0) : 0;
    if (targetRow >= 0 && rows > 0) {
        after = rowItem(targetListBox, targetRow);
        if (!after) {
            showMessage("Can't obtain item for item list insertion");
            return false;
        }
        // Walks from the target row up through the sublists around it. A selected sublist among
        // them would become part of itself, a loop in the chains. For a row in B, itself inside A,
        // both B and A are tested.
        for (Item* at = after->parent; at; at = at->parent)
            if (selection.contains(at)) {
                showMessageBox(owner, "Drop Not Allowed", MB_OK | MB_ICONWARNING,
                               "The sublist %s may not be dropped into itself or one of its children.",
                               at->name ? at->name : "");
                return false;
            }
    }
    if (copy)
        selection.sourceSheetId = 0;
    // The new ids must be settled before the loops, because transferItem looks them up for each
    // item and for its autoParent.
    selection.renumberAutoIds(targetSheet);
    std::vector<Item*> moved;
    // Each transferred item becomes the place for the next, which keeps their order: X and Y
    // dropped after row 4 of another list land on rows 5 and 6. For a copy, current comes back as
    // the duplicate, so the duplicates are what gets selected below.
    for (Item* item : selection.selected) {
        Item* current = item;
        if (!transferItem(selection, sourceSheet, sourceList, sourceListBox, targetSheet, targetList, targetListBox,
                          after, &current, copy, true))
            break;
        moved.push_back(current);
        after = current;
    }
    // Associated items may be added to this same list box, so the current row is noted here and
    // set again afterwards.
    int noted = targetListBox ? getListCurrent(targetListBox) : -1;
    bool targetGotAssociated = false;
    for (auto& entry : selection.associated) {
        HWND fromBox = nullptr;
        SheetList* from = findListControl(sourceSheet, entry.first.c_str(), &fromBox, nullptr, nullptr);
        if (!from)
            break;
        DlgItem* field = nullptr;
        // Associated items go to the list of the same name in the target sheet, or to the drop's
        // own list when that sheet has none.
        SheetList* to = findListByName(targetSheet, entry.first.c_str(), &field, nullptr);
        HWND toBox = to ? listBoxOf(to, field) : targetListBox;
        if (!to)
            to = targetList;
        targetGotAssociated = targetGotAssociated || to == targetList;
        for (Item* item : entry.second) {
            Item* current = item;
            // A failure ends this list only; the next list of associated items is still tried.
            if (!transferItem(selection, sourceSheet, from, fromBox, targetSheet, to, toBox, nullptr, &current, copy,
                              false))
                break;
        }
        sumListTotal(targetSheet, to);
        if (from != sourceList)
            sumListTotal(sourceSheet, from);
    }
    if (targetGotAssociated && noted >= 0)
        setListCurrent(targetListBox, noted);
    if (targetListBox) {
        // Index -1 addresses all rows: the old selection is cleared, then the transferred items
        // that have a row in this list box are selected.
        SendMessageA(targetListBox, LB_SETSEL, FALSE, -1);
        for (Item* item : moved)
            if (item->listBox == targetListBox && item->row >= 0)
                SendMessageA(targetListBox, LB_SETSEL, TRUE, item->row);
        if (!moved.empty() && moved.front()->row >= 0)
            SendMessageA(targetListBox, LB_SETCARETINDEX, moved.front()->row, FALSE);
    }
    // After a drop into another list, its window comes to the front if it is an MDI child, and its
    // list box takes the focus.
    if (targetList != sourceList && targetListBox) {
        if (HWND targetWindow = GetParent(targetListBox))
            if (appState.mdiClient && GetParent(targetWindow) == appState.mdiClient)
                SendMessageA(appState.mdiClient, WM_MDIACTIVATE, (WPARAM)targetWindow, 0);
        SetFocus(targetListBox);
    }
    sumListTotal(targetSheet, targetList);
    // The source list loses items only in a move, and within one list the line above has already
    // summed it.
    if (!copy && targetList != sourceList)
        sumListTotal(sourceSheet, sourceList);
    markSheetModified(targetSheet, 1);
    if (!copy && crossing)
        markSheetModified(sourceSheet, 1);
    return moved.size() == selection.selected.size();
}

// Transfers one item. With copy, the original stays and *item becomes the duplicate; otherwise the
// item is unlinked from the source and linked into the target. On failure *item is left alone, a
// duplicate is freed and a moved item is put back.
bool transferItem(SelectedItems& selection, Sheet* sourceSheet, SheetList* sourceList, HWND sourceListBox,
                  Sheet* targetSheet, SheetList* targetList, HWND targetListBox, Item* after, Item** item, bool copy,
                  bool atPosition)
{
    Item* moving = *item;
    std::vector<int> path;
    bool wasShown = false;
    if (copy) {
        Item* duplicate = moving->kind == ITEM_SUBLIST ? copySublist(moving, 1) : copyItem(moving, nullptr, nullptr);
        if (!duplicate)
            return false;
        duplicate->next = nullptr;
        clearItemVariables(duplicate);
        if (!(duplicate->origCat && *duplicate->origCat) &&
            lstrcmpiA(sourceList->categoryName, targetList->categoryName) != 0 && sourceList->categoryName[0])
            dupOptionalText(&duplicate->origCat, sourceList->categoryName);
        moving = duplicate;
    } else {
        // The position has to be read while the item is still linked in its chain; it is what the
        // put-back below relies on.
        path = itemPositionPath(moving);
        wasShown = moving->listBox != nullptr;
        // Closing the sublist takes its members' rows away, so that a single row is left to
        // delete.
        if (moving->kind == ITEM_SUBLIST && (moving->flags1 & ITEM_OPEN) && moving->listBox)
            closeSublistRows(moving);
        // A member lives in its sublist's chain, whatever list it was read with.
        if (moving->parent)
            moving->list = nullptr;
        if (!unlinkListItem(sourceSheet, sourceList, moving, 0, 0))
            return false;
        updateItemTotals(moving);
        keepOriginalCategory(moving, sourceList, targetList, sourceList == targetList);
        // Items remember their row numbers, so those below must follow the deletion: when row 4
        // goes, the item on row 5 is now on row 4.
        if (moving->listBox && moving->row >= 0) {
            HWND box = moving->listBox;
            int row = moving->row;
            SendMessageA(box, LB_DELETESTRING, row, 0);
            shiftListBoxIndexes(box, row, -1);
        }
        moving->listBox = nullptr;
        moving->row = -1;
    }
    moving->next = nullptr;
    moving->parent = nullptr;
    moving->list = nullptr;
    if (copy || sourceSheet != targetSheet) {
        // A copy or an item in another sheet must refer to the new ids. autoParent takes the
        // answer even when it is zero, while autoId keeps its old value on zero. A move within the
        // sheet leaves autoParent as it is.
        if (moving->autoParent > 0)
            moving->autoParent = selection.newAutoId(moving->autoParent);
        if (moving->autoId > 0) {
            int id = selection.newAutoId(moving->autoId);
            if (id)
                moving->autoId = id;
        }
    } else if (moving->autoId > 0) {
        if (int id = selection.newAutoId(moving->autoId))
            moving->autoId = id;
    }
    setItemSheet(moving, targetSheet);
    int done;
    bool linked = false;
    if (atPosition && targetListBox) {
        // The row is read only now because taking the item out may have moved it: if the place was
        // row 6 and the item came from row 2, it is now row 5. Without a place in this list box,
        // -1 stands for the top.
        int row = after && after->listBox == targetListBox ? after->row : -1;
        done = insertItemAtListIndex(targetSheet, targetList, targetListBox, &row, moving, &linked);
    } else {
        done = addItemAtEnd(targetSheet, targetList, targetListBox, moving);
        linked = done != 0;
    }
    // An item that was linked counts as transferred even if the insertion reports failure, since
    // freeing it or linking it back would leave it in two places or dangling in the target's
    // chain.
    if (!done && !linked) {
        if (copy) {
            freeItem(moving, 1);
        } else {
            // Back to its place rather than lost.
            setItemSheet(moving, sourceSheet);
            // An item that had no row before gets none when it is put back. The level is the last
            // index of the path, so a path of two ordinals, an item inside a top-level sublist,
            // gives level 1.
            HWND box = wasShown ? sourceListBox : nullptr;
            insertIntoParentList(sourceSheet, sourceList, box, (int)path.size() - 1, path, moving, true);
        }
        return false;
    }
    // The members follow their sublist to the target sheet and list only once it is linked there,
    // so a sublist that was put back does not come through here.
    if (moving->kind == ITEM_SUBLIST)
        attachSublistItems(targetSheet, targetList, moving, 1);
    *item = moving;
    return true;
}
