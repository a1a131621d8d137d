/*
 * Checks how a random item is picked from a category by weight, how a see item leads to the item
 * it names, and how the name of a pending item is published. TestCategory builds small item trees
 * in memory, and tally counts what comes up over many picks. The generator is seeded with a fixed
 * number before each fixture test, so the counts repeat from run to run. Rules count only while
 * applyRules is on in the global preferences, which the fixture saves and restores.
 */
#include "items/selectitem.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "itemfixture.h"
#include "items/selectionrules.h"
#include "model/gamesystem.h"
#include "model/itemcopy.h"
#include "services/appstate.h"
#include "services/random.h"

namespace {

// A category of items made in code; the items are freed with it.
class TestCategory {
public:
    TestCategory() { strcpy(category_.name, "Gems"); }
    ~TestCategory() { freeItemList(category_.items); }
    // A copy would point to the same chain of items and free it a second time.
    TestCategory(const TestCategory&) = delete;
    TestCategory& operator=(const TestCategory&) = delete;

    Item* add(const char* name, int weight = 0, Item* parent = nullptr)
    {
        return append(ITEM_ORDINARY, name, weight, parent);
    }
    Item* addSublist(const char* name, int weight = 0, Item* parent = nullptr)
    {
        return append(ITEM_SUBLIST, name, weight, parent);
    }
    Category* get() { return &category_; }

private:
    Item* append(int kind, const char* name, int weight, Item* parent)
    {
        Item* item = newItem(kind);
        // The name is allocated with strdup so that it can be freed with the item.
        item->name = strdup(name);
        item->row = -1;
        setItemRandWeight(item, weight);
        item->parent = parent;
        item->depth = parent ? parent->depth + 1 : 0;
        // Follows the links themselves, so an empty chain needs no case of its own: the loop stops
        // at the null head or at the last item's null next. Items keep the order in which they
        // were added.
        Item** link = parent ? &parent->firstChild : &category_.items;
        while (*link)
            link = &(*link)->next;
        *link = item;
        return item;
    }

    Category category_{};
};

// How often each name comes up in `draws` picks.
std::map<std::string, int> tally(int draws, const std::function<Item*()>& pick)
{
    std::map<std::string, int> counts;
    for (int i = 0; i < draws; i++) {
        Item* item = pick();
        // A null pick is counted under a name of its own, so a test can check that none occurred.
        counts[item ? item->name : "<none>"]++;
    }
    return counts;
}

class SelectItemPicks : public testing::Test {
protected:
    void SetUp() override
    {
        saved = appPreferences;
        seedRandom(20261218);
    }
    void TearDown() override { appPreferences = saved; }

    AppPreferences saved;
    TestCategory gems;
};

TEST(SelectItemWeights, ZeroWeighsAsOneAndNegativeAsNothing)
{
    // Pairs of the stored weight and the weight used in picking. An item without a set weight can
    // therefore still come up, while a negative one never does.
    struct {
        int rand;
        int weight;
    } const cases[] = {{0, 1}, {1, 1}, {7, 7}, {255, 255}, {-1, 0}, {-256, 0}};
    for (const auto& c : cases) {
        Item* item = newItem(ITEM_ORDINARY);
        setItemRandWeight(item, c.rand);
        EXPECT_EQ(itemPickWeight(item), c.weight) << c.rand;
        freeItem(item, 1);
    }
}

TEST_F(SelectItemPicks, PicksFollowTheWeightsAndNeverReachExcludedItems)
{
    gems.add("Agate", 0);
    gems.add("Beryl", 1);
    gems.add("Coral", 3);
    gems.add("Dross", -1);
    Item* see = gems.add("Emerald Ref", 5);
    see->flags2 |= ITEM2_SEE;
    Item* hollow = gems.addSublist("Hollow", 9);
    gems.addSublist("Deeper", 9, hollow);   // only empty sublists below: counts as empty

    // The total weight is 1 + 1 + 3 = 5, so 25000 draws give 5000 for each unit. The margins below
    // are more than six standard deviations wide, so only a wrong weighting should exceed them.
    auto counts = tally(25000, [&] { return pickRandomItem(gems.get(), nullptr, nullptr, 0, nullptr); });
    EXPECT_EQ(counts.count("Dross"), 0u);
    EXPECT_EQ(counts.count("Emerald Ref"), 0u);
    EXPECT_EQ(counts.count("Hollow"), 0u);
    EXPECT_EQ(counts.count("Deeper"), 0u);
    EXPECT_EQ(counts.count("<none>"), 0u);
    // Expected 5000, 5000 and 15000.
    EXPECT_NEAR(counts["Agate"], 5000, 400);
    EXPECT_NEAR(counts["Beryl"], 5000, 400);
    EXPECT_NEAR(counts["Coral"], 15000, 600);
}

TEST_F(SelectItemPicks, EveryItemCanComeUpWhenTheTotalWeightIsLarge)
{
    // 200 items of weight 255: a total of 51000, beyond what a 15-bit draw reaches.
    for (int i = 0; i < 200; i++)
        gems.add(("Gem " + std::to_string(i)).c_str(), 255);
    int late = 0;
    const int draws = 20000;
    for (int i = 0; i < draws; i++) {
        Item* item = pickRandomItem(gems.get(), nullptr, nullptr, 0, nullptr);
        ASSERT_NE(item, nullptr);
        // Skips "Gem " to read the number. The 130 items before number 130 weigh 33150 together,
        // so a draw that ended at 32767 would never reach any of the 70 counted here.
        if (atoi(item->name + 4) >= 130)   // running sums past 32767
            late++;
    }
    EXPECT_NEAR(late, draws * 70 / 200, 500);
}

// The pouch is the only choice at the top. The pick has to go on inside it, where Opal's negative
// weight leaves only Pearl.
TEST_F(SelectItemPicks, AChosenSublistIsPickedFromAgain)
{
    Item* pouch = gems.addSublist("Pouch", 0);
    gems.add("Opal", -1, pouch);
    gems.add("Pearl", 0, pouch);
    for (int i = 0; i < 50; i++)
        EXPECT_STREQ(pickRandomItem(gems.get(), nullptr, nullptr, 0, nullptr)->name, "Pearl");
}

// Passing Pearl narrows the pick to the contents of its pouch, Pearl included. Each of the two
// should come up about 200 times in 400, well over the bound.
TEST_F(SelectItemPicks, AChainItemWithAParentPicksAmongItsSiblings)
{
    gems.add("Topaz");
    Item* pouch = gems.addSublist("Pouch");
    Item* pearl = gems.add("Pearl", 0, pouch);
    gems.add("Ruby", 0, pouch);
    auto counts = tally(400, [&] { return pickRandomItem(gems.get(), pearl, nullptr, 0, nullptr); });
    EXPECT_EQ(counts.count("Topaz"), 0u);
    EXPECT_GT(counts["Pearl"], 100);
    EXPECT_GT(counts["Ruby"], 100);
}

TEST_F(SelectItemPicks, UniquePicksLeaveOutWhatTheListHoldsAndRunOut)
{
    gems.add("Jade");
    gems.add("Onyx");
    TestSheet t;
    SheetList* list = t.addList("Treasure");
    Item* bag = t.addSublist(list, "Bag");
    t.addItem(list, "jade", nullptr, bag);   // found inside sublists, ignoring case

    for (int i = 0; i < 50; i++)
        EXPECT_STREQ(pickRandomItem(gems.get(), nullptr, nullptr, 1, list->items)->name, "Onyx");
    t.addItem(list, "Onyx");
    // Both names are now in the list, so a unique pick has nothing left and gives null.
    EXPECT_EQ(pickRandomItem(gems.get(), nullptr, nullptr, 1, list->items), nullptr);
    EXPECT_NE(pickRandomItem(gems.get(), nullptr, nullptr, 0, list->items), nullptr);   // not unique
}

TEST_F(SelectItemPicks, TheRulesCountOnlyWhileApplyRulesIsOn)
{
    gems.add("Jade");
    gems.add("Onyx");
    TestSheet t;
    RuleSet rules(t.sheet());
    SuppressItemRule rule("", "", "r", "Jade", "");
    rules.rules.push_back(&rule);

    appPreferences.applyRules = 1;
    for (int i = 0; i < 50; i++)
        EXPECT_STREQ(pickRandomItem(gems.get(), nullptr, &rules, 0, nullptr)->name, "Onyx");
    appPreferences.applyRules = 0;
    // With the switch off the same rule set is ignored, and Jade should come up in about half of
    // the 200 picks.
    auto counts = tally(200, [&] { return pickRandomItem(gems.get(), nullptr, &rules, 0, nullptr); });
    EXPECT_GT(counts["Jade"], 50);
}

TEST_F(SelectItemPicks, RandomRowsWeighPlainItemsOnly)
{
    Item* sublist = gems.addSublist("Pouch", 200);
    Item* agate = gems.add("Agate", 0);
    Item* dross = gems.add("Dross", -5);
    Item* coral = gems.add("Coral", 3);
    // The result is an index into these rows. The sublist and the null row count for nothing
    // whatever their weight, so Agate at 2 and Coral at 4 share the draws 1 to 3. With no row to
    // pick, the result is -1.
    std::vector<Item*> rows{sublist, nullptr, agate, dross, coral};
    std::map<int, int> counts;
    for (int i = 0; i < 8000; i++)
        counts[pickRandomIndex(rows)]++;
    EXPECT_EQ(counts.count(0) + counts.count(1) + counts.count(3) + counts.count(-1), 0u);
    EXPECT_NEAR(counts[2], 2000, 250);
    EXPECT_NEAR(counts[4], 6000, 250);

    EXPECT_EQ(pickRandomIndex({sublist, dross, nullptr}), -1);
    EXPECT_EQ(pickRandomIndex({}), -1);
}

TEST_F(SelectItemPicks, SeeItemsResolveToTheNamedItemTheRulesAllow)
{
    Item* pouch = gems.addSublist("Pouch");
    Item* first = gems.add("Pearl", 0, pouch);
    Item* second = gems.add("pearl", 0, pouch);
    Item* see = gems.add("Sea Pearl");
    see->flags2 |= ITEM2_SEE;
    see->prereq = strdup("Pearl");
    // Only three bytes are set; the rule pads "OLD" with a zero byte, so the fourth must still be
    // zero for the two to match.
    memcpy(first->dsid, "OLD", 3);
    TestSheet t;
    RuleSet rules(t.sheet());
    SuppressDataSheetIdRule rule("", "", "r", "OLD", "");
    rules.rules.push_back(&rule);
    RuleSet strict(t.sheet());
    SuppressItemRule all("", "", "r2", "Pearl", "");
    strict.rules.push_back(&all);

    // Needs applyRules to be off at this point, as the test turns it on only afterwards.
    EXPECT_EQ(resolveSeeItem(&rules, gems.get(), see), first);   // rules not in force
    appPreferences.applyRules = 1;
    EXPECT_EQ(resolveSeeItem(&rules, gems.get(), see), second);   // the next of the same name
    // Both pearls bear the suppressed name, so the search ends without an item, just as it does
    // below for a name the category lacks.
    EXPECT_EQ(resolveSeeItem(&strict, gems.get(), see), nullptr);
    EXPECT_EQ(resolveSeeItem(nullptr, gems.get(), see), first);
    appPreferences.applyRules = 0;

    free(see->prereq);
    see->prereq = strdup("Moonstone");
    EXPECT_EQ(resolveSeeItem(nullptr, gems.get(), see), nullptr);
}

TEST(PendingItem, TheNameIsPublishedForTheScopeAndHandedOverOnce)
{
    EXPECT_EQ(pendingItemName(), nullptr);
    {
        PendingItemScope outer("Lantern");
        ASSERT_NE(pendingItemName(), nullptr);
        EXPECT_STREQ(pendingItemName(), "Lantern");
        {
            PendingItemScope inner("Rope");
            // Taking over clears the published name and leaves the new parent's id in the
            // innermost scope only. The outer scope, never taken over, keeps its name and an id of
            // 0.
            takeOverPendingItem(42);
            EXPECT_EQ(pendingItemName(), nullptr);
            EXPECT_EQ(inner.newParentId(), 42);
        }
        EXPECT_STREQ(pendingItemName(), "Lantern");   // the outer choice again
        EXPECT_EQ(outer.newParentId(), 0);
    }
    EXPECT_EQ(pendingItemName(), nullptr);
}

}   // namespace
