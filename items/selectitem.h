// Choosing items of a category without a window: the weighted random pick that the
// select-item window, automatic items and scripts share, the item a `see` reference
// stands for, and the item being chosen while the user satisfies its requirements
// (automatic items that would add it again hand it over instead).
#pragma once
#include <string>
#include <vector>

#include "model/gamesystem.h"
#include "model/item.h"

class RuleSet;

// The weight an item has in a random pick: its `rand` weight, 0 counting as 1 and a
// negative weight as 0 (never picked).
int itemPickWeight(const Item* item);

// A weighted random item of a category. The chain is the children of chainItem's
// parent when chainItem has one, else the category's items. Candidates are items of
// non-negative weight that are not `see` items and not sublists without any item in
// them; with `unique` and a chain of `existing` items, plain items already named there
// (sublists searched) are left out; while "ApplyRules" is on, items the rules refuse
// (after the chain's previous item) are left out. A chosen sublist is picked from
// again. Null when nothing can be picked. Draws from the program's 32-bit generator
// (services/random.h), so every candidate can come up whatever the total weight.
Item* pickRandomItem(Category* category, Item* chainItem, RuleSet* rules, int unique, Item* existing);

// The index of a weighted random choice among the items (null entries and sublists
// weigh nothing, the others itemPickWeight); -1 when the total weight is 0.
int pickRandomIndex(const std::vector<Item*>& items);

// The item a `see` item's requirement text names in the category's tree; while
// "ApplyRules" is on and rules are given, items the rules refuse are passed over while
// the next item has the same name. Null when there is none.
Item* resolveSeeItem(RuleSet* rules, Category* category, Item* see);

// The item being chosen: set by the select-item window while its requirement dialog
// runs, so that automatic items added to satisfy the requirements do not add it again.
// Null when no item is being chosen.
const char* pendingItemName();
// Called by automatic items instead of adding the pending item: `autoId` (the adding
// owner's automatic id) becomes the new parent id of the item being chosen and the
// pending name is cleared.
void takeOverPendingItem(int autoId);

// Publishes an item's name as the pending item for the life of the object and puts
// back what was pending before at its end.
class PendingItemScope {
public:
    explicit PendingItemScope(const char* name);
    ~PendingItemScope();
    PendingItemScope(const PendingItemScope&) = delete;
    PendingItemScope& operator=(const PendingItemScope&) = delete;
    // The automatic id handed over by takeOverPendingItem while the scope lived, 0 for
    // none.
    int newParentId() const;

private:
    std::string savedName_;
    bool savedSet_;
    int savedParentId_;
};
