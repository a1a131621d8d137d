// The Tools and Edit commands on one list shown in a list box (a list window's rows or
// a sheet dialog's list field): deleting the selected items with their associated items,
// moving an item up or down, stepping a value, notes, item information, select all,
// opening and closing a sublist, the list summary, and handing cut, copy, paste, sort
// and undo to their code. Every removal is undoable.
#pragma once
#include <windows.h>

#include <span>
#include <vector>

#include "model/item.h"
#include "model/sheet.h"

class SelectedItems;

// A list command: its menu and accelerator id and what it does for the list shown in
// the list box, which is a list window's rows or a focused list field of the window.
struct ListCommand {
    UINT id;
    void (*run)(HWND window, Sheet* sheet, SheetList* list, HWND listBox);
};
// Every list command, the table listProcCommand runs.
std::span<const ListCommand> listCommands();

// Carries out a list command for the list shown in the list box; false when the id is
// not a list command (the caller passes it on).
bool listProcCommand(HWND window, UINT id, Sheet* sheet, SheetList* list, HWND listBox);
// Whether a list command can run now (menu enabling): one current item for the
// commands on the current item, rows for those on the selection.
bool listCommandEnabled(UINT id, Sheet* sheet, SheetList* list, HWND listBox);

// The list of that name with the list box that shows it (a list field's control, the
// list window's rows, or null while no window shows it), its field and dialog for a
// field's list. Not found: "Cannot find list window: %s" and null.
SheetList* findListControl(Sheet* sheet, const char* name, HWND* listBox, DlgItem** field, SheetDialog** dialog);

// Clear and Delete Item: the selected items (and, when the user agrees, their associated
// items in other lists) leave their lists as one undoable action; they are not freed
// while it can be undone. Every list of associated items is found before anything is
// taken out, so a missing one ("Cannot find list window: %s") changes nothing.
void deleteListItems(HWND window, Sheet* sheet, SheetList* list, HWND listBox);
// Takes the items out of their chains and rows (open sublists closed first; totals
// updated; with `detach` their parent, list and sheet cleared). An item without an
// original category gets the list's category. The caret goes back to the row of its
// item when that stayed, else to the row it had (the last one past the end). False
// after "Can't cut item from list" with the items before it taken out.
bool removeSelectedItems(Sheet* sheet, SheetList* list, HWND listBox, const std::vector<Item*>& items, bool detach);

// The place of an item: its ordinal in its chain at each level from the top down.
std::vector<int> itemPositionPath(const Item* item);
// The list-box row of that place, counting the shown rows above it; -1 when the path
// runs through an item that is not a sublist.
int rowFromPath(Item* first, int level, const std::vector<int>& path);
// 1, plus the shown rows of its members when it is an open sublist.
int shownRowCount(const Item* item);
// Links the item back into the list at the path (opening closed sublists on the way)
// and gives it a row, its values set again with `reapply`. False after a message.
bool insertIntoParentList(Sheet* sheet, SheetList* list, HWND listBox, int level, const std::vector<int>& path,
                          Item* item, bool reapply);
// Up (-1) and Down (+1): into an open sublist next to it, out of its sublist at the
// ends, nothing at the ends of the top level. "Can't move item." 19 levels deep or when
// it cannot be unlinked.
void moveListItem(Sheet* sheet, SheetList* list, HWND listBox, int row, Item* item, int direction);

// Add 1 / Subtract 1 on the item's value (the next acceptable level by `delta`); a
// failing list condition may undo it (*rejected then true). True when the value was
// set.
bool addToItemValue(HWND window, int delta, Sheet* sheet, SheetList* list, Item* item, bool* rejected);
// Item Info: the help topic of the item from its data sheet's, the sheet's or the game
// system's help file; "No information is available for %s." when there is none.
void showItemInfo(HWND window, Sheet* sheet, SheetList* list, Item* item);
