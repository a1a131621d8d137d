/*
 * Records field edits and list removals as undo actions and plays them back into the sheet's data
 * and its windows. Restoring an item has two halves: it is linked back into its chain by recorded
 * position, then the list box is refilled from that chain, so rows are derived from the data.
 * Until a restore succeeds, discard may free the removed item; afterwards the list holds it.
 * Deleting an action does not free its item, which is why the push functions can delete an
 * unrecorded action and leave the items with the caller.
 */
#include "windows/sheets/undo.h"

#include <algorithm>
#include <new>

#include "items/itemlistbox.h"
#include "items/listinsert.h"
#include "model/dlgitemtext.h"
#include "model/item.h"
#include "model/itemcopy.h"
#include "model/keywords.h"
#include "model/sheet.h"
#include "services/appstate.h"
#include "services/messages.h"
#include "windows/lists/listwindow.h"
#include "windows/sheets/dialogfieldvalues.h"
#include "windows/sheets/sheetdialogwindow.h"

namespace {

// The list box of a list window.
constexpr int kListWindowListBoxId = 99;

void activateMdiChild(HWND window)
{
    if (!window)
        return;
    // Activation alone would leave a minimized window as an icon.
    if (IsIconic(window))
        ShowWindow(window, SW_RESTORE);
    if (appState.mdiClient)
        SendMessageA(appState.mdiClient, WM_MDIACTIVATE, (WPARAM)window, 0);
}

// The list of that name and the list box that shows it: a list field of a dialog (whose
// window is activated, or opened when closed) or a list of the sheet (its window's list
// box, the window opened when it is closed).
bool findListByName(Sheet* sheet, const char* name, SheetList** list, HWND* listBox)
{
    // Dialog fields are searched before the sheet's own lists, so a field wins when both carry the
    // name. Case is ignored.
    for (int d = 0; d < sheet->dialogCount && d < maxSheetDialogs; d++)
        for (DlgItem* field = sheet->dialogs[d].items; field; field = field->next) {
            if (field->kind != KW_list || !field->list || lstrcmpiA(field->list->name, name) != 0)
                continue;
            // Opening comes before field->window is read below, as the field may have no control
            // until then.
            if (!sheet->dialogs[d].window)
                openDlgWindow(sheet, d);
            else
                activateMdiChild(sheet->dialogs[d].window);
            *list = field->list;
            *listBox = field->window;
            return true;
        }
    for (int i = 0; i < sheet->listCount && i < maxSheetLists; i++) {
        SheetList* candidate = &sheet->lists[i];
        if (lstrcmpiA(candidate->name, name) != 0)
            continue;
        // The window may still be null after this; the list then counts as found with a null list
        // box, and showRestoredRows does nothing.
        openListWindow(sheet, i);
        *list = candidate;
        *listBox = candidate->window ? GetDlgItem(candidate->window, kListWindowListBoxId) : nullptr;
        return true;
    }
    return false;
}

// The list box shows the list's chain again with the rows of the restored items
// selected as one run.
void showRestoredRows(SheetList* list, HWND listBox, const std::vector<Item*>& restored)
{
    if (!listBox || !IsWindow(listBox))
        return;
    SendMessageA(listBox, LB_RESETCONTENT, 0, 0);
    fillItemListBox(listBox, list->items, nullptr, nullptr);
    int first = -1, last = -1;
    for (Item* item : restored) {
        // restore left the item with a null list box and row -1, so only items given a row in this
        // box count.
        if (item->listBox != listBox || item->row < 0)
            continue;
        // Restored rows 4, 2 and 7 give first 2 and last 7; rows 2 to 7 are selected, including
        // those in between.
        first = first < 0 ? item->row : std::min(first, item->row);
        last = std::max(last, item->row);
    }
    if (first < 0)
        return;
    // Index -1 clears the selection of all rows in a multiple-selection list box.
    SendMessageA(listBox, LB_SETSEL, FALSE, -1);
    for (int row = first; row <= last; row++)
        SendMessageA(listBox, LB_SETSEL, TRUE, row);
    SendMessageA(listBox, LB_SETCARETINDEX, first, FALSE);
}

}   // namespace

// The text is copied, so later edits of the field do not reach it, but the item itself is kept by
// pointer and must outlive the action. A null value is stored as an empty string.
DlgItemTextUndo::DlgItemTextUndo(Sheet* sheet, DlgItem* item) : item_(item)
{
    if (item->kind == KW_editvar && item->format && *item->format)
        text_ = formatDlgItemValue(sheet, item);
    else
        text_ = item->value ? item->value : "";
}

void DlgItemTextUndo::undo(Sheet* sheet)
{
    int rejected = 0;
    // The value is set first, so it is handed back even when no dialog or control can be shown.
    setDlgItemValue(sheet, item_, text_.c_str(), true, true, &rejected);
    SheetDialog* dialog = item_->dialog;
    if (!dialog)
        return;
    // The index comes from pointer subtraction, so the dialog must be an element of
    // sheet->dialogs.
    if (!dialog->window)
        openDlgWindow(sheet, (int)(dialog - sheet->dialogs));
    if (!item_->window)
        return;
    activateMdiChild(dialog->window);
    revertEditText(sheet, item_, item_->window);
    SetFocus(item_->window);
    // Selecting comes last so that it covers the text as finally shown; 0 to -1 means all of it.
    SendMessageA(item_->window, EM_SETSEL, 0, -1);
}

UndoGroup::~UndoGroup()
{
    for (UndoAction* action : actions_)
        delete action;
}

void UndoGroup::add(UndoAction* action) { actions_.push_back(action); }

// Newest first matters when one field changed twice: for A to B to C the group holds A, then B,
// and undoing B before A ends at A.
void UndoGroup::undo(Sheet* sheet)
{
    for (auto it = actions_.rbegin(); it != actions_.rend(); ++it)
        (*it)->undo(sheet);
}

ItemRemovedUndo::ItemRemovedUndo(SheetList* list, HWND listBox, Item* item)
    : list_(list), listBox_(listBox), item_(item)
{
    // Walks from the item up to the top, putting each position in front: an item at 2 inside a
    // sublist at 5 gives {5, 2}. Parent and position must still describe the old place here.
    for (Item* at = item; at; at = at->parent)
        path_.insert(path_.begin(), at->position);
}

bool ItemRemovedUndo::restore(Sheet* sheet, HWND listBox)
{
    Item** head = &list_->items;
    Item* parent = nullptr;
    // The last path entry is the place within the final chain; the ones before it choose sublists.
    // For {5, 2} depth is 1: five links are followed, that sublist is entered, and the item goes
    // in at 2.
    int depth = (int)path_.size() - 1;
    for (int level = 0; level < depth; level++) {
        Item* at = *head;
        for (int i = 0; at && i < path_[level]; i++)
            at = at->next;
        if (!at || at->kind != ITEM_SUBLIST) {
            showMessage("List inconsistency: unable to find parent list to insert into: level=%d, path=%d.", level,
                        path_[level]);
            return false;
        }
        parent = at;
        head = &at->firstChild;
    }
    // The links still describe the old surroundings and are reset before insertion. Only a
    // top-level item points to the list; a sublist member reaches it through its parent.
    item_->next = nullptr;
    item_->parent = parent;
    item_->sheet = sheet;
    item_->list = parent ? nullptr : list_;
    item_->depth = depth;
    item_->listBox = nullptr;
    item_->row = -1;
    insertItemInChain(head, path_[depth], item_);
    if (item_->kind == ITEM_SUBLIST)
        attachSublistItems(sheet, list_, item_, 1);
    else
        insertListBoxItem(sheet, list_, nullptr, 0, item_, 1);
    // From here the list holds the item, and discard must no longer free it.
    restored_ = true;
    listBox_ = listBox;
    return true;
}

void ItemRemovedUndo::undo(Sheet* sheet)
{
    // The list box may have been destroyed since the removal. The item is then still restored,
    // just not shown.
    HWND listBox = listBox_ && IsWindow(listBox_) ? listBox_ : nullptr;
    if (!restore(sheet, listBox)) {
        discard();
        return;
    }
    showRestoredRows(list_, listBox, {item_});
}

void ItemRemovedUndo::discard()
{
    if (restored_ || !item_)
        return;
    freeItem(item_, 1);
    // Cleared so that a second discard finds nothing to free.
    item_ = nullptr;
}

ItemsRemovedUndo::~ItemsRemovedUndo()
{
    for (ItemRemovedUndo* member : members_)
        delete member;
}

void ItemsRemovedUndo::undo(Sheet* sheet)
{
    SheetList* list = nullptr;
    HWND listBox = nullptr;
    std::vector<Item*> restored;
    const char* previousName = nullptr;
    for (size_t i = 0; i < members_.size(); i++) {
        ItemRemovedUndo* member = members_[i];
        const char* name = member->list()->name;
        // Neighbouring members with the same list name share one lookup and one refill. The
        // finished list is shown before findListByName overwrites list and listBox.
        if (!previousName || lstrcmpiA(previousName, name) != 0) {
            if (list)
                showRestoredRows(list, listBox, restored);
            restored.clear();
            // A different list that merely has the same name counts as not found, because the
            // members' paths belong to their own list.
            if (!findListByName(sheet, name, &list, &listBox) || list != member->list()) {
                showMessage("Unable to find list %s to perform undo.", name);
                // What was not put back is gone with the action.
                for (size_t j = i; j < members_.size(); j++)
                    members_[j]->discard();
                return;
            }
            previousName = name;
        }
        // A member whose place is gone is dropped alone; the others are still restored.
        if (member->restore(sheet, listBox))
            restored.push_back(member->item());
        else
            member->discard();
    }
    // The last run of members has no name change after it, so it is shown here.
    if (list)
        showRestoredRows(list, listBox, restored);
}

void ItemsRemovedUndo::discard()
{
    for (ItemRemovedUndo* member : members_)
        member->discard();
}

bool pushItemRemoved(HWND window, Sheet* sheet, SheetList* list, HWND listBox, Item* item)
{
    auto* action = new (std::nothrow) ItemRemovedUndo(list, listBox, item);
    if (!action)
        return false;
    if (!pushUndo(sheet, UNDO_ITEM_REMOVED, window, action)) {
        delete action;
        return false;
    }
    setSheetModified(sheet, 1, UNDO_ITEM_REMOVED);
    return true;
}

bool pushItemsRemoved(HWND window, Sheet* sheet, const std::vector<RemovedItemRecord>& records)
{
    auto* group = new (std::nothrow) ItemsRemovedUndo;
    if (!group) {
        showOutOfMemory();
        return false;
    }
    try {
        // Backwards, so that the last removal is restored first: if A left place 1 and then B left
        // the same place, putting B back at 1 and then A at 1 gives A, B again.
        for (auto it = records.rbegin(); it != records.rend(); ++it)
            group->add(new ItemRemovedUndo(it->list, it->listBox, it->item));
    } catch (const std::bad_alloc&) {
        // Deletes the members made so far, but not their items.
        delete group;
        return false;
    }
    if (!pushUndo(sheet, UNDO_ITEMS_REMOVED, window, group)) {
        delete group;
        return false;
    }
    setSheetModified(sheet, 1, UNDO_ITEMS_REMOVED);
    return true;
}

void undoLastChange(Sheet* sheet)
{
    if (sheet && sheet->undoStack)
        sheet->undoStack->undo(sheet);
}
