/*
 * Runs the commands of a sheet's list: a table pairs command ids with functions, and the
 * dispatcher looks an id up there and calls its function with the sheet, the list and its list
 * box. Two structures are kept in step throughout: the chain of items, nested through sublists,
 * and the list box rows, whose numbers are stored in the items. Taking an item out means closing
 * it, unlinking it, then deleting its row and renumbering those below. Putting one in goes by a
 * path of positions from the top level down, from which the row is counted. Deletions are recorded
 * so that undo can bring the items back.
 */
#include "windows/lists/listcommands.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>

#include "items/itemhelpkeyword.h"
#include "items/itemlinks.h"
#include "items/itemlistbox.h"
#include "items/itemvalue.h"
#include "items/listinsert.h"
#include "items/prereqcheck.h"
#include "items/valuecheck.h"
#include "lang/valuetext.h"
#include "model/datafileentry.h"
#include "model/gamesystem.h"
#include "model/itemcopy.h"
#include "model/itemfind.h"
#include "resources/resource.h"
#include "services/appstate.h"
#include "services/controls.h"
#include "services/help.h"
#include "services/messages.h"
#include "services/numformat.h"
#include "windows/editors/itempropertysheet.h"
#include "windows/itemdialogs/itemeditdialog.h"
#include "windows/itemdialogs/itemnotesdialog.h"
#include "windows/itemdialogs/prereqdialog.h"
#include "windows/lists/itemclipboard.h"
#include "windows/lists/listdragdrop.h"
#include "windows/lists/listsummarydialog.h"
#include "windows/lists/listwindow.h"
#include "windows/lists/searchchange.h"
#include "windows/lists/selecteditems.h"
#include "windows/lists/sortdialog.h"
#include "windows/rules/selectionrulesdialog.h"
#include "windows/sheets/undo.h"

namespace {

constexpr int kAssociatedItemsHelp = 207;
// Limits how deep a move can go. A move may add one level, so an item at level 19 or deeper (the
// top level is 0) is refused, and a target path has at most 20 entries.
constexpr int kMaxPathLevels = 20;

// The row is written even when no item is found, -1 without a list box; callers go by the returned
// item.
Item* currentItem(HWND listBox, int* row)
{
    *row = listBox ? getListCurrent(listBox) : -1;
    return rowItem(listBox, *row);
}

// The list boxes repaint their selection when the focus leaves and comes back.
void refocus()
{
    HWND focus = GetFocus();
    // GetFocus gives null when no window of this thread has the focus, and then there is nothing
    // to take away and give back.
    if (!focus)
        return;
    SetFocus(nullptr);
    SetFocus(focus);
}

// Takes a single item's row out and renumbers the rows below it. An item that isn't shown is left
// alone. Larger removals don't come through here: removeItemsInto deletes many rows with one
// renumbering.
void deleteRow(Item* item)
{
    if (!item->listBox || item->row < 0)
        return;
    HWND listBox = item->listBox;
    int row = item->row;
    SendMessageA(listBox, LB_DELETESTRING, row, 0);
    shiftListBoxIndexes(listBox, row, -1);
    item->listBox = nullptr;
    item->row = -1;
}

// An item that has its own category keeps it; otherwise it takes the list's, because once out of
// the list it could no longer be told from there. Nothing happens when the list has no category
// name.
void giveOriginalCategory(Item* item, const SheetList* list)
{
    if ((item->origCat && *item->origCat) || !list->categoryName[0])
        return;
    free(item->origCat);
    // Cleared so that the item doesn't point at freed memory, whatever becomes of the copy.
    item->origCat = nullptr;
    dupOptionalText(&item->origCat, list->categoryName);
}

// removeSelectedItems, recording each item taken out for undo.
bool removeItemsInto(Sheet* sheet, SheetList* list, HWND listBox, const std::vector<Item*>& items, bool detach,
                     std::vector<RemovedItemRecord>* records)
{
    // The current row and its item are noted before any row goes, to choose the new current row at
    // the end.
    int caretRow = listBox ? getListCurrent(listBox) : -1;
    Item* caretItem = rowItem(listBox, caretRow);
    bool caretRemoved = false;
    bool done = true;
    // Open sublists are closed first. The loops below delete one row for each item, so the rows of
    // shown members would otherwise stay behind in the list box.
    for (Item* item : items)
        if (item->kind == ITEM_SUBLIST && (item->flags1 & ITEM_OPEN) && item->listBox)
            closeSublistRows(item);
    // The rows go after the items, bottom first, and the rows below are renumbered
    // once: one pass over the list box however many items leave it.
    std::map<HWND, std::vector<int>> shownRows;
    for (Item* item : items) {
        if (item == caretItem)
            caretRemoved = true;
        // Kept in a local because item->listBox is cleared below, before the undo record is made.
        HWND shownIn = item->listBox;
        // A member lives in its sublist's chain, whatever list it was read with.
        if (item->parent)
            item->list = nullptr;
        // A failure ends the loop but not the function: items already unlinked stay out and their
        // rows are still deleted below, so chain and list box agree. The caller gets false and,
        // with records, the items that did leave.
        if (!unlinkListItem(sheet, list, item, 1, 0)) {
            showMessage("Can't cut item from list");
            done = false;
            break;
        }
        // Without this the item would still lead to the items that followed it in the chain, and
        // whoever takes it over would reach them too.
        item->next = nullptr;
        updateItemTotals(item);
        if (shownIn && item->row >= 0)
            shownRows[shownIn].push_back(item->row);
        item->listBox = nullptr;
        item->row = -1;
        giveOriginalCategory(item, list);
        if (records)
            records->push_back({list, shownIn ? shownIn : listBox, item});
        // Clears the links of the item itself, not those of its members. Without detach the parent
        // link remains in the item held by the undo record.
        if (detach) {
            item->parent = nullptr;
            item->list = nullptr;
            item->sheet = nullptr;
        }
    }
    for (auto& [box, rows] : shownRows) {
        std::sort(rows.begin(), rows.end());
        // The removed current row moves up by the number of removed rows above it. With rows 2, 4
        // and 5 removed and row 5 current, two lie above, so it becomes 3, where the former row 6
        // now stands.
        if (box == listBox && caretRemoved && caretRow >= 0)
            caretRow -= (int)(std::lower_bound(rows.begin(), rows.end(), caretRow) - rows.begin());
        // Drawing is off while the rows go, to avoid a repaint for each one. Turning it on again
        // doesn't repaint what was missed, hence the InvalidateRect afterwards.
        SendMessageA(box, WM_SETREDRAW, FALSE, 0);
        // From the bottom up, since deleting a row changes the numbers of those below it; the
        // smaller numbers still waiting stay valid.
        for (auto row = rows.rbegin(); row != rows.rend(); ++row)
            SendMessageA(box, LB_DELETESTRING, *row, 0);
        int count = (int)SendMessageA(box, LB_GETCOUNT, 0, 0);
        // Rows above the topmost removed one keep their numbers, so renumbering starts there.
        for (int row = rows.front(); row < count; row++)
            if (Item* shown = rowItem(box, row))
                shown->row = row;
        SendMessageA(box, WM_SETREDRAW, TRUE, 0);
        InvalidateRect(box, nullptr, TRUE);
    }
    int count = listBox ? (int)SendMessageA(listBox, LB_GETCOUNT, 0, 0) : 0;
    // Runs when this list box lost rows and still has some. A surviving current item stays current
    // at its new row; otherwise the shifted row is used, held between 0 and the last row.
    if (shownRows.count(listBox) && count > 0) {
        int row = !caretRemoved && caretItem && caretItem->row >= 0 ? caretItem->row : caretRow;
        setListCurrent(listBox, row >= count ? count - 1 : (row < 0 ? 0 : row));
    }
    return done;
}

int askAssociated(HWND window, const char* text, const char* title)
{
    return runMessageDlgHelp(window, text, title, MB_YESNOCANCEL | MB_ICONQUESTION, kAssociatedItemsHelp);
}

struct AssociatedList {
    SheetList* list;
    HWND listBox;
    // Points into the SelectedItems it was resolved from, so that selection must outlive this and
    // its associated arrays must not change meanwhile.
    std::vector<Item*>* items;
};

// Finds the list of every array of associated items; false (after the message) when one
// is missing.
bool resolveAssociatedLists(Sheet* sheet, SelectedItems& selection, std::vector<AssociatedList>& lists)
{
    for (auto& entry : selection.associated) {
        HWND listBox = nullptr;
        SheetList* list = findListControl(sheet, entry.first.c_str(), &listBox, nullptr, nullptr);
        if (!list)
            return false;
        lists.push_back({list, listBox, &entry.second});
    }
    return true;
}

// Steps the current item by delta, or by five times that with Shift held. A sublist has its cost
// stepped, and just when ITEM_SETLISTCOST is set; other items have their value stepped through
// addToItemValue. The sheet is marked modified only when the new number was accepted.
void stepCurrentItem(HWND window, Sheet* sheet, SheetList* list, HWND listBox, int delta)
{
    int row;
    Item* item = currentItem(listBox, &row);
    if (!item)
        return;
    // GetKeyState returns a negative number while the key is down.
    if (GetKeyState(VK_SHIFT) < 0)
        delta *= 5;
    bool rejected = false;
    if (item->kind == ITEM_SUBLIST) {
        if (!(item->flags1 & ITEM_SETLISTCOST))
            return;
        char number[kNumberTextSize];
        formatNumber(number, item->cost);
        // atoi stops at the first character that isn't a digit, so a cost shown as 7.5 is stepped
        // from 7.
        int next = stepItemLevel(sheet, item, atoi(number), delta);
        char text[32];
        snprintf(text, sizeof text, "%d", next);
        if (setItemCostFromText(nullptr, sheet, list, item, text, (int)sizeof text))
            redrawListItem(item);
        else
            rejected = true;
    } else if (!addToItemValue(window, delta, sheet, list, item, &rejected)) {
        rejected = true;
    }
    if (!rejected)
        markSheetModified(sheet, 1);
}

void moveCurrentItem(Sheet* sheet, SheetList* list, HWND listBox, int direction)
{
    int row;
    if (Item* item = currentItem(listBox, &row))
        moveListItem(sheet, list, listBox, row, item, direction);
}

void undoCommand(Sheet* sheet, SheetList* list)
{
    undoLastChange(sheet);
    sumListTotal(sheet, list);
}

}   // namespace

// Finds a list by name together with the list box that shows it: the window of the dialog field
// holding the list, or else the rows control of the list's own window. A list that is found but
// has no window gives a null list box, so callers must allow for that. When no list is found a
// message is shown and the list box and field are set to null.
SheetList* findListControl(Sheet* sheet, const char* name, HWND* listBox, DlgItem** field, SheetDialog** dialog)
{
    DlgItem* found = nullptr;
    SheetList* list = findListByName(sheet, name, &found, dialog);
    if (field)
        *field = found;
    if (!list) {
        showMessage("Cannot find list window: %s", name);
        if (listBox)
            *listBox = nullptr;
        return nullptr;
    }
    if (listBox) {
        if (found)
            *listBox = found->window;
        else
            *listBox = list->window ? GetDlgItem(list->window, IDC_LIST_ROWS) : nullptr;
    }
    return list;
}

// Nothing is recorded for undo and no item is freed here: the items taken out are the caller's to
// keep or free.
bool removeSelectedItems(Sheet* sheet, SheetList* list, HWND listBox, const std::vector<Item*>& items, bool detach)
{
    return removeItemsInto(sheet, list, listBox, items, detach, nullptr);
}

// Deletes the selected items and, if the user agrees, those they added to other lists. All
// questions and lookups come before the first removal, so backing out leaves the sheet unchanged.
// The items aren't freed at once: they go to the undo record, and are freed here only if that
// can't be made.
void deleteListItems(HWND window, Sheet* sheet, SheetList* list, HWND listBox)
{
    SelectedItems selection(sheet);
    if (!selection.collect(listBox))
        return;
    if (appPreferences.confirmMultipleDeletions && selection.selected.size() > 1) {
        char text[96];
        snprintf(text, sizeof text, "Delete the %d selected items?", (int)selection.selected.size());
        if (runMessageDlg(window, text, "Confirm Deletions", MB_YESNO | MB_ICONQUESTION) != IDYES)
            return;
    }
    if (selection.hasAssociated()) {
        int answer = askAssociated(window,
                                   "Do you wish to delete the associated items as well?\r\n\r\nClick Yes to also "
                                   "delete the items added by this item to other lists. Click No to delete only the "
                                   "selected items.",
                                   "Delete Associated Items?");
        if (answer == IDCANCEL)
            return;
        if (answer == IDNO)
            selection.freeListArrays();
    }
    std::vector<AssociatedList> lists;
    // A list that can't be found ends the command here, while every item is still in place.
    if (!resolveAssociatedLists(sheet, selection, lists))
        return;
    // Recorded in the order taken out, so that undoing them last first puts every item
    // back at its own place even where associated items share a chain with the others.
    std::vector<RemovedItemRecord> records;
    bool done = removeItemsInto(sheet, list, listBox, selection.selected, false, &records);
    // Stops at the first failure; what was taken out until then is in the records and can still be
    // undone.
    for (size_t i = 0; done && i < lists.size(); i++)
        done = removeItemsInto(sheet, lists[i].list, lists[i].listBox, *lists[i].items, false, &records);
    if (!records.empty() && !pushItemsRemoved(window, sheet, records)) {
        // Nothing can bring them back: they are out of every list.
        for (const RemovedItemRecord& record : records)
            freeItem(record.item, 1);
        markSheetModified(sheet, 1);
    }
    // The list given by the caller is left out because listDelete sums it after this returns.
    for (const AssociatedList& associated : lists)
        if (associated.list != list)
            sumListTotal(sheet, associated.list);
    refocus();
}

// The positions, counted from 0, that lead from the top level down to the item. The third member
// of the second top-level item has the path {1, 2}. Its last index is the item's level. The walk
// goes upwards through the parents, so each position is put in front.
std::vector<int> itemPositionPath(const Item* item)
{
    std::vector<int> path;
    for (const Item* at = item; at; at = at->parent)
        path.insert(path.begin(), at->position);
    return path;
}

// The rows an item takes up when shown: its own, plus those of its members if it is an open
// sublist, counted the same way at each level. An open sublist with three plain members takes 4
// rows, a closed one 1.
int shownRowCount(const Item* item)
{
    int rows = 1;
    if (item->kind == ITEM_SUBLIST && (item->flags1 & ITEM_OPEN))
        for (const Item* member = item->firstChild; member; member = member->next)
            rows += shownRowCount(member);
    return rows;
}

// Counts the row for a path without reading any stored row number, so it also works for an item
// not yet inserted. For {1, 2} after a plain first item: 1 row for that item, 1 for the sublist
// itself and 2 for its first two members give row 4. Sublists along the path are counted as open,
// so they must be open for the number to fit the list box. -1 when the path passes through
// something that isn't a sublist.
int rowFromPath(Item* first, int level, const std::vector<int>& path)
{
    if (level < 0 || level >= (int)path.size())
        return -1;
    int row = 0;
    Item* chain = first;
    for (int k = 0; k < level; k++) {
        Item* at = chain;
        for (int i = 0; at && i < path[k]; i++, at = at->next)
            row += shownRowCount(at);
        if (!at || at->kind != ITEM_SUBLIST)
            return -1;
        // The sublist's own row comes before its members.
        row++;
        chain = at->firstChild;
    }
    Item* at = chain;
    for (int i = 0; at && i < path[level]; i++, at = at->next)
        row += shownRowCount(at);
    return row;
}

// Puts an item that is in no chain at the place the path names, from level 0 down to the given
// level. The path is checked on the way down, before the item is touched, so a path that doesn't
// lead to a sublist returns false with the item still unlinked.
bool insertIntoParentList(Sheet* sheet, SheetList* list, HWND listBox, int level, const std::vector<int>& path,
                          Item* item, bool reapply)
{
    if (level < 0 || level >= (int)path.size())
        return false;
    Item** head = &list->items;
    Item* parent = nullptr;
    for (int k = 0; k < level; k++) {
        Item* at = *head;
        for (int i = 0; at && i < path[k]; i++)
            at = at->next;
        if (!at) {
            showMessage("List inconsistency: unable to find parent list to insert into: level=%d, path=%d.", k,
                        path[k]);
            return false;
        }
        if (at->kind != ITEM_SUBLIST) {
            showMessage("Error inserting item -- not sublist");
            return false;
        }
        // A closed sublist on the way is opened so that the new member gets a visible row and
        // rowFromPath counts correctly.
        if (listBox && !(at->flags1 & ITEM_OPEN) && at->listBox == listBox && at->row >= 0)
            toggleSublist(listBox, at->row, at, nullptr, nullptr);
        parent = at;
        head = &at->firstChild;
    }
    item->sheet = sheet;
    item->parent = parent;
    // Just the top-level items point at the list; a member belongs to its sublist's chain.
    item->list = level == 0 ? list : nullptr;
    item->depth = level;
    item->listBox = nullptr;
    item->row = -1;
    // Below the top level the item can have a row only if its parent has one in this list box;
    // otherwise it is inserted into the chain alone.
    bool shown = listBox && (!parent || (parent->listBox == listBox && parent->row >= 0));
    int row = shown ? rowFromPath(list->items, level, path) : -1;
    insertItemInChain(head, path[level], item);
    DWORD saved = item->flags1 & ITEM_SETTING_VALUE;
    item->flags1 |= ITEM_SETTING_VALUE;
    int inserted = insertListBoxItem(sheet, list, shown ? listBox : nullptr, row, item, reapply ? 1 : 0);
    // Puts back that one bit as it was found, so a caller that had set it still finds it set;
    // changes the insertion made to the other flags are kept.
    item->flags1 = (item->flags1 & ~ITEM_SETTING_VALUE) | saved;
    if (inserted && item->kind == ITEM_SUBLIST)
        attachSublistItems(sheet, list, item, reapply ? 1 : 0);
    return inserted != 0;
}

// Moves an item one step up or down, which may take it into or out of a sublist. The target path
// is worked out first but counts positions as they will be once the item is out of its chain. At
// the top or bottom of the list it returns before changing anything.
void moveListItem(Sheet* sheet, SheetList* list, HWND listBox, int row, Item* item, int direction)
{
    (void)row;
    std::vector<int> path = itemPositionPath(item);
    int level = (int)path.size() - 1;
    // The move may go one level deeper, and the path must stay within kMaxPathLevels.
    if (level >= kMaxPathLevels - 1) {
        showMessage("Can't move item.");
        return;
    }
    int targetLevel = level;
    std::vector<int> target = path;
    if (direction > 0) {
        Item* next = item->next;
        if (next && next->kind == ITEM_SUBLIST && (next->flags1 & ITEM_OPEN)) {
            // next moves up into the item's place once the item is out
            targetLevel = level + 1;
            target.push_back(0);
        } else if (next) {
            // Once the item is out, the next one stands at its old position, so one further is
            // just below it.
            target[level] = path[level] + 1;
        } else if (level == 0) {
            return;
        } else {
            // The last member of a sublist leaves it and lands right after it: {2, 4} becomes {3}.
            targetLevel = level - 1;
            target.pop_back();
            target[targetLevel] = path[targetLevel] + 1;
        }
    } else {
        Item* previous = nullptr;
        // An item doesn't know the one before it, so the chain is walked from its start.
        if (item->position > 0)
            for (Item* at = chainOfItem(item); at && at != item; at = at->next)
                previous = at;
        if (previous && previous->kind == ITEM_SUBLIST && (previous->flags1 & ITEM_OPEN)) {
            int members = 0;
            for (Item* m = previous->firstChild; m; m = m->next)
                members++;
            // Goes in as the last member of the open sublist above. That sublist lies before the
            // item, so its position isn't changed by the unlinking: with four members in it, {3}
            // becomes {2, 4}.
            targetLevel = level + 1;
            target[level] = path[level] - 1;
            target.push_back(members);
        } else if (previous) {
            target[level] = path[level] - 1;
        } else if (level == 0) {
            return;
        } else {
            // The first member takes the place of its sublist, which moves down by one: {2, 0}
            // becomes {2}.
            targetLevel = level - 1;
            target.pop_back();
        }
    }
    // Remembered because an open sublist is closed for the move, so that one row stands for it,
    // and is opened again at its new place.
    bool wasOpen = item->kind == ITEM_SUBLIST && (item->flags1 & ITEM_OPEN);
    if (wasOpen && item->listBox)
        closeSublistRows(item);
    // A member lives in its sublist's chain, whatever list it was read with.
    if (item->parent)
        item->list = nullptr;
    if (!unlinkListItem(sheet, list, item, 0, 0)) {
        showMessage("Can't move item.");
        return;
    }
    item->next = nullptr;
    // Also clears the item's list box and row, which the insertion sets anew.
    deleteRow(item);
    updateItemTotals(item);
    if (!insertIntoParentList(sheet, list, listBox, targetLevel, target, item, true)) {
        // Back where it was rather than lost.
        insertIntoParentList(sheet, list, listBox, level, path, item, true);
    }
    if (wasOpen && item->listBox && item->row >= 0)
        toggleSublist(listBox, item->row, item, nullptr, nullptr);
    markSheetModified(sheet, 1);
    if (listBox && item->row >= 0)
        setListCurrent(listBox, item->row);
}

// Steps an item's value and then checks the list's condition against it, which is why the new
// value is set first and taken back if refused. The result says whether the value could be set,
// and is true for a refused step too; the caller must also look at rejected.
bool addToItemValue(HWND window, int delta, Sheet* sheet, SheetList* list, Item* item, bool* rejected)
{
    *rejected = false;
    char text[256];
    formatValue(item->levelResult, text, sizeof text);
    int next = stepItemLevel(sheet, item, atoi(text), delta);
    char nextText[32];
    snprintf(nextText, sizeof nextText, "%d", next);
    DWORD saved = item->flags1 & ITEM_SETTING_VALUE;
    item->flags1 |= ITEM_SETTING_VALUE;
    bool set = setItemValue(sheet, list, item, nextText, 1, 1) != 0;
    if (set) {
        char* message = nullptr;
        if (appPreferences.checkReq && checkListCondition(sheet, list, &message) && message) {
            // The question is asked even when the preference disallows unmet conditions, but then
            // any answer leads to refusal.
            int answer = confirmUnacceptableValue(window, item, message, isValueCheckStrict(item));
            *rejected = appPreferences.disallowIfNotSatisfied || answer == IDCANCEL;
            free(message);
        }
        if (*rejected) {
            // Relies on item->level still holding the text from before the step; it is replaced
            // only in the accepting branch below.
            setItemValue(sheet, list, item, item->level ? item->level : "", 1, 0);
        } else {
            char* copy = nullptr;
            // The copy is made before the old text is freed, so a failed copy leaves item->level
            // usable.
            if (!dupOptionalText(&copy, nextText)) {
                showMessage("Couldn't duplicate value");
            } else {
                free(item->level);
                item->level = copy;
            }
            item->levelValue = next;
            redrawListItem(item);
        }
    }
    item->flags1 = (item->flags1 & ~ITEM_SETTING_VALUE) | saved;
    return set;
}

// Opens the help topic for an item. The item is traced back to its original in the game system's
// category, first by name and data sheet id, then by name alone. Help files are tried in order:
// that of the original's data sheet, or the sheet's own if that is empty, and then the game
// system's. Without an original or a matching topic the user is told there is no information.
void showItemInfo(HWND window, Sheet* sheet, SheetList* list, Item* item)
{
    const char* category = item->origCat && *item->origCat ? item->origCat : list->categoryName;
    Category* found = category && *category ? findCategory(sheet->gameSystem, category, 1) : nullptr;
    Item* original = nullptr;
    if (found && item->name) {
        original = findOriginalItemWithDsid(found->items, item->name, itemDsidValue(item));
        if (!original)
            original = findOriginalItem(found->items, item->original ? item->original : item->name);
    }
    std::string helpFile;
    if (original)
        if (DataFileEntry* entry = findLoadedDataSheetById(sheet->gameSystem, original->dataSheetId))
            helpFile = entry->help;
    if (helpFile.empty())
        helpFile = sheet->help;
    const char* gameHelp = sheet->gameSystem && sheet->gameSystem->helpFile ? sheet->gameSystem->helpFile : "";
    std::string keyword;
    bool shown = false;
    if (found && original && !helpFile.empty()) {
        const char* name = original->name;
        std::string file = helpFile;
        bool have = findItemHelpKeyword(window, sheet, file.c_str(), category, name, keyword, false) != 0;
        if (!have && original->original &&
            findItemHelpKeyword(window, sheet, file.c_str(), category, original->original, keyword, false))
            have = true;
        // The game system's file is tried only if it differs from the one already searched; file
        // names are compared without regard to case.
        if (!have && *gameHelp && lstrcmpiA(gameHelp, file.c_str()) != 0) {
            file = gameHelp;
            have = findItemHelpKeyword(window, sheet, file.c_str(), category, name, keyword, false) != 0 ||
                   (original->original &&
                    findItemHelpKeyword(window, sheet, file.c_str(), category, original->original, keyword, true));
        }
        if (have) {
            // A match that gives no keyword opens the file's contents instead of a topic.
            callWinHelp(window, file.c_str(), keyword.empty() ? HELP_CONTENTS : HELP_KEY,
                        keyword.empty() ? 0 : (ULONG_PTR)keyword.c_str());
            shown = true;
        }
    }
    if (!shown)
        showMessageBox(window, "No Information Available", MB_OK | MB_ICONWARNING,
                       "No information is available for %s.", item->name ? item->name : "");
}

// Ids without a case count as enabled, among them Modify Item and Show Requirements, so their
// functions check for a current item themselves.
bool listCommandEnabled(UINT id, Sheet* sheet, SheetList* list, HWND listBox)
{
    int row;
    Item* item = currentItem(listBox, &row);
    switch (id) {
    case IDM_UNDO: return canUndo(sheet);
    case IDM_CUT:
    case IDM_COPY:
    case IDM_CLEAR:
    case IDM_DELETE_ITEM:
    case IDM_SELECT_ALL:
    case IDM_SEARCH:
    case IDM_SEARCH_AGAIN:
    // These need only a list with items, not a current row; cut, copy and delete test for the row
    // when they run.
    case IDM_SORT: return list->items != nullptr;
    case IDM_PASTE: return itemClipboardAvailable();
    case IDM_ADD_ONE:
    // The same condition stepCurrentItem applies: a sublist can be stepped only if its cost may be
    // set.
    case IDM_SUBTRACT_ONE: return item && (item->kind != ITEM_SUBLIST || (item->flags1 & ITEM_SETLISTCOST));
    case IDM_ITEM_NOTES:
    case IDM_EDIT_PROPERTIES:
    case IDM_MOVE_UP:
    case IDM_MOVE_DOWN:
    case IDM_ITEM_INFO: return item != nullptr;
    default: return true;
    }
}

namespace {

// One function per list command; each acts on the list shown in the list box.
void listUndo(HWND, Sheet* sheet, SheetList* list, HWND) { undoCommand(sheet, list); }

void cutOrCopy(HWND window, Sheet* sheet, SheetList* list, HWND listBox, bool cut)
{
    if (getListCurrent(listBox) >= 0) {
        cutOrCopyCommand(window, sheet, list, listBox, cut);
        sumListTotal(sheet, list);
    }
}
void listCut(HWND window, Sheet* sheet, SheetList* list, HWND listBox)
{
    cutOrCopy(window, sheet, list, listBox, true);
}
void listCopy(HWND window, Sheet* sheet, SheetList* list, HWND listBox)
{
    cutOrCopy(window, sheet, list, listBox, false);
}
void listPaste(HWND window, Sheet* sheet, SheetList* list, HWND listBox) { pasteCommand(window, sheet, list, listBox); }

void listDelete(HWND window, Sheet* sheet, SheetList* list, HWND listBox)
{
    if (getListCurrent(listBox) >= 0) {
        deleteListItems(window, sheet, list, listBox);
        sumListTotal(sheet, list);
    }
}
// For LB_SETSEL the index -1 stands for all rows of a multiple-selection list box.
void listSelectAll(HWND, Sheet*, SheetList*, HWND listBox) { SendMessageA(listBox, LB_SETSEL, TRUE, -1); }
void listSort(HWND, Sheet* sheet, SheetList*, HWND listBox) { sortListCommand(sheet, listBox); }
void listAddOne(HWND window, Sheet* sheet, SheetList* list, HWND listBox)
{
    stepCurrentItem(window, sheet, list, listBox, 1);
}
void listSubtractOne(HWND window, Sheet* sheet, SheetList* list, HWND listBox)
{
    stepCurrentItem(window, sheet, list, listBox, -1);
}

void listItemNotes(HWND window, Sheet*, SheetList*, HWND listBox)
{
    int row;
    if (Item* item = currentItem(listBox, &row))
        editItemNotes(window, item);
}

void listEditProperties(HWND window, Sheet* sheet, SheetList* list, HWND listBox)
{
    int row;
    if (currentItem(listBox, &row))
        editItemProperties(window, sheet, list, listBox, row);
}

void moveItem(Sheet* sheet, SheetList* list, HWND listBox, int direction)
{
    moveCurrentItem(sheet, list, listBox, direction);
    sumListTotal(sheet, list);
}
void listMoveUp(HWND, Sheet* sheet, SheetList* list, HWND listBox) { moveItem(sheet, list, listBox, -1); }
void listMoveDown(HWND, Sheet* sheet, SheetList* list, HWND listBox) { moveItem(sheet, list, listBox, 1); }

void listItemInfo(HWND window, Sheet* sheet, SheetList* list, HWND listBox)
{
    int row;
    if (Item* item = currentItem(listBox, &row))
        showItemInfo(window, sheet, list, item);
}

void listModifyItem(HWND window, Sheet* sheet, SheetList* list, HWND listBox)
{
    int row;
    Item* item = currentItem(listBox, &row);
    if (!item)
        return;
    // Read before the edit, since editListItem gets the address of the item pointer and may change
    // it.
    bool plain = item->kind != ITEM_SUBLIST;
    int cancelled = 0;
    editListItem(window, sheet, list, listBox, row, &item, &cancelled, false, false);
    if (plain)
        sumListTotal(sheet, list);
}

void listShowRequirements(HWND window, Sheet* sheet, SheetList* list, HWND listBox)
{
    int row;
    Item* item = currentItem(listBox, &row);
    if (item && item->kind != ITEM_SUBLIST)
        showPrereqs(window, sheet, list, item, 1, nullptr, nullptr);
}
void listOpenCloseSublist(HWND, Sheet*, SheetList*, HWND listBox)
{
    int row;
    Item* item = currentItem(listBox, &row);
    if (item && item->kind == ITEM_SUBLIST)
        toggleSublist(listBox, row, item, nullptr, nullptr);
}
void listSummary(HWND window, Sheet*, SheetList* list, HWND) { showListSummary(window, list); }
void listBeginDrag(HWND window, Sheet* sheet, SheetList* list, HWND) { beginItemDrag(sheet, list, window); }
void listSearch(HWND window, Sheet* sheet, SheetList* list, HWND listBox)
{
    searchList(window, listBox, sheet, list, true);
}
void listSearchAgain(HWND window, Sheet* sheet, SheetList* list, HWND listBox)
{
    searchList(window, listBox, sheet, list, false);
}
void listSelectionRules(HWND window, Sheet* sheet, SheetList* list, HWND)
{
    editSheetSelectionRules(window, sheet, list->categoryName);
}

// Clear and Delete Item share one function. A new command needs an entry here, and a case in
// listCommandEnabled if it isn't always available.
const ListCommand kListCommands[] = {
    {IDM_UNDO, listUndo},
    {IDM_CUT, listCut},
    {IDM_COPY, listCopy},
    {IDM_PASTE, listPaste},
    {IDM_CLEAR, listDelete},
    {IDM_DELETE_ITEM, listDelete},
    {IDM_SELECT_ALL, listSelectAll},
    {IDM_SORT, listSort},
    {IDM_SEARCH, listSearch},
    {IDM_SEARCH_AGAIN, listSearchAgain},
    {IDM_ADD_ONE, listAddOne},
    {IDM_SUBTRACT_ONE, listSubtractOne},
    {IDM_ITEM_NOTES, listItemNotes},
    {IDM_EDIT_PROPERTIES, listEditProperties},
    {IDM_MOVE_UP, listMoveUp},
    {IDM_MOVE_DOWN, listMoveDown},
    {IDM_ITEM_INFO, listItemInfo},
    {IDM_MODIFY_ITEM, listModifyItem},
    {IDM_SHOW_REQUIREMENTS, listShowRequirements},
    {IDM_OPEN_CLOSE_SUBLIST, listOpenCloseSublist},
    {IDM_LIST_SUMMARY, listSummary},
    {IDM_BEGIN_ITEM_DRAG, listBeginDrag},
    {IDM_SELECTION_RULES, listSelectionRules},
};

}   // namespace

// The span refers to a static array and stays valid as long as the program runs.
std::span<const ListCommand> listCommands() { return kListCommands; }

// True means the id belongs to a list command, not that the command changed anything.
// listCommandEnabled isn't asked here, so each function has to cope with a missing current item.
// False leaves the id to the caller.
bool listProcCommand(HWND window, UINT id, Sheet* sheet, SheetList* list, HWND listBox)
{
    for (const ListCommand& command : kListCommands) {
        if (command.id == id) {
            command.run(window, sheet, list, listBox);
            return true;
        }
    }
    return false;
}
