/*
 * Puts back field rectangles and a dialog's size from numbers copied before the change. Field undo
 * looks the field up at undo time by its position, because its control may have been created again
 * since, and does nothing while the dialog has no window. Size undo resizes the window when it has
 * an outer size to go by, and otherwise writes the client size into the record.
 */
#include "windows/editors/dialogeditundo.h"

#include <cstring>

#include "windows/editors/dialogeditor.h"
#include "windows/sheets/sheetdialogcontrols.h"

namespace {

int positionOf(const DlgItem* item)
{
    const DlgItemWindowData* data = dlgItemWindowData(item);
    return data ? data->position : -1;
}

void restoreRect(DlgItem* item, const short rect[4])
{
    // The stored rectangle is left, top, width, height, but setDlgItemRect takes two corners: {10,
    // 20, 50, 12} becomes (10, 20) and (60, 32).
    setDlgItemRect(item, {rect[0], rect[1]}, {rect[0] + rect[2], rect[1] + rect[3]});
}

}   // namespace

DlgItemUndo::DlgItemUndo(SheetDialog* dialog, DlgItem* item) : dialog_(dialog), item_(item), position_(positionOf(item))
{
    memcpy(rect_, item->rect, sizeof rect_);
}

void DlgItemUndo::undo(Sheet*)
{
    if (!dialog_->window)
        return;
    // The field is found again by its place, as a re-created control keeps it.
    DlgItem* item = dlgItemAtPosition(dialog_, position_);
    restoreRect(item ? item : item_, rect_);
}

void DlgItemsUndo::add(int position, const short rect[4])
{
    ItemGeometry record{position, {}};
    memcpy(record.rect, rect, sizeof record.rect);
    records_.push_back(record);
}

void DlgItemsUndo::undo(Sheet*)
{
    if (!dialog_->window)
        return;
    for (const ItemGeometry& record : records_)
        for (DlgItem* item = dialog_->items; item; item = item->next)
            if (positionOf(item) == record.position)
                restoreRect(item, record.rect);
}

DlgSizeUndo::DlgSizeUndo(SheetDialog* dialog) : dialog_(dialog), width_(dialog->width), height_(dialog->height)
{
    if (DlgWindowData* data = dlgWindowData(dialog); data && data->outerSize.cx > 0) {
        outerWidth_ = data->outerSize.cx;
        outerHeight_ = data->outerSize.cy;
    }
}

void DlgSizeUndo::undo(Sheet*)
{
    if (dialog_->window && outerWidth_ > 0) {
        SetWindowPos(dialog_->window, nullptr, 0, 0, outerWidth_, outerHeight_,
                     SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        return;
    }
    dialog_->width = (short)width_;
    dialog_->height = (short)height_;
}
