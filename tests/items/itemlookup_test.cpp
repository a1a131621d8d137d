// The built-ins' item, option and dialog-field lookups (items/itemlookup.h); they live
// with the item tests for the sheet fixture.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "itemfixture.h"
#include "items/itemlookup.h"
#include "items/numtext.h"
#include "lang/exprerror.h"
#include "model/keywords.h"
#include "support/dialogseam.h"

namespace {

// Empties the value it reads: the text is copied out before freeValue, and the caller must fill v
// again before its next use. That lets one ExprValue serve two lookups in a row.
std::string takeText(ExprValue& v)
{
    std::string out = valueText(v);
    freeValue(v);
    return out;
}

// Appends a field to the end of the dialog's chain, so fields keep the order in which a test adds
// them.
DlgItem* addField(SheetDialog* dialog, int kind, const char* name)
{
    // Zeroed memory gives a null next, which ends the chain, and leaves whatever a test does not
    // set at zero.
    auto* field = static_cast<DlgItem*>(calloc(1, sizeof(DlgItem)));
    field->kind = kind;
    field->dialog = dialog;
    setText(field->name, name);
    // The pointer walks over links rather than fields, so an empty dialog, where the link is
    // dialog->items itself, needs no special case.
    DlgItem** tail = &dialog->items;
    while (*tail)
        tail = &(*tail)->next;
    *tail = field;
    return field;
}

}   // namespace

TEST(ItemOptionMatch, TestsAgainstOptionsAndCategories)
{
    TestSheet ts;
    SheetList* list = ts.addList("Gear");
    Item* pack = ts.addItem(list, "Pack");
    // Two categories in one text, split by a semicolon; the pattern "Container" below has to match
    // the second.
    setText(pack->cat, "Gear;Container");
    TestSheet::addOption(pack, OPT_TEXT, "Weight", "5");
    TestSheet::addOption(pack, OPT_TEXT, "Color", "red")->alias = _strdup("Hue");
    ts.define("limit", "10");
    struct Case {
        const char* test;
        bool expected;
    } cases[] = {
        {"@Weight<10", true},    {"@Weight<=5", true},  {"@Weight<5", false},
        {"@Weight>4", true},     {"@Weight>=6", false}, {"@Weight=5", true},
        {"@Weight!=5", false},   {"@Weight<>4", true},  {"@Weight!5", false},   // '!' without '='
        {"@Weight<limit", true},                        // the expression is evaluated in the item's sheet
        {"@Hue=\"RED\"", true},                         // by alias; texts compare without case
        {"@Height=5", false},    {"@Weight", true},     // bare: the item has the option
        {"@Height", false},      {"Container", true},   // a category pattern
        {"Armor", false},        {"", false},
    };
    // The weight is 5, so comparing it with 5 separates "<=" (true) from "<" (false). A lone '!'
    // acts as "not equal", which makes "@Weight!5" false, and "limit" resolves to 10.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.test);
        EXPECT_EQ(matchItemOption(nullptr, pack, c.test), c.expected);
    }
    {
        DialogSeam seam;
        seam.expectMessage("Expression error").press(IDOK);
        // The unfinished expression raises one message, and once that is answered the item counts
        // as not matching.
        EXPECT_FALSE(matchItemOption(nullptr, pack, "@Weight=(1+"));
    }
    // This item is in no list, so there is no sheet to evaluate the right-hand side in. The
    // comparison is refused with a message even though 5 equals 5.
    Item* loose = newItem(ITEM_ORDINARY);
    TestSheet::addOption(loose, OPT_TEXT, "Weight", "5");
    {
        DialogSeam seam;
        seam.expectMessage("Unable to make aggregate comparison: item has no file information.").press(IDOK);
        EXPECT_FALSE(matchItemOption(nullptr, loose, "@Weight=5"));
    }
    // No list holds this item, so the test has to free it itself.
    freeItem(loose, 1);
}

TEST(ItemOptionLookups, NthItemAndOptionValues)
{
    TestSheet ts;
    SheetList* list = ts.addList("Gear");
    Item* p = ts.addItem(list, "P");
    Item* sub = ts.addSublist(list, "Sub");
    ts.addItem(list, "Q", nullptr, sub);
    Item* r = ts.addItem(list, "R", nullptr, sub);
    Item* s = ts.addItem(list, "S");
    struct Case {
        int n;
        Item* expected;
    } cases[] = {{1, p}, {3, r}, {4, s}, {5, nullptr}, {0, nullptr}};
    // Sublists are walked into but not counted: P is 1, Q is 2, R is 3 and S is 4. Numbers outside
    // 1 to 4 give null.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.n);
        // The running count is kept in the caller's variable, so it has to start from 0 for each
        // search.
        int counter = 0;
        EXPECT_EQ(findNthItem(list->items, c.n, &counter), c.expected);
    }

    TestSheet::addOption(r, OPT_TEXT, "Size", "large");
    ExprValue large = makeStringValue(_strdup("LARGE"));
    ExprValue small = makeStringValue(_strdup("small"));
    // A null value asks only whether the item has the option; a given value must also equal the
    // option's, ignoring case.
    EXPECT_TRUE(findOptionValue(list->items, "r", "size", nullptr));   // inside the sublist
    EXPECT_TRUE(findOptionValue(list->items, "R", "Size", &large));
    EXPECT_FALSE(findOptionValue(list->items, "R", "Size", &small));
    EXPECT_FALSE(findOptionValue(list->items, "S", "Size", nullptr));
    freeValue(large);
    freeValue(small);
}

TEST(ItemOptionLookups, ValueAndTextWithInheritance)
{
    TestSheet ts;
    SheetList* list = ts.addList("Gear");
    Item* sub = ts.addSublist(list, "Bag");
    // The leading 2 selects the second choice, Silk, whose value is 3. An inheriting item
    // therefore gets "3" as the value and "Silk" as the text.
    TestSheet::addOption(sub, OPT_TEXT, "Fabric", "?:2;Wool,1;Silk,3");
    TestSheet::addOption(sub, OPT_TEXT, "Secret", "x")->flags |= OPT_NOINHERIT;
    Item* coin = ts.addItem(list, "Coin", nullptr, sub);
    TestSheet::addOption(coin, OPT_EXP, "Worth", "2*3");
    TestSheet::addOption(coin, OPT_TEXT, "Lit", "?+0;Lit");
    TestSheet::addOption(coin, OPT_TEXT, "Shape", "round");

    struct Case {
        const char* name;
        bool inherit;
        const char* value;
        const char* text;
    } cases[] = {
        {"Shape", false, "round", "round"}, {"Worth", false, "2*3", "6"},   // a formula option shows its result
        {"Lit", false, "Lit", "0"},                                         // switched off: the text is "0"
        {"Fabric", false, "0", "0"},   // not passed on without inheritopts: integer 0
        {"Fabric", true, "3", "Silk"},      {"Secret", true, "0", "0"},   // noinherit stays on the sublist
        {"Missing", true, "0", "0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + (c.inherit ? " inherited" : ""));
        // Inheritance is switched on the item that asks, not on the sublist that owns the options.
        if (c.inherit)
            coin->flags1 |= ITEM_INHERITOPTS;
        else
            coin->flags1 &= ~ITEM_INHERITOPTS;
        ExprValue v{};
        // A return of 1 means the lookup ran without error, not that the option exists; a missing
        // option also returns 1 and yields 0.
        ASSERT_EQ(getItemOptionValue(c.name, ts.sheet(), coin, &v), 1);
        EXPECT_EQ(takeText(v), c.value);
        ASSERT_EQ(getItemOptionText(c.name, ts.sheet(), coin, &v), 1);
        EXPECT_EQ(takeText(v), c.text);
    }
    ExprValue v{};
    ASSERT_EQ(getItemOptionValue("Missing", ts.sheet(), coin, &v), 1);
    // The table compares texts and could not tell the string "0" from the number, so the type is
    // checked here.
    EXPECT_EQ(v.type, EXPR_INTEGER);

    TestSheet::addOption(coin, OPT_EXP, "Broken", "(1+");
    DialogSeam seam;
    seam.expectMessage("Expression error").press(IDOK);
    // Getting the text evaluates the formula, so a broken one fails with 0, unlike a missing
    // option, and leaves its code in lastExprError.
    EXPECT_EQ(getItemOptionText("Broken", ts.sheet(), coin, &v), 0);
    EXPECT_EQ(lastExprError, -40);
}

TEST(DialogFieldLookups, ValueByFieldKind)
{
    TestSheet ts;
    Sheet* sheet = ts.sheet();
    // The dialogs are an array inside the sheet, and this count tells how many of them are in use.
    sheet->dialogCount = 2;
    SheetDialog* main = &sheet->dialogs[0];
    main->sheet = sheet;
    lstrcpyA(main->title, "Main");
    SheetDialog* other = &sheet->dialogs[1];
    other->sheet = sheet;
    lstrcpyA(other->title, "Other");
    addField(main, KW_checkbox, "Brave")->checkState = 1;
    setText(addField(main, KW_edittext, "Motto")->value, "Onward");
    DlgItem* combo = addField(main, KW_combobox, "Size");
    setText(combo->comboValues, "Small;1;Large;2");
    // The selection counts from 0 over pairs of text and value, so 1 means the pair "Large;2"; the
    // lookup gives the text, not the 2.
    combo->comboSelection = 1;
    DlgItem* picture = addField(main, KW_picture, "Portrait");
    picture->picture.width = 64;
    picture->picture.height = 48;
    addField(main, KW_groupbox, "Frame");
    DlgItem* formula = addField(other, KW_formula, "Total");
    // A formula field has no text of its own; its value is that of the variable it points to, here
    // 6*7 = 42.
    formula->variable = ts.define("total", "6*7");

    struct Case {
        const char* dialog;
        const char* field;
        bool found;
        const char* value;
    } cases[] = {
        {"Main", "Brave", true, "1"},        {"main", "MOTTO", true, "Onward"}, {"Main", "Size", true, "Large"},
        {"Main", "Portrait", true, "64x48"}, {"Main", "Frame", false, "0"},   // a kind without a value
        {"Other", "Total", true, "42"},      {"", "Total", true, "42"},       // no dialog name: every dialog
        {"Main", "Total", false, "0"},       {"Nowhere", "Brave", false, "0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.dialog) + "/" + c.field);
        // Starting from the opposite of the expected answer makes the case fail if the lookup does
        // not write the flag.
        bool found = !c.found;
        ExprValue v{};
        // Here too the return stays 1 when nothing is found; the flag carries that answer and the
        // value reads "0". Total lies in "Other", so naming "Main" misses it.
        ASSERT_EQ(getDlgItemValue(sheet, c.dialog, c.field, &found, &v), 1);
        EXPECT_EQ(found, c.found);
        EXPECT_EQ(takeText(v), c.value);
    }
}
