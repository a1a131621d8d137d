/*
 * Keeps two views of one outline in step: the linked chains of items and the rows of a list box
 * that shows the open part of them. Inserting finds the place by name in the chain, works out the
 * matching row from the siblings' rows and renumbers what lies below; removing does the reverse. A
 * null parent stands for the top level, and row -1 with a null listBox marks an item that isn't
 * shown. Inserting depends on chains already in name order, so a change of names must be followed
 * by resortDataSheetTree.
 */
#include "windows/datasheets/datasheettree.h"

#include <cstring>

#include "items/itemlistbox.h"
#include "items/listinsert.h"
#include "model/itemcopy.h"
#include "model/itemfind.h"
#include "services/controls.h"
#include "services/messages.h"
#include "windows/lists/listwindow.h"
#include "windows/selectitem/itemfinder.h"

namespace {

Item** chainHead(Sheet* sheet, Item* parent) { return parent ? &parent->firstChild : &sheet->lists[0].items; }

bool isOpenSublist(const Item* item) { return item && item->kind == ITEM_SUBLIST && (item->flags1 & ITEM_OPEN); }

// Whether a chain under this parent has rows: the top level always, a sublist while
// open and shown itself.
bool chainShown(HWND listBox, const Item* parent)
{
    // The open flag alone proves nothing about this box, so the parent must also have a row in it.
    return listBox && (!parent || (isOpenSublist(parent) && parent->listBox == listBox && parent->row >= 0));
}

void selectRow(HWND listBox, int row)
{
    int count = (int)SendMessageA(listBox, LB_GETCOUNT, 0, 0);
    if (count <= 0)
        return;
    // A row past the end falls back to the last one: after row 4 of five rows is deleted, count is
    // 4 and row 3 is chosen.
    setListCurrent(listBox, row < count ? row : count - 1);
}

void forgetRows(Item* chain)
{
    for (Item* item = chain; item; item = item->next) {
        item->listBox = nullptr;
        item->row = -1;
        if (item->kind == ITEM_SUBLIST)
            forgetRows(item->firstChild);
    }
}

}   // namespace

Item* newTreeRecord(Sheet* sheet, int kind, const char* name, int depth)
{
    Item* item = newItem(kind);
    char* copy = item ? _strdup(name ? name : "") : nullptr;
    // One test covers both failures, since copy also stays null when newItem gave nothing.
    if (!copy) {
        freeItem(item, 0);
        showOutOfMemory();
        return nullptr;
    }
    item->name = copy;
    item->sheet = sheet;
    item->list = &sheet->lists[0];
    item->depth = depth;
    item->row = -1;
    return item;
}

void attachTreeChildren(Sheet* sheet, Item* sublist)
{
    for (Item* child = sublist->firstChild; child; child = child->next) {
        child->parent = sublist;
        child->sheet = sheet;
        child->list = &sheet->lists[0];
        // Depth is taken from the sublist, so the sublist's own depth must be right before the
        // call.
        child->depth = sublist->depth + 1;
        if (child->kind == ITEM_SUBLIST)
            attachTreeChildren(sheet, child);
    }
}

bool insertTreeItemSorted(Sheet* sheet, HWND listBox, Item* parent, Item* item)
{
    if (!parent && item->kind != ITEM_SUBLIST) {
        showMessage("Can't insert item in root of datasheet");
        return false;
    }
    item->depth = parent ? parent->depth + 1 : 0;
    item->next = nullptr;
    item->listBox = nullptr;
    item->row = -1;
    item->sheet = sheet;
    item->list = &sheet->lists[0];
    if (item->kind == ITEM_SUBLIST) {
        // its contents arrive without rows: it is shown closed
        item->flags1 &= ~ITEM_OPEN;
        forgetRows(item->firstChild);
        attachTreeChildren(sheet, item);
    }
    Item** head = chainHead(sheet, parent);
    // The first guess is the row just under the parent, which holds when no sibling comes before
    // the item.
    int candidate = parent ? parent->row + 1 : 0;
    int count = 0;
    for (Item* sibling = *head; sibling; sibling = sibling->next) {
        int order = lstrcmpiA(sibling->name, item->name);
        // Stopping at the first greater name puts an item after the siblings of equal name, and is
        // right only in a sorted chain.
        if (order > 0)
            break;
        if (order == 0 && sibling->kind == ITEM_SUBLIST && item->kind == ITEM_SUBLIST) {
            Item* child = item->firstChild;
            item->firstChild = nullptr;
            while (child) {
                // The next child is read first because the recursive call clears child->next.
                Item* next = child->next;
                insertTreeItemSorted(sheet, listBox, sibling, child);
                child = next;
            }
            freeItem(item, 0);
            return true;
        }
        candidate = sibling->row + 1;
        count++;
    }
    item->parent = parent;
    insertItemInChain(head, count, item);
    if (!chainShown(listBox, parent))
        return true;
    int rows = (int)SendMessageA(listBox, LB_GETCOUNT, 0, 0);
    int row = candidate;
    // Rows deeper than the item belong to the open sublist before it. With that sublist in row 2
    // and its contents in rows 3 to 5, the walk goes from 3 to 6.
    while (row < rows) {
        Item* below = rowItem(listBox, row);
        if (!below || below->depth <= item->depth)
            break;
        row++;
    }
    // The neighbours are renumbered while the item itself is out of the box, here before it goes
    // in and in removeTreeItem after it has left.
    shiftListBoxIndexes(listBox, row, 1);
    SendMessageA(listBox, LB_INSERTSTRING, row, (LPARAM)item);
    item->listBox = listBox;
    item->row = row;
    setListCurrent(listBox, row);
    return true;
}

void removeTreeItem(Sheet* sheet, HWND listBox, Item* item, bool free)
{
    // Closing first takes the children's rows away, so that deleting a single row is enough below.
    if (isOpenSublist(item) && listBox && item->listBox == listBox && item->row >= 0)
        toggleSublist(listBox, item->row, item, nullptr, nullptr);
    Item* parent = item->parent;
    bool shown = chainShown(listBox, parent) && item->listBox == listBox && item->row >= 0;
    int row = item->row;
    for (Item** link = chainHead(sheet, parent); *link; link = &(*link)->next) {
        if (*link == item) {
            *link = item->next;
            break;
        }
    }
    for (Item* later = item->next; later; later = later->next)
        later->position--;
    item->next = nullptr;
    item->listBox = nullptr;
    item->row = -1;
    if (free)
        freeItem(item, 1);
    if (!shown)
        return;
    SendMessageA(listBox, LB_DELETESTRING, row, 0);
    shiftListBoxIndexes(listBox, row, -1);
    selectRow(listBox, row);
}

bool isTreeSorted(const Item* chain)
{
    // Equal neighbours count as sorted; each sublist's own chain is checked by recursion.
    for (const Item* item = chain; item; item = item->next) {
        if (item->next && lstrcmpiA(item->name, item->next->name) > 0)
            return false;
        if (item->kind == ITEM_SUBLIST && !isTreeSorted(item->firstChild))
            return false;
    }
    return true;
}

void resortDataSheetTree(Sheet* sheet, HWND listBox)
{
    Item*& top = sheet->lists[0].items;
    if (isTreeSorted(top))
        return;
    showBusyCursor(1);
    // Remembered as an item, not as a row, because sorting changes the row numbers.
    Item* current = rowItem(listBox, getListCurrent(listBox));
    for (Item* category = top; category; category = category->next)
        if (isOpenSublist(category) && category->row >= 0)
            toggleSublist(listBox, category->row, category, nullptr, nullptr);
    SendMessageA(listBox, LB_RESETCONTENT, 0, 0);
    forgetRows(top);
    sortItems(&top, 0, 0, nullptr);
    fillItemListBox(listBox, top, nullptr, nullptr);
    if (current) {
        openParentSublists(listBox, current, nullptr, nullptr);
        if (current->row >= 0)
            setListCurrent(listBox, current->row);
    }
    showBusyCursor(0);
}

void refillDataSheetTree(Sheet* sheet, HWND listBox)
{
    SendMessageA(listBox, LB_RESETCONTENT, 0, 0);
    forgetRows(sheet->lists[0].items);
    if (sheet->lists[0].items)
        fillItemListBox(listBox, sheet->lists[0].items, nullptr, nullptr);
    selectRow(listBox, 0);
}
