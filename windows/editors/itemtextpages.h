// The "Expressions" and "Automation" pages of the item property sheet: the item's
// expression texts and its script. An empty field stores no text.
#pragma once
#include <windows.h>

#include "model/item.h"
#include "windows/editors/propertysheet.h"

class ItemExpressionsPage : public PropertyPage {
public:
    explicit ItemExpressionsPage(Item* item);

    INT_PTR setActive(HWND window) override;
    // Keeps the page current when memory runs out storing a text.
    INT_PTR killActive(HWND window) override;

    Item* item;
};

class ItemAutomationPage : public PropertyPage {
public:
    explicit ItemAutomationPage(Item* item);

    INT_PTR setActive(HWND window) override;
    // FALSE when memory ran out storing the script.
    INT_PTR killActive(HWND window) override;

    Item* item;
};
