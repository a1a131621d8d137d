/*
 * Checks how references inside option texts are replaced, pass by pass, until plain text or an
 * error remains. Backquoted names stand for options and names between @ signs for attributes, and
 * "!" turns either to the other item. The fixture's two items have different costs and Strength
 * values, so a result shows which item was read. Failures return 0 and leave the text as it was
 * after the last finished pass.
 */
#include <gtest/gtest.h>

#include "itemfixture.h"
#include "items/optionrefs.h"
#include "support/dialogseam.h"

namespace {

struct RefCase {
    const char* in;
    const char* out;
};

class References : public testing::Test {
protected:
    // The costs 7 and 3 and the strengths 12 and 9 tell the items apart. Derived refers to
    // Strength to need a second pass, and Shield is a toggle in state 0, so it counts as 0 and not
    // 4.
    void SetUp() override
    {
        list = t.addList("Stats");
        item = t.addItem(list, "Hero");
        other = t.addItem(list, "Rival");
        item->totalCost = 7;
        other->totalCost = 3;
        TestSheet::addOption(item, OPT_TEXT, "Strength", "12");
        TestSheet::addOption(item, OPT_TEXT, "Bonus", "2*3");
        TestSheet::addOption(item, OPT_TEXT, "Derived", "`Strength`+1");
        TestSheet::addOption(item, OPT_TEXT, "Shield", "?+0;4");
        TestSheet::addOption(item, OPT_EXP, "Sum", "1+2");
        TestSheet::addOption(other, OPT_TEXT, "Strength", "9");
    }
    TestSheet t;
    SheetList* list = nullptr;
    Item* item = nullptr;
    Item* other = nullptr;
};

TEST_F(References, OptionAndAttributeReferences)
{
    // A value that is an expression is bracketed so that it keeps its meaning in the surrounding
    // text; "~" asks for it bare. Quoted text and a lone @ stay untouched.
    const RefCase cases[] = {
        {"`Strength`+2", "12+2"},
        {"`!Strength`+2", "9+2"},
        {"`Nothing`", "0"},
        {"`Bonus`", "(2*3)"},
        {"`~Bonus`", "2*3"},
        {"`Derived`", "(12+1)"},   // the value's own reference, in the next pass
        {"`Shield`", "0"},
        {"`Sum`*2", "3*2"},
        {"`$2+2`", "4"},
        {"@c@", "7"},
        {"@!c@", "3"},
        {"@*c@", "7"},
        {"@1@", "@1@"},
        {"'@c@' and \"@c@\"", "'@c@' and \"@c@\""},
        {"A##B", "AB"},
        {"a@b c", "a@b c"},
    };
    for (const RefCase& c : cases) {
        SCOPED_TRACE(c.in);
        std::string text = c.in;
        EXPECT_EQ(substituteOptionReferences(t.sheet(), item, text, other, 1, 1), 1);
        EXPECT_EQ(text, c.out);
    }
    std::string text = "@c@ `Strength`";
    EXPECT_EQ(substituteOptionReferences(t.sheet(), item, text, nullptr, 0, 0), 1);
    EXPECT_EQ(text, "@c@ 12");   // no attribute pass
}

TEST_F(References, FailuresKeepTheLastCompletedPass)
{
    // The unclosed backquote fails the first pass, so even the valid reference before it stays. In
    // the next text the option pass finishes, giving 12, before the unknown attribute fails.
    std::string text = "`Derived` `open";
    EXPECT_EQ(substituteOptionReferences(t.sheet(), item, text, nullptr, 1, 1), 0);
    EXPECT_EQ(text, "`Derived` `open");
    text = "`Strength` @nosuch@";
    EXPECT_EQ(substituteOptionReferences(t.sheet(), item, text, nullptr, 1, 1), 0);
    EXPECT_EQ(text, "12 @nosuch@");
    text = "'open @c@";
    EXPECT_EQ(substituteOptionReferences(t.sheet(), item, text, nullptr, 1, 1), 0);
    DialogSeam seam;
    seam.expectMessage("Expression error").press(IDOK);
    text = "`$1+`";
    EXPECT_EQ(substituteOptionReferences(t.sheet(), item, text, nullptr, 1, 1), 0);
}

TEST_F(References, SelfReferencesEndWithAnError)
{
    // Loop grows with each pass while Ping and Pong keep swapping at the same length, so only a
    // limit on passes stops both.
    TestSheet::addOption(item, OPT_TEXT, "Loop", "`Loop`+1");
    TestSheet::addOption(item, OPT_TEXT, "Ping", "`Pong`");
    TestSheet::addOption(item, OPT_TEXT, "Pong", "`Ping`");
    for (const char* start : {"`Loop`", "`Ping`"}) {
        SCOPED_TRACE(start);
        DialogSeam seam;
        seam.expectMessage("Too many nested option references").press(IDOK);
        std::string text = start;
        EXPECT_EQ(substituteOptionReferences(t.sheet(), item, text, nullptr, 0, 1), 0);
        EXPECT_NE(text.find('`'), std::string::npos);
    }
    // Deep but finite nesting still works.
    TestSheet::addOption(item, OPT_TEXT, "L0", "1");
    // Each option refers to the one before it, so the chain uses the limit exactly. With a limit
    // of 4, L3 would need four passes: L2, L1, L0, then 1.
    for (int i = 1; i < kMaxReferencePasses; i++) {
        std::string name = "L" + std::to_string(i);
        std::string value = "`L" + std::to_string(i - 1) + "`";
        TestSheet::addOption(item, OPT_TEXT, name.c_str(), value.c_str());
    }
    std::string text = "`L" + std::to_string(kMaxReferencePasses - 1) + "`";
    EXPECT_EQ(substituteOptionReferences(t.sheet(), item, text, nullptr, 0, 0), 1);
    EXPECT_EQ(text, "1");
}

}   // namespace
