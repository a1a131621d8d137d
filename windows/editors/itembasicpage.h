// The "Basic" page of the item property sheet: the item's name, value and cost, its
// texts, numbers, edit dialog kind, data sheet id, notes and alternate formats.
#pragma once
#include <windows.h>

#include "model/item.h"
#include "windows/editors/propertysheet.h"

class ItemBasicPage : public PropertyPage {
public:
    // With `dataSheet` the original name is not offered (a data sheet item is its own
    // original).
    ItemBasicPage(Item* item, bool dataSheet);

    // The alternate formats' combo box.
    INT_PTR initDialog(HWND window) override;
    // Notes and the alternate formats' Add, Delete and Edit.
    INT_PTR command(HWND window, UINT msg, WPARAM wParam, LPARAM lParam) override;
    INT_PTR setActive(HWND window) override;
    // Stores every field. A cost that does not compile, random pips outside -1 to 255
    // and a priority outside 0 to 15 are shown as errors and keep the item's old values;
    // the page is left all the same. FALSE when memory ran out storing the texts.
    INT_PTR killActive(HWND window) override;

    Item* item;

private:
    bool dataSheet_;
};
