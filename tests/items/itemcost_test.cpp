/*
 * Checks how an item's price is built from its base cost and its options, and how a finished item
 * is described by attribute texts. The cost checks set a base cost, add options and go through
 * totalOf, which gathers the modifiers first and then the total, because the total uses the
 * multiplier and addition the first step stores on the item. Options inherited from a sublist and
 * cost formulas on the sheet or the item are covered in the same way. Cases with a broken formula
 * announce the message box before the calculation that opens it.
 */
#include <gtest/gtest.h>

#include "itemfixture.h"
#include "items/itemcost.h"
#include "support/dialogseam.h"

namespace {

// Built from character codes because the option texts hold single-byte characters. A literal in
// the source could become two bytes under another source encoding.
const std::string half(1, (char)189);
const std::string times(1, (char)215);

double totalOf(Item* item)
{
    computeItemModifiers(item);
    computeItemTotalCost(item);
    return item->totalCost;
}

TEST(ItemCost, RoundingModes)
{
    struct RoundCase {
        double value;
        double expected[4];   // up, down, floor, ceiling
    };
    // The column names hold for positive numbers. The first two modes go to the nearest whole
    // number and differ at exact halves: -2.5 becomes -3 or -2. The third cuts toward zero, so
    // -2.7 gives -2, and the fourth goes away from zero, so -2.7 gives -3. The fourth also ignores
    // a tiny excess: 12.0004 stays 12 while 12.002 becomes 13.
    const RoundCase cases[] = {
        {13.5, {14, 13, 13, 14}},    {13.6, {14, 14, 13, 14}},   {13.4, {13, 13, 13, 14}},
        {12.0004, {12, 12, 12, 12}}, {12.002, {12, 12, 12, 13}}, {-2.7, {-3, -3, -2, -3}},
        {-2.5, {-3, -2, -2, -3}},    {0, {0, 0, 0, 0}},          {7, {7, 7, 7, 7}},
    };
    for (const RoundCase& c : cases)
        for (int mode = 0; mode < 4; mode++) {
            SCOPED_TRACE(testing::Message() << c.value << " mode " << mode);
            EXPECT_DOUBLE_EQ(roundCost(c.value, mode), c.expected[mode]);
        }
    EXPECT_DOUBLE_EQ(roundCost(13.5, 7), 13);   // an unknown mode rounds as mode 1
}

TEST(ItemCost, ModifiersUnderEachRoundingMode)
{
    // The base cost 9 with a half added is 9 * 1.5 = 13.5, a value on which the modes disagree.
    const double expected[4] = {14, 13, 13, 14};
    for (int mode = 0; mode < 4; mode++) {
        SCOPED_TRACE(mode);
        TestSheet t(mode);
        SheetList* list = t.addList("Gear");
        Item* item = t.addItem(list, "Boots");
        item->cost = 9;
        TestSheet::addOption(item, OPT_FRAC, "Fine", ("+" + half).c_str());
        EXPECT_DOUBLE_EQ(totalOf(item), expected[mode]);
        EXPECT_DOUBLE_EQ(item->optionMultiplier, 1.5);

        // No options, no parent: the base cost exactly, whatever the mode.
        Item* plain = t.addItem(list, "Rope");
        // A fractional cost is used on purpose: rounding in any mode would turn 2.75 into 2 or 3.
        plain->cost = 2.75;
        EXPECT_DOUBLE_EQ(totalOf(plain), 2.75);
        EXPECT_DOUBLE_EQ(plain->optionMultiplier, 1.0);
        EXPECT_DOUBLE_EQ(plain->optionAddition, 0.0);
    }
}

TEST(ItemCost, ModifierKinds)
{
    TestSheet t;
    SheetList* list = t.addList("Gear");
    struct CostCase {
        const char* name;
        double base;
        std::vector<OptionSpec> options;
        double total;
        double multiplier;
    };
    const CostCase cases[] = {
        {"mult and add", 10, {{OPT_MULT, "Big", (times + "1" + half).c_str()}, {OPT_ADD, "Extra", "+2"}}, 18, 1.5},
        {"percent", 10, {{OPT_PERCENT, "Quality", "+50%"}}, 15, 1.5},
        {"negative fraction divides", 9, {{OPT_FRAC, "Poor", ("-" + half).c_str()}}, 6, 1 / 1.5},
        {"aux cost not multiplied into base",
         10,
         {{OPT_AUXCOST, "Gold", "2", "x*2"}, {OPT_MULT, "Double", "*2"}},
         18,
         2},
        {"switched off", 10, {{OPT_MULT, "Off", "?+0;*3"}}, 10, 1},
        {"mult from a formula", 10, {{OPT_MULT, "Formula", "3", "o+1"}}, 40, 4},
        {"bad value is neutral", 10, {{OPT_MULT, "Bad", "lots"}, {OPT_ADD, "Bad", "some"}}, 10, 1},
    };
    for (const CostCase& c : cases) {
        SCOPED_TRACE(c.name);
        Item* item = t.addItem(list, c.name);
        item->cost = c.base;
        for (const OptionSpec& o : c.options)
            TestSheet::addOption(item, o.kind, o.name, o.value, o.exp);
        // Additions go in before the multiplier: 10 with +2 and 1.5 gives (10 + 2) * 1.5 = 18, not
        // 17. A negative fraction divides, so 9 becomes 9 / 1.5 = 6. In a formula, o is the
        // option's own value, so "o+1" with 3 multiplies by 4.
        EXPECT_DOUBLE_EQ(totalOf(item), c.total);
        EXPECT_DOUBLE_EQ(item->optionMultiplier, c.multiplier);
    }
}

TEST(ItemCost, FailingAuxiliaryCostStopsTheModifiers)
{
    TestSheet t;
    SheetList* list = t.addList("Gear");
    Item* item = t.addItem(list, "Cloak");
    item->cost = 10;
    // This valid multiplier stands before the failing option. The result must still be 1, so a
    // multiplier gathered so far is not kept when a later option fails.
    TestSheet::addOption(item, OPT_MULT, "Double", "*2");
    TestSheet::addOption(item, OPT_AUXCOST, "Lining", "3", "x*2");
    TestSheet::addOption(item, OPT_AUXCOST, "Broken", "1", "x*(");
    DialogSeam seam;
    seam.expectMessage("Expression error").press(IDOK);
    computeItemModifiers(item);
    EXPECT_DOUBLE_EQ(item->optionMultiplier, 1.0);
    EXPECT_DOUBLE_EQ(item->optionAddition, 0.0);
    EXPECT_DOUBLE_EQ(item->auxCost, 6.0);   // what was added before the failing option
}

TEST(ItemCost, InheritedOptions)
{
    TestSheet t;
    SheetList* list = t.addList("Gear");
    Item* sublist = t.addSublist(list, "Masterwork");
    sublist->flags1 |= ITEM_INHERITOPTS;
    TestSheet::addOption(sublist, OPT_MULT, "Fine", "*2");
    OptionLeaf* own = TestSheet::addOption(sublist, OPT_ADD, "Own", "+5");
    own->flags |= OPT_NOINHERIT;
    Item* child = t.addItem(list, "Dagger", nullptr, sublist);
    child->cost = 3;
    // Only the doubling reaches the child: 3 * 2 = 6. If "Own" came along too, the total would be
    // (3 + 5) * 2 = 16.
    EXPECT_DOUBLE_EQ(totalOf(child), 6);
    EXPECT_DOUBLE_EQ(child->optionAddition, 0);
    sublist->cost = 4;
    EXPECT_DOUBLE_EQ(totalOf(sublist), 4);   // the sublist keeps multiplier 1
    sublist->flags1 |= ITEM_SETLISTCOST;
    // With the flag set, both of the sublist's options apply to its own cost: (4 + 5) * 2 = 18.
    EXPECT_DOUBLE_EQ(totalOf(sublist), 18);   // unless it takes modifiers itself
}

TEST(ItemCost, CostFunctions)
{
    TestSheet t;
    SheetList* list = t.addList("Gear");
    Item* item = t.addItem(list, "Shield");
    item->cost = 3;
    TestSheet::addOption(item, OPT_ADD, "Spikes", "+1");
    setText(t.sheet()->totalCostFormula, "c*2+a");
    // The sheet's function gives 3 * 2 + 1 = 7. The item's own function below takes its place and
    // gives 3 + 1 * 10 + 0 = 13.
    EXPECT_DOUBLE_EQ(totalOf(item), 7);
    setText(item->totalCostFormula, "c+m*10+aux");
    EXPECT_DOUBLE_EQ(totalOf(item), 13);
    setText(item->totalCostFormula, "(c");
    DialogSeam seam;
    seam.expectMessage("Expression error").press(IDOK);
    // The result is the bare 3. It falls back neither to the sheet's function, which would give 7,
    // nor to the usual sum with the option, which would give 4.
    EXPECT_DOUBLE_EQ(totalOf(item), 3);   // a failing function leaves the base cost
}

TEST(ItemCost, AttributesAndOptionFormulas)
{
    TestSheet t;
    SheetList* list = t.addList("Gear");
    Item* item = t.addItem(list, "Lance");
    item->cost = 8;
    setText(item->cat, "Weapon;Long");
    setText(item->defaultValue, "2");
    TestSheet::addOption(item, OPT_FRAC, "Plus", "+1/2");
    TestSheet::addOption(item, OPT_FRAC, "Minus", "-1/4");
    TestSheet::addOption(item, OPT_ADD, "A", "+3");
    TestSheet::addOption(item, OPT_ADD, "B", "-1");
    TestSheet::addOption(item, OPT_PERCENT, "P", "+10%");
    TestSheet::addOption(item, OPT_MULT, "M", "*2");
    totalOf(item);
    // The level is set after the costs are computed. It supplies the "v" text below and the x of
    // the option formula, where 4 * 10 + 1 gives 41.
    item->levelResult = makeIntegerValue(4);
    struct AttrCase {
        const char* name;
        std::string text;
    };
    // Positive and negative options are kept apart: "+1/2" goes to fm and "-1/4" to fd, and "+3"
    // and "-1" appear as ao and so, with their sum 2 as a.
    const AttrCase cases[] = {
        {"v", "4"},        {"bc", "8"},
        {"fm", half},      {"fd", std::string(1, (char)188)},
        {"a", "2"},        {"ao", "3"},
        {"so", "-1"},      {"mo", "2"},
        {"p", "10"},       {"d", "2"},
        {"nc", "0"},       {"N", "Lance"},
        {"name", "Lance"}, {"cat", "Weapon;Long"},
        {"exc", "0"},      {"bod", "0"},
    };
    for (const AttrCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::string out;
        EXPECT_EQ(getItemCostAttributeText(item, c.name, out), 1);
        EXPECT_EQ(out, c.text);
    }
    std::string out;
    EXPECT_EQ(getItemCostAttributeText(item, "iid", out), 1);
    // The rest of this text depends on the run, so just its fixed beginning is compared.
    EXPECT_EQ(out.substr(0, 3), "*0x");
    EXPECT_EQ(getItemCostAttributeText(item, "nosuchfield", out), 0);
    EXPECT_EQ(getItemCostAttributeText(nullptr, "c", out), 0);

    EXPECT_EQ(evaluateOptionFormula(t.sheet(), item, "x*10+1", out, nullptr), 1);
    EXPECT_EQ(out, "41");
    // Without a sheet the call still reports success but yields "0", so the return value alone
    // does not tell that the formula was evaluated.
    EXPECT_EQ(evaluateOptionFormula(nullptr, item, "x*10", out, nullptr), 1);
    EXPECT_EQ(out, "0");
}

}   // namespace
