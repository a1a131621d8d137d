#include <gtest/gtest.h>

#include "itemfixture.h"
#include "items/itemvalue.h"
#include "items/numtext.h"
#include "items/valuecheck.h"

// While a recalculation is in progress, a changed item still sets again the items that
// depend on it, wherever they stand in the list; the totals follow when it ends.
TEST(RecalcDependents, FoundInsideARecalculation)
{
    struct Case {
        const char* name;
        bool optionTarget;   // a "?!" option rather than a default text
        bool inSublist;
    };
    const Case cases[] = {
        {"default text", false, false},
        {"?! option", true, false},
        {"default text in a sublist", false, true},
        {"?! option in a sublist", true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        forgetAcceptedMessages();
        TestSheet t;
        SheetList* list = t.addList("Skills");
        Item* anchor = t.addItem(list, "Anchor", "a");
        ASSERT_EQ(setItemValue(t.sheet(), list, anchor, "2", 1, 0), 1);
        Item* group = c.inSublist ? t.addSublist(list, "Group") : nullptr;
        Item* dependent = t.addItem(list, "Dependent", nullptr, group);
        dependent->cost = 10;
        if (c.optionTarget) {
            OptionLeaf* extra = TestSheet::addOption(dependent, OPT_ADD, "Extra", "?!@v@");
            setText(extra->itemRef, "a");
            setText(dependent->level, "1");
        } else {
            dependent->flags2 |= ITEM2_DEFBASED;
            setText(dependent->defaultValue, "1;a");
            setText(dependent->level, "a*10");
        }
        ASSERT_EQ(setItemValue(t.sheet(), list, dependent, dependent->level, 1, 0), 1);
        // The option adds the anchor's value to the cost; the default-based value is
        // ten times the anchor's.
        double total = c.optionTarget ? 10 + 5 : 10;
        {
            RecalcScope scope;
            ASSERT_EQ(setItemValue(t.sheet(), list, anchor, "5", 1, 0), 1);
            EXPECT_DOUBLE_EQ(dependent->totalCost, total);
            if (!c.optionTarget) {
                EXPECT_DOUBLE_EQ(valueAsDouble(dependent->levelResult), 50);
            }
        }
        EXPECT_DOUBLE_EQ(list->total, total);
        EXPECT_EQ(anchor->updateDepth, 0);
        forgetAcceptedMessages();
    }
}
