/*
 * Checks how expressions read an item: its attributes as '@' names, its own options, and those it
 * inherits from its sublist. The tests build an Armoury and ask either through eval, which pushes
 * a lookup context, sets the current item and option, parses the text and pops again, or directly
 * through the functions beneath. A name is tried as an attribute first and then as an option; what
 * the item cannot answer goes to the lookup callback that was there before. Contexts nest like a
 * stack, so a push needs its pop.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "itemfixture.h"
#include "items/attrlookup.h"
#include "items/numtext.h"
#include "lang/exprapi.h"
#include "support/dialogseam.h"

namespace {

// A list "Gear" with a sublist "Arms" passing its options on, holding a dagger and a
// longsword, and a top-level shield.
struct Armoury {
    TestSheet ts;
    SheetList* list;
    Item* arms;
    Item* dagger;
    Item* sword;
    Item* shield;
    OptionLeaf* strength;
    Armoury()
    {
        list = ts.addList("Gear");
        arms = ts.addSublist(list, "Arms");
        // Without this flag the sword would see nothing of the sublist's options. Private is held
        // back even with it, through its own flag.
        arms->flags1 |= ITEM_INHERITOPTS;
        TestSheet::addOption(arms, OPT_TEXT, "Shared", "yes");
        TestSheet::addOption(arms, OPT_TEXT, "Private", "no")->flags |= OPT_NOINHERIT;
        dagger = ts.addItem(list, "Dagger", nullptr, arms);
        sword = ts.addItem(list, "Longsword", "sword", arms);
        // Base cost and total differ, so that @basecost (10) and @cost (15) cannot be mixed up.
        sword->cost = 10;
        sword->totalCost = 15;
        setText(sword->cat, "Weapon;Melee");
        setText(sword->className, "Blade");
        // A v standing alone means the item's variable, here sword, so this text reads back as
        // sword+1;str+sword.
        setText(sword->adj, "v+1;str+v");
        memcpy(sword->dsid, "CORE", 4);
        // The order of the options matters: Strength has to come first and Mult second, because
        // later tests reach them through options->next and by number.
        strength = TestSheet::addOption(sword, OPT_ADD, "Strength", "+3");
        TestSheet::addOption(sword, OPT_MULT, "Mult", "*1.5");
        TestSheet::addOption(sword, OPT_MULT, "Odd", "x2");
        // Shares its name with the attribute cost, to show which of the two answers. The plain
        // name gives the attribute's 15; "option:cost" gives this text.
        TestSheet::addOption(sword, OPT_TEXT, "cost", "heavy");
        TestSheet::addOption(sword, OPT_EXP, "Damage", "2+3");
        TestSheet::addOption(sword, OPT_PERCENT, "Edge", "+10%");
        TestSheet::addOption(sword, OPT_TEXT, "noautodup", "from the option");
        TestSheet::addOption(sword, OPT_TEXT, "Hidden", "x")->flags |= OPT_NOPRINT;
        TestSheet::addOption(sword, OPT_TEXT, "Switch", "?+0;Off");
        shield = ts.addItem(list, "Shield");
        TestSheet::addOption(shield, OPT_TEXT, "parent", "fallback");
    }
    // Evaluates the text for the item inside a lookup context; "<fail>" on an error.
    std::string eval(Item* item, const char* text, OptionLeaf* option = nullptr)
    {
        pushItemLookup(ts.sheet(), ts.symbols());
        setLookupItem(item, option);
        ExprValue v{};
        // parseExp returns 0 on success. The text is copied out before freeValue, as the value
        // must not be read after that.
        std::string out = parseExp(ts.symbols(), text, &v) == 0 ? valueText(v) : "<fail>";
        freeValue(v);
        // The pop is reached after a failed parse as well, which keeps the stack balanced for the
        // next call.
        popItemLookup();
        return out;
    }
};

}   // namespace

TEST(ItemAttributes, TableIsSearchableByEveryName)
{
    // Walks the table row by row. Strictly rising order without regard to case also rules out a
    // name that occurs twice.
    for (int row = 0; row < kItemAttributeRows; ++row) {
        const char* name = itemAttributeName(row);
        ASSERT_NE(name, nullptr);
        SCOPED_TRACE(name);
        int id = findItemAttributeId(name);
        EXPECT_GE(id, 0);
        EXPECT_LE(id, 71);
        if (row > 0) {
            EXPECT_LT(lstrcmpiA(itemAttributeName(row - 1), name), 0);
        }
    }
    // Several names may share one id: default and defaultvalue both lead to 21, in capitals or
    // not.
    EXPECT_EQ(findItemAttributeId("default"), 21);
    EXPECT_EQ(findItemAttributeId("DEFAULTVALUE"), 21);
    EXPECT_EQ(findItemAttributeId("optcategory"), 50);
    EXPECT_EQ(findItemAttributeId("varname"), 71);
    EXPECT_EQ(findItemAttributeId("nosuch"), kUnknownItemAttribute);
    // One row past the end gives null, so a caller can also walk the table without the row count.
    EXPECT_EQ(itemAttributeName(kItemAttributeRows), nullptr);
}

TEST(ItemAttributes, AtNamesInExpressions)
{
    Armoury a;
    // Indexes count from 1 within one level: the sword is second inside Arms, and the shield is
    // second on the list, after Arms. The 8 options are the sword's own nine, less Hidden and
    // Switch, plus the inherited Shared.
    struct Case {
        Item* item;
        const char* text;
        const char* expected;
    } cases[] = {
        {a.sword, "@cost", "15"},
        {a.sword, "@Cost", "15"},   // names ignore case
        {a.sword, "@basecost", "10"},
        {a.sword, "@cost * 2", "30"},
        {a.sword, "@Str", "3"},   // a prefix of the option Strength; an addition is an integer
        {a.sword, "@noautodup", "from the option"},
        {a.shield, "@parent", "fallback"},   // a top-level item has no parent: the option answers
        {a.sword, "@parent", "Arms"},
        {a.sword, "@Mult * 10", "15"},   // "*1.5" is the multiplier 1.5
        {a.sword, "@Odd", "x2"},         // "x2" is no expression: its text
        {a.sword, "@Edge", "10"},
        {a.sword, "@Damage", "5"},     // an expression option gives its result
        {a.sword, "@Shared", "yes"},   // inherited from the sublist
        {a.sword, "@Private", "0"},    // noinherit: not seen, unresolved
        {a.sword, "@name", "Longsword"},
        {a.sword, "@origname", "Longsword"},
        {a.sword, "@varname", "sword"},
        {a.sword, "@category", "Weapon;Melee"},
        {a.sword, "@class", "Blade"},
        {a.sword, "@adj", "sword+1;str+sword"},   // "v" is the item's variable
        {a.sword, "@dsid", "CORE"},
        {a.sword, "@sublist", "0"},
        {a.arms, "@sublist", "1"},
        {a.arms, "@nchildren", "2"},
        {a.sword, "@nancestors", "1"},
        {a.sword, "@listindex", "2"},
        {a.shield, "@listindex", "2"},
        {a.sword, "@options", "8"},   // not Hidden (noprint), not Switch (off); Shared inherited
        {a.sword, "@prereq", "0"},
        {a.sword, "@filename", ""},
        {a.sword, "@optname", "0"},   // no current option: no attribute and no option
        // The program's line formatter: the name and the cost.
        {a.sword, "@item", "Longsword\t15"},
        {a.sword, "@indent", "1"},
        {a.sword, "@selectionindex", "0"},      // not shown in a list window
        {a.sword, "@checkrequirements", "1"},   // the preference's default
        {a.sword, "@curitem", "0"},             // no script running
        {a.sword, "@sourcedatasheet", "0"},     // from no loaded data sheet
        {a.sword, "@optkeepvalue", "0"},        // no option: 0 rather than nothing
        {a.sword, "@blankcharsheet", "0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // A name that nothing resolves counts as 0 and does not fail the expression, so "<fail>"
        // is expected in none of these cases.
        EXPECT_EQ(a.eval(c.item, c.text), c.expected);
    }
}

TEST(ItemAttributes, ValueVariableAndHooks)
{
    Armoury a;
    Variable* v = a.ts.define("sword", "14");   // its value with the adjustment of 2
    a.sword->levelVariable = v;
    // The adjustment makes up 2 of the value 14, which leaves 14 - 2 = 12 for @basevalue.
    setVariableAdjustment(a.ts.symbols(), v, 2);
    a.sword->flags1 |= ITEM_USEDEFAULT;
    struct Case {
        const char* text;
        const char* expected;
    } cases[] = {
        {"@bonus", "2"},
        {"@basevalue", "12"},   // the value without its adjustment
        {"@atdefault", "1"},
        {"@dagger_free", "0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(a.eval(a.sword, c.text), c.expected);
    }
    a.sword->levelVariable = nullptr;

    // Each hook feeds one attribute: the formatter supplies @item, the probe @blankcharsheet, and
    // the filler may change the text of @adj, here by a '!' at its end.
    setItemLineFormatter([](Item* item, std::string& out) {
        out = std::string("line of ") + item->name;
        return true;
    });
    setBlankSheetProbe([] { return true; });
    setItemPlaceholderFiller([](Item*, std::string& text) { text += "!"; });
    EXPECT_EQ(a.eval(a.sword, "@item"), "line of Longsword");
    EXPECT_EQ(a.eval(a.sword, "@blankcharsheet"), "1");
    EXPECT_EQ(a.eval(a.sword, "@adj"), "sword+1;str+sword!");
    // The hooks are set through free functions and outlive the Armoury; left in place they would
    // answer in later tests as well.
    setItemLineFormatter(nullptr);
    setBlankSheetProbe(nullptr);
    setItemPlaceholderFiller(nullptr);
}

TEST(ItemAttributes, OptionAttributesNeedTheCurrentOption)
{
    Armoury a;
    // This is Mult, the second option, whose 1.5 * 2 gives the 3 expected below.
    OptionLeaf* mult = a.sword->options->next;
    struct Case {
        OptionLeaf* option;
        const char* text;
        const char* expected;
    } cases[] = {
        {a.strength, "@optname", "Strength"}, {a.strength, "@opttype", "Addition"},
        {a.strength, "@optrawtype", "add"},   {a.strength, "@optrawvalue", "+3"},
        {a.strength, "@optvalue", "3"},       {mult, "@optvalue * 2", "3"},
        {mult, "@opttype", "Multiplier"},     {a.strength, "@optkeepvalue", "0"},
        {a.strength, "@optqualifier", "0"},   {a.strength, "@optOrigName", "Strength"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(a.eval(a.sword, c.text, c.option), c.expected);
    }
    ExprValue v{};
    // Without a current option, or with one that has no category, the call returns 0 and the value
    // is not to be used. An attribute of the item itself, such as itemid, needs no option.
    EXPECT_EQ(getItemAttribute(a.sword, nullptr, findItemAttributeId("optname"), "optname", &v), 0);
    EXPECT_EQ(getItemAttribute(a.sword, a.strength, findItemAttributeId("optcategory"), "optcategory", &v), 0);
    ASSERT_EQ(getItemAttribute(a.sword, nullptr, findItemAttributeId("itemid"), "itemid", &v), 1);
    EXPECT_EQ(v.type, EXPR_ITEM);
    EXPECT_EQ(v.item, a.sword);
}

TEST(ItemAttributes, OptionStringsByKind)
{
    Armoury a;
    // text is the form for display; type and shown describe the value an expression gets. In
    // "?:2;Light,1;Heavy,3" the 2 picks the second entry, displayed as "Heavy, 3" with the value
    // 3. A factor that is no number, such as x2, stays a string.
    struct Case {
        int kind;
        const char* value;
        const char* text;
        int type;
        const char* shown;
    } cases[] = {
        {OPT_MULT, "*1.5", "*1.5", EXPR_REAL, "1.5"},
        {OPT_MULT, "x2", "x2", EXPR_STRING, "x2"},
        {OPT_ADD, "+3", "+3", EXPR_INTEGER, "3"},
        {OPT_PERCENT, "+10%", "+10%", EXPR_INTEGER, "10"},
        {OPT_TEXT, "plain words", "plain words", EXPR_STRING, "plain words"},
        {OPT_TEXT, "?:2;Light,1;Heavy,3", "Heavy, 3", EXPR_STRING, "3"},
        {OPT_EXP, "4*5", "20", EXPR_STRING, "20"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        OptionLeaf* option = TestSheet::addOption(a.dagger, c.kind, "probe", c.value);
        char text[64] = "";
        ExprValue v{};
        std::string stored;
        ASSERT_EQ(getOptString(a.ts.sheet(), a.dagger, option, text, sizeof text, &v, &stored), 1);
        EXPECT_STREQ(text, c.text);
        EXPECT_EQ(v.type, c.type);
        // A real result is compared as a number, so the check does not depend on how valueText
        // writes fractions.
        if (c.type == EXPR_REAL)
            EXPECT_EQ(v.real, atof(c.shown));
        else
            EXPECT_EQ(valueText(v), c.shown);
        a.dagger->options = nullptr;   // the dagger keeps no probe between cases
        // Freed after it has been unhooked from the dagger, whose chain would otherwise point at
        // freed memory.
        freeOptionLeaf(option);
    }
    // A kind outside the known ones brings up a message and the result 0, here without a text
    // buffer to fill.
    OptionLeaf* odd = TestSheet::addOption(a.dagger, 999, "odd", "1");
    DialogSeam seam;
    seam.expectMessage("Internal Error in getOptString").press(IDOK);
    ExprValue v{};
    EXPECT_EQ(getOptString(a.ts.sheet(), a.dagger, odd, nullptr, 0, &v, nullptr), 0);
    // Gives the leaf a known kind again before the sheet is torn down with it.
    odd->kind = OPT_TEXT;
}

TEST(ItemOptionLookups, DisplayTextOfAnAdjustment)
{
    TestSheet ts;
    SheetList* list = ts.addList("Gear");
    Item* ring = ts.addItem(list, "Ring", "ring");
    ring->totalCost = 12;
    // x becomes the option's value with its sign, giving str++2; c becomes the total cost 12, v
    // the variable ring, and @v@ the level result. The letters count when they stand alone, so xx
    // is left as it is.
    OptionLeaf* adj = TestSheet::addOption(ring, OPT_ADJ, "Bonus", "+2", "str+x;c;v;@v@;xx");
    std::string text;
    getOptionDisplayText(ring, adj, text);
    EXPECT_EQ(text, "str+" + std::string("+2") + ";12;ring;" + valueText(ring->levelResult) + ";xx");
    OptionLeaf* plain = TestSheet::addOption(ring, OPT_TEXT, "Note", "v", nullptr);
    setText(plain->exp, "x and v");
    getOptionDisplayText(ring, plain, text);
    EXPECT_EQ(text, "x and v");   // only adjustments are completed
}

TEST(ItemAttributes, OptionsByNameNumberAndInheritance)
{
    Armoury a;
    char text[64];
    ExprValue v{};
    // The last argument tells whether the whole name must match: with 0 the beginning is enough
    // and str finds Strength, with 1 it does not. Case is ignored either way, as SHARED shows.
    EXPECT_EQ(findItemOptionValue("str", a.ts.sheet(), a.sword, text, sizeof text, &v, 0), 1);
    EXPECT_EQ(findItemOptionValue("str", a.ts.sheet(), a.sword, text, sizeof text, &v, 1), 0);   // exact
    EXPECT_EQ(findItemOptionValue("SHARED", a.ts.sheet(), a.sword, text, sizeof text, &v, 1), 1);
    EXPECT_STREQ(text, "yes");
    EXPECT_EQ(findItemOptionValue("Private", a.ts.sheet(), a.sword, text, sizeof text, &v, 1), 0);
    // Clearing the flag on the sublist is enough to hide Shared; nothing on the sword has to
    // change.
    a.arms->flags1 &= ~ITEM_INHERITOPTS;
    EXPECT_EQ(findItemOptionValue("Shared", a.ts.sheet(), a.sword, text, sizeof text, &v, 1), 0);
    a.arms->flags1 |= ITEM_INHERITOPTS;

    // An empty name matches any option, and numbers start at 1, so number 0 finds nothing.
    EXPECT_EQ(findNthItemOption("", 1, a.sword), a.strength);
    EXPECT_EQ(findNthItemOption("shared", 1, a.sword), a.arms->options);
    EXPECT_EQ(findNthItemOption("shared", 2, a.sword), nullptr);
    EXPECT_EQ(findNthItemOption("", 0, a.sword), nullptr);
    // Number 2 is Mult with "*1.5", hence the real value 1.5.
    ASSERT_EQ(getNthOptionValue("", 2, a.ts.sheet(), a.sword, text, sizeof text, &v), 1);
    EXPECT_EQ(v.real, 1.5);
    EXPECT_EQ(getItemDepth(a.sword), 1);
    EXPECT_EQ(countChildItems(a.sword), 0);
    EXPECT_EQ(countShownOptions(a.sword), 8);
    // The reader answers "0" for this one parameter and an empty text for others. The inherited
    // Shared then no longer counts: 8 - 1 = 7.
    setConfigParameterReader([](Sheet*, const char* name, std::string& out) {
        out = strcmp(name, "PrintInheritedOptions") == 0 ? "0" : "";
        return true;
    });
    EXPECT_EQ(countShownOptions(a.sword), 7);
    setConfigParameterReader(nullptr);
}

TEST(ItemAttributes, ResolvedByNameAttributeThenOption)
{
    // Names come here without the '@'. "option:", in capitals or not, passes over the attributes,
    // and a beginning such as Str is enough after it too.
    Armoury a;
    struct Case {
        Item* item;
        const char* name;
        const char* expected;
    } cases[] = {
        {a.sword, "cost", "15"},             // the attribute
        {a.sword, "option:cost", "heavy"},   // the option of that name
        {a.sword, "OPTION:Str", "3"},      {a.shield, "parent", "fallback"}, {a.sword, "noautodup", "from the option"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ExprValue v{};
        ASSERT_EQ(resolveItemReference(c.item, c.name, &v), 1);
        EXPECT_EQ(valueText(v), c.expected);
    }
    ExprValue v{};
    // An expression turns an unknown name into 0, but this call reports the failure to its caller.
    EXPECT_EQ(resolveItemReference(a.sword, "nothing", &v), 0);
}

TEST(ItemLookupContext, NestedLookupsRestoreTheOuterItem)
{
    Armoury a;
    // Kept to show that the last pop puts back the callback that was in place before the first
    // push.
    LookupCallback before = a.ts.symbols()->lookup;
    pushItemLookup(a.ts.sheet(), a.ts.symbols());
    setLookupItem(a.sword, a.strength);
    EXPECT_EQ(a.eval(a.shield, "@name"), "Shield");   // a nested push, item and pop
    EXPECT_EQ(currentLookupItem(), a.sword);
    EXPECT_EQ(currentLookupOption(), a.strength);
    ExprValue v{};
    ASSERT_EQ(parseExp(a.ts.symbols(), "@name", &v), 0);
    EXPECT_EQ(valueText(v), "Longsword");
    // A name the item does not know, in a nested push on the same table, ends unresolved
    // instead of asking the lookup callback of itself for ever.
    EXPECT_EQ(a.eval(a.shield, "@nothing_here"), "0");
    // Belongs to the push at the top of the test; the pushes inside eval have been undone by then.
    popItemLookup();
    EXPECT_EQ(itemLookupDepth(), 0);
    EXPECT_EQ(currentLookupItem(), nullptr);
    EXPECT_EQ(a.ts.symbols()->lookup, before);

    DialogSeam seam;
    seam.expectMessage("Itemlook").press(IDOK);
    // No context is pushed at this point. The calls must bring up the message and leave no current
    // item behind.
    setLookupItem(a.sword, nullptr);
    popItemLookup();
    EXPECT_EQ(currentLookupItem(), nullptr);
}

TEST(ItemLookupContext, OtherNamesGoToTheEarlierCallback)
{
    Armoury a;
    // The callback knows elsewhere but not @elsewhere, so the item has to hand an unknown name on
    // without its '@'. Returning 0 means the name is not known here either.
    setLookupCallback(a.ts.symbols(), [](const char* name, ExprValue* value) {
        if (lstrcmpiA(name, "outer") != 0 && lstrcmpiA(name, "@outer") != 0 && lstrcmpiA(name, "elsewhere") != 0)
            return 0;
        *value = makeIntegerValue(42);
        return 1;
    });
    EXPECT_EQ(a.eval(a.sword, "outer + 1"), "43");    // not an '@' name
    EXPECT_EQ(a.eval(a.sword, "@elsewhere"), "42");   // unresolved by the item
    EXPECT_EQ(a.eval(a.sword, "@cost"), "15");
    setLookupCallback(a.ts.symbols(), nullptr);
}
