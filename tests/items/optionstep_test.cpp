#include <gtest/gtest.h>

#include "itemfixture.h"
#include "items/optionstep.h"
#include "model/dynoptions.h"
#include "model/gamesystem.h"
#include "support/dialogseam.h"

namespace {

// One-byte Latin-1 characters given by code, which keeps the source file itself free of non-ASCII
// bytes.
const std::string half(1, (char)189);
const std::string quarter(1, (char)188);
const std::string threeQuarters(1, (char)190);
const std::string times(1, (char)215);

TEST(OptionStep, SteppingTable)
{
    struct StepCase {
        int kind;
        std::string text;
        int step;
        std::string out;
    };
    // A written plus sign is kept, so "+1" by -1 gives "+0", while the unsigned "3" by -5 gives
    // "-2". For a fraction, step 1 adds a quarter and step 5 adds a whole: one half becomes three
    // quarters or one and a half. A "?:" choice wraps within its count, so choice 1 of 3 by -1
    // gives 3. A "?+" switch flips for either direction, and a "?!" expression has nothing to
    // step.
    const StepCase cases[] = {
        {OPT_TEXT, "+2", 1, "+3"},
        {OPT_TEXT, "+1", -1, "+0"},
        {OPT_TEXT, "3", -5, "-2"},
        {OPT_TEXT, "-2", 3, "1"},
        {OPT_MULT, times + "2", 1, times + "3"},
        {OPT_TEXT, "Lvl 3", 1, "Lvl 4"},
        {OPT_TEXT, "Lvl 3 of 9", 1, "Lvl 4 of 9"},
        {OPT_ADD, "2", 1, "+3"},
        {OPT_FRAC, "+" + half, 1, "+" + threeQuarters},
        {OPT_FRAC, "+" + half, 5, "+1" + half},
        {OPT_FRAC, "-" + quarter, 1, "+0"},
        {OPT_FRAC, "+1/2", -1, "+" + quarter},
        {OPT_TEXT, "?:3;a;b;c", 1, "?:1;a;b;c"},
        {OPT_TEXT, "?:1;a;b;c", -1, "?:3;a;b;c"},
        {OPT_TEXT, "?:2;a;b;c", 5, "?:1;a;b;c"},
        {OPT_TEXT, "?:2;a;b;c", -5, "?:3;a;b;c"},
        {OPT_TEXT, "?+0;Shield", 1, "?+1;Shield"},
        {OPT_TEXT, "?+1;Shield", 1, "?+0;Shield"},
        {OPT_TEXT, "?+1;Shield", -1, "?+0;Shield"},
        {OPT_TEXT, "?!@c@", 1, "?!@c@"},
        {OPT_TEXT, "?*Set;Red", 1, "?*Set;Red"},   // no sheet, no sets
    };
    for (const StepCase& c : cases) {
        // The step belongs in the trace because some texts, such as "?:2;a;b;c", occur with more
        // than one step.
        SCOPED_TRACE(c.text + " by " + std::to_string(c.step));
        std::string out;
        stepOptionValue(nullptr, nullptr, c.kind, nullptr, c.step, c.text.c_str(), out);
        EXPECT_EQ(out, c.out);
    }
}

TEST(OptionStep, TextsWithoutNumbersStay)
{
    // After the message the output still receives the input text, so a caller can store it without
    // checking for failure.
    for (const char* text : {"", "none"}) {
        SCOPED_TRACE(text);
        // A new seam for each text makes messages()[0] the message of this pass.
        DialogSeam seam;
        seam.expectMessage("The value is empty or contains no number").press(IDOK);
        std::string out;
        stepOptionValue(nullptr, nullptr, OPT_TEXT, nullptr, 1, text, out);
        EXPECT_EQ(out, text);
        EXPECT_EQ(seam.messages()[0].title, "Cannot Increment Value");
    }
    DialogSeam seam;
    seam.expectMessage("Can't change value: 1.2.3").press(IDOK);
    std::string out;
    // The message quotes only the numeric part, without the leading "v", while the output keeps
    // the whole text.
    stepOptionValue(nullptr, nullptr, OPT_TEXT, nullptr, 1, "v1.2.3", out);
    EXPECT_EQ(out, "v1.2.3");
}

TEST(OptionStep, SetValuesStepThroughTheirSet)
{
    TestSheet t;
    // The block comes from calloc and no constructor runs, so the set collection is created
    // separately with new. The end of the test mirrors this: delete for the collection, then free
    // for the block.
    GameSystem* gs = static_cast<GameSystem*>(calloc(1, sizeof(GameSystem)));
    gs->dynamicOptions = new DynamicOptionSets;
    DynamicOptionSet* set = gs->dynamicOptions->getOrCreateSet("Colours");
    set->addValue("Red", "", 0);
    set->addValue("Blue", "1", 0);
    set->addValue("Green", "", 0);
    t.sheet()->gameSystem = gs;
    std::string out;
    stepOptionValue(t.sheet(), nullptr, OPT_TEXT, nullptr, 1, "?*Colours;Red", out);
    std::string wrapped;
    // Stepping forward and then back must return to "Red", whichever neighbour the first step
    // reached. The later inequality check proves that the first step moved at all.
    stepOptionValue(t.sheet(), nullptr, OPT_TEXT, nullptr, -1, out.c_str(), wrapped);
    EXPECT_EQ(wrapped, "?*Colours;Red");
    EXPECT_NE(out, "?*Colours;Red");
    stepOptionValue(t.sheet(), nullptr, OPT_TEXT, nullptr, 1, "?*Colours;Purple", out);
    EXPECT_EQ(out, "?*Colours;Purple");   // not in the set: unchanged
    // The sheet outlives this block, so it must drop its pointer before the game system is freed.
    t.sheet()->gameSystem = nullptr;
    delete gs->dynamicOptions;
    free(gs);
}

// Gives each test its own sheet with one item; the item's name "Bow" is what the titles of the bad
// value messages show.
class Entering : public testing::Test {
protected:
    void SetUp() override
    {
        list = t.addList("Gear");
        item = t.addItem(list, "Bow");
    }
    TestSheet t;
    SheetList* list = nullptr;
    Item* item = nullptr;
};

TEST_F(Entering, FormulaAndCheck)
{
    std::string out, computed;
    EXPECT_EQ(enterOptionValue(t.sheet(), item, nullptr, "??2;4;x*2;x<5;Too big", "4", &out, &computed), 1);
    EXPECT_EQ(out, "??4;8;x*2;x<5;Too big");
    EXPECT_EQ(computed, "8");
    {
        DialogSeam seam;
        seam.expectMessage("Too big").press(IDCANCEL);
        // 6<5 is false, so the check's own message is asked; Cancel refuses the value and the call
        // returns 0.
        EXPECT_EQ(enterOptionValue(t.sheet(), item, nullptr, "??2;4;x*2;x<5;Too big", "6", &out, nullptr), 0);
        EXPECT_EQ(seam.messages()[0].title, "Bad Value: Bow");
    }
    {
        DialogSeam seam;   // OK on a check that is not strict accepts
        seam.expectMessage("Too big").press(IDOK);
        EXPECT_EQ(enterOptionValue(t.sheet(), item, nullptr, "??2;4;x*2;x<5;Too big", "6", &out, nullptr), 1);
        EXPECT_EQ(out, "??6;12;x*2;x<5;Too big");
    }
    {
        DialogSeam seam;   // no message field: string 79; no item: "Bad Value"
        seam.expectMessage("Value not allowed.").press(IDCANCEL);
        EXPECT_EQ(enterOptionValue(t.sheet(), nullptr, nullptr, "??1;;;x<5;", "9", &out, nullptr), 0);
        EXPECT_EQ(seam.messages()[0].title, "Bad Value");
    }
    // With CheckReq at 0 the failing value 6 is accepted without a question.
    setPreference("CheckReq", 0);
    EXPECT_EQ(enterOptionValue(t.sheet(), item, nullptr, "??2;4;x*2;x<5;Too big", "6", &out, nullptr), 1);
    clearPreferences();
    // The preferences were cleared just before, so the check applies again. This setting drops the
    // dialog but not the refusal: the call returns 0.
    setPreference("NoBadValueDlg", 1);
    {
        DialogSeam seam;
        EXPECT_EQ(enterOptionValue(t.sheet(), item, nullptr, "??2;4;x*2;x<5;Too big", "6", &out, nullptr), 0);
    }
    clearPreferences();
    DialogSeam seam;
    seam.expectMessage("Expression error").press(IDOK);
    // The formula "x*(" cannot be evaluated, so the value is refused after the error is shown.
    EXPECT_EQ(enterOptionValue(t.sheet(), item, nullptr, "??2;4;x*(;;", "6", &out, nullptr), 0);
}

TEST_F(Entering, SteppingAnEnteredValueAndRefreshingDependents)
{
    // The sheet and item for the formula are set here before the step and reset right after it, so
    // that no pointer to this test's item remains.
    optionEditTarget.sheet = t.sheet();
    optionEditTarget.item = item;
    std::string out;
    // Stepping changes the entered value, 2+1 = 3, and the formula then gives 3*2 = 6.
    stepOptionValue(t.sheet(), nullptr, OPT_TEXT, nullptr, 1, "??2;4;x*2;;", out);
    EXPECT_EQ(out, "??3;6;x*2;;");
    optionEditTarget = OptionEditTarget{};

    OptionLeaf* base = TestSheet::addOption(item, OPT_TEXT, "Base", "5");
    OptionLeaf* twice = TestSheet::addOption(item, OPT_TEXT, "Twice", "??1;;x*`Base`;;");
    // The stored 7 deliberately differs from 1*3, so a needless recalculation would show as a
    // change to 3.
    OptionLeaf* other = TestSheet::addOption(item, OPT_TEXT, "Other", "??1;7;x*3;;");
    OptionLeaf* capped = TestSheet::addOption(item, OPT_TEXT, "Capped", "??1;2;x*2;`Base`<5;no");
    DialogSeam seam;   // Capped's check now fails (Base is 5): asked, refused, left as it was
    seam.expectMessage("no").press(IDCANCEL);
    // The result is 1 even though one dependent option was refused. Twice had no computed value
    // and now gets 1*5 = 5.
    EXPECT_EQ(refreshDependentOptions(t.sheet(), item, base), 1);
    EXPECT_STREQ(twice->value, "??1;5;x*`Base`;;");
    EXPECT_STREQ(other->value, "??1;7;x*3;;");   // names no Base: left alone
    EXPECT_STREQ(capped->value, "??1;2;x*2;`Base`<5;no");
}

}   // namespace
