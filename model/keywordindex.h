// The keyword index of a category: finds the category's items by the words of their
// names. The data sheet reader makes it when it indexes the first item; the category
// owns it.
#pragma once

struct Item;

class KeywordIndex {
public:
    virtual ~KeywordIndex() = default;
    // Takes an item out of the index (before the item is freed).
    virtual void removeItem(Item* item) = 0;
};
