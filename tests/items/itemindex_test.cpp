#include <gtest/gtest.h>

#include "itemfixture.h"
#include "items/itemindex.h"
#include "items/itemvalue.h"
#include "model/itemfind.h"

namespace {

// Links an item after `after` (null: first) in the list or in a sublist.
Item* linkNew(TestSheet& t, SheetList* list, Item* parent, Item* after, const char* name, const char* varName)
{
    Item* item = newItem(ITEM_ORDINARY);
    setText(item->name, name);
    if (varName)
        setText(item->varName, varName);
    item->sheet = t.sheet();
    item->row = -1;
    item->parent = parent;
    if (!parent)
        item->list = list;
    Item** slot = after ? &after->next : parent ? &parent->firstChild : &list->items;
    item->next = *slot;
    *slot = item;
    return item;
}

void unlink(SheetList* list, Item* item)
{
    Item** slot = item->parent ? &item->parent->firstChild : &list->items;
    while (*slot != item)
        slot = &(*slot)->next;
    *slot = item->next;
}

TEST(ItemIndex, FollowsInsertionsAndRemovals)
{
    TestSheet t;
    SheetList* list = t.addList("Skills");
    Item* a = t.addItem(list, "A", "alpha");
    Item* group = t.addSublist(list, "Group");
    Item* b = t.addItem(list, "B", "beta", group);
    ASSERT_EQ(setItemValue(t.sheet(), list, a, "1", 1, 0), 1);
    ASSERT_EQ(setItemValue(t.sheet(), list, b, "2", 1, 0), 1);
    EXPECT_EQ(indexedItemWithVarName(list, "ALPHA"), a);
    EXPECT_EQ(indexedItemWithVarName(list, "beta"), b);
    EXPECT_EQ(indexedItemWithVarName(list, "gamma"), nullptr);

    // New items at the front, in the middle, at the end and inside the sublist, each
    // given its value as insertion does.
    Item* front = linkNew(t, list, nullptr, nullptr, "Front", "gamma");
    Item* middle = linkNew(t, list, nullptr, a, "Middle", "alpha");
    Item* inner = linkNew(t, list, group, b, "Inner", "delta");
    Item* last = linkNew(t, list, nullptr, group, "Last", "beta");
    for (Item* item : {front, middle, inner, last})
        ASSERT_EQ(setItemValue(t.sheet(), list, item, "3", 1, 0), 1);
    for (const char* name : {"alpha", "beta", "gamma", "delta", "none"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(indexedItemWithVarName(list, name), findItemByVarName(list->items, name));
    }

    // A dependent added later is found when what it names changes.
    Item* dependent = linkNew(t, list, group, inner, "Dependent", nullptr);
    OptionLeaf* option = TestSheet::addOption(dependent, OPT_ADD, "Echo", "?!@v@");
    setText(option->itemRef, "alpha");
    dependent->cost = 10;
    ASSERT_EQ(setItemValue(t.sheet(), list, dependent, "1", 1, 0), 1);
    EXPECT_DOUBLE_EQ(dependent->totalCost, 11);
    ASSERT_EQ(setItemValue(t.sheet(), list, a, "5", 1, 0), 1);
    EXPECT_DOUBLE_EQ(dependent->totalCost, 15);

    // Removing items: taken out of the chain, then their dependents updated as removal
    // does, then freed.
    for (Item* item : {a, front, inner}) {
        unlink(list, item);
        updateDependentItems(t.sheet(), list, list->items, item);
        freeItem(item, 1);
    }
    for (const char* name : {"alpha", "beta", "gamma", "delta"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(indexedItemWithVarName(list, name), findItemByVarName(list->items, name));
    }
    EXPECT_EQ(indexedItemWithVarName(list, "alpha"), middle);

    // The dependent now names the item that carries the name.
    ASSERT_EQ(setItemValue(t.sheet(), list, middle, "7", 1, 0), 1);
    EXPECT_DOUBLE_EQ(dependent->totalCost, 17);
    EXPECT_EQ(last->updateDepth, 0);
}

TEST(ItemIndex, ChangedOptionsAreFiledAgain)
{
    TestSheet t;
    SheetList* list = t.addList("Skills");
    Item* a = t.addItem(list, "A", "alpha");
    Item* c = t.addItem(list, "C");
    c->cost = 1;
    ASSERT_EQ(setItemValue(t.sheet(), list, a, "2", 1, 0), 1);
    ASSERT_EQ(setItemValue(t.sheet(), list, c, "1", 1, 0), 1);
    EXPECT_DOUBLE_EQ(c->totalCost, 1);
    // An option that targets alpha is added, as an edit dialog would, and the item's
    // value set again.
    OptionLeaf* option = TestSheet::addOption(c, OPT_ADD, "Echo", "?!@v@");
    setText(option->itemRef, "alpha");
    ASSERT_EQ(setItemValue(t.sheet(), list, c, "1", 1, 0), 1);
    EXPECT_DOUBLE_EQ(c->totalCost, 3);
    ASSERT_EQ(setItemValue(t.sheet(), list, a, "4", 1, 0), 1);
    EXPECT_DOUBLE_EQ(c->totalCost, 5);
    // Renamed: the index files it under its new name.
    setText(a->varName, "omega");
    ASSERT_EQ(setItemValue(t.sheet(), list, a, "4", 1, 0), 1);
    EXPECT_EQ(indexedItemWithVarName(list, "omega"), a);
    EXPECT_EQ(indexedItemWithVarName(list, "alpha"), nullptr);
    // Chains changed behind the item code's back are for invalidateItemIndexes.
    Item* hidden = newItem(ITEM_ORDINARY);
    setText(hidden->varName, "hidden");
    hidden->list = list;
    hidden->sheet = t.sheet();
    c->next = hidden;
    invalidateItemIndexes();
    EXPECT_EQ(indexedItemWithVarName(list, "hidden"), hidden);
}

}   // namespace
