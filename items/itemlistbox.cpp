/*
 * Turns a chain of items into list box rows in two ways. The tree fill walks the chain and adds
 * each accepted item as it comes, going into a sublist when it is open. The sorted fill first
 * gathers the accepted ordinary items in a vector, sorts them, drops equal ones and then adds the
 * rest. Both end in addRow, which ties row and item together in both directions. Neither empties
 * the list box first, so new rows join those already there.
 */
#include "items/itemlistbox.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "items/catpattern.h"
#include "items/listinsert.h"
#include "items/selectionrules.h"
#include "model/item.h"
#include "model/itemcopy.h"
#include "model/itemfind.h"
#include "services/controls.h"
#include "services/messages.h"
#include "services/strutil.h"

namespace {

constexpr size_t kFirstRoom = 1000;

bool isSublist(const Item* item) { return item->kind == ITEM_SUBLIST; }

const char* nameOf(const Item* item) { return item->name ? item->name : ""; }

// No rule set means every item is accepted, and a null pattern below means the same, so either
// filter can be left out by passing null.
bool rulesAccept(RuleSet* rules, Item* item, Item* previous) { return !rules || rules->allows(item, previous); }

bool patternAccepts(const char* pattern, const Item* item) { return !pattern || itemMatchesCategories(item, pattern); }

// Whether the list box keeps what LB_ADDSTRING is given as the row's data: owner-drawn
// without strings. Then the row needs no LB_SETITEMDATA of its own, a second message for
// every row of a fill.
bool addKeepsData(HWND listBox)
{
    LONG style = GetWindowLongA(listBox, GWL_STYLE);
    return (style & (LBS_OWNERDRAWFIXED | LBS_OWNERDRAWVARIABLE)) && !(style & LBS_HASSTRINGS);
}

// Adds the item as a row whose data is the item; false after saying so.
bool addRow(HWND listBox, Item* item, bool keepsData)
{
    LRESULT row = SendMessageA(listBox, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item));
    if (row == LB_ERR || row == LB_ERRSPACE) {
        showMessage("Couldn't add item %s", nameOf(item));
        return false;
    }
    // This is the row's index at the moment of adding; inserting or deleting rows above it later
    // does not update it here.
    item->row = (int)row;
    item->listBox = listBox;
    if (!keepsData)
        SendMessageA(listBox, LB_SETITEMDATA, row, reinterpret_cast<LPARAM>(item));
    return true;
}

// True means that no row was refused, not that the item is shown: a filtered item returns true as
// well, so that the caller's walk goes on.
bool addTreeRows(HWND listBox, Item* item, Item* previous, RuleSet* rules, const char* pattern, bool keepsData)
{
    // Reset before the filters run, so that an item skipped below does not keep the row number of
    // an earlier fill.
    item->row = -1;
    if (!rulesAccept(rules, item, previous))
        return true;
    // A sublist is not matched against the pattern itself; it gets a row when something inside it
    // would be visible.
    if (isSublist(item) ? !sublistHasVisibleItem(item, previous, rules, pattern) : !patternAccepts(pattern, item))
        return true;
    if (!addRow(listBox, item, keepsData))
        return false;
    if (isSublist(item) && (item->flags1 & ITEM_OPEN)) {
        // The first child has no predecessor. After that, a child that was filtered out still
        // counts as the predecessor of the next one, because the loop step moves on regardless.
        Item* before = nullptr;
        for (Item* child = item->firstChild; child; before = child, child = child->next)
            if (!addTreeRows(listBox, child, before, rules, pattern, keepsData))
                return false;
    }
    return true;
}

bool addRows(HWND listBox, const std::vector<Item*>& items, bool keepsData)
{
    for (Item* item : items) {
        // The rows here are flat, with no children below them, so the open mark is cleared.
        item->flags1 &= ~ITEM_OPEN;
        if (!addRow(listBox, item, keepsData))
            return false;
    }
    return true;
}

// collectVisibleItems with the stop that a failed growth leaves for the whole walk.
int collect(Item* first, std::vector<Item*>& items, RuleSet* rules, const char* pattern, bool& stopped)
{
    int appended = 0;
    Item* previous = nullptr;
    // `stopped` is one flag shared by all levels of the recursion: when growth fails deep inside a
    // sublist, the outer loops end too. Items skipped with continue still become `previous`.
    for (Item* item = first; item && !stopped; previous = item, item = item->next) {
        if (!rulesAccept(rules, item, previous))
            continue;
        if (isSublist(item)) {
            appended += collect(item->firstChild, items, rules, pattern, stopped);
            continue;
        }
        if (!patternAccepts(pattern, item))
            continue;
        if (items.size() == items.capacity()) {
            try {
                // Growing by hand keeps the allocation inside the try, so push_back below finds
                // room and does not allocate. A capacity of 1000 becomes 1000 + 500 + 1 = 1501.
                // The + 1 matters for small vectors: from 0 or 1, half is 0 and the capacity would
                // not grow.
                items.reserve(items.capacity() + items.capacity() / 2 + 1);
            } catch (const std::bad_alloc&) {
                showMessage("Error resizing list");
                stopped = true;
                break;
            }
        }
        items.push_back(item);
        ++appended;
    }
    return appended;
}

}   // namespace

bool fillItemListBox(HWND listBox, Item* first, RuleSet* rules, const char* pattern)
{
    if (!first)
        return true;
    SendMessageA(listBox, WM_SETREDRAW, FALSE, 0);
    // The style is asked once for the whole fill instead of once per row.
    bool keepsData = addKeepsData(listBox);
    bool added = true;
    Item* previous = nullptr;
    for (Item* item = first; item && added; previous = item, item = item->next)
        added = addTreeRows(listBox, item, previous, rules, pattern, keepsData);
    // Back on after a refused row too, or the list box would stay frozen.
    SendMessageA(listBox, WM_SETREDRAW, TRUE, 0);
    if (!added)
        return false;
    // A current row that the list box already has is left alone.
    if (getListCurrent(listBox) < 0)
        setListCurrent(listBox, 0);
    return true;
}

bool addItemRow(HWND listBox, Item* item, Item* previous, RuleSet* rules, const char* pattern)
{
    return addTreeRows(listBox, item, previous, rules, pattern, addKeepsData(listBox));
}

bool sublistHasVisibleItem(Item* sublist, Item* previous, RuleSet* rules, const char* pattern)
{
    for (Item* child = sublist->firstChild; child; child = child->next) {
        if (isSublist(child)) {
            if (sublistHasVisibleItem(child, previous, rules, pattern))
                return true;
            continue;
        }
        if (!patternAccepts(pattern, child))
            return false;
        if (rulesAccept(rules, child, previous))
            return true;
    }
    return false;
}

bool fillSortedItemListBox(HWND listBox, Item* first, RuleSet* rules, const char* pattern)
{
    std::vector<Item*> items;
    try {
        // Reserved before anything is gathered, so that a shortage of memory leaves the list box
        // untouched.
        items.reserve(kFirstRoom);
    } catch (const std::bad_alloc&) {
        showOutOfMemory();
        return false;
    }
    collectVisibleItems(first, items, rules, pattern);
    sortItemArray(items);
    for (size_t i = 0; i < items.size(); ++i) {
        // Relies on the sort having put items of one name side by side: the inner loop ends at the
        // first different name. After an erase j stays, since the next item has moved into its
        // place. With Axe, Axe, Axe, Bow where the first and third are equal, j = 1 is kept, j = 2
        // is erased, and Bow, now at 2, ends the run.
        for (size_t j = i + 1; j < items.size() && strcmp(nameOf(items[j]), nameOf(items[i])) == 0;) {
            if (itemsEqual(items[i], items[j]))
                items.erase(items.begin() + (long)j);
            else
                ++j;
        }
    }
    // Redrawing off while the rows go in: with it on, every row added updated the list
    // box's scroll bar and painting, which cost more than the rest of the fill.
    SendMessageA(listBox, WM_SETREDRAW, FALSE, 0);
    addItemArrayToListBox(listBox, items);
    SendMessageA(listBox, WM_SETREDRAW, TRUE, 0);
    return true;
}

int collectVisibleItems(Item* first, std::vector<Item*>& items, RuleSet* rules, const char* pattern)
{
    // The flag lives for one call, so a growth that failed earlier does not block a later one.
    // Items already in the vector stay and are not counted in the result.
    bool stopped = false;
    return collect(first, items, rules, pattern, stopped);
}

bool addItemArrayToListBox(HWND listBox, const std::vector<Item*>& items)
{
    return addRows(listBox, items, addKeepsData(listBox));
}

Item* rowItem(HWND listBox, int row)
{
    if (!listBox || row < 0)
        return nullptr;
    LRESULT data = SendMessageA(listBox, LB_GETITEMDATA, row, 0);
    // LB_ERR is -1 and must not be handed out as a pointer.
    return data == LB_ERR ? nullptr : reinterpret_cast<Item*>(data);
}

// The caller keeps the buffer between key presses, as it holds the prefix typed so far. It must
// have room for at least two bytes, since the restart writes one character and its terminator.
void typeAheadSearch(HWND listBox, char c, char* buffer, int size)
{
    int count = (int)SendMessageA(listBox, LB_GETCOUNT, 0, 0);
    if (count <= 0)
        return;
    int start = std::max(0, getListCurrent(listBox));
    int length = (int)strlen(buffer);
    // A full buffer takes no more characters: with size 4 and "abc" the new one is dropped, and
    // the first pass searches for "abc" again.
    if (length < size - 1) {
        buffer[length++] = c;
        buffer[length] = 0;
    }
    CharLowerA(buffer);
    for (int attempt = 0; attempt < 2; attempt++) {
        int wanted = (int)strlen(buffer);
        // Starts at the row after the current one and reaches the current row last. With 5 rows
        // and row 3 current, the order is 4, 0, 1, 2, 3.
        for (int step = 1; step <= count; step++) {
            int row = (start + step) % count;
            Item* item = rowItem(listBox, row);
            char name[32] = "";
            copyBounded(name, item && item->name ? item->name : "", sizeof name);
            CharLowerA(name);
            if (strncmp(name, buffer, wanted) == 0) {
                setListCurrent(listBox, row);
                scrollListBoxToItem(listBox, row);
                return;
            }
        }
        // The first pass found nothing, so the prefix restarts: "ax" followed by q searches for
        // "axq", then for "q". The buffer keeps "q" for the next key even when this pass fails
        // too.
        buffer[0] = c;
        buffer[1] = 0;
        CharLowerA(buffer);
    }
}
