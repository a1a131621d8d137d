// The "Options" page of the item property sheet of the data sheet editors: the options
// of a data-sheet item as plain lines, created, chosen from the game system's
// definitions, edited, moved through the clipboard and deleted. Nothing is computed
// here: the item is a definition, not an item on a sheet.
#pragma once
#include <windows.h>

#include "items/optioneditrecord.h"
#include "model/item.h"
#include "windows/editors/propertysheet.h"

class ItemOptionsPage : public PropertyPage {
public:
    explicit ItemOptionsPage(Item* item);

    INT_PTR command(HWND window, UINT msg, WPARAM wParam, LPARAM lParam) override;
    // The page's item becomes the item whose options are edited.
    INT_PTR initDialog(HWND window) override;
    // The page may always be left.
    INT_PTR killActive(HWND window) override;
    // Fills the list from the item's options and selects the first.
    INT_PTR setActive(HWND window) override;

    Item* item;         // whose options the page shows
    int modified = 0;   // set when the page changed the options

private:
    // Links the option in after the selected row (first without one), shows and
    // selects it.
    void insertOption(HWND window, OptionLeaf* option);
    void deleteSelected(HWND window);
    void updateButtons(HWND window);

    OptionEditRecord record_{};
};
