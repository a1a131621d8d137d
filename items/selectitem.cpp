/*
 * Draws weighted random items from a category's chain, finds the item a see reference stands for,
 * and holds the program's one pending item. A draw walks the chain twice through isCandidate,
 * first to add up the weights and then to find the item the random number falls on. The pending
 * item is a single record shared by the whole file: a PendingItemScope publishes it,
 * takeOverPendingItem empties it, and the end of the scope puts the earlier one back.
 */
#include "items/selectitem.h"

#include "items/selectionrules.h"
#include "model/itemfind.h"
#include "services/appstate.h"
#include "services/random.h"
#include "services/strutil.h"

namespace {

struct PendingItem {
    std::string name;
    bool set = false;
    int newParentId = 0;
};
PendingItem pending;

bool rulesInForce(RuleSet* rules) { return rules && appPreferences.applyRules; }

// A sublist holds nothing to pick when no descendant is a plain item.
bool sublistIsEmpty(const Item* sublist)
{
    for (const Item* child = sublist->firstChild; child; child = child->next)
        if (child->kind != ITEM_SUBLIST || !sublistIsEmpty(child))
            return false;
    return true;
}

bool isCandidate(Item* item, Item* previous, RuleSet* rules, int unique, Item* existing)
{
    if (itemRandWeight(item) < 0 || (item->flags2 & ITEM2_SEE))
        return false;
    if (item->kind == ITEM_SUBLIST && sublistIsEmpty(item))
        return false;
    if (unique && existing && item->kind != ITEM_SUBLIST && item->name && findItem(existing, item->name, 0))
        return false;
    return !rulesInForce(rules) || rules->allows(item, previous);
}

Item* previousInChain(Item* item, Category* category)
{
    Item* previous = nullptr;
    for (Item* i = item->parent ? item->parent->firstChild : category->items; i && i != item; i = i->next)
        previous = i;
    return previous;
}

}   // namespace

int itemPickWeight(const Item* item)
{
    int weight = itemRandWeight(item);
    return weight < 0 ? 0 : weight == 0 ? 1 : weight;
}

Item* pickRandomItem(Category* category, Item* chainItem, RuleSet* rules, int unique, Item* existing)
{
    if (!category)
        return nullptr;
    Item* chain = chainItem && chainItem->parent ? chainItem->parent->firstChild : category->items;
    for (;;) {
        uint32_t total = 0;
        Item* previous = nullptr;
        for (Item* item = chain; item; previous = item, item = item->next)
            if (isCandidate(item, previous, rules, unique, existing))
                total += (uint32_t)itemPickWeight(item);
        // Negative weights are filtered out and 0 counts as 1, so a total of 0 means there is no
        // candidate.
        if (total == 0)
            return nullptr;
        uint32_t r = randomBelow(total);
        uint32_t sum = 0;
        Item* chosen = nullptr;
        previous = nullptr;
        // This pass must accept the same items in the same order as the first, or sum would not
        // match total. Weights 0, 3 and 2 count as 1, 3 and 2: with r from 0 to 5, 0 picks the
        // first item, 1 to 3 the second, 4 and 5 the third.
        for (Item* item = chain; item && !chosen; previous = item, item = item->next) {
            if (!isCandidate(item, previous, rules, unique, existing))
                continue;
            sum += (uint32_t)itemPickWeight(item);
            if (r < sum)
                chosen = item;
        }
        if (!chosen || chosen->kind != ITEM_SUBLIST)
            return chosen;
        // If the rules refuse all the children, the next round returns null; it does not go back
        // to the sublist's neighbours.
        chain = chosen->firstChild;
    }
}

int pickRandomIndex(const std::vector<Item*>& items)
{
    auto weight = [](const Item* item) { return item && item->kind != ITEM_SUBLIST ? itemPickWeight(item) : 0; };
    uint32_t total = 0;
    for (const Item* item : items)
        total += (uint32_t)weight(item);
    if (total == 0)
        return -1;
    uint32_t r = randomBelow(total);
    uint32_t sum = 0;
    for (size_t i = 0; i < items.size(); i++) {
        sum += (uint32_t)weight(items[i]);
        if (r < sum)
            return (int)i;
    }
    return -1;
}

Item* resolveSeeItem(RuleSet* rules, Category* category, Item* see)
{
    if (!category || !see || !see->prereq || !*see->prereq)
        return nullptr;
    Item* item = findItem(category->items, see->prereq, 0);
    while (item && rulesInForce(rules) && !rules->allows(item, previousInChain(item, category))) {
        Item* next = item->next;
        // Only the direct neighbour is compared, so an item of the same name further along the
        // chain is not reached.
        item = next && next->name && item->name && compareStringsNoCase(next->name, item->name) == 0 ? next : nullptr;
    }
    return item;
}

const char* pendingItemName() { return pending.set ? pending.name.c_str() : nullptr; }

void takeOverPendingItem(int autoId)
{
    pending.newParentId = autoId;
    pending.set = false;
    pending.name.clear();
}

PendingItemScope::PendingItemScope(const char* name)
    : savedName_(pending.name), savedSet_(pending.set), savedParentId_(pending.newParentId)
{
    pending.name = name ? name : "";
    pending.set = true;
    pending.newParentId = 0;
}

// Nested scopes must end in the reverse order of their making, since each puts back the state it
// found.
PendingItemScope::~PendingItemScope()
{
    pending.name = savedName_;
    pending.set = savedSet_;
    pending.newParentId = savedParentId_;
}

int PendingItemScope::newParentId() const { return pending.newParentId; }
