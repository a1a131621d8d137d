/*
 * Checks how a total is shared out among the options of one distributed kind on an item. Shares
 * are whole numbers kept as text in the options' values, so the tests set them as strings and read
 * them back in chain order through the shares helper. Most tests call distAdj or
 * clampDistributedShare on a loose item and free it themselves. The last one puts the item on a
 * sheet and follows the shares on to the adjustments of the variables they change.
 */
#include <gtest/gtest.h>

#include <vector>

#include "itemfixture.h"
#include "items/optionadjust.h"
#include "support/dialogseam.h"

namespace {

std::vector<int> shares(Item* item, int kind)
{
    std::vector<int> out;
    for (OptionLeaf* o = item->options; o; o = o->next)
        if (o->kind == kind)
            out.push_back(atoi(o->value));
    return out;
}

TEST(DistributedAdjustments, ReapportionTable)
{
    struct DistCase {
        const char* name;
        std::vector<int> before;
        // Index of a share that keeps its value while the others are refitted, or -1 for none.
        int leftOut;
        // Both totals leave out the share named by leftOut. In "edit one of two" the first share
        // stays 4 and the other goes from 3 to 2, for 6 in all.
        int oldTotal, newTotal;
        std::vector<int> after;
    };
    // Shares grow in proportion: from 5 to 7, a share of 2 becomes 2.8 and a share of 1 becomes
    // 1.4, giving 3, 3, 1. With nothing to go by, 10 over three zeros gives 4, 3, 3.
    const DistCase cases[] = {
        {"level 5 to 7", {2, 2, 1}, -1, 5, 7, {3, 3, 1}}, {"all zero to 10", {0, 0, 0}, -1, 0, 10, {4, 3, 3}},
        {"falling to 0", {2, 2, 1}, -1, 5, 0, {0, 0, 0}}, {"to a negative total", {1, 1}, -1, 2, -4, {-2, -2}},
        {"edit one of two", {4, 3}, 0, 3, 2, {4, 2}},     {"after deleting a share of 2", {2, 2}, -1, 4, 6, {3, 3}},
        {"unchanged", {1, 2}, -1, 3, 3, {1, 2}},
    };
    for (const DistCase& c : cases) {
        SCOPED_TRACE(c.name);
        Item* item = newItem(ITEM_ORDINARY);
        for (int s : c.before)
            TestSheet::addOption(item, OPT_ADJDISTLEVEL, "Share", std::to_string(s).c_str(), "x");
        distAdj(nullptr, OPT_ADJDISTLEVEL, item, c.leftOut, c.oldTotal, c.newTotal);
        EXPECT_EQ(shares(item, OPT_ADJDISTLEVEL), c.after);
        freeItem(item, 1);
    }
}

TEST(DistributedAdjustments, OnlyOptionsOfTheKindChange)
{
    Item* item = newItem(ITEM_ORDINARY);
    TestSheet::addOption(item, OPT_TEXT, "Note", "7");
    for (int i = 0; i < 10; i++)
        TestSheet::addOption(item, OPT_ADJDISTCOST, "Share", "1", "x");
    TestSheet::addOption(item, OPT_ADJDISTLEVEL, "Other", "5", "x");
    TestSheet::addOption(item, OPT_TEXT, "After", "9");
    distAdj(nullptr, OPT_ADJDISTCOST, item, -1, 10, 20);
    EXPECT_EQ(shares(item, OPT_ADJDISTCOST), std::vector<int>(10, 2));
    EXPECT_EQ(shares(item, OPT_ADJDISTLEVEL), std::vector<int>{5});
    EXPECT_STREQ(item->options->value, "7");
    freeItem(item, 1);
}

TEST(DistributedAdjustments, MoreThanTwentySharesAreRefusedWhole)
{
    struct Case {
        const char* name;
        int shares;
        bool optionAfter;   // another option, of another kind, after the shares
        bool refused;
    };
    const Case cases[] = {
        {"twenty, last in the chain", 20, false, false},
        {"twenty and another option", 20, true, true},
        {"twenty-one", 21, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Item* item = newItem(ITEM_ORDINARY);
        for (int i = 0; i < c.shares; i++)
            TestSheet::addOption(item, OPT_ADJDISTCOST, "Share", "1", "x");
        if (c.optionAfter)
            TestSheet::addOption(item, OPT_TEXT, "After", "9");
        DialogSeam seam;
        if (c.refused)
            seam.expectMessage("distAdj: error -- too many distributed adjustments").press(IDOK);
        // The total doubles, so each share of 1 becomes 2. A refusal leaves them all at 1 instead
        // of changing the first twenty.
        distAdj(nullptr, OPT_ADJDISTCOST, item, -1, c.shares, 2 * c.shares);
        // Nothing pending means the expected message did appear; the next check rules out extra
        // ones.
        EXPECT_EQ(seam.pending(), 0u);
        EXPECT_EQ(seam.messages().size(), c.refused ? 1u : 0u);
        EXPECT_EQ(shares(item, OPT_ADJDISTCOST), std::vector<int>((size_t)c.shares, c.refused ? 1 : 2));
        freeItem(item, 1);
    }
}

TEST(DistributedAdjustments, ClampingAnEnteredShare)
{
    Item* item = newItem(ITEM_ORDINARY);
    TestSheet::addOption(item, OPT_ADJDISTLEVEL, "A", "3", "x");
    struct ClampCase {
        // Sets the allowed range: 0 to 6 for a total of 6, and -6 to 0 for a total of -6.
        int total;
        const char* entered;
        const char* result;
    };
    // A single option takes the whole total.
    std::string value = "2";
    clampDistributedShare(OPT_ADJDISTLEVEL, 6, item, value);
    EXPECT_EQ(value, "6");
    TestSheet::addOption(item, OPT_ADJDISTLEVEL, "B", "3", "x");
    const ClampCase cases[] = {
        {6, "4", "4"}, {6, "9", "6"}, {6, "-1", "0"}, {-6, "2", "0"}, {-6, "-9", "-6"}, {-6, "-2", "-2"},
    };
    for (const ClampCase& c : cases) {
        SCOPED_TRACE(c.entered);
        value = c.entered;
        clampDistributedShare(OPT_ADJDISTLEVEL, c.total, item, value);
        EXPECT_EQ(value, c.result);
    }
    freeItem(item, 1);
}

TEST(DistributedAdjustments, CostSharesFollowTheTotalCost)
{
    TestSheet t;
    SheetList* list = t.addList("Gear");
    Item* item = t.addItem(list, "Relic");
    t.define("fire", "0");
    t.define("ice", "0");
    TestSheet::addOption(item, OPT_ADJDISTCOST, "Fire", "3", "fire+x");
    TestSheet::addOption(item, OPT_ADJDISTCOST, "Ice", "1", "ice+x");
    ExprValue level = makeIntegerValue(0);
    item->totalCost = 4;
    applyOptionAdjustments(item, 1, &level, 4, 0);
    EXPECT_DOUBLE_EQ(t.adjustment("fire"), 3);
    // The new total must be on the item before the call, which is given only the old one. Shares
    // of 3 and 1 out of 4 become 6 and 2 out of 8.
    item->totalCost = 8;
    redistributeCostShares(nullptr, item, 4, 1);
    EXPECT_EQ(shares(item, OPT_ADJDISTCOST), (std::vector<int>{6, 2}));
    EXPECT_DOUBLE_EQ(t.adjustment("fire"), 6);
    EXPECT_DOUBLE_EQ(t.adjustment("ice"), 2);
    // Taking the adjustments back uses the new shares, so both variables return to 0 only if 6 and
    // 2 were what had been applied.
    applyOptionAdjustments(item, 0, &level, 8, 0);
    EXPECT_DOUBLE_EQ(t.adjustment("fire"), 0);
    EXPECT_DOUBLE_EQ(t.adjustment("ice"), 0);
}

}   // namespace
