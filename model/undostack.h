// A character sheet's undo stack, kept by the list tools. The sheet owns it (made on the
// first undoable edit); freeSheet clears it and deletes it through the virtual destructor.
#pragma once

struct Sheet;

class UndoStack {
public:
    virtual ~UndoStack() = default;
    // Discards every entry of the stack for the sheet.
    virtual void clear(Sheet* sheet) = 0;
};
