/*
 * Checks the reading and writing of option texts: resolving each "?" syntax to a value and a shown
 * text, parsing fractions, bringing modifiers to their normal form, and building the description
 * lines. Most tests run a table of inputs through one function and compare the outputs. Those that
 * need formulas or a target item build a TestSheet first. Where a message is expected, a
 * DialogSeam gets its text and the button before the call, and the return value 0 tells the
 * failure.
 */
#include <gtest/gtest.h>

#include "itemfixture.h"
#include "items/itemcost.h"
#include "items/optionvalue.h"
#include "support/dialogseam.h"

namespace {

const std::string half(1, (char)189);
const std::string quarter(1, (char)188);
const std::string times(1, (char)215);

// index is the number of the selected choice, counted from 1, and count the number of choices. A
// text that is not a "?:" choice gives 1 and 1.
struct ResolveCase {
    const char* text;
    const char* value;
    const char* shown;
    int index;
    int count;
};

TEST(OptionValue, ResolvesEverySyntax)
{
    const ResolveCase cases[] = {
        {"?:2;Small,1;Large,3", "3", "Large", 2, 2},
        {"?:1;Small,1;Large,3", "1", "Small", 1, 2},
        {"?: 2 ;a;  Axe, heavy,5", "5", "Axe, heavy", 2, 2},
        {"?:2;a;b", "b", "b", 2, 2},
        {"?:2;a;", "", "", 2, 2},
        {"?*Colours;Red", "Red", "Red", 1, 1},
        {"?*Colours;Red,  #f00", "#f00", "Red", 1, 1},
        {"?+1;", "1", "1", 1, 1},
        {"?+0;", "0", "0", 1, 1},
        {"?+0;Shield", "Shield", "Shield", 1, 1},
        {"??12;;x*2;;", "12", "12", 1, 1},
        {"??12;24;x*2;;", "24", "12", 1, 1},
        {"??7", "7", "7", 1, 1},
        {"?@2*3", "?@2*3", "?@2*3", 1, 1},
        {"plain text", "plain text", "plain text", 1, 1},
        {"", "", "", 1, 1},
    };
    for (const ResolveCase& c : cases) {
        SCOPED_TRACE(c.text);
        std::string value, shown;
        // No case expects 0, so an output that was never written fails the comparison.
        int index = 0, count = 0;
        ASSERT_EQ(resolveOptionValue(nullptr, OPT_TEXT, nullptr, c.text, &value, &shown, &index, &count), 1);
        EXPECT_EQ(value, c.value);
        EXPECT_EQ(shown, c.shown);
        EXPECT_EQ(index, c.index);
        EXPECT_EQ(count, c.count);
    }
}

TEST(OptionValue, BufferFormCutsToSize)
{
    // Each size includes the terminator: 4 bytes keep "123" of "12345" and 3 bytes keep "La" of
    // "Large". The cut does not count as a failure, the result is still 1.
    char value[4], shown[3];
    ASSERT_EQ(resolveOptionValue(nullptr, OPT_TEXT, nullptr, "?:2;Small,1;Large,12345", value, sizeof value, shown,
                                 sizeof shown, nullptr, nullptr),
              1);
    EXPECT_STREQ(value, "123");
    EXPECT_STREQ(shown, "La");
}

TEST(OptionValue, SyntaxErrorsAreReported)
{
    struct ErrorCase {
        const char* text;
        const char* message;
    };
    // The count must be a number of at least 1, be followed by ';' and not exceed the choices
    // given: "?:3;a;b" asks for the third of two.
    const ErrorCase cases[] = {
        {"?:3;a;b", "Not enough parameters for ?: option"}, {"?:0;a", "Missing or bad count in ?: option"},
        {"?:x;a", "Missing or bad count in ?: option"},     {"?:2 a;b", "Missing ';' after number in ?: option"},
        {"?+", "Missing parameter for ?+ option."},         {"?*Colours", "Missing parameter for ?* option."},
    };
    for (const ErrorCase& c : cases) {
        SCOPED_TRACE(c.text);
        // A seam for each case lets the size check below prove that one error gives exactly one
        // message.
        DialogSeam seam;
        seam.expectMessage(c.message).press(IDOK);
        std::string value;
        EXPECT_EQ(resolveOptionValue(nullptr, OPT_TEXT, nullptr, c.text, &value, nullptr, nullptr, nullptr), 0);
        ASSERT_EQ(seam.messages().size(), 1u);
        EXPECT_EQ(seam.messages()[0].text, c.message);   // without an item: no name
    }
    // With an item the choice messages name it.
    Item* item = newItem(ITEM_ORDINARY);
    setText(item->name, "Sword");
    DialogSeam seam;
    seam.expectMessage("Missing or bad count in ?: option (Sword)").press(IDOK);
    // The outputs may be null; the error is still found and shown.
    EXPECT_EQ(resolveOptionValue(item, OPT_TEXT, nullptr, "?:0;a", (std::string*)nullptr, nullptr, nullptr, nullptr),
              0);
    // This item was never added to a sheet, so the test has to free it itself.
    freeItem(item, 1);
}

TEST(OptionValue, ComputedValueReadsTheTargetItem)
{
    TestSheet t;
    SheetList* list = t.addList("Skills");
    // The third argument is the key by which the option finds this item as its target.
    Item* target = t.addItem(list, "Climbing", "climb");
    target->totalCost = 5;
    Item* item = t.addItem(list, "Rope");
    std::string value, shown;
    // "@c@" is replaced by the target's total cost, so 5*2 gives 10, and the shown text is the
    // target's name.
    ASSERT_EQ(resolveOptionValue(item, OPT_TEXT, "climb", "?!@c@*2", &value, &shown, nullptr, nullptr), 1);
    EXPECT_EQ(value, "10");
    EXPECT_EQ(shown, "Climbing");
    // '*' reads the item itself, '!' the target.
    item->totalCost = 7;
    // 7 from the item itself plus 5 from the target gives 12.
    ASSERT_EQ(resolveOptionValue(item, OPT_TEXT, "climb", "?!@*c@+@!c@", &value, nullptr, nullptr, nullptr), 1);
    EXPECT_EQ(value, "12");
    // No target: every reference is 0.
    ASSERT_EQ(resolveOptionValue(item, OPT_TEXT, "nobody", "?!@c@*2+1", &value, &shown, nullptr, nullptr), 1);
    EXPECT_EQ(value, "1");
    EXPECT_EQ(shown, "--");
    // An attribute that does not fit the value buffer fails without a message.
    char small[4];
    // Six digits and the terminator need 7 bytes and small has 4. Unlike a plain choice value,
    // this one is refused instead of cut.
    target->totalCost = 123456;
    EXPECT_EQ(resolveOptionValue(item, OPT_TEXT, "climb", "?!@c@", small, sizeof small, nullptr, 0, nullptr, nullptr),
              0);
    // Without an item the expression is both value and text.
    ASSERT_EQ(resolveOptionValue(nullptr, OPT_TEXT, "climb", "?!@c@*2", &value, &shown, nullptr, nullptr), 1);
    EXPECT_EQ(value, "@c@*2");
    EXPECT_EQ(shown, "@c@*2");
}

TEST(OptionValue, FractionNumbers)
{
    struct FractionCase {
        std::string text;
        bool valid;
        double value;
    };
    // A whole part may be followed by a fraction, written out or as one character, and one leading
    // sign is allowed. Blanks around the number are skipped, but "1 2" is refused because the
    // second part is no fraction. A zero denominator is accepted and reads as 0.
    const FractionCase cases[] = {
        {"1 1/2", true, 1.5}, {"1" + half, true, 1.5}, {"+3/2", true, 1.5},
        {"1.5", true, 1.5},   {half, true, 0.5},       {"-" + quarter, true, -0.25},
        {" 2 ", true, 2},     {".5", true, 0.5},       {"3/0", true, 0},
        {"2x", false, 0},     {"", false, 0},          {"--1", false, 0},
        {"1 2", false, 0},    {"1/2/3", false, 0},     {"abc", false, 0},
    };
    for (const FractionCase& c : cases) {
        SCOPED_TRACE(c.text);
        // -99 is no expected result, so an accepted text that left the output unwritten would be
        // noticed.
        double value = -99;
        EXPECT_EQ(readFractionNumber(c.text.c_str(), &value, nullptr, nullptr, nullptr, nullptr), c.valid ? 1 : 0);
        if (c.valid) {
            EXPECT_DOUBLE_EQ(value, c.value);
        }
    }
    double out = 0;
    const char* text = "  12.25x";
    // The result points at the first character after the number: two blanks and the five
    // characters of "12.25" make 7, which is the "x". Text without a leading number gives null.
    EXPECT_EQ(parseDecimalNumber(text, &out), text + 7);
    EXPECT_DOUBLE_EQ(out, 12.25);
    EXPECT_EQ(parseDecimalNumber("x1", &out), nullptr);
}

TEST(OptionValue, NormalFormsOfModifiers)
{
    struct FormCase {
        int kind;
        std::string in;
        std::string out;
    };
    // Fractions get a sign, and halves and quarters become single characters: "1 1/2" turns into
    // "+1" and the half sign. "2/3" stays written out and "0.5" stays decimal. Multipliers start
    // with the times sign, additions get a sign even for 0, and percentages get both a sign and
    // "%". A text with a "?:" prefix is left alone.
    const FormCase cases[] = {
        {OPT_FRAC, "1 2/3", "+1 2/3"},
        {OPT_FRAC, half, "+" + half},
        {OPT_FRAC, "0.5", "+0.5"},
        {OPT_FRAC, "-1/4", "-" + quarter},
        {OPT_FRAC, "1 1/2", "+1" + half},
        {OPT_FRAC, "2/3", "+2/3"},
        {OPT_MULT, "*2", times + "2"},
        {OPT_MULT, half, times + half},
        {OPT_MULT, times + "1" + half, times + "1" + half},
        {OPT_ADD, "3", "+3"},
        {OPT_ADD, "-2", "-2"},
        {OPT_ADD, "0", "+0"},
        {OPT_PERCENT, "10", "+10%"},
        {OPT_PERCENT, "+10%", "+10%"},
        {OPT_TEXT, "anything", "anything"},
        {OPT_FRAC, "?:1;a", "?:1;a"},
    };
    for (const FormCase& c : cases) {
        SCOPED_TRACE(c.in);
        std::string value = c.in;
        // The string is both input and output, so the loop works on a copy of the case.
        EXPECT_EQ(reformatModifier(nullptr, nullptr, c.kind, nullptr, value), 1);
        EXPECT_EQ(value, c.out);
    }
    // An addition with its own formula stays as entered.
    std::string formula = "two";
    EXPECT_EQ(reformatModifier(nullptr, nullptr, OPT_ADD, "x*2", formula), 1);
    EXPECT_EQ(formula, "two");

    // One text for each numeric kind that it cannot accept; "1.5" fails because an addition must
    // be a whole number.
    const std::pair<int, const char*> refused[] = {{OPT_FRAC, "abc"},
                                                   {OPT_MULT, "x"},
                                                   {OPT_ADD, "1.5"},
                                                   {OPT_PERCENT, "ten"}};
    for (auto& r : refused) {
        SCOPED_TRACE(r.second);
        DialogSeam seam;
        seam.expectMessage("Value required").press(IDOK);
        std::string value = r.second;
        EXPECT_EQ(reformatModifier(nullptr, nullptr, r.first, nullptr, value), 0);
        // A refused value stays as entered.
        EXPECT_EQ(value, r.second);
    }
    DialogSeam seam;
    seam.expectMessage("Case missing in reformatModifier").press(IDOK);
    std::string value = "1";
    // An unknown kind is reported and refused, even for a text that is a valid number.
    EXPECT_EQ(reformatModifier(nullptr, nullptr, 99, nullptr, value), 0);
}

TEST(OptionValue, AuxiliaryCostValueIsCheckedByItsFormula)
{
    TestSheet t;
    SheetList* list = t.addList("Gear");
    Item* item = t.addItem(list, "Pack");
    std::string value = "3";
    // The formula only has to give a number for the entered value; its result, 6, does not replace
    // the 3.
    EXPECT_EQ(reformatModifier(t.sheet(), item, OPT_AUXCOST, "x*2", value), 1);
    EXPECT_EQ(value, "3");
    DialogSeam seam;
    seam.expectMessage("Bad value type").press(IDOK);
    // The formula can be evaluated but gives a string, which cannot be a cost. That has its own
    // message, apart from the one for a formula that does not parse.
    EXPECT_EQ(reformatModifier(t.sheet(), item, OPT_AUXCOST, "\"text\"", value), 0);
    seam.expectMessage("Expression error").press(IDOK);
    EXPECT_EQ(reformatModifier(t.sheet(), item, OPT_AUXCOST, "x*(", value), 0);
}

TEST(OptionValue, FormatFractionWritesNormalForms)
{
    std::string out;
    // The arguments are sign, whole part, numerator and denominator. Sign 0 writes no sign, 1
    // writes a plus even before 0, and a zero numerator and denominator mean no fraction.
    formatFraction(out, 0, 0, 0, 0);
    EXPECT_EQ(out, "0");
    formatFraction(out, 1, 0, 0, 0);
    EXPECT_EQ(out, "+0");
    formatFraction(out, -1, 2, 3, 4);
    EXPECT_EQ(out, "-2" + std::string(1, (char)190));
    formatFraction(out, 1, 2.5, 0, 0);
    EXPECT_EQ(out, "+2.5");
}

TEST(OptionValue, PrefixesAndPasteMarks)
{
    EXPECT_STREQ(skipOptionValuePrefix("?:2;a;b"), "a;b");
    EXPECT_STREQ(skipOptionValuePrefix("?: 12 ;a"), "a");
    EXPECT_STREQ(skipOptionValuePrefix("?*Set"), "");
    EXPECT_STREQ(skipOptionValuePrefix("?*Set;Red,1"), "Red,1");
    EXPECT_STREQ(skipOptionValuePrefix("??4;8"), "4;8");
    EXPECT_STREQ(skipOptionValuePrefix("?+1;On"), "1;On");
    EXPECT_STREQ(skipOptionValuePrefix("plain"), "plain");
    // Pairs of '#' are removed and a single one stays, so the four at the end go as two pairs. The
    // text is a writable array because it is changed in place.
    char text[] = "A##B#C####";
    removePasteMarks(text);
    EXPECT_STREQ(text, "AB#C");
}

TEST(OptionValue, DescriptionLines)
{
    TestSheet t;
    SheetList* list = t.addList("Gear");
    Item* item = t.addItem(list, "Sword");
    OptionLeaf* size = TestSheet::addOption(item, OPT_TEXT, "Size", "?:2;Small,1;Large,3");
    std::string out;
    formatOptionDescription(item, size, size->value, out, 0);
    // The shown text comes first, and the value follows because it differs.
    EXPECT_EQ(out, "Size: Large, 3");
    formatOptionDescription(item, size, "?:1;1,1;2,2", out, 0);
    EXPECT_EQ(out, "Size: 1");   // text and value equal numbers
    formatOptionDescription(item, size, "", out, 0);
    // An empty value leaves the name alone, without a colon.
    EXPECT_EQ(out, "Size");
    setText(size->alias, "Sz");
    setText(size->qual, "big");
    // The alias replaces the name, and the qualifier follows it in parentheses.
    formatOptionDescription(item, size, "huge", out, 1);
    EXPECT_EQ(out, "Sz (big): huge");

    OptionLeaf* file = TestSheet::addOption(item, OPT_TEXT, "Picture", "C:\\pics\\sword.bmp");
    // This bit field of the flags selects how the value is edited; with 1 in it the path is
    // shortened to its file name.
    file->flags |= 1u << OPT_EDITDLG_SHIFT;
    formatOptionDescription(item, file, file->value, out, 0);
    EXPECT_EQ(out, "Picture: sword.bmp");

    OptionLeaf* expression = TestSheet::addOption(item, OPT_EXP, "Reach", "2+3");
    formatOptionDescription(item, expression, expression->value, out, 0);
    EXPECT_EQ(out, "Reach: 5");
    // The display expression supplies the whole line, so the name and colon disappear. In it t is
    // the option's result: 5*2 gives 10.
    setText(expression->dispExp, "t*2");
    formatOptionDescription(item, expression, expression->value, out, 0);
    EXPECT_EQ(out, "10");

    OptionLeaf* aux = TestSheet::addOption(item, OPT_AUXCOST, "Gilding", "4", "x*10");
    // The entered 4 is followed by the cost its formula gives, 4*10 = 40.
    formatOptionDescription(item, aux, aux->value, out, 0);
    EXPECT_EQ(out, "Gilding: 4 (cost 40)");

    char line[64];
    // This line describes what the option offers, not its current value: the choices without the
    // selected number, or the cost formula.
    EXPECT_EQ(formatModifierLine(size, line, sizeof line), 1);
    EXPECT_STREQ(line, "Size: Small,1;Large,3");
    EXPECT_EQ(formatModifierLine(aux, line, sizeof line), 1);
    EXPECT_STREQ(line, "Gilding: x*10");
    // The braces zero the leaf, so its kind is the only thing set when the message is triggered.
    OptionLeaf odd{};
    odd.kind = 99;
    DialogSeam seam;
    seam.expectMessage("Error: missing case adding options").press(IDOK);
    EXPECT_EQ(formatModifierLine(&odd, line, sizeof line), 0);
}

}   // namespace
