// Undo of the dialog editor's geometry changes: one field resized by a handle, fields
// moved or arranged together, and the dialog window resized. Any other change the editor
// makes empties the undo stack, so a field these name is still in the dialog.
#pragma once
#include <windows.h>

#include <vector>

#include "model/sheet.h"
#include "model/undostack.h"

// One field's rectangle as it was. Undo gives it back when the dialog has a window.
class DlgItemUndo : public UndoAction {
public:
    DlgItemUndo(SheetDialog* dialog, DlgItem* item);
    void undo(Sheet* sheet) override;

private:
    SheetDialog* dialog_;
    DlgItem* item_;
    int position_;
    short rect_[4];
};

// Several fields' rectangles as they were, each found again by its creation index.
class DlgItemsUndo : public UndoAction {
public:
    explicit DlgItemsUndo(SheetDialog* dialog) : dialog_(dialog) {}
    void add(int position, const short rect[4]);
    int count() const { return (int)records_.size(); }
    void undo(Sheet* sheet) override;

private:
    struct ItemGeometry {
        int position;
        short rect[4];
    };
    SheetDialog* dialog_;
    std::vector<ItemGeometry> records_;
};

// The dialog window's outer size as it was: undo sizes the window back (which stores
// the size again), or only the record when the window is closed.
class DlgSizeUndo : public UndoAction {
public:
    explicit DlgSizeUndo(SheetDialog* dialog);
    void undo(Sheet* sheet) override;

private:
    SheetDialog* dialog_;
    int width_;   // the client size the record held
    int height_;
    int outerWidth_ = 0;   // the window's size, when it had one
    int outerHeight_ = 0;
};
