/*
 * Runs item values through check expressions on a small test sheet, from the bare pass or fail
 * result to the message box a refusal opens and the searches for a level that passes. The tests
 * start from one item, Climb, whose check accepts 2 to 5, and then change its fields, its flags or
 * the sheet's limits in place. Boxes are answered by a DialogSeam, which has to be scripted before
 * the call that opens the box. Accepted messages, preferences and sheetBeingRead outlast a single
 * call, so they are reset between steps.
 */
#include <gtest/gtest.h>

#include "itemfixture.h"
#include "items/itemvalue.h"
#include "items/valuecheck.h"
#include "model/charsheetfile.h"
#include "support/dialogseam.h"

namespace {

// The memory of accepted messages lies outside the sheet, so it is cleared before and after each
// test. Otherwise an OK pressed in one test could silence the same message in another.
class Checks : public testing::Test {
protected:
    void SetUp() override
    {
        forgetAcceptedMessages();
        list = t.addList("Skills");
        item = t.addItem(list, "Climb", "climb");
        setText(item->checkExp, "x>=2 and x<=5");
    }
    void TearDown() override { forgetAcceptedMessages(); }
    TestSheet t;
    SheetList* list = nullptr;
    Item* item = nullptr;
};

TEST_F(Checks, ItemAndOptionChecks)
{
    EXPECT_EQ(checkItemValue(t.sheet(), item, "3", nullptr), 1);
    EXPECT_EQ(checkItemValue(t.sheet(), item, "7", nullptr), 0);
    // The outcome is also kept on the item: a failing check sets this flag, and the later passing
    // check without a value leaves it clear.
    EXPECT_TRUE(item->flags2 & ITEM2_CHECK_FAILED);
    EXPECT_EQ(checkItemValue(t.sheet(), item, "", nullptr), 0);        // empty counts as 0
    EXPECT_EQ(checkItemValue(t.sheet(), item, nullptr, nullptr), 1);   // no value
    EXPECT_FALSE(item->flags2 & ITEM2_CHECK_FAILED);

    OptionLeaf* grip = TestSheet::addOption(item, OPT_TEXT, "Grip", "4");
    // The text after the semicolon is the refusal message, and o stands for the option's value in
    // both parts. With 4, x<=o passes for 4 and fails for 5, although the item's own check allows
    // 5. In the message only the separate word o is replaced, not the letter inside "allows" or
    // "more".
    setText(grip->checkExp, "x<=o;Grip o allows no more");
    std::string message;
    EXPECT_EQ(checkItemValue(t.sheet(), item, "4", &message), 1);
    EXPECT_EQ(checkItemValue(t.sheet(), item, "5", &message), 0);
    EXPECT_EQ(message, "Grip 4 allows no more");

    // An option of a parent sublist with inheritopts checks its children, unless noinherit.
    Item* group = t.addSublist(list, "Group");
    group->flags1 |= ITEM_INHERITOPTS;
    OptionLeaf* cap = TestSheet::addOption(group, OPT_TEXT, "Cap", "3");
    setText(cap->checkExp, "x<=o;capped");
    Item* child = t.addItem(list, "Jump", "jump", group);
    // The child's own check passes for any value, so a refusal of 4 can only come from the
    // inherited cap of 3.
    setText(child->checkExp, "1");
    EXPECT_EQ(checkItemValue(t.sheet(), child, "4", &message), 0);
    EXPECT_EQ(message, "capped");
    cap->flags |= OPT_NOINHERIT;
    EXPECT_EQ(checkItemValue(t.sheet(), child, "4", &message), 1);

    // An expression that cannot be parsed is neither a pass nor a failure: it is reported in a box
    // and answered with -1.
    setText(item->checkExp, "x>(");
    DialogSeam seam;
    seam.expectMessage("Expression error").press(IDOK);
    EXPECT_EQ(checkItemValue(t.sheet(), item, "3", nullptr), -1);
}

TEST_F(Checks, PlaceholdersOfACheckFormula)
{
    setText(item->defaultValue, "4");
    setText(item->formula, "x*10");
    // The stored value 3 differs from the candidate 2 below on purpose. In the result x becomes
    // (2), d the default (4), c the formula's result for the candidate, 2*10 = 20, and &x the
    // adjustment 1. A c taken from the stored value would give 30.
    ASSERT_EQ(setItemValue(t.sheet(), list, item, "3", 0, 0), 1);
    setVariableAdjustment(t.symbols(), item->levelVariable, 1);
    std::string out;
    ASSERT_EQ(prepareCheckFormula(t.sheet(), item, out, "2", "x+d+c+&x"), 1);
    EXPECT_EQ(out, "(2)+(4)+20+1");
}

TEST_F(Checks, RefusalsAskTheUserOnceForTheSameMessage)
{
    setText(item->checkMsg, "Between 2 and 5, please");
    int failed = 0;
    {
        DialogSeam seam;
        seam.expectMessage("Between 2 and 5, please").press(IDCANCEL);
        // Cancel refuses the value and is not remembered, so the next block is asked the same
        // question again.
        EXPECT_EQ(validateItemValue(t.sheet(), list, item, "9", &failed), 0);
        EXPECT_EQ(failed, 1);
        EXPECT_EQ(seam.messages()[0].title, "Unacceptable Value");
    }
    {
        DialogSeam seam;
        seam.expectMessage("Between 2 and 5, please").press(IDOK);
        // The two results are independent: the return value says whether the value may be used,
        // while failed still reports that the check did not pass.
        EXPECT_EQ(validateItemValue(t.sheet(), list, item, "9", &failed), 1);   // accepted anyway
        EXPECT_EQ(failed, 1);
    }
    {
        DialogSeam seam;   // the same refusal is not asked again
        // The value is now 8 instead of 9, yet no box opens, because the memory compares the
        // message and not the value.
        EXPECT_EQ(validateItemValue(t.sheet(), list, item, "8", &failed), 1);
        EXPECT_EQ(seam.messages().size(), 0u);
    }
    Item* other = t.addItem(list, "Swim", "swim");
    setText(other->checkExp, "x<3");
    {
        DialogSeam seam;   // another item: its own message, string 17
        seam.expectMessage("Swim: The value '4' is not allowed.").press(IDOK);
        EXPECT_EQ(validateItemValue(t.sheet(), list, other, "4", &failed), 1);
    }
    {
        DialogSeam seam;   // the memory moved on: asked again for the first item
        seam.expectMessage("Between 2 and 5, please").press(IDOK);
        EXPECT_EQ(validateItemValue(t.sheet(), list, item, "9", &failed), 1);
    }
    // Without this the last accepted message would still be Climb's, and the value would pass with
    // no box.
    forgetAcceptedMessages();
    {
        DialogSeam seam;
        seam.expectMessage("Between 2 and 5, please").press(IDOK);
        EXPECT_EQ(validateItemValue(t.sheet(), list, item, "9", &failed), 1);
    }
}

TEST_F(Checks, StrictChecksAndPreferences)
{
    item->flags2 |= ITEM2_NOVIOLATION;
    EXPECT_TRUE(isValueCheckStrict(item));
    {
        DialogSeam seam;
        // A strict check leaves no choice, so Cancel is hidden and OK merely closes the box.
        seam.expect("ShowMessageDlg")
            .inspect([](HWND dlg) { EXPECT_FALSE(IsWindowVisible(GetDlgItem(dlg, IDCANCEL))); })
            .press(IDOK);
        EXPECT_EQ(validateItemValue(t.sheet(), list, item, "9", nullptr), 0);   // OK alone, still refused
    }
    item->flags2 &= ~ITEM2_NOVIOLATION;
    // A lookup array makes the check strict by itself, with the item's flag already cleared.
    setText(item->lookupArray, "names");
    EXPECT_TRUE(isValueCheckStrict(item));
    setText(item->lookupArray, nullptr);
    EXPECT_FALSE(isValueCheckStrict(item));
    setPreference("DisallowIfNotSatisfied", 1);
    EXPECT_TRUE(isValueCheckStrict(item));
    clearPreferences();

    // With this preference the failing value is refused silently, and failed is the caller's only
    // sign of the reason.
    setPreference("NoBadValueDlg", 1);
    {
        DialogSeam seam;
        int failed = 0;
        EXPECT_EQ(validateItemValue(t.sheet(), list, item, "9", &failed), 0);
        EXPECT_EQ(failed, 1);
        EXPECT_EQ(seam.messages().size(), 0u);
    }
    clearPreferences();

    // While a sheet is being read, a failing value is let through without a box. The global must
    // go back to 0, or the validations below would accept everything too.
    sheetBeingRead = 1;
    {
        DialogSeam seam;
        EXPECT_EQ(validateItemValue(t.sheet(), list, item, "9", nullptr), 1);
    }
    sheetBeingRead = 0;

    // A list's default message; a "$" message is an expression of the value.
    setText(list->defCheckMsg, "$x*10");
    EXPECT_EQ(expandCheckMessage(t.sheet(), item, list->defCheckMsg, "9"), "90");
    {
        DialogSeam seam;
        // The item has no message of its own in this test, so the list's default is used: $x*10
        // for the value 9 gives 90.
        seam.expectMessage("90").press(IDCANCEL);
        EXPECT_EQ(validateItemValue(t.sheet(), list, item, "9", nullptr), 0);
    }
    EXPECT_EQ(expandCheckMessage(t.sheet(), item, "plain", "9"), "plain");
}

TEST_F(Checks, LevelSteps)
{
    // Levels are tried one step at a time, the starting level excluded: from 0 level 1 fails and 2
    // passes, and from 9 downwards 8, 7 and 6 fail before 5.
    EXPECT_EQ(stepItemLevel(t.sheet(), item, 0, 1), 2);
    EXPECT_EQ(stepItemLevel(t.sheet(), item, 5, 1), 6);   // none passes: level + step
    EXPECT_EQ(stepItemLevel(t.sheet(), item, 9, -1), 5);
    t.sheet()->maxAttempts = 2;
    // The limit of two attempts ends the search before 5 is reached, so the answer falls back to
    // level + step, 9 - 1.
    EXPECT_EQ(stepItemLevel(t.sheet(), item, 9, -1), 8);   // 8 and 7 fail
    t.sheet()->maxAttempts = 0;
    setText(item->checkExp, nullptr);
    // With no check there is nothing to search for, and the step is simply added.
    EXPECT_EQ(stepItemLevel(t.sheet(), item, 9, 5), 14);

    setText(item->checkExp, "x>=2 and x<=5");
    int level = 0;
    item->levelValue = 8;
    // Nothing above 8 passes, so the search turns downwards and stops at 5.
    EXPECT_EQ(findAcceptableLevel(t.sheet(), item, &level), 1);
    EXPECT_EQ(level, 5);
    EXPECT_TRUE(item->flags1 & ITEM_LEVEL_FOUND);
    item->levelValue = 0;
    EXPECT_EQ(findAcceptableLevel(t.sheet(), item, &level), 1);
    EXPECT_EQ(level, 2);   // upwards first
    setText(item->checkExp, "x>1000");
    t.sheet()->maxAttempts = 10;
    EXPECT_EQ(findAcceptableLevel(t.sheet(), item, &level), 0);
    // A failed search sets the level to 0 instead of leaving the 2 found before.
    EXPECT_EQ(level, 0);
}

TEST_F(Checks, LevelForCost)
{
    setText(item->checkExp, nullptr);
    setText(item->formula, "x*3");
    ASSERT_EQ(setItemValue(t.sheet(), list, item, "2", 0, 0), 1);
    item->cost = 15;
    std::string level;
    // The search runs both ways from the current level 2: up to 5 for cost 15 (5*3) and down to 1
    // for cost 3.
    EXPECT_EQ(findLevelForCost(item, level), 1);
    EXPECT_EQ(level, "5");
    item->cost = 3;
    EXPECT_EQ(findLevelForCost(item, level), 1);
    EXPECT_EQ(level, "1");

    double cost = 0;
    EXPECT_EQ(costAtLevel(t.sheet(), item, 4, &cost), 1);
    EXPECT_DOUBLE_EQ(cost, 12);

    // A formula that does not depend on the value succeeds at once.
    setText(item->formula, "7");
    // The level is the item's own 2 and not the 5 or 1 found above, so the searches did not store
    // their result in the item.
    EXPECT_EQ(findLevelForCost(item, level), 1);
    EXPECT_EQ(level, "2");

    // No level gives the cost: the search says so.
    setText(item->formula, "x*3");
    // 16 falls between level 5 at 15 and level 6 at 18, and the message offers those two costs.
    item->cost = 16;
    {
        DialogSeam seam;
        seam.expectMessage("Can't find level for Climb at cost 16. Try 15 or 18.").press(IDOK);
        EXPECT_EQ(findLevelForCost(item, level), 0);
        EXPECT_EQ(seam.messages()[0].title, "Can't Adjust Level");
    }
    // Every level fails its check and no cost was crossed: failure, without a box.
    setText(item->formula, "x*0+1");
    setText(item->checkExp, "0");
    item->cost = 5;
    // The cost stays 1 at every level and never reaches 5, so the attempt limit is what ends this
    // search.
    t.sheet()->maxAttempts = 5;
    {
        DialogSeam seam;
        EXPECT_EQ(findLevelForCost(item, level), 0);
        EXPECT_EQ(seam.messages().size(), 0u);
    }
    setText(item->checkExp, nullptr);
    setText(item->formula, "x*(");
    DialogSeam seam;
    seam.expectMessage("Can't parse formula!").press(IDOK);
    EXPECT_EQ(findLevelForCost(item, level), 0);
}

TEST_F(Checks, UniqueVariableNames)
{
    char out[16];
    EXPECT_EQ(makeUniqueVariableName(t.symbols(), "hp", out, sizeof out), 1);
    EXPECT_STREQ(out, "hp");
    t.define("hp", "1");
    EXPECT_EQ(makeUniqueVariableName(t.symbols(), "hp", out, sizeof out), 1);
    EXPECT_STREQ(out, "hp0");
    t.define("hp0", "1");
    EXPECT_EQ(makeUniqueVariableName(t.symbols(), "hp", out, sizeof out), 1);
    EXPECT_STREQ(out, "hp1");
    // Fifteen letters and the terminator would just fill the buffer, but a name that long leaves
    // no room for a number and is refused.
    EXPECT_EQ(makeUniqueVariableName(t.symbols(), "abcdefghijklmno", out, sizeof out), 0);   // size - 1
    // Numbers up to 9 fit in 8 characters after "abcdef"; 10 does not.
    t.define("abcdef", "1");
    for (int i = 0; i <= 9; i++)
        t.define(("abcdef" + std::to_string(i)).c_str(), "1");
    // With 0 to 9 taken the next name is abcdef10, whose 8 characters need 9 bytes with the
    // terminator.
    EXPECT_EQ(makeUniqueVariableName(t.symbols(), "abcdef", out, 8), 0);
    EXPECT_EQ(makeUniqueVariableName(t.symbols(), "abcdef", out, 9), 1);
    EXPECT_STREQ(out, "abcdef10");
}

}   // namespace
