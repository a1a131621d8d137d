// A character sheet's undo stack: the recent changes that Edit > Undo takes back one at
// a time, newest first. The sheet owns its stack (made on the first undoable change);
// freeSheet clears it and deletes it. Every change to the sheet that the stack does not
// record empties it (setSheetModified), so an undo never lands on a sheet that changed
// in other ways since.
#pragma once
#include <vector>

struct Sheet;

// One undoable change. The stack owns its actions: an action is either undone (and then
// has handed what it held back to the sheet) or discarded (and frees what it held).
class UndoAction {
public:
    // Called when the action is dropped without being undone.
    virtual void discard() {}
    virtual ~UndoAction() = default;
    virtual void undo(Sheet* sheet) = 0;
};

// Change kinds that callers push and hand to setSheetModified.
enum : int {
    UNDO_ORDINARY = 1,
    UNDO_DIALOG_EDIT = 2,
    UNDO_DIALOG_EDIT_MORE = 4,
    UNDO_ITEM_REMOVED = 5,
    UNDO_ITEMS_REMOVED = 6,
    UNDO_FIELD_VALUE = 7,
    UNDO_FIELD_GROUP = 8,
};

struct UndoEntry {
    int kind;
    Sheet* sheet;
    void* context;   // the window or dialog item the action was recorded for, or null
    UndoAction* action;
    unsigned modified : 1;   // the sheet's modified flag when the entry was pushed
};

class UndoStack {
public:
    UndoStack() = default;
    UndoStack(const UndoStack&) = delete;
    UndoStack& operator=(const UndoStack&) = delete;
    // Entries still held are discarded.
    virtual ~UndoStack();

    // Appends an entry for the action, first dropping (and discarding) the oldest when
    // more than the "MaxUndo" preference are held, so at most MaxUndo + 1 remain. False
    // when the entry cannot be made; the action then stays the caller's. `wasModified`
    // is the sheet's modified flag before the change (-1: as it is now).
    bool push(Sheet* sheet, int kind, void* context, UndoAction* action, int wasModified = -1);
    // The newest entry, or null.
    UndoEntry* last() const;
    // Takes back the newest entry: undoes its action, puts the sheet's modified flag
    // back as it was when the entry was pushed, and deletes the entry (no discard).
    void undo(Sheet* sheet);
    // Discards every entry, newest first.
    virtual void clear(Sheet* sheet);
    int size() const { return (int)entries_.size(); }
    bool empty() const { return entries_.empty(); }

private:
    std::vector<UndoEntry*> entries_;
};

// Pushes onto the sheet's stack, creating the stack when the sheet has none. False when
// it cannot be made or the entry cannot; the action then stays the caller's.
// `wasModified` as for UndoStack::push.
bool pushUndo(Sheet* sheet, int kind, void* context, UndoAction* action, int wasModified = -1);
// Whether the sheet has something to undo.
bool canUndo(const Sheet* sheet);
