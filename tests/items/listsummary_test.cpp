/*
 * Checks how a list's items are counted and priced by category. The tests build lists on a
 * TestSheet, mostly through listOf and addCategorised, and write category text and total cost
 * straight onto the items. The same kind of list then goes through the summary builder, the script
 * arrays and the name collector, and the results are compared as text rows or array elements. Row
 * formatting, name insertion and the choice of lists are tested apart from that path, on values
 * filled in by hand.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "itemfixture.h"
#include "items/listsummary.h"
#include "lang/symtab.h"

namespace {

// An item of the list with a category text (null: none) and, when given, one option
// with a category text of its own.
Item* addCategorised(TestSheet& t, SheetList* list, const char* name, const char* cat, const char* optionCat = nullptr,
                     Item* parent = nullptr)
{
    Item* item = t.addItem(list, name, nullptr, parent);
    // A null text is not the same as an empty one: null leaves the item without categories, while
    // "" counts as one empty name.
    if (cat)
        setText(item->cat, cat);
    if (optionCat)
        setText(TestSheet::addOption(item, OPT_TEXT, "Quality", "fine")->cat, optionCat);
    return item;
}

// An item with its category text (null: none) and total cost.
struct Entry {
    // Names are separated by semicolons, and a leading star hides a name: "*Hidden;Magic" shows
    // Magic alone.
    const char* cat;
    // The whole cost goes to each shown category of the item, so the rows of a list can add up to
    // more than its items cost.
    double totalCost;
};

// Items stand in the order of the entries and share one name, since only category and cost matter
// here. The list is called "Gear" because the array tests look it up by that name or its start.
SheetList* listOf(TestSheet& t, const std::vector<Entry>& entries)
{
    SheetList* list = t.addList("Gear");
    for (const Entry& e : entries)
        addCategorised(t, list, "Thing", e.cat)->totalCost = e.totalCost;
    return list;
}

// ---- the summary of a list ----

struct SummaryCase {
    const char* what;
    std::vector<Entry> items;
    // Each row is a count, a tab, the name and the summed cost in brackets. Rows are in name
    // order, and the no-category row comes last without a cost.
    std::vector<std::string> rows;
    const char* counts;
};

// In the first case Weapon gets 10 + 5 = 15 from two items and Melee gets 10 from one. That makes
// three counts for two items, so the number of items cannot be had by adding up the rows. The
// no-category row is not counted as a category in the count text.
TEST(ListSummary, RowsAndCountsOfSmallLists)
{
    const SummaryCase cases[] = {
        {"Sword and Bow: three counts against two items, no bare row",
         {{"Weapon;Melee", 10}, {"Weapon", 5}},
         {"1\tMelee (10)", "2\tWeapon (15)"},
         "2 items in 2 categories"},
        {"an item without categories",
         {{nullptr, 1}, {"Magic", 7}},
         {"1\tMagic (7)", "1\t(In no category)"},
         "2 items in 1 categories"},
        {"a bare item beside a two-category one",
         {{"Weapon;Melee", 10}, {nullptr, 2}},
         {"1\tMelee (10)", "1\tWeapon (10)", "1\t(In no category)"},
         "2 items in 2 categories"},
        {"hidden categories are never shown",
         {{"*Hidden;Magic", 3}, {"*Hidden", 4}},
         {"1\tMagic (3)", "1\t(In no category)"},
         "2 items in 1 categories"},
        {"names merge without regard to case, as first written",
         {{"weapon", 1}, {"WEAPON", 2}},
         {"2\tweapon (3)"},
         "2 items in 1 categories"},
        {"an empty list", {}, {}, "0 items in 0 categories"},
    };
    for (const SummaryCase& c : cases) {
        SCOPED_TRACE(c.what);
        TestSheet t;
        SheetList* list = listOf(t, c.items);
        ListSummary summary;
        EXPECT_TRUE(buildListSummary(list, summary));
        EXPECT_EQ(summaryRowTexts(summary), c.rows);
        EXPECT_EQ(summaryCountText(summary), c.counts);
    }
}

// A sublist is an item like the others, but its own category gives no row: "Container" is missing
// from the result and Pack is the one item in no category.
TEST(ListSummary, SublistsCountAsItemsAndTheirChildrenByCategory)
{
    TestSheet t;
    SheetList* list = t.addList("Gear");
    Item* pack = t.addSublist(list, "Pack");
    setText(pack->cat, "Container");
    addCategorised(t, list, "Rope", "Tool", nullptr, pack)->totalCost = 2;
    addCategorised(t, list, "Coin", "Money", nullptr, pack)->totalCost = 1;
    addCategorised(t, list, "Ring", nullptr, "Magic")->totalCost = 50;   // by its option
    ListSummary summary;
    ASSERT_TRUE(buildListSummary(list, summary));
    EXPECT_EQ(summaryRowTexts(summary),
              (std::vector<std::string>{"1\tMagic (50)", "1\tMoney (1)", "1\tTool (2)", "1\t(In no category)"}));
    // Pack and Ring at the top level, Rope and Coin inside Pack.
    EXPECT_EQ(summary.itemCount, 4);
}

// ---- the script's category arrays ----

class CategoryArrays : public testing::Test {
protected:
    // Each array starts with one element, which lets a test tell an untouched array (count 1) from
    // an emptied one (count 0). A failed assertion here keeps the test body from running with null
    // variables.
    void SetUp() override
    {
        names = defineArray(t.symbols(), "names[]", "1");
        totals = defineArray(t.symbols(), "totals[]", "1");
        counts = defineArray(t.symbols(), "counts[]", "1");
        ASSERT_TRUE(names && totals && counts);
    }
    TestSheet t;
    Variable* names = nullptr;
    Variable* totals = nullptr;
    Variable* counts = nullptr;
};

// Weapon is found first, then Melee, then Armor, so the arrays run Armor, Melee, Weapon. The
// hidden name takes no element.
TEST_F(CategoryArrays, CategoriesInTheOrderTheCountFoundThemLatestFirst)
{
    SheetList* list = listOf(t, {{"Weapon;Melee", 10}, {"Weapon;*Hidden", 5}, {"Armor", 4}});
    (void)list;
    ASSERT_EQ(fillListCategoryArrays(t.sheet(), "ge", names, totals, counts), 3);   // by name prefix
    // The sizes are asserted before the loop below, which reads elements 0 to 2 of each array.
    ASSERT_EQ(names->count, 3);
    ASSERT_EQ(totals->count, 3);
    ASSERT_EQ(counts->count, 3);
    const char* expectedNames[] = {"Armor", "Melee", "Weapon"};
    const double expectedTotals[] = {4, 10, 15};
    const int expectedCounts[] = {1, 1, 2};
    for (int j = 0; j < 3; j++) {
        SCOPED_TRACE(j);
        ASSERT_EQ(names->elements[j].type, EXPR_STRING);
        EXPECT_STREQ(names->elements[j].text, expectedNames[j]);
        ASSERT_EQ(totals->elements[j].type, EXPR_REAL);
        EXPECT_DOUBLE_EQ(totals->elements[j].real, expectedTotals[j]);
        ASSERT_EQ(counts->elements[j].type, EXPR_INTEGER);
        EXPECT_EQ(counts->elements[j].integer, expectedCounts[j]);
    }

    // Totals and counts are optional.
    ASSERT_EQ(fillListCategoryArrays(t.sheet(), "Gear", names, nullptr, nullptr), 3);
    EXPECT_EQ(totals->count, 3);
}

// Both calls return 0, so the result alone does not tell a missing list from an empty one; only
// the array sizes do.
TEST_F(CategoryArrays, AnEmptyListEmptiesTheArraysAndAMissingOneLeavesThem)
{
    t.addList("Spells");
    ASSERT_EQ(fillListCategoryArrays(t.sheet(), "Armour", names, totals, counts), 0);
    EXPECT_EQ(names->count, 1);   // untouched
    EXPECT_EQ(counts->count, 1);

    ASSERT_EQ(fillListCategoryArrays(t.sheet(), "Spells", names, totals, counts), 0);
    EXPECT_EQ(names->count, 0);
    EXPECT_EQ(totals->count, 0);
    EXPECT_EQ(counts->count, 0);
}

TEST_F(CategoryArrays, AnArrayThatCannotBeSizedFails)
{
    listOf(t, {{"Magic", 1}});
    // Defined without brackets, so it is no array and cannot be given one element per category.
    // The result is -1, distinct from the 0 of a list without categories.
    Variable* scalar = t.define("plain", "1");
    EXPECT_EQ(fillListCategoryArrays(t.sheet(), "Gear", scalar, totals, counts), -1);
}

// ---- categories of the select-item dialog ----

TEST(ItemCategories, SortedUniqueNamesAddedToWhatTheArrayHolds)
{
    TestSheet t;
    SheetList* list = listOf(t, {{"Weapon;Melee", 1}, {";;weapon", 1}, {"*Hidden;Armor", 1}, {"Zeal", 1}});
    // The starting names are already in order when case is ignored. "melee" keeps its spelling
    // when the list brings "Melee", and the empty and hidden names of the list are left out.
    std::vector<std::string> names{"Bows", "melee"};
    EXPECT_TRUE(collectItemCategories(list->items, names, nullptr));
    EXPECT_EQ(names, (std::vector<std::string>{"Armor", "Bows", "melee", "Weapon", "Zeal"}));

    std::vector<std::string> none;
    EXPECT_TRUE(collectItemCategories(nullptr, none, nullptr));
    EXPECT_TRUE(none.empty());
}

// ---- counting items ----

struct UncategorisedCase {
    const char* what;
    std::vector<const char*> cats;   // one item per entry, its category text (null: none)
    int items;
    int uncategorised;
};

// An empty name counts as a category here, so ";;" leaves no item uncategorised, although
// collectItemCategories drops such names. Hidden names do not count: "*A;*B" leaves its item in no
// category.
TEST(ListSummaryCounts, ItemsInNoCategoryAreCountedOneByOne)
{
    const UncategorisedCase cases[] = {
        {"two categories on one item, one on another", {"Weapon;Melee", "Weapon"}, 2, 0},
        {"one item without categories", {nullptr, "Magic"}, 2, 1},
        // The sum of the category counts (2) equals the item count here, yet the potion
        // carries no category.
        {"a two-category item beside a bare one", {"Weapon;Melee", nullptr}, 2, 1},
        {"only hidden categories", {"*Hidden", "*A;*B"}, 2, 2},
        {"a hidden category beside a shown one", {"*Hidden;Magic"}, 1, 0},
        {"an empty text is one empty name", {""}, 1, 0},
        {"empty names between separators count", {";;"}, 1, 0},
        {"an empty list", {}, 0, 0},
    };
    for (const UncategorisedCase& c : cases) {
        SCOPED_TRACE(c.what);
        TestSheet t;
        SheetList* list = t.addList("Gear");
        for (const char* cat : c.cats)
            addCategorised(t, list, "Thing", cat);
        ListSummary summary;
        buildListSummary(list, summary);
        EXPECT_EQ(summary.itemCount, c.items);
        // The function walks the item chain itself and needs no summary.
        EXPECT_EQ(countUncategorisedItems(list->items), c.uncategorised);
    }
}

TEST(ListSummaryCounts, OptionsCategoriesAndSublistsCountAsTheCategoryCountsDo)
{
    TestSheet t;
    SheetList* list = t.addList("Gear");
    addCategorised(t, list, "Ring", nullptr, "Magic");      // categorised by its option
    addCategorised(t, list, "Cloak", nullptr, "*Hidden");   // its option's name is hidden
    Item* pack = t.addSublist(list, "Pack");
    setText(pack->cat, "Container");   // a sublist's own categories are never counted
    addCategorised(t, list, "Rope", "Tool", nullptr, pack);
    // Pouch lies inside Pack, so Coin is reached only if the count goes down two levels.
    Item* pouch = t.addSublist(list, "Pouch", pack);
    addCategorised(t, list, "Coin", nullptr, nullptr, pouch);
    ListSummary summary;
    buildListSummary(list, summary);
    EXPECT_EQ(summary.itemCount, 6);
    EXPECT_EQ(countUncategorisedItems(list->items), 4);   // Cloak, Pack, Pouch, Coin
}

// ---- rows and texts ----

TEST(ListSummaryRows, SortedRowsWithCostsAndTheNoCategoryRow)
{
    ListSummary summary;
    // Name, item count and cost, deliberately out of order. Sorting ignores case, which puts
    // "armour" before "Melee".
    summary.rows = {{"Weapon", 2, 12}, {"armour", 1, 3.2}, {"Melee", 1, 7}};
    summary.itemCount = 4;
    summary.uncategorised = 1;
    sortCategoryRows(summary.rows);
    EXPECT_EQ(summaryRowTexts(summary),
              (std::vector<std::string>{"1\tarmour (3.2)", "1\tMelee (7)", "2\tWeapon (12)", "1\t(In no category)"}));
    EXPECT_EQ(summaryCountText(summary), "4 items in 3 categories");

    // With no uncategorised items the last row disappears and the three category rows remain.
    summary.uncategorised = 0;
    EXPECT_EQ(summaryRowTexts(summary).size(), 3u);
    EXPECT_EQ(summaryCountText(ListSummary{}), "0 items in 0 categories");
}

// ---- sorted category names ----

TEST(ListSummaryNames, InsertKeepsTheArraySortedAndWithoutRepeats)
{
    std::vector<std::string> names;
    struct Step {
        const char* name;
        bool inserted;
    };
    // The steps insert at the front, in the middle and at the end. An empty name is refused, and
    // so is a name already held in another case; the first spelling stays.
    const Step steps[] = {{"Weapon", true}, {"armour", true}, {"", false},       {"WEAPON", false},
                          {"Melee", true},  {"Zeal", true},   {"Armour", false}, {"Aaa", true}};
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        EXPECT_EQ(insertCategoryName(names, s.name), s.inserted);
    }
    EXPECT_EQ(names, (std::vector<std::string>{"Aaa", "armour", "Melee", "Weapon", "Zeal"}));
}

// ---- the lists a summary can show ----

TEST(ListSummaryChoices, SheetListsThenDialogListFields)
{
    TestSheet t;
    SheetList* skills = t.addList("Skills");
    SheetList* gear = t.addList("Gear");
    SheetDialog& dialog = t.sheet()->dialogs[0];
    t.sheet()->dialogCount = 1;
    dialog.sheet = t.sheet();
    // Zeroed memory leaves the links null, so the chain ends after the second field. The label
    // comes first to make the walk step over a field that has no list.
    DlgItem* label = static_cast<DlgItem*>(calloc(1, sizeof(DlgItem)));
    label->kind = 29;   // a text field, not a list
    label->dialog = &dialog;
    DlgItem* field = static_cast<DlgItem*>(calloc(1, sizeof(DlgItem)));
    field->kind = 13;
    field->dialog = &dialog;
    field->list = static_cast<SheetList*>(calloc(1, sizeof(SheetList)));
    field->list->sheet = t.sheet();
    strcpy(field->list->name, "Spells");
    label->next = field;
    dialog.items = label;

    std::vector<SummaryListChoice> choices = summaryListChoices(t.sheet());
    ASSERT_EQ(choices.size(), 3u);
    EXPECT_STREQ(choices[0].name, "Skills");
    // A choice points to the sheet's own list, not to a copy.
    EXPECT_EQ(choices[0].list, skills);
    EXPECT_EQ(choices[1].list, gear);
    EXPECT_STREQ(choices[2].name, "Spells");
    EXPECT_EQ(choices[2].list, field->list);

    // The result is an index into the choices. Case is ignored.
    EXPECT_EQ(findSummaryListChoice(choices, "gear"), 1);
    EXPECT_EQ(findSummaryListChoice(choices, "SPELLS"), 2);
    EXPECT_EQ(findSummaryListChoice(choices, "Spell"), -1);   // whole names only
    EXPECT_TRUE(summaryListChoices(nullptr).empty());
}

}   // namespace
