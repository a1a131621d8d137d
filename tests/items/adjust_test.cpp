/*
 * Applies adjustment texts to a small sheet, takes them back again and checks what that does to
 * the variables. A text is a row of terms parted by semicolons; applyAdjustmentText gets 1 to add
 * it and 0 to remove it, and the tests compare single adjustments, or a snapshot taken before,
 * with the outcome. When a term fails while adding, a record kept for the item and the text lets
 * the later removal leave out what was not applied. Later tests reach the variables through
 * category bonuses and through an item's own adjustment text and options.
 */
#include <gtest/gtest.h>

#include "itemfixture.h"
#include "items/adjust.h"
#include "items/itemvalue.h"
#include "items/optionadjust.h"
#include "support/dialogseam.h"

namespace {

// gtest builds a new fixture object for each test, so the variables and adjustments on one test's
// sheet are not seen by the next.
class Adjustments : public testing::Test {
protected:
    void SetUp() override
    {
        list = t.addList("Stats");
        item = t.addItem(list, "Belt");
    }
    TestSheet t;
    SheetList* list = nullptr;
    Item* item = nullptr;
};

TEST_F(Adjustments, AddAndInvertLeaveVariablesAsBefore)
{
    t.define("str", "10");
    t.define("dex", "12");
    t.define("mult", "3");
    t.define("box", "5");
    std::string before = t.snapshot();
    // The text mixes an empty term between two semicolons, spaces after a semicolon, and a factor.
    // The factor changes the value itself (3 * 2 = 6), while + and - go into the adjustment.
    applyAdjustmentText(t.sheet(), item, 1, "str+2; dex-1;;mult*2; box+2", 0);
    EXPECT_DOUBLE_EQ(t.adjustment("str"), 2);
    EXPECT_DOUBLE_EQ(t.adjustment("dex"), -1);
    EXPECT_DOUBLE_EQ(t.value("mult"), 6);
    EXPECT_DOUBLE_EQ(t.adjustment("box"), 2);   // the x inside box is no token
    applyAdjustmentText(t.sheet(), item, 0, "str+2; dex-1;;mult*2; box+2", 0);
    EXPECT_EQ(t.snapshot(), before);
}

TEST_F(Adjustments, OperatorsAndTokens)
{
    t.define("hp", "1");
    // With '!' the text has two parts: adding uses hp=10, removing uses hp=5.
    applyAdjustmentText(t.sheet(), item, 1, "hp=10!hp=5", 0);
    EXPECT_DOUBLE_EQ(t.value("hp"), 10);
    applyAdjustmentText(t.sheet(), item, 0, "hp=10!hp=5", 0);
    EXPECT_DOUBLE_EQ(t.value("hp"), 5);   // the removal part, not 0

    // Inverted '=' sets the variable to 0; '/' exchanges with '*'.
    applyAdjustmentText(t.sheet(), item, 0, "hp=10", 0);
    EXPECT_DOUBLE_EQ(t.value("hp"), 0);
    t.define("speed", "8");
    applyAdjustmentText(t.sheet(), item, 1, "speed/2", 0);
    // 8 / 2 = 4; removing multiplies by the same 2 and gets 8 back.
    EXPECT_DOUBLE_EQ(t.value("speed"), 4);
    applyAdjustmentText(t.sheet(), item, 0, "speed/2", 0);
    EXPECT_DOUBLE_EQ(t.value("speed"), 8);

    // x is the value given; $adding$ tells adding from removing.
    applyAdjustmentText(t.sheet(), item, 1, "dmg+x; \"Odd Name\"+$adding$*3", 4);
    EXPECT_DOUBLE_EQ(t.adjustment("dmg"), 4);   // defined with 0 and the amount
    // While adding, $adding$ counts as 1, so the amount is 1 * 3 = 3. The quotes let the name hold
    // a space.
    EXPECT_DOUBLE_EQ(t.adjustment("Odd Name"), 3);
    applyAdjustmentText(t.sheet(), item, 0, "dmg+x; \"Odd Name\"+$adding$*3", 4);
    EXPECT_DOUBLE_EQ(t.adjustment("dmg"), 0);
    EXPECT_DOUBLE_EQ(t.adjustment("Odd Name"), 3);   // removing: 0 * 3 taken away

    // A factor stays live: it follows what its right-hand side reads.
    t.define("level", "2");
    t.define("power", "5");
    applyAdjustmentText(t.sheet(), item, 1, "power*level", 0);
    EXPECT_DOUBLE_EQ(t.value("power"), 10);
    // Nothing is applied again here: 5 * 2 = 10 becomes 5 * 3 = 15 just because level has changed.
    setVariableExpression(t.symbols(), t.variable("level"), "3");
    EXPECT_DOUBLE_EQ(t.value("power"), 15);
}

TEST_F(Adjustments, MessagesAndWhatFollowsThem)
{
    setText(item->name, "Ring");
    t.define("a", "0");
    struct MessageCase {
        const char* text;
        const char* message;
        double a;   // a's adjustment afterwards
    };
    // Each text starts with a+1, and most have a second a+1 behind the bad term. An adjustment of
    // 1 shows that the text was given up at the bad term, 2 that the run went on after it.
    const MessageCase cases[] = {
        {"a+1;\"open+2;a+1", "Missing \" in adjustment", 1},
        {"a+1;b  ", "Empty adjustments for Ring.", 1},
        {"a+1;b%2;a+1", "Error in adjustment list (item: Ring).", 1},
        {"a+1;b+(;a+1", "Error in adjustment expression (+()", 1},
        {"a+1;if+2;a+1", "Can't define variable if", 2},   // only that term is skipped
    };
    for (const MessageCase& c : cases) {
        SCOPED_TRACE(c.text);
        setVariableAdjustment(t.symbols(), t.variable("a"), 0);
        DialogSeam seam;
        seam.expectMessage(c.message).press(IDOK);
        applyAdjustmentText(t.sheet(), item, 1, c.text, 0);
        EXPECT_DOUBLE_EQ(t.adjustment("a"), c.a);
        // A partly applied text leaves its record with the item; dropping it lets the next case
        // start without one.
        forgetPartialAdjustments(item);
    }
}

// A sheet being freed takes its items' records of partly applied texts with it: an item
// made later at a freed item's address starts without one.
TEST_F(Adjustments, AFreedSheetTakesItsPartialRecordsWithIt)
{
    t.define("a", "0");
    // Leaves a at 1 and a record that b's term failed. The seam lives inside the lambda, so its
    // expected message belongs to this one call.
    auto applyPartly = [&] {
        DialogSeam seam;
        seam.expectMessage("Error in adjustment expression").press(IDOK);
        applyAdjustmentText(t.sheet(), item, 1, "a+1;b+(", 0);
    };
    applyPartly();
    // Forgetting the records of this second, empty sheet must leave those of the test's own sheet
    // in place.
    Sheet other{};
    forgetSheetPartialAdjustments(&other);
    applyAdjustmentText(t.sheet(), item, 0, "a+1;b+(", 0);   // the record holds: b is not tried again
    EXPECT_DOUBLE_EQ(t.adjustment("a"), 0);

    applyPartly();
    // a stands at 1 again, but now the record goes before the removal. The text alone then
    // decides: a+1 is inverted, and b+( is tried and shows its message.
    forgetSheetPartialAdjustments(t.sheet());
    DialogSeam seam;
    seam.expectMessage("Error in adjustment expression").press(IDOK);
    applyAdjustmentText(t.sheet(), item, 0, "a+1;b+(", 0);   // no record: every term is tried
    EXPECT_DOUBLE_EQ(t.adjustment("a"), 0);
}

TEST_F(Adjustments, RemovalInvertsOnlyTheTermsThatWereApplied)
{
    t.define("a", "0");
    t.define("c", "0");
    std::string before = t.snapshot();
    {
        DialogSeam seam;
        seam.expectMessage("Error in adjustment expression").press(IDOK);
        // The run ends at b, so c+3 is not reached. The removal below must know this, or c would
        // fall to -3.
        applyAdjustmentText(t.sheet(), item, 1, "a+1;b+(;c+3", 0);
    }
    EXPECT_DOUBLE_EQ(t.adjustment("a"), 1);
    EXPECT_DOUBLE_EQ(t.adjustment("c"), 0);
    applyAdjustmentText(t.sheet(), item, 0, "a+1;b+(;c+3", 0);   // no message: b is not tried again
    EXPECT_EQ(t.snapshot(), before);
    EXPECT_EQ(t.variable("b"), nullptr);

    // A term skipped because its variable cannot be defined is skipped on removal too.
    {
        DialogSeam seam;
        seam.expectMessage("Can't define variable if").press(IDOK);
        applyAdjustmentText(t.sheet(), item, 1, "a+1;if+2;c+3", 0);
    }
    // Unlike the broken expression above, a name that cannot be defined costs one term, and the
    // run goes on to c+3.
    EXPECT_DOUBLE_EQ(t.adjustment("c"), 3);
    applyAdjustmentText(t.sheet(), item, 0, "a+1;if+2;c+3", 0);
    EXPECT_EQ(t.snapshot(), before);

    // The memory belongs to the item and the text: another item's removal of the same
    // text inverts everything.
    Item* other = t.addItem(list, "Other");
    {
        DialogSeam seam;
        seam.expectMessage("Error in adjustment expression").press(IDOK);
        applyAdjustmentText(t.sheet(), item, 1, "a+1;b+(;c+3", 0);
    }
    // The first item has put a at 1. The other one brings a to 2 and c to 3, then takes both back
    // to 1 and 0. The first item's record has to survive this, as its own removal must still leave
    // out b and c.
    applyAdjustmentText(t.sheet(), other, 1, "a+1;c+3", 0);
    applyAdjustmentText(t.sheet(), other, 0, "a+1;c+3", 0);
    EXPECT_DOUBLE_EQ(t.adjustment("a"), 1);
    EXPECT_DOUBLE_EQ(t.adjustment("c"), 0);
    applyAdjustmentText(t.sheet(), item, 0, "a+1;b+(;c+3", 0);
    EXPECT_EQ(t.snapshot(), before);
}

TEST_F(Adjustments, CategoryBonusesReachItemsNowAndLater)
{
    SheetList* skills = t.addList("Skills");
    Item* combat = t.addItem(skills, "Combat", "combat");
    Item* magic = t.addItem(skills, "Spells", "spells");
    setText(magic->cat, "Magic");
    ASSERT_EQ(setItemValue(t.sheet(), skills, combat, "3", 0, 0), 1);
    ASSERT_EQ(setItemValue(t.sheet(), skills, magic, "2", 0, 0), 1);

    // Combat is found by its name, Spells by its category Magic. "Skill" finds the list Skills, so
    // the beginning of a list's name is enough.
    applyAdjustmentText(t.sheet(), item, 1, "Skills:Combat+1;Skill:Magic+2", 0);
    EXPECT_DOUBLE_EQ(t.adjustment("combat"), 1);
    EXPECT_DOUBLE_EQ(t.adjustment("spells"), 2);
    ASSERT_NE(findCategoryBonus(skills, "combat"), nullptr);
    EXPECT_DOUBLE_EQ(findCategoryBonus(skills, "combat")->value, 1);
    // Magic brings 2 and Weapon has no bonus, so the sum is 2; a list that does not exist gives 0.
    EXPECT_DOUBLE_EQ(sumCategoryBonuses(t.sheet(), "Sk", "Magic;Weapon"), 2);
    EXPECT_DOUBLE_EQ(sumCategoryBonuses(t.sheet(), "Nowhere", "Magic"), 0);

    // An item added later receives the bonus and loses it when removed.
    Item* late = t.addItem(skills, "Combat", "combat2");
    ASSERT_EQ(setItemValue(t.sheet(), skills, late, "1", 0, 0), 1);
    // Passing 1 brings in the bonus of 1 stored for Combat along with the item's own adjustments;
    // passing 0 takes it out.
    adjustItem(t.sheet(), skills, late, 1, &late->levelResult, late->totalCost, 1);
    EXPECT_DOUBLE_EQ(t.adjustment("combat2"), 1);
    adjustItem(t.sheet(), skills, late, 0, &late->levelResult, late->totalCost, 1);
    EXPECT_DOUBLE_EQ(t.adjustment("combat2"), 0);

    applyAdjustmentText(t.sheet(), item, 0, "Skills:Combat+1;Skill:Magic+2", 0);
    EXPECT_DOUBLE_EQ(t.adjustment("combat"), 0);
    EXPECT_DOUBLE_EQ(t.adjustment("spells"), 0);
    EXPECT_DOUBLE_EQ(findCategoryBonus(skills, "Combat")->value, 0);   // the node stays

    DialogSeam seam;
    seam.expectMessage(":Combat is bad category bonus").press(IDOK);
    applyAdjustmentText(t.sheet(), item, 1, ":Combat+1", 0);
    applyAdjustmentText(t.sheet(), item, 1, "Nolist:Combat+1", 0);   // silently nothing
    EXPECT_EQ(t.variable("Nolist:Combat"), nullptr);
}

TEST_F(Adjustments, ItemAndOptionAdjustmentsUndoExactly)
{
    t.define("str", "10");
    t.define("armor", "2");
    t.define("speed", "6");
    setText(item->varName, "belt");
    setText(item->adj, "str+x;armor+c");
    item->totalCost = 3;
    // Armor gets 3 for c, the total cost, plus 2 * 3 = 6 from Once. Speed gets -2 from Weight; Off
    // is switched off, or its 5 would make that -7.
    TestSheet::addOption(item, OPT_ADJ, "Weight", "2", "speed-x");
    TestSheet::addOption(item, OPT_ADJ, "Off", "?+0;5", "speed-x");
    OptionLeaf* once = TestSheet::addOption(item, OPT_ADJ, "Once", "?@2*3", "armor+x");
    std::string before = t.snapshot();
    ExprValue level = makeIntegerValue(4);
    applyOptionAdjustments(item, 1, &level, 3, 0);
    EXPECT_DOUBLE_EQ(t.adjustment("str"), 4);
    EXPECT_DOUBLE_EQ(t.adjustment("armor"), 3 + 6);
    EXPECT_DOUBLE_EQ(t.adjustment("speed"), -2);
    EXPECT_STREQ(once->value, "6");   // fixed for good at the first pass
    // The removal has to take away the same amounts, the stored 6 included, for the snapshot to
    // match.
    applyOptionAdjustments(item, 0, &level, 3, 0);
    EXPECT_EQ(t.snapshot(), before);
    EXPECT_STREQ(once->value, "6");

    // With this flag set, the same call changes no variable.
    item->flags2 |= ITEM2_NOADJ;
    applyOptionAdjustments(item, 1, &level, 3, 0);
    EXPECT_EQ(t.snapshot(), before);
}

}   // namespace
