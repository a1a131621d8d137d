// Putting items into a sheet's lists and taking them out again. Every item lives in
// one chain (a list's items or a sublist's children) with `position` 0, 1, 2, ... and,
// while its list is shown, owns one row of an owner-drawn list box whose row data is
// the item: an open sublist's shown descendants take the rows directly after it, a
// closed one's have none. The functions here keep chains, rows and the items' links
// consistent, give new items their automatic-item ids, and take out together with an
// item the automatic items it added.
//
// The list that holds an item and its first item are listHoldingItem and
// firstItemOfList (items/itemlinks.h).
#pragma once
#include <windows.h>

#include <string>

#include "model/item.h"
#include "model/sheet.h"

// The items whose automatic items are being added, innermost first: an item of the
// same name added again to the same list further down is refused.
struct AddItemLink {
    AddItemLink* next;
    const char* name;   // the adding item's name (not owned)
    SheetList* list;    // the list it was added to
};

// Adds an item the caller allocated; it becomes the sheet's. With a list box it goes
// after the box's current row (the parent is ignored); without one it is appended to
// the parent's children when the parent is a sublist, else to the list's items, and
// gets a row when that chain is shown. Its value is set from its value text without
// adjusting or validating, so its adjustments are not on the sheet (its valueBound is
// clear) until its value is next set with adjusting. 1 when added; 0 after a message:
// an item refused before it was linked (added again through its own automatic items,
// "Item '%s' recursively added"; no list, "List inconsistency: list window null"; a
// list box out of step with the list) is freed, any other stays linked where it was put.
// With `runAutomatic` its automatic items are added too (beside it, or inside it for
// an addaslist item, which then ends closed); 0 when they failed or the user
// cancelled one of their dialogs (the item and what they added stay).
int addItemToList(Sheet* sheet, SheetList* list, HWND listBox, Item* item, Item* parent, AddItemLink* chain,
                  int runAutomatic);
// Links the item in after the row *row (-1: first item of the list) and inserts its row
// there; *row becomes the new item's row. 1, or 0 after a message; on 0 `*linked` (when
// given) tells whether the item was linked before the failure.
int insertItemAtListIndex(Sheet* sheet, SheetList* list, HWND listBox, int* row, Item* item, bool* linked = nullptr);
// Inserts the item's row at `row` (without a list box only the value step runs), moves
// the rows below down by one and makes the new row current. With `setValue` the item's
// value is set from its value text (no adjusting, no validation; valueBound cleared)
// and then moved to its nearest acceptable level when it has a cost variable and a
// check. 1, or 0 after "Error adding item" or "No space to add item".
int insertListBoxItem(Sheet* sheet, SheetList* list, HWND listBox, int row, Item* item, int setValue);
// Links the item into the chain at that position (past the end: last) and renumbers
// the positions of the items after it.
void insertItemInChain(Item** head, int index, Item* item);
// Adds delta to `row` of the item of every row from fromRow to the last.
void shiftListBoxIndexes(HWND listBox, int fromRow, int delta);
// Scrolls a row below the visible part up to the last visible line; nothing otherwise.
void scrollListBoxToItem(HWND listBox, int row);
// The current row's item when it is an open sublist, else that item's parent; null
// without a current row.
Item* getSelectedSublist(HWND listBox);
// Depth first, the first sublist of the chain whose name equals the name (ignoring
// case), or the sublist an item reference "*0x..." names when it is met in the chain.
Item* findSublistInChain(Item* chain, const char* name);
// Gives every descendant of the sublist its sheet, parent and depth (no list) and, with
// `setValues`, sets each plain descendant's value again from its value text.
void attachSublistItems(Sheet* sheet, SheetList* list, Item* sublist, int setValues);
// Removes the rows of a shown open sublist's descendants (they lose their rows and
// their own open flag), moves the rows below up and closes the sublist.
void closeSublistRows(Item* sublist);

// The interactive insertion of the Select Item command and the select-item window.
class ListInsertPoint {
public:
    ListInsertPoint(Sheet* sheet, SheetList* list, HWND listWindow, HWND listBox, int row, const char* category);
    // Inserts the item (which becomes the sheet's) after the list box's current row:
    // modifiers, costs and automatic-item id, its automatic items, its edit dialog
    // (owned by `owner`), then its item script. A Cancel in a dialog of its automatic
    // items or in its edit dialog removes the item and everything its automatic items
    // added and leaves the sheet's modified flag as it was; *cancelled is then 1. 1 on
    // success (the caller marks the sheet changed unless `*cancelled`); 0 after a
    // message.
    int insert(HWND owner, Item* item, int* cancelled);

    int row;   // the new item's row after insert
    Sheet* sheet;
    SheetList* list;
    HWND listWindow;
    HWND listBox;
    std::string category;   // the display category of the window that made it
};

// Removes an item and its row. With `keep` the item (out of every chain, without row
// or variables) is handed to the caller, else it is freed with its children. The list
// or parent sublist total follows. 1, or 0 after "Can't delete item in list": an item
// not in its chain stays as it was; one whose automatic items could not all be deleted
// is removed all the same.
int deleteListItem(Sheet* sheet, SheetList* list, HWND listBox, int row, Item* item, Item** keep, int removing,
                   int withAutomatic);
// Takes an item out of its chain and out of the sheet's computations (associated files,
// adjustments, variables, dependents), leaving rows and memory alone. With both
// `removing` and `withAutomatic`, a deleteauto item's automatic items go too. 1, or 0
// when the item is not in its chain or its automatic items could not all be deleted.
int unlinkListItem(Sheet* sheet, SheetList* list, Item* item, int removing, int withAutomatic);
// Action 0 marks what the source item's automatic items added (transitively) as
// orphans (autoParent -1); action 1 deletes every orphan of the sheet's lists and
// dialog list fields. 1, or 0 when a deletion failed.
int deleteAutomaticItems(Sheet* sheet, Item* source, int action);

// Called with every item that is unlinked (descendants of a removed sublist included).
using ItemDeleteCallback = void (*)(Item* item);
// Installs the callback (null for none); returns the previous one.
ItemDeleteCallback setItemDeleteCallback(ItemDeleteCallback callback);

// Deletes the item's cost and value variables (a sublist's descendants' too) from the
// sheet's table and clears valueBound.
void releaseItemVariables(Sheet* sheet, Item* item);
// Runs the item's script with its placeholders substituted; 1 without a script, else
// the script's result (0 after a script error). The script may set *cancelled.
int runItemScript(Sheet* sheet, Item* item, int* cancelled);
// Replaces the whole tokens "&x" (the integer part of the adjustment others add to the
// item's value), "~x" (value less that), "x" (value) and "c" (base cost), then the
// option references; false when those failed.
bool substituteItemPlaceholders(Item* item, std::string& text);
