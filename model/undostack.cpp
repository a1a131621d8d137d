/*
 * Keeps undo entries in a vector with the newest at the back. pushUndo makes the sheet's stack on
 * demand and passes on to push, which owns the action only once it returns true. An entry then
 * leaves either through undo, or through discardEntry on eviction, clear or destruction.
 */
#include "model/undostack.h"

#include <new>

#include "model/sheet.h"
#include "services/appstate.h"

namespace {

void discardEntry(UndoEntry* entry)
{
    if (entry->action) {
        entry->action->discard();
        delete entry->action;
    }
    delete entry;
}

}   // namespace

UndoStack::~UndoStack()
{
    for (auto it = entries_.rbegin(); it != entries_.rend(); ++it)
        discardEntry(*it);
}

bool UndoStack::push(Sheet* sheet, int kind, void* context, UndoAction* action, int wasModified)
{
    auto* entry = new (std::nothrow) UndoEntry{kind, sheet, context, action, 0};
    if (!entry)
        return false;
    if (wasModified < 0)
        wasModified = sheet && (sheet->flags & SHEET_CHANGED) ? 1 : 0;
    // The field is one bit wide, so a caller's 2 would be stored as 0 without this.
    entry->modified = wasModified ? 1 : 0;
    try {
        // Reserving before the eviction means a failed allocation costs no old entry, and
        // push_back below cannot throw.
        entries_.reserve(entries_.size() + 1);
    } catch (const std::bad_alloc&) {
        delete entry;
        return false;
    }
    int limit = appPreferences.maxUndo;
    if (limit < 0)
        limit = 0;
    // With a limit of 0, one entry is still kept: the second push finds size 1 > 0 and drops the
    // first.
    if ((int)entries_.size() > limit) {
        UndoEntry* oldest = entries_.front();
        entries_.erase(entries_.begin());
        discardEntry(oldest);
    }
    entries_.push_back(entry);
    return true;
}

UndoEntry* UndoStack::last() const { return entries_.empty() ? nullptr : entries_.back(); }

void UndoStack::undo(Sheet* sheet)
{
    if (entries_.empty())
        return;
    UndoEntry* entry = entries_.back();
    // Popped before the action runs, so a clear during the undo cannot delete the entry in use.
    entries_.pop_back();
    if (entry->action) {
        entry->action->undo(sheet);
        // Set directly: an ordinary modified mark would empty the rest of the stack.
        if (sheet) {
            if (entry->modified)
                sheet->flags |= SHEET_CHANGED;
            else
                sheet->flags &= ~static_cast<DWORD>(SHEET_CHANGED);
        }
        delete entry->action;
    }
    delete entry;
}

void UndoStack::clear(Sheet*)
{
    while (!entries_.empty()) {
        UndoEntry* entry = entries_.back();
        entries_.pop_back();
        discardEntry(entry);
    }
}

bool pushUndo(Sheet* sheet, int kind, void* context, UndoAction* action, int wasModified)
{
    if (!sheet || !action)
        return false;
    if (!sheet->undoStack) {
        sheet->undoStack = new (std::nothrow) UndoStack;
        if (!sheet->undoStack)
            return false;
    }
    return sheet->undoStack->push(sheet, kind, context, action, wasModified);
}

bool canUndo(const Sheet* sheet) { return sheet && sheet->undoStack && !sheet->undoStack->empty(); }
