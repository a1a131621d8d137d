// The "Flags" and "Sublist Flags" pages of the item property sheet: one check box per
// item flag, shown when the page becomes current and stored when it is left.
#pragma once
#include <windows.h>

#include "model/item.h"
#include "windows/editors/propertysheet.h"

// One check box and the flag it shows.
struct ItemFlagBox {
    int id;
    bool second;   // a flag of flags2, else of flags1
    DWORD flag;
};

class ItemFlagBoxPage : public PropertyPage {
public:
    ItemFlagBoxPage(Item* item, const char* title, const char* templateName, int helpContext, const ItemFlagBox* boxes,
                    int count);

    INT_PTR setActive(HWND window) override;
    // The flags are always stored and the page may always be left.
    INT_PTR killActive(HWND window) override;

    Item* item;

private:
    const ItemFlagBox* boxes_;
    int count_;
};

// The item's own flags (automatic, excluded from the total, generic ...).
class ItemFlagsPage : public ItemFlagBoxPage {
public:
    explicit ItemFlagsPage(Item* item);
};

// The flags that matter to a sublist and its children.
class ItemSublistPage : public ItemFlagBoxPage {
public:
    explicit ItemSublistPage(Item* item);
};
