// The undoable changes of a sheet's windows: a dialog field's former text (alone or as a
// group, as Reset All Fields makes), and items removed from lists, which stay alive
// beside the sheet exactly as long as their removal can be undone.
#pragma once
#include <windows.h>

#include <string>
#include <vector>

#include "model/undostack.h"

struct Sheet;
struct DlgItem;
struct SheetList;
struct Item;

// A field's text before a change: for an edit-variable field with a display format the
// text it showed, else its stored text. Undo sets the field to it again (checks and
// extraction on), opens the field's dialog when it is closed, and shows the field
// focused with its text selected.
class DlgItemTextUndo : public UndoAction {
public:
    DlgItemTextUndo(Sheet* sheet, DlgItem* item);
    void undo(Sheet* sheet) override;
    DlgItem* item() const { return item_; }
    const std::string& text() const { return text_; }

private:
    DlgItem* item_;
    std::string text_;
};

// Several actions undone together, the last added first. The members are deleted with
// the group.
class UndoGroup : public UndoAction {
public:
    UndoGroup() = default;
    UndoGroup(const UndoGroup&) = delete;
    UndoGroup& operator=(const UndoGroup&) = delete;
    ~UndoGroup() override;
    void add(UndoAction* action);
    int count() const { return (int)actions_.size(); }
    void undo(Sheet* sheet) override;

private:
    std::vector<UndoAction*> actions_;
};

// One item taken out of a list (with its sublist members), with its place as one
// ordinal per level from the top of the list down to the item.
class ItemRemovedUndo : public UndoAction {
public:
    ItemRemovedUndo(SheetList* list, HWND listBox, Item* item);
    // Puts the item back at its place, its values set again. False after a message when
    // the place no longer exists (the item then stays this action's).
    bool restore(Sheet* sheet, HWND listBox);
    void undo(Sheet* sheet) override;
    // Frees the item: nothing else holds it any more.
    void discard() override;
    SheetList* list() const { return list_; }
    HWND listBox() const { return listBox_; }
    Item* item() const { return item_; }
    const std::vector<int>& path() const { return path_; }

private:
    SheetList* list_;
    HWND listBox_;
    Item* item_;
    std::vector<int> path_;
    bool restored_ = false;
};

// What one removed item was: its list, the list box that showed it (or null), the item.
struct RemovedItemRecord {
    SheetList* list;
    HWND listBox;
    Item* item;
};

// Items removed together (one list deletion with its associated items). The members
// are made from the records last first, and undone in that order, each list's restored
// rows selected.
class ItemsRemovedUndo : public UndoAction {
public:
    ItemsRemovedUndo() = default;
    ItemsRemovedUndo(const ItemsRemovedUndo&) = delete;
    ItemsRemovedUndo& operator=(const ItemsRemovedUndo&) = delete;
    ~ItemsRemovedUndo() override;
    void add(ItemRemovedUndo* member) { members_.push_back(member); }
    void undo(Sheet* sheet) override;
    void discard() override;

private:
    std::vector<ItemRemovedUndo*> members_;
};

// Records one removed item (kind 5) and marks the sheet modified keeping the stack.
// False when it cannot be recorded; the item then stays the caller's.
bool pushItemRemoved(HWND window, Sheet* sheet, SheetList* list, HWND listBox, Item* item);
// Records removed items (kind 6) the same way; "Insufficient memory." when the group
// cannot be made.
bool pushItemsRemoved(HWND window, Sheet* sheet, const std::vector<RemovedItemRecord>& records);
// Command Undo on the sheet: takes back its newest undoable change.
void undoLastChange(Sheet* sheet);
