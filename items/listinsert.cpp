/*
 * Puts items into a sheet's lists and takes them out again, keeping the chains of items, the rows
 * of a shown list box and the variables and adjustments computed from the items in step. An added
 * item is linked into its chain first, then gets its row and value, and last its automatic items,
 * with a chain of links that lets a recursive addition be refused. Removal unlinks the item,
 * withdraws its adjustments, releases its variables, deletes its automatic items in a marking and
 * a deleting pass, and only then frees it and removes its row. The file-level flags carry state
 * between the nested deletions of one such run.
 */
#include "items/listinsert.h"
#include "items/itemlistbox.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unordered_map>
#include <vector>

#include "items/adjust.h"
#include "items/autoitems.h"
#include "items/hooks.h"
#include "items/itemcost.h"
#include "items/itemindex.h"
#include "items/itemlinks.h"
#include "items/itemvalue.h"
#include "items/numtext.h"
#include "items/optionrefs.h"
#include "items/valuecheck.h"
#include "lang/exprapi.h"
#include "lang/symtab.h"
#include "model/itemcopy.h"
#include "model/itemfind.h"
#include "model/keywords.h"
#include "resources/resource.h"
#include "services/messages.h"
#include "services/strutil.h"

namespace {

// Told of each item that leaves a chain, and of each of its descendants, while their variables
// still exist. Null when nobody listens.
ItemDeleteCallback deleteCallback = nullptr;
// The item before the next one unlinked, when a walk that deletes as it goes knows it:
// a long chain is then not searched again for every item deleted.
Item* unlinkHint = nullptr;
// Non-zero while an automatic deletion runs: the deletions it makes leave their own
// automatic items to it.
int automaticDeletion = 0;
// While a deletion run removes many items, the items after each are renumbered once when
// the run ends, not once per item removed.
bool renumberingDeferred = false;
// Set by unlinkItem when it skipped a renumbering. A run that removed nothing leaves it false and
// walks no chain at its end.
bool renumberPending = false;

// Positions count from 0 in each chain separately: three children of the sublist at position 2 get
// 0, 1 and 2, and the sublist's next sibling gets 3.
void renumberChain(Item* first)
{
    int position = 0;
    for (Item* item = first; item; item = item->next) {
        item->position = position++;
        if (item->kind == ITEM_SUBLIST)
            renumberChain(item->firstChild);
    }
}

bool flagSet(DWORD flags, DWORD bit) { return (flags & bit) != 0; }
const char* nameOf(const Item* item) { return item->name ? item->name : ""; }
bool hasText(const char* text) { return text && *text; }

// Holds an item's settingValue flag on for a scope and restores it.
struct SettingValue {
    Item* item;
    // Either 0 or the single bit, never the other flags.
    DWORD saved;
    explicit SettingValue(Item* i) : item(i), saved(i->flags1 & ITEM_SETTING_VALUE)
    {
        item->flags1 |= ITEM_SETTING_VALUE;
    }
    // Only this bit is put back, so other flags changed during the scope stay changed. Where
    // scopes nest, the inner one leaves the flag on for the outer one.
    ~SettingValue() { item->flags1 = (item->flags1 & ~ITEM_SETTING_VALUE) | saved; }
    SettingValue(const SettingValue&) = delete;
    SettingValue& operator=(const SettingValue&) = delete;
};

// Gives the address of the pointer that starts the item's chain, so that the first item can be
// replaced like any other link. A top-level item has a list and no parent, a child has a parent
// and a null list. An item with neither is in no chain and gives null.
Item** chainHead(Item* item)
{
    if (item->list)
        return &item->list->items;
    if (item->parent)
        return &item->parent->firstChild;
    return nullptr;
}

int rowCount(HWND listBox) { return (int)SendMessageA(listBox, LB_GETCOUNT, 0, 0); }

// Visits a sublist before its own children. The next pointer is read after f returns, so f may
// change flags and rows but must not free or unlink the item it is given.
template <typename F>
void forEachDescendant(Item* sublist, F f)
{
    for (Item* child = sublist->firstChild; child; child = child->next) {
        f(child);
        if (child->kind == ITEM_SUBLIST)
            forEachDescendant(child, f);
    }
}

// Sets the value from the value text as the system does, adjustments left off: an item
// entering the sheet has none applied until its value is set with adjusting.
void setInitialValue(Sheet* sheet, SheetList* list, Item* item)
{
    {
        SettingValue hold(item);
        setItemValue(sheet, list, item, item->level ? item->level : "", 0, 0);
    }
    // With the bit clear, detachFromComputations will not withdraw adjustments that were never
    // applied.
    item->flags2 &= ~ITEM2_VALUE_BOUND;
}

// False once the item has an id: replacing it would cut off the items whose autoParent names the
// old one.
bool needsAutoId(const Item* item)
{
    return !item->autoId && (flagSet(item->flags1, ITEM_DONTMARKAUTO | ITEM_AUTOCHARGECOST) ||
                             flagSet(item->flags2, ITEM2_DELETEAUTO | ITEM2_NOAUTODUP));
}

// The counter is raised before it is read: at 7 it gives the item 8 and stays at 8. Starting from
// 0 the first id is 1, which leaves 0 to mean no id.
void giveAutoId(Sheet* sheet, Item* item) { item->autoId = ++sheet->nextAutoId; }

// Walks outward through the additions still in progress. Both the list and the name, case ignored,
// must match: if A adds B and B adds "a" to the same list, that is refused, while the same name in
// another list is accepted.
bool refusedByChain(const AddItemLink* chain, const SheetList* list, const Item* item)
{
    for (const AddItemLink* link = chain; link; link = link->next)
        if (link->list == list && compareStringsNoCase(link->name, item->name) == 0)
            return true;
    return false;
}

// The row just past the sublist and its shown descendants.
int rowAfterShownTree(Item* sublist)
{
    // Starting from the sublist's own row makes one without shown children give the row right
    // below it. A sublist at row 4 with descendants at 5 and 6 gives 7. Descendants that are not
    // shown have row -1 and do not count.
    int last = sublist->row;
    forEachDescendant(sublist, [&](Item* d) {
        if (d->listBox == sublist->listBox && d->row > last)
            last = d->row;
    });
    return last + 1;
}

// The rows of an open sublist's children (and of theirs, for open ones) right after it.
int insertDescendantRows(HWND listBox, Item* sublist, int row)
{
    for (Item* child = sublist->firstChild; child; child = child->next) {
        LRESULT r = SendMessageA(listBox, LB_INSERTSTRING, row, (LPARAM)child);
        // When the list box takes no more rows, the row reached so far is returned and the
        // children left over stay without one.
        if (r == LB_ERR || r == LB_ERRSPACE)
            return row;
        // Starts past the new row, because the child's own row is set just below. Shifting from
        // row itself would touch a child that has no valid row yet.
        shiftListBoxIndexes(listBox, row + 1, 1);
        child->listBox = listBox;
        child->row = row++;
        if (child->kind == ITEM_SUBLIST && flagSet(child->flags1, ITEM_OPEN))
            row = insertDescendantRows(listBox, child, row);
    }
    return row;
}

// The shown list box of a list, or null while its window is closed.
HWND listBoxOfList(const SheetList* list) { return list->window ? GetDlgItem(list->window, IDC_LIST_ROWS) : nullptr; }

// Drops only the entries in the sheet's collection. It has to run while the item's options still
// exist.
void removeAssociatedFiles(Sheet* sheet, const Item* item)
{
    if (!sheet || !sheet->assocFiles)
        return;
    for (const OptionLeaf* option = item->options; option; option = option->next)
        if (optionEditDlg(option) == 1 && hasText(option->value))
            sheet->assocFiles->erase(option->value);
}

// Everything of an item's own that ties it to the sheet's computations, undone.
void detachFromComputations(Sheet* sheet, SheetList* list, Item* item)
{
    if (deleteCallback)
        deleteCallback(item);
    // The variable callbacks are cut before the adjustments are withdrawn, so that a change this
    // causes is not reported to an item that is leaving.
    if (item->costVariable)
        setVariableCallback(item->costVariable, nullptr, nullptr);
    if (item->levelVariable)
        setVariableCallback(item->levelVariable, nullptr, nullptr);
    // Only a bound value has its adjustments on the sheet.
    if (flagSet(item->flags2, ITEM2_VALUE_BOUND))
        adjustItem(sheet, list, item, 0, &item->levelResult, item->totalCost, 0);
}

// Covers the whole subtree, and must run before the item is freed because it walks the chains of
// children.
void forgetFreedItem(Item* item)
{
    forgetPartialAdjustments(item);
    if (item->kind == ITEM_SUBLIST)
        forEachDescendant(item, [](Item* d) { forgetPartialAdjustments(d); });
}

void discardItem(Item* item)
{
    forgetFreedItem(item);
    freeItem(item, 1);
}

// Deletes the orphans of one chain: children before their sublist, the next item taken
// before the current one is handled. 0 when a deletion failed.
int deleteOrphans(Sheet* sheet, SheetList* list, Item* first)
{
    Item* kept = nullptr;   // the last item of the chain that stays
    for (Item *item = first, *next; item; item = next) {
        next = item->next;
        // The children are searched even when the sublist itself stays, since an automatic item
        // may sit inside a sublist the user made.
        if (item->kind == ITEM_SUBLIST && item->firstChild && !deleteOrphans(sheet, list, item->firstChild))
            return 0;
        if (item->autoParent != -1) {
            kept = item;
            continue;
        }
        // Deleted at its own row, when it has one.
        unlinkHint = kept;
        // In a chain A, B, C with B and C marked, the hint is A both times, since A->next is C
        // once B is gone. It is set after the recursion into the children, because unlinkItem
        // clears the hint at each use.
        if (!deleteListItem(sheet, list, nullptr, -1, item, nullptr, 1, 1))
            return 0;
    }
    return 1;
}

}   // namespace

// --- Rows and chains ----------------------------------------------------------------

void insertItemInChain(Item** head, int index, Item* item)
{
    // link is the pointer to overwrite, first the head and later some item's next, so inserting at
    // the front needs no case of its own. An index past the end appends, which is what INT_MAX is
    // for.
    Item** link = head;
    int position = 0;
    // Appending to a list whose total is followed starts from its last item.
    SheetList* list = item->list && !item->parent && head == &item->list->items ? item->list : nullptr;
    int count = 0;
    // The shortcut is right only at or past the end. With 5 items, index 5 starts at the last
    // item's next with position 5, while index 2 still walks from the head.
    if (Item* last = list ? followedLastItem(list, &count) : nullptr)
        if (index >= count) {
            link = &last->next;
            position = count;
        }
    while (*link && position < index) {
        link = &(*link)->next;
        position++;
    }
    item->next = *link;
    *link = item;
    item->position = position;
    // The items behind move up by one: an item put at position 2 of a chain numbered 0 to 3 turns
    // the old 2 and 3 into 3 and 4.
    for (Item* after = item->next; after; after = after->next)
        after->position = ++position;
    if (list)
        noteItemLinkedToList(item);
}

// Brings the row stored in the items back in line with the list box, and so must run after the box
// has changed. An insertion at row 3 is followed by a call with 4 and 1, a deletion of row 3 by
// one with 3 and -1.
void shiftListBoxIndexes(HWND listBox, int fromRow, int delta)
{
    if (!listBox)
        return;
    int count = rowCount(listBox);
    for (int row = fromRow < 0 ? 0 : fromRow; row < count; row++)
        if (Item* item = rowItem(listBox, row))
            item->row += delta;
}

void scrollListBoxToItem(HWND listBox, int row)
{
    if (!listBox || row < 0)
        return;
    RECT client;
    GetClientRect(listBox, &client);
    int height = (int)SendMessageA(listBox, LB_GETITEMHEIGHT, 0, 0);
    // Also catches LB_ERR, which is negative. The height is a divisor below.
    if (height <= 0)
        return;
    int visible = (client.bottom - client.top) / height;
    int top = (int)SendMessageA(listBox, LB_GETTOPINDEX, 0, 0);
    if (row < top + visible)
        return;
    // Makes the item the last fully visible row. With 5 rows visible from row 0, row 7 gives 7 - 5
    // + 1 = 3, and rows 3 to 7 are shown.
    int newTop = row - visible + 1;
    SendMessageA(listBox, LB_SETTOPINDEX, newTop < 0 ? 0 : newTop, 0);
}

// Names the sublist that an item inserted at the selection would join, by the same rule as
// insertItemAtListIndex: an open sublist takes it in, and anything else passes it to its own
// parent. Null means the top level, or no selection.
Item* getSelectedSublist(HWND listBox)
{
    int row = (int)SendMessageA(listBox, LB_GETCURSEL, 0, 0);
    if (row < 0)
        return nullptr;
    Item* item = rowItem(listBox, row);
    if (!item)
        return nullptr;
    if (item->kind == ITEM_SUBLIST && flagSet(item->flags1, ITEM_OPEN))
        return item;
    return item->parent;
}

// Searches depth first and gives the first match in chain order. A name that parses as an item
// reference matches that very item by address, whatever its kind. Any other name matches sublists
// only, ignoring case.
Item* findSublistInChain(Item* chain, const char* name)
{
    if (!name)
        return nullptr;
    // The reference is compared with the chain's items, never followed.
    const Item* referenced = parseItemPointer(name);
    for (Item* item = chain; item; item = item->next) {
        if (referenced ? item == referenced : item->kind == ITEM_SUBLIST && compareStringsNoCase(item->name, name) == 0)
            return item;
        if (item->kind == ITEM_SUBLIST)
            if (Item* found = findSublistInChain(item->firstChild, name))
                return found;
    }
    return nullptr;
}

// Sets the links of the whole subtree, one depth more per level. The list is nulled because
// chainHead tests it before the parent. With setValues only the plain items get their value, and
// nested sublists are just descended into.
void attachSublistItems(Sheet* sheet, SheetList* list, Item* sublist, int setValues)
{
    for (Item* child = sublist->firstChild; child; child = child->next) {
        child->sheet = sheet;
        child->parent = sublist;
        child->list = nullptr;
        child->depth = sublist->depth + 1;
        if (child->kind == ITEM_SUBLIST)
            attachSublistItems(sheet, list, child, setValues);
        else if (setValues)
            setInitialValue(sheet, list, child);
    }
}

// Closes nested sublists too, so that opening this one again does not find them marked open
// without rows.
void closeSublistRows(Item* sublist)
{
    HWND listBox = sublist->listBox;
    if (listBox && sublist->row >= 0) {
        int removed = 0;
        forEachDescendant(sublist, [&](Item* d) {
            if (d->listBox == listBox && d->row >= 0)
                removed++;
            d->listBox = nullptr;
            d->row = -1;
            d->flags1 &= ~ITEM_OPEN;
        });
        // Each deletion pulls the next row up, so the same row is deleted every time: for a
        // sublist at row 4 with three shown descendants, row 5 goes three times, and the rows from
        // 5 on then move by -3.
        for (int i = 0; i < removed; i++)
            SendMessageA(listBox, LB_DELETESTRING, sublist->row + 1, 0);
        shiftListBoxIndexes(listBox, sublist->row + 1, -removed);
    }
    sublist->flags1 &= ~ITEM_OPEN;
}

int insertListBoxItem(Sheet* sheet, SheetList* list, HWND listBox, int row, Item* item, int setValue)
{
    // The item is already in its chain here. Without a list box only the value is set, and 0 is
    // returned only when the box refuses the row.
    if (listBox) {
        LRESULT r = SendMessageA(listBox, LB_INSERTSTRING, row, (LPARAM)item);
        if (r == LB_ERRSPACE) {
            showMessage("No space to add item");
            return 0;
        }
        if (r == LB_ERR) {
            showMessage("Error adding item");
            return 0;
        }
        // The row the list box reports is the one kept, since the item's stored row must agree
        // with the box.
        row = (int)r;
        item->listBox = listBox;
        item->row = row;
        shiftListBoxIndexes(listBox, row + 1, 1);
        if (item->kind == ITEM_SUBLIST && flagSet(item->flags1, ITEM_OPEN))
            insertDescendantRows(listBox, item, row + 1);
    }
    if (setValue) {
        setInitialValue(sheet, list, item);
        item->flags1 &= ~(ITEM_SETTING_VALUE | ITEM_LEVEL_FOUND);
        if (item->costVariable && hasText(item->checkExp))
            adjustLevelToCheck(item->costVariable, item);
    }
    if (listBox)
        SendMessageA(listBox, LB_SETCURSEL, row, 0);
    return 1;
}

// Places the item after the row in *row: as first child when that row is an open sublist,
// otherwise as its next sibling. After a plain item at row 3 and position 1 it gets row 4 and
// position 2. A negative row, as when nothing is selected, puts it at the top of the list. On
// success *row is the new row.
int insertItemAtListIndex(Sheet* sheet, SheetList* list, HWND listBox, int* row, Item* item, bool* linked)
{
    if (linked)
        *linked = false;
    item->sheet = sheet;
    if (rowCount(listBox) <= 0) {
        *row = 0;
        // An empty list box over a chain that has items means the two disagree. The item is
        // refused before anything is linked.
        if (list->items) {
            showMessage("List Inconsistency: %s", nameOf(item));
            return 0;
        }
    }
    Item** head;
    int index;
    if (*row < 0 || rowCount(listBox) <= 0) {
        *row = 0;
        item->list = list;
        item->parent = nullptr;
        item->depth = 0;
        head = &list->items;
        index = 0;
    } else {
        Item* anchor = rowItem(listBox, *row);
        if (!anchor) {
            showMessage("Internal error in insert element: %s", nameOf(item));
            return 0;
        }
        ++*row;
        if (anchor->kind == ITEM_SUBLIST && flagSet(anchor->flags1, ITEM_OPEN)) {
            item->parent = anchor;
            item->list = nullptr;
            item->depth = anchor->depth + 1;
            head = &anchor->firstChild;
            index = 0;
        } else {
            item->sheet = anchor->sheet;
            item->parent = anchor->parent;
            item->list = anchor->list;
            item->depth = anchor->depth;
            head = chainHead(anchor);
            index = anchor->position + 1;
        }
    }
    insertItemInChain(head, index, item);
    // From here the item belongs to its chain. If the row is refused below, the caller sees linked
    // as true and must not free the item.
    if (linked)
        *linked = true;
    // Only the links are set here, as rows and values depend on them. The callers set the
    // children's values in a second call.
    if (item->kind == ITEM_SUBLIST)
        attachSublistItems(sheet, list, item, 0);
    return insertListBoxItem(sheet, list, listBox, *row, item, 1);
}

// --- Adding -------------------------------------------------------------------------

int addItemToList(Sheet* sheet, SheetList* list, HWND listBox, Item* item, Item* parent, AddItemLink* chain,
                  int runAutomatic)
{
    // Refused before it is linked, so that nothing of it stays on the sheet.
    if (refusedByChain(chain, list, item)) {
        showMessage("Item '%s' recursively added", nameOf(item));
        discardItem(item);
        return 0;
    }
    if (flagSet(item->flags1, ITEM_ADDASLIST))
        item->kind = ITEM_SUBLIST;
    // A copied item may still name another table's variables.
    item->levelVariable = nullptr;
    item->costVariable = nullptr;
    item->listBox = nullptr;
    item->row = -1;
    if (listBox) {
        // With a list box the item goes by the selected row. Without one it is appended to the
        // parent or to the list.
        int row = (int)SendMessageA(listBox, LB_GETCURSEL, 0, 0);
        if (item->kind == ITEM_SUBLIST) {
            // An item inserted while an open sublist is selected becomes its child, so the sublist
            // is opened when automatic items are to come and closed when none are.
            if (hasText(item->autoItems))
                item->flags1 |= ITEM_OPEN;
            else
                item->flags1 &= ~ITEM_OPEN;
        }
        item->sheet = sheet;
        bool linked = false;
        if (!insertItemAtListIndex(sheet, list, listBox, &row, item, &linked)) {
            if (!linked)
                discardItem(item);
            return 0;
        }
    } else {
        item->sheet = sheet;
        // A parent that cannot hold children is ignored, and the item goes to the end of the list
        // instead.
        if (parent && parent->kind != ITEM_SUBLIST)
            parent = nullptr;
        if (!parent && !list) {
            showMessage("List inconsistency: list window null");
            discardItem(item);
            return 0;
        }
        // One of parent and list is set and the other is null, as chainHead expects.
        item->parent = parent;
        item->list = parent ? nullptr : list;
        item->depth = parent ? parent->depth + 1 : 0;
        // Added out of the user's sight, a sublist arrives closed.
        if (item->kind == ITEM_SUBLIST)
            item->flags1 &= ~ITEM_OPEN;
        Item** head = parent ? &parent->firstChild : &list->items;
        insertItemInChain(head, INT_MAX, item);
        computeItemModifiers(item);
        computeItemTotalCost(item);
        setInitialValue(sheet, list, item);
        // A chain that is shown gives the new item its row, after its shown siblings.
        HWND shown = nullptr;
        int row = 0;
        if (parent) {
            // A child gets a row only when its parent has one and is open. Otherwise it stays
            // linked without a row.
            if (parent->listBox && parent->row >= 0 && flagSet(parent->flags1, ITEM_OPEN)) {
                shown = parent->listBox;
                row = rowAfterShownTree(parent);
            }
        } else if ((shown = listBoxOfList(list)) != nullptr) {
            row = rowCount(shown);
        }
        if (shown && !insertListBoxItem(sheet, list, shown, row, item, 0))
            return 0;
    }
    if (hasText(item->level)) {
        ExprValue result{};
        if (parseItemExp(itemSymbolTable(item), item, nullptr, item->level, &result) == 0) {
            // Reached only when the level text could be evaluated. On an error levelValue keeps
            // what it had.
            item->levelValue = valueAsDouble(result);
            freeValue(result);
        }
    }
    if (needsAutoId(item))
        giveAutoId(sheet, item);
    if (item->kind == ITEM_SUBLIST)
        attachSublistItems(sheet, list, item, 1);
    if (runAutomatic && hasText(item->autoItems) && !isNoAdjust(item)) {
        // The link lives in this call's frame and extends the chain by this item, so it is valid
        // only for the additions made within the call.
        AddItemLink link{chain, nameOf(item), list};
        // The text stays the item's; a directive may rename the item meanwhile.
        std::string text = item->autoItems;
        std::string name = nameOf(item);
        link.name = name.c_str();
        int stop = 0;
        int added = addAutomaticItems(sheet, list, listBox, item, text.c_str(), &link, &stop);
        if (flagSet(item->flags1, ITEM_ADDASLIST)) {
            // It holds its automatic items and ends closed, its row alone shown.
            if (item->listBox && flagSet(item->flags1, ITEM_OPEN))
                closeSublistRows(item);
            item->flags1 &= ~ITEM_OPEN;
            if (item->listBox && item->row >= 0)
                SendMessageA(item->listBox, LB_SETCURSEL, item->row, 0);
            // The totals and the value set earlier were those of an empty sublist. They are worked
            // out again now that its children are there, the sum of the children first.
            sumSublistTotal(item);
            computeItemModifiers(item);
            computeItemTotalCost(item);
            setInitialValue(sheet, list, item);
        }
        if (added < 0 || stop)
            return 0;
    } else if (hasText(item->autoItems) && !item->autoId) {
        // The automatic text is not run here, yet the item still gets the id that items added from
        // it can refer to.
        giveAutoId(sheet, item);
    }
    return 1;
}

// A null category is held as empty text. The row is only a starting value, since insert reads the
// selection again.
ListInsertPoint::ListInsertPoint(Sheet* sheet, SheetList* list, HWND listWindow, HWND listBox, int row,
                                 const char* category)
    : row(row), sheet(sheet), list(list), listWindow(listWindow), listBox(listBox), category(category ? category : "")
{
}

// Inserts at the selection, adds the automatic items, then has the user edit the new item. A
// cancelled edit or a stop removes everything again and returns 1 with *cancelled set to 1, while
// 0 means an error. On the way row follows the item.
int ListInsertPoint::insert(HWND owner, Item* item, int* cancelled)
{
    *cancelled = 0;
    row = (int)SendMessageA(listBox, LB_GETCURSEL, 0, 0);
    if (flagSet(item->flags1, ITEM_ADDASLIST)) {
        item->kind = ITEM_SUBLIST;
        if (!flagSet(item->flags2, ITEM2_ADDWHOLELIST)) {
            // Unless the whole list is wanted the sublist starts empty. The notes on its children
            // are dropped while the children can still be walked, before they are freed.
            forEachDescendant(item, [](Item* d) { forgetPartialAdjustments(d); });
            freeItemList(item->firstChild);
            item->firstChild = nullptr;
        }
        if (hasText(item->autoItems))
            item->flags1 |= ITEM_OPEN;
        else
            item->flags1 &= ~ITEM_OPEN;
    }
    item->levelVariable = nullptr;
    item->costVariable = nullptr;
    item->listBox = nullptr;
    item->row = -1;
    bool linked = false;
    if (!insertItemAtListIndex(sheet, list, listBox, &row, item, &linked)) {
        if (!linked)
            discardItem(item);
        return 0;
    }
    computeItemModifiers(item);
    computeItemTotalCost(item);
    // levelValue is taken over only from a number. A text result leaves it unchanged.
    auto takeNumber = [](Item* i) {
        if (i->levelResult.type == EXPR_REAL || i->levelResult.type == EXPR_INTEGER)
            i->levelValue = valueAsDouble(i->levelResult);
    };
    if (item->kind == ITEM_SUBLIST)
        forEachDescendant(item, takeNumber);
    else
        takeNumber(item);
    if (needsAutoId(item))
        giveAutoId(sheet, item);
    if (item->kind == ITEM_SUBLIST)
        attachSublistItems(sheet, list, item, 1);
    // Read before the automatic items and the dialog can change the sheet, so that a cancel can
    // put the flag back.
    bool wasModified = flagSet(sheet->flags, SHEET_CHANGED);
    int stop = 0;
    int rowsAdded = 0;
    bool gotChildren = false;
    if (hasText(item->autoItems) && !isNoAdjust(item)) {
        std::string text = item->autoItems;
        std::string name = nameOf(item);
        AddItemLink link{nullptr, name.c_str(), list};
        int before = rowCount(listBox);
        int added = addAutomaticItems(sheet, list, listBox, item, text.c_str(), &link, &stop);
        if (flagSet(item->flags1, ITEM_ADDASLIST)) {
            // Used up: the sublist now holds what it named.
            free(item->autoItems);
            item->autoItems = nullptr;
            gotChildren = added != 0;
        } else {
            // Counts all rows that came in, nested ones included: 10 rows before and 13 after give
            // 3.
            rowsAdded = rowCount(listBox) - before;
        }
        // A stop is no error here. It leads to the same removal as a cancelled dialog.
        if (added < 0 && !stop)
            return 0;
        if (item->row >= 0)
            SendMessageA(listBox, LB_SETCURSEL, item->row, 0);
    } else if (hasText(item->autoItems) && !item->autoId) {
        giveAutoId(sheet, item);
    }
    // Read again because the automatic items may have moved the item.
    row = item->row;

    int dialogCancelled = 0;
    if (!stop) {
        Item* edited = item;
        if (!itemHooks.editNewItem(owner, sheet, list, listBox, item->row, &edited, &dialogCancelled))
            return 0;
        // The hook can leave no item to go on with. The steps below use the item and are skipped.
        if (!edited)
            return 1;
    }
    if (stop || dialogCancelled) {
        // Everything the insertion added goes again, and the sheet is as it was.
        *cancelled = 1;
        // Without this flag unlinkItem would leave the item's automatic items on the sheet.
        item->flags2 |= ITEM2_DELETEAUTO;
        deleteListItem(sheet, list, listBox, item->row, item, nullptr, 1, 1);
        // The flag is restored after the deletion, which may itself mark the sheet as changed.
        if (wasModified)
            sheet->flags |= SHEET_CHANGED;
        else
            sheet->flags &= ~SHEET_CHANGED;
        return 1;
    }

    if (itemEditDlg(item) != 6 && !flagSet(item->flags1, ITEM_SCRIPTEDIT) && hasText(item->script) &&
        !runItemScript(sheet, item, nullptr))
        return 0;
    // The sublist was open only to take in its automatic items.
    if (gotChildren && item->listBox && flagSet(item->flags1, ITEM_OPEN)) {
        closeSublistRows(item);
        SendMessageA(listBox, LB_SETCURSEL, item->row, 0);
    }
    // Selects the last of the added rows: an item at row 4 with 3 rows added leaves row 7
    // selected.
    if (rowsAdded > 0 && item->row >= 0)
        SendMessageA(listBox, LB_SETCURSEL, item->row + rowsAdded, 0);
    return 1;
}

// --- Removing -----------------------------------------------------------------------

ItemDeleteCallback setItemDeleteCallback(ItemDeleteCallback callback)
{
    ItemDeleteCallback previous = deleteCallback;
    deleteCallback = callback;
    return previous;
}

// Works through the whole subtree. It clears the bit that detachFromComputations tests, so the
// adjustments must have been withdrawn before. With a null sheet the item's own is used, and the
// pointers are nulled even when there is no table.
void releaseItemVariables(Sheet* sheet, Item* item)
{
    item->flags2 &= ~ITEM2_VALUE_BOUND;
    SymbolTable* table = sheetSymbolTable(sheet ? sheet : item->sheet);
    if (table) {
        if (item->costVariable)
            deleteVariable(table, item->costVariable);
        if (item->levelVariable)
            deleteVariable(table, item->levelVariable);
    }
    item->costVariable = nullptr;
    item->levelVariable = nullptr;
    if (item->kind == ITEM_SUBLIST)
        for (Item* child = item->firstChild; child; child = child->next)
            releaseItemVariables(sheet, child);
}

namespace {

// unlinkListItem, telling whether the item left its chain (it has, even when its
// automatic items could not all be deleted).
int unlinkItem(Sheet* sheet, SheetList* list, Item* item, int removing, int withAutomatic, bool* unlinked)
{
    *unlinked = false;
    Item** head = chainHead(item);
    if (!head)
        return 0;
    Item* previous = nullptr;
    // The hint is used only if it still stands right before the item in the same chain. Otherwise
    // the chain is searched from its head.
    if (unlinkHint && unlinkHint->next == item && chainHead(unlinkHint) == head)
        previous = unlinkHint;
    // Cleared whether it was used or not, since the item it names may be freed before the next
    // call.
    unlinkHint = nullptr;
    Item** link = previous ? &previous->next : head;
    while (*link && *link != item) {
        previous = *link;
        link = &previous->next;
    }
    if (!*link)
        return 0;
    removeAssociatedFiles(sheet, item);
    *link = item->next;
    if (renumberingDeferred)
        renumberPending = true;
    else
        for (Item* after = item->next; after; after = after->next)
            after->position--;
    // Only now, as the renumbering above starts from this pointer.
    item->next = nullptr;
    *unlinked = true;
    noteItemUnlinkedFromList(item, previous);

    detachFromComputations(sheet, list, item);
    if (item->kind == ITEM_SUBLIST)
        forEachDescendant(item, [&](Item* d) {
            removeAssociatedFiles(sheet, d);
            detachFromComputations(sheet, list, d);
            noteItemMayBeUnlinked(nullptr, d);
        });
    // Must follow the detaching, which still needs the variables and the bound bit of every
    // descendant.
    releaseItemVariables(sheet, item);
    SheetList* holder = listHoldingItem(item);
    updateDependentItems(sheet, holder ? holder : list, holder ? holder->items : nullptr, item);

    if (!removing || !withAutomatic || !item->autoId || !flagSet(item->flags2, ITEM2_DELETEAUTO))
        return 1;
    // The first deletion finds 0 and goes on. Those nested in it find a higher count and return,
    // because the marking pass has already followed the ids down to their automatic items.
    if (automaticDeletion++)
        return 1;
    // All marks are set before the first deletion, while the ids that link the items can still be
    // followed through the chains.
    int result = deleteAutomaticItems(sheet, item, 0) && deleteAutomaticItems(sheet, item, 1);
    // Set to 0 rather than counted down, because the nested calls raised it without lowering it.
    automaticDeletion = 0;
    return result;
}

}   // namespace

// The item itself is not freed and stays with the caller. A result of 0 means that it was in no
// chain or that some automatic item could not be deleted.
int unlinkListItem(Sheet* sheet, SheetList* list, Item* item, int removing, int withAutomatic)
{
    bool unlinked;
    return unlinkItem(sheet, list, item, removing, withAutomatic, &unlinked);
}

// With keep the item is handed to the caller, otherwise it is freed. The list box and row given
// are used only when the item has no row of its own.
int deleteListItem(Sheet* sheet, SheetList* list, HWND listBox, int row, Item* item, Item** keep, int removing,
                   int withAutomatic)
{
    // Done first, while the descendants still know their rows.
    if (item->kind == ITEM_SUBLIST && flagSet(item->flags1, ITEM_OPEN) && item->listBox)
        closeSublistRows(item);
    bool unlinked;
    int result = unlinkItem(sheet, list, item, removing, withAutomatic, &unlinked);
    if (!result) {
        showMessage("Can't delete item in list");
        // Out of its chain it is deleted all the same, or its row would outlive it.
        if (!unlinked)
            return 0;
    }
    // A shown row is the item's own, whatever the caller names: the automatic items
    // deleted meanwhile may have moved it.
    if (item->listBox && item->row >= 0) {
        listBox = item->listBox;
        row = item->row;
    }
    updateTotalsAfterRemoval(item);
    item->listBox = nullptr;
    item->row = -1;
    if (keep) {
        *keep = item;
    } else {
        discardItem(item);
    }
    // The item may be freed by now, so only its address is compared and nothing of it may be read.
    // The comparison keeps another item's row from being deleted.
    if (listBox && row >= 0 && row < rowCount(listBox) && rowItem(listBox, row) == item) {
        // Cleared before the deletion, so that messages sent for the row do not carry the address
        // of an item that is gone.
        SendMessageA(listBox, LB_SETITEMDATA, row, 0);
        SendMessageA(listBox, LB_DELETESTRING, row, 0);
        shiftListBoxIndexes(listBox, row, -1);
        int count = rowCount(listBox);
        // The row that moved into the gap is selected, or the last one: deleting row 4 of five
        // leaves four rows and selects row 3.
        if (count > 0)
            SendMessageA(listBox, LB_SETCURSEL, row < count ? row : count - 1, 0);
    }
    return result;
}

namespace {

// Handles children before their sublist. The next pointer is read after f, so f must not unlink
// the item.
template <typename F>
void forEachSheetItem(Item* chain, F f)
{
    for (Item* item = chain; item; item = item->next) {
        if (item->kind == ITEM_SUBLIST)
            forEachSheetItem(item->firstChild, f);
        f(item);
    }
}

// Action 0 in one walk of the sheet: the items are grouped by the id of the item that
// added them, then marked from the source down, so that a sheet of many items is not
// walked again for every item that added some.
void markAutomaticOrphans(Sheet* sheet, Item* source)
{
    std::unordered_map<int, std::vector<Item*>> byParent;
    auto collect = [&](Item* item) {
        // Skips 0, which names no source, and -1, which marks an item already.
        if (item->autoParent > 0)
            byParent[item->autoParent].push_back(item);
    };
    for (int i = 0; i < sheet->listCount; i++)
        forEachSheetItem(sheet->lists[i].items, collect);
    for (int d = 0; d < sheet->dialogCount; d++)
        for (DlgItem* field = sheet->dialogs[d].items; field; field = field->next)
            if (field->kind == KW_list && field->list)
                forEachSheetItem(field->list->items, collect);
    std::vector<int> sources{source->autoId};
    while (!sources.empty()) {
        int id = sources.back();
        sources.pop_back();
        auto found = byParent.find(id);
        if (found == byParent.end())
            continue;
        // Taken out before the entry is erased, which would destroy it. As each id is expanded
        // once, items that name each other as source cannot keep the loop going.
        std::vector<Item*> children = std::move(found->second);
        byParent.erase(found);
        for (Item* item : children) {
            item->autoParent = -1;
            if (item->autoId)
                sources.push_back(item->autoId);
        }
    }
}

}   // namespace

// Action 0 only marks what the source added, directly or through other items. Any other action
// ignores the source and deletes every marked item on the sheet, stopping at the first failure
// with 0.
int deleteAutomaticItems(Sheet* sheet, Item* source, int action)
{
    if (action == 0) {
        if (source->autoId > 0)
            markAutomaticOrphans(sheet, source);
        return 1;
    }
    ListTotalScope totals;
    // Only the outermost call renumbers. A nested one finds the flag set and leaves it alone.
    bool outer = !renumberingDeferred;
    renumberingDeferred = true;
    int result = 1;
    for (int i = 0; result && i < sheet->listCount; i++)
        result = deleteOrphans(sheet, &sheet->lists[i], sheet->lists[i].items);
    for (int d = 0; result && d < sheet->dialogCount; d++)
        for (DlgItem* field = sheet->dialogs[d].items; result && field; field = field->next)
            if (field->kind == KW_list && field->list)
                result = deleteOrphans(sheet, field->list, field->list->items);
    if (outer) {
        renumberingDeferred = false;
        // Runs after a failure too, since the items removed before it have left gaps in the
        // positions.
        if (renumberPending) {
            renumberPending = false;
            for (int i = 0; i < sheet->listCount; i++)
                renumberChain(sheet->lists[i].items);
            for (int d = 0; d < sheet->dialogCount; d++)
                for (DlgItem* field = sheet->dialogs[d].items; field; field = field->next)
                    if (field->kind == KW_list && field->list)
                        renumberChain(field->list->items);
        }
    }
    return result;
}

// --- Item scripts -------------------------------------------------------------------

bool substituteItemPlaceholders(Item* item, std::string& text)
{
    double adjustment = 0;
    getVariableAdjustment(item->levelVariable, &adjustment);
    double value = valueAsDouble(item->levelResult);
    char whole[16];
    snprintf(whole, sizeof whole, "%d", (int)adjustment);
    // The two-character tokens go before the plain x, which could otherwise match inside them. A
    // value of 15 with an adjustment of 3 gives 3 for &x, 12 for ~x and 15 for x. The cast cuts &x
    // to a whole number, while ~x subtracts the full adjustment.
    replaceTokenInString(text, "&x", whole);
    replaceTokenInString(text, "~x", numberText(value - adjustment).c_str());
    replaceTokenInString(text, "x", numberText(value).c_str());
    replaceTokenInString(text, "c", numberText(item->cost).c_str());
    return substituteOptionReferences(item->sheet, item, text, nullptr, 0, 1) != 0;
}

int runItemScript(Sheet* sheet, Item* item, int* cancelled)
{
    if (!hasText(item->script))
        return 1;
    // Worked on as a copy, so the item keeps its placeholders and the next run fills in the values
    // of that time.
    std::string text = item->script;
    if (!substituteItemPlaceholders(item, text))
        return 0;
    return itemHooks.runScriptText(sheet, item, nameOf(item), text.c_str(), text.c_str(), 1, cancelled);
}
