// The item, option and list built-ins called as expression texts for an item of a small
// sheet: attribute texts of the item and of others, options with inheritance, list
// aggregates with their patterns, and default values resting on other items.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "itemfixture.h"
#include "lang/exprerror.h"
#include "model/dynoptions.h"
#include "model/gameprefs.h"
#include "model/gamesystem.h"
#include "model/itemfind.h"
#include "support/dialogseam.h"
#include "tests/lang/builtintestutil.h"

namespace {

// A list "Skills": Climb (level 12, Focus 2, a trait aliased Courage), Swim (level 8),
// a sublist "Lore" passing its options on with History (level 15, Focus 5) and Herbs
// (level 5); a list "Gear" with a Sword.
struct Skills {
    // Everything the pointers below refer to is made through ts, so they are usable only while
    // this fixture lives.
    TestSheet ts;
    SheetList* skills;
    SheetList* gear;
    Item *climb, *swim, *lore, *history, *herbs, *sword;

    Skills()
    {
        // The order of the additions matters, because lookups by position follow it. Sublists are
        // not counted, so position 3 is History and position 4 is Herbs.
        skills = ts.addList("Skills");
        climb = skill("Climb", 12, "Physical", 3);
        TestSheet::addOption(climb, OPT_TEXT, "Focus", "2");
        OptionLeaf* trait = TestSheet::addOption(climb, OPT_TEXT, "Trait", "Brave");
        setText(trait->alias, "Courage");
        // Two categories on the option itself and none of them on the item, so a category pattern
        // such as '*Mind' picks out this option while Focus, which has none, stays out.
        setText(trait->cat, "Mind;Spirit");
        swim = skill("Swim", 8, "Physical", 1);
        lore = ts.addSublist(skills, "Lore");
        lore->flags1 |= ITEM_INHERITOPTS;
        TestSheet::addOption(lore, OPT_TEXT, "Scholar", "yes");
        // Secret stands beside Scholar under the same inheriting sublist, so a lookup from History
        // that finds Scholar but not Secret shows the flag of the single option at work.
        TestSheet::addOption(lore, OPT_TEXT, "Secret", "no")->flags |= OPT_NOINHERIT;
        history = skill("History", 15, "Mental", 4, lore);
        TestSheet::addOption(history, OPT_TEXT, "Focus", "5");
        // A null category list leaves Herbs without any category text. A negated pattern such as
        // '!Physical' therefore does not count it either.
        herbs = skill("Herbs", 5, nullptr, 2, lore);
        gear = ts.addList("Gear");
        sword = ts.addItem(gear, "Sword");
    }
    Item* skill(const char* name, int level, const char* categories, double totalCost, Item* parent = nullptr)
    {
        Item* item = ts.addItem(skills, name, nullptr, parent);
        // The result is stored directly, without a level expression or a variable behind it. The
        // aggregates below read these numbers, so changing one changes the expected counts and
        // sums.
        item->levelResult = makeIntegerValue(level);
        item->totalCost = totalCost;
        if (categories)
            setText(item->cat, categories);
        return item;
    }
    // The text evaluated with the item as the current item.
    std::string eval(Item* item, const char* text, Item* other = nullptr)
    {
        // Results come back as one text with the kind in front: "i:" for an integer, "r:" for a
        // real number, "s:" for a text and "e:" for an error code. A case thus checks the type as
        // well as the value.
        ExprValue v{};
        // A nonzero return means the parse or evaluation failed. The code is then read from
        // lastExprError at once, before another evaluation can change it.
        if (parseItemExp(ts.symbols(), item, other, text, &v) != 0)
            return "e:" + std::to_string(lastExprError);
        return showExprValue(v);
    }
};

struct ItemCase {
    const char* text;
    const char* expected;
};

// N is deduced from the table, so rows can be added without keeping a count. The rows share one
// Skills object, and anything an expression changes on the sheet is still there for the next row.
template <size_t N>
void runFor(Skills& s, Item* item, const ItemCase (&cases)[N])
{
    for (const ItemCase& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(s.eval(item, c.text), c.expected);
    }
}

TEST(ItemBuiltins, AttributeTexts)
{
    Skills s;
    // Three outcomes must stay apart. An item that is not found gives 0, an unknown list gives
    // error -1, and a wrong number of arguments gives -5 for too few or -7 for too many. List
    // names may be shortened ('Sk'), and a numeric text such as '4' is taken as a position.
    const ItemCase climb[] = {
        {"iteminfo('12')", "i:12"},
        {"iteminfo('abc')", "s:abc"},
        {"iteminfo('(2 + 3) * 2')", "i:10"},
        {"iteminfo('@n@')", "s:Climb"},
        {"iteminfo('`Focus`')", "i:2"},
        {"iteminfo('-`Focus`')", "i:-2"},
        {"iteminfo('+x y')", "s:+x y"},   // looks like an expression, is none: the text
        {"iteminfo(5)", "i:0"},
        {"parentiteminfo('@n@')", "i:0"},
        {"parentiteminfo(0, '@n@')", "i:0"},
        {"parentiteminfo()", "e:-5"},
        {"parentiteminfo(1, 'a', 'b')", "e:-7"},
        {"listiteminfo('Skills', 'swim', '@n@')", "s:Swim"},
        {"listiteminfo('Sk', 3, '@n@')", "s:History"},
        {"listiteminfo('Skills', '4', '@n@')", "s:Herbs"},
        {"listiteminfo('Skills', 9, '@n@')", "i:0"},
        {"listiteminfo('Skills', 'Nobody', '@n@')", "i:0"},
        {"listiteminfo('Nowhere', 1, '@n@')", "e:-1"},
    };
    runFor(s, s.climb, climb);
    // The first argument counts levels upward. One level above History is Lore, and two levels up
    // there is nothing, which gives 0 and not an error.
    const ItemCase history[] = {
        {"parentiteminfo('@n@')", "s:Lore"},
        {"parentiteminfo(1, '@n@')", "s:Lore"},
        {"parentiteminfo(2, '@n@')", "i:0"},
    };
    runFor(s, s.history, history);
    // A negative number selects by id instead of by position, so -7 finds the item whose autoId is
    // 7. The sword is the current item here, which shows that the search goes by the named list.
    s.climb->autoId = 7;
    EXPECT_EQ(s.eval(s.sword, "listiteminfo('Skills', -7, '@n@')"), "s:Climb");
    // Without a current item there is nothing to describe.
    EXPECT_EQ(evalExpr(s.ts.symbols(), "iteminfo('12')"), "i:0");

    // childiteminfo counts the children of the first item context.
    EXPECT_EQ(s.eval(s.lore, "childiteminfo(1, '@n@')"), "s:History");
    // Position 0 is treated like position 1, so both give the first child.
    EXPECT_EQ(s.eval(s.lore, "childiteminfo(0, '@n@')"), "s:History");
    EXPECT_EQ(s.eval(s.lore, "childiteminfo(2, '@n@')"), "s:Herbs");
    // Going past the last child is an error, and so is asking an item without children. This
    // differs from parentiteminfo, where a missing parent gives 0.
    EXPECT_EQ(s.eval(s.lore, "childiteminfo(3, '@n@')"), "e:-1");
    EXPECT_EQ(s.eval(s.climb, "childiteminfo(1, '@n@')"), "e:-1");

    // variteminfo: the item owning a variable.
    Variable* v = s.ts.define("climbing", "12");
    // Defining a variable does not tie it to an item. This link is what variteminfo follows from
    // "climbing" back to Climb.
    setVariableItem(v, s.climb);
    EXPECT_EQ(s.eval(s.sword, "variteminfo('climbing', '@n@')"), "s:Climb");
    EXPECT_EQ(s.eval(s.sword, "variteminfo('nothing', '@n@')"), "i:0");
}

TEST(ItemBuiltins, Options)
{
    Skills s;
    // Presence is tested by name, alias or, after a '*', category, without regard to case. The
    // count goes by name alone, so 'Courage' is present but counts 0. Scholar belongs to Lore and
    // does not reach Climb, which lies outside that sublist.
    const ItemCase climb[] = {
        {"optpresent('focus')", "i:1"},         {"optpresent('Courage')", "i:1"}, {"optpresent('*Spirit')", "i:1"},
        {"optpresent('*Body')", "i:0"},         {"optpresent('Scholar')", "i:0"}, {"optcount('')", "i:2"},
        {"optcount('Trait')", "i:1"},           {"optcount('Courage')", "i:0"},   {"opttextvalue('Focus')", "s:2"},
        {"opttextvalue('courage')", "s:Brave"}, {"opttextvalue('none')", "i:0"},  {"optnumbervalue('none')", "i:0"},
        {"optdisplayvalue('nothing')", "i:0"},
    };
    runFor(s, s.climb, climb);
    // History has Focus of its own and gets Scholar from Lore, hence a count of 2. In the alias
    // list the text starts with the separator because Focus has no alias: an empty field is kept,
    // not skipped.
    const ItemCase history[] = {
        {"optpresent('Scholar')", "i:1"},
        {"optpresent('Secret')", "i:0"},
        {"optcount('')", "i:2"},
        {"listoptions('optname', '', ', ')", "s:Focus, Scholar"},
        {"listoptions('optname', 'scholar', ', ')", "s:Scholar"},
        {"listoptions('Skills', 'Climb', 'optname', '*Mind', '/')", "s:Trait"},
        {"listoptions('Skills', 'Climb', 'optalias', '', '/')", "s:/Courage"},
        {"listoptions('Skills', 'Climb', 'optcategory', 'Trait', '/')", "s:Mind;Spirit"},
        {"listoptions('Skills', 'Climb', 'optrawvalue', '', '+')", "s:2+Brave"},
        {"listoptions('Skills', 'Climb', 'optactive', '', '')", "s:11"},
        {"listoptions('optname', '')", "e:-5"},
    };
    runFor(s, s.history, history);

    // Into an array: emptied first, one text per option.
    ASSERT_NE(defineArray(s.ts.symbols(), "names[]", "'old'"), nullptr);
    // With an array in place of the separator the result is the number of options, and the names
    // go into the elements. The count of 2 checked below also proves that 'old' is gone, since it
    // would otherwise make 3.
    EXPECT_EQ(s.eval(s.history, "listoptions('optname', '', names)"), "i:2");
    Variable* names = findVariable(s.ts.symbols(), "names");
    ASSERT_EQ(names->count, 2);
    EXPECT_STREQ(names->elements[1].text, "Scholar");

    // The game system's preference leaves inherited options out.
    GameSystem* gs = findGameSystem("BuiltinItems", &gameSystems);
    s.ts.sheet()->gameSystem = gs;
    // The default says 1 and the current setting says 0. Only if the current setting wins does the
    // list shrink from "Focus, Scholar" to "Focus".
    auto* printInherited = static_cast<GamePreference*>(calloc(1, sizeof(GamePreference)));
    printInherited->name = strdup("PrintInheritedOptions");
    printInherited->prompt = strdup("Print inherited options");
    printInherited->defaultValue = strdup("1");
    printInherited->current = strdup("0");
    gs->preferences = printInherited;
    EXPECT_EQ(s.eval(s.history, "listoptions('optname', '', ', ')"), "s:Focus");
    // The sheet lets go of the game system before the systems are freed, so that it is not left
    // pointing at a record that no longer exists.
    s.ts.sheet()->gameSystem = nullptr;
    freeGameSystems();

    // The second argument has to be an array to fill. A number there is refused with -42, even
    // though the sheet has no game system at this point.
    EXPECT_EQ(s.eval(s.history, "optsetnames('set', 5)"), "e:-42");
}

TEST(ItemBuiltins, GameSystemOptionsAndSets)
{
    Skills s;
    // Without a game system there are no defined options to look through, and the answer is a
    // plain 0, not an error.
    EXPECT_EQ(s.eval(s.climb, "optavailable('Keen')"), "i:0");
    GameSystem* gs = findGameSystem("BuiltinSets", &gameSystems);
    s.ts.sheet()->gameSystem = gs;
    auto* keen = static_cast<OptionDef*>(calloc(1, sizeof(OptionDef)));
    keen->leaf.name = strdup("Keen");
    keen->leaf.value = strdup("");
    insertOptionDefSorted(&gs->optionDefs, keen);
    // The sets are created by hand here, so a game system made by findGameSystem must be given
    // this object before a set can be asked for.
    gs->dynamicOptions = new DynamicOptionSets();
    DynamicOptionSet* metals = gs->dynamicOptions->getOrCreateSet("Metals");
    metals->addValue("Gold", "10", 0);
    metals->addValue("Iron", "3", 0);
    ASSERT_NE(defineArray(s.ts.symbols(), "names[]", "'old'"), nullptr);
    // Set names and value names are matched without regard to case. An unknown set or value gives
    // 0, and a successful optsetnames returns how many names it stored.
    const ItemCase cases[] = {
        {"optavailable('keen')", "i:1"},           {"optavailable('Dull')", "i:0"},
        {"optsetvalue('metals', 'GOLD')", "s:10"}, {"optsetvalue('Metals', 'Tin')", "i:0"},
        {"optsetvalue('Woods', 'Oak')", "i:0"},    {"optsetnames('Woods', names)", "i:0"},
        {"optsetnames('Metals', names)", "i:2"},
    };
    runFor(s, s.climb, cases);
    Variable* names = findVariable(s.ts.symbols(), "names");
    ASSERT_EQ(names->count, 2);
    // The names come out in the reverse of the order in which they were added above: Iron was
    // added last and stands first.
    EXPECT_STREQ(names->elements[0].text, "Iron");
    EXPECT_STREQ(names->elements[1].text, "Gold");
    s.ts.sheet()->gameSystem = nullptr;
    freeGameSystems();
}

TEST(ItemBuiltins, RecursiveOptionValue)
{
    Skills s;
    // The value of Str asks for Str again, so evaluating it would never end unless the nested
    // request is noticed.
    TestSheet::addOption(s.swim, OPT_EXP, "Str", "optvalue('Str', 1) + 1");
    // The message box must be announced before the evaluation, because the evaluation itself opens
    // it and waits for the button.
    DialogSeam seam;
    seam.expectMessage("Recursive optValue reference").press(IDOK);
    EXPECT_EQ(s.eval(s.swim, "optvalue('Str', 1)"), "e:-38");
    // The guard is left behind: another call runs.
    TestSheet::addOption(s.herbs, OPT_TEXT, "Str", "9");
    // Just the absence of the recursion error is checked. If the guard stayed set after the
    // failure above, this unrelated option of another item would be refused with -38 too.
    EXPECT_NE(s.eval(s.herbs, "optvalue('Str', 1)"), "e:-38");
}

TEST(ItemBuiltins, ListAggregates)
{
    Skills s;
    // The third argument picks the comparison: 1 for above, 0 for equal, -1 for below. Above 10
    // are Climb (12) and History (15), so the count is 2, and totalitems adds their costs, 3 + 4 =
    // 7, not their levels. totalitemvalues adds the levels themselves: 12 + 8 + 15 + 5 = 40.
    // itempresent looks at an item's own options, so Scholar, which History inherits, is not
    // found.
    const ItemCase cases[] = {
        {"countitems('Skills', 10, 1, 'level')", "i:2"},
        {"countitems('Skills', 0, 0, 0)", "i:4"},
        {"countitems('Sk', 8, 0, 'level')", "i:1"},
        {"countitems('Skills', 8, -1, 'level')", "i:1"},
        {"countitems('Skills:@Focus', 0, 0, 0)", "i:2"},
        {"countitems('Skills:@Focus<3', 0, 0, 0)", "i:1"},
        {"countitems('Skills:Physical', 0, 0, 0)", "i:2"},
        {"countitems('Skills:!Physical', 0, 0, 0)", "i:1"},
        {"countitems('Nothing', 0, 0, 0)", "i:0"},
        {"totalitems('Skills', 10, 1, 'level')", "r:7"},
        {"totalitems('Skills:Physical', 0, 1, 'level')", "r:4"},
        {"totalitemvalues('Skills', 'level')", "r:40"},
        {"totalitemvalues('Skills:@Focus', 'level')", "r:27"},
        {"finditemvalue('Skills', 'MAX', 'level')", "i:15"},
        {"finditemvalue('Skills', 'min', 'level')", "i:5"},
        {"finditemvalue('Skills', 'first', 'level')", "i:12"},
        {"finditemvalue('Skills', 'max', 'nosuchthing')", "i:0"},
        {"listentries('Skills')", "i:4"},
        {"listentries('None')", "i:0"},
        {"sublistpresent('Skills', 'LORE')", "i:1"},
        {"sublistpresent('Gear', 'Lore')", "i:0"},
        {"itempresent('Skills', 'history')", "i:1"},
        {"itempresent('Skills', 'Nobody')", "i:0"},
        {"itempresent('Skills', 'Climb', 'courage')", "i:1"},
        {"itempresent('Skills', 'History', 'Scholar')", "i:0"},
        {"itempresent('Skills', 'Climb', 'Focus', 2)", "i:1"},
        {"itempresent('Skills', 'Climb', 'Focus', 3)", "i:0"},
        {"itempresent('Skills')", "e:-5"},
        {"incategory('Physical', 'Physical;Outdoor')", "i:1"},
        {"incategory('Mental', 'Physical')", "i:0"},
        {"incategory('Skills', 'Climb', 'Physical')", "i:1"},
        {"incategory('Skills', 'Herbs', 'Physical')", "i:0"},
        {"incategory('Physical')", "i:1"},
        {"incategory()", "e:-5"},
        {"getcategorylist('Skills', 5)", "e:-6"},
        {"getcategorylist('Skills')", "e:-5"},
    };
    runFor(s, s.climb, cases);
    // Herbs has no categories of its own or of its options.
    EXPECT_EQ(s.eval(s.herbs, "incategory('')"), "i:0");
}

// Default values: a plain formula, and defaults resting on the best of other items.
struct Defaults : Skills {
    Item* expert;   // its value is a text that begins with a number
    Defaults()
    {
        // Fixed ids make the base recorded by a default predictable: a result resting on Climb
        // stores 1, on Swim 2 and on the expert 3.
        climb->autoId = 1;
        swim->autoId = 2;
        expert = ts.addItem(gear, "Expert");
        expert->autoId = 3;
        valueVariable(climb, "climbing", "12");
        valueVariable(swim, "swimming", "8");
        valueVariable(expert, "rank", "'5th Dan'");
        // With the counter at 10, the next id handed out is 11, which the check of Climb's new id
        // relies on.
        ts.sheet()->nextAutoId = 10;
    }
    void valueVariable(Item* item, const char* name, const char* expression)
    {
        // The link is made in both directions, from the variable to its item and from the item to
        // its variable, so that a term naming the variable leads to the item and a found item
        // leads to its value.
        Variable* v = ts.define(name, expression);
        setVariableItem(v, item);
        item->levelVariable = v;
    }
    void basedDefault(Item* item, const char* text)
    {
        setText(item->defaultValue, text);
        // The flag decides how the text is read. With it, the first part is a formula and the
        // parts after the semicolons name candidates; without it, the whole text is one formula.
        item->flags2 |= ITEM2_DEFBASED;
    }
};

TEST(ItemBuiltins, EvaluateDefault)
{
    Defaults d;
    // No flag is set, so this is evaluated as it stands. An item with no default text at all gives
    // 0.
    setText(d.sword->defaultValue, "2 * 3");
    EXPECT_EQ(d.eval(d.sword, "evaluatedefault(0)"), "i:6");
    EXPECT_EQ(d.eval(d.herbs, "evaluatedefault(0)"), "i:0");

    // A text value stays a text inside the formula (and compares by its leading number).
    d.basedDefault(d.sword, "v;rank");
    // The formula is just v, so the value of rank passes through unchanged, and the expert's id is
    // recorded as the base.
    EXPECT_EQ(d.eval(d.sword, "evaluatedefault(0)"), "s:5th Dan");
    EXPECT_EQ(d.sword->baseItemId, 3);

    // The larger of two candidates, x evaluated for the item.
    d.basedDefault(d.sword, "v + x;climbing 1;swimming 10");
    // The number after a name is that candidate's x. Climbing gives 12 + 1 = 13 and swimming 8 +
    // 10 = 18, so Swim wins although its own value is lower.
    EXPECT_EQ(d.eval(d.sword, "evaluatedefault(0)"), "i:18");
    EXPECT_EQ(d.sword->baseItemId, 2);

    // Every item of the list passing the pattern is a candidate.
    d.basedDefault(d.herbs, "v;cat:/Physical/");
    // The pattern between the slashes selects Climb (12) and Swim (8). The larger value wins, and
    // the base becomes id 1.
    EXPECT_EQ(d.eval(d.herbs, "evaluatedefault(0)"), "i:12");
    EXPECT_EQ(d.herbs->baseItemId, 1);

    // A candidate whose default rests on the item cannot win; an item without an id gets one.
    d.sword->autoId = 0;
    // Zero stands for no base and for no id. With the sword's id and Swim's base both 0, the two
    // must not be taken as a match, or Swim would be ruled out as resting on the sword.
    d.swim->baseItemId = 0;
    d.basedDefault(d.swim, "v;climbing");
    d.climb->baseItemId = 0;
    d.basedDefault(d.sword, "v;swimming");
    EXPECT_EQ(d.eval(d.sword, "evaluatedefault(0)"), "i:8");
    EXPECT_EQ(d.sword->baseItemId, 2);
    EXPECT_EQ(d.sword->autoId, 0);
    d.sword->autoId = 11;
    // Now Swim rests on id 11, which is the sword. Taking it would close a circle, so no candidate
    // is left: the result is 0 and the base recorded earlier is cleared.
    d.swim->baseItemId = 11;
    EXPECT_EQ(d.eval(d.sword, "evaluatedefault(0)"), "i:0");
    EXPECT_EQ(d.sword->baseItemId, 0);
    d.basedDefault(d.sword, "v;climbing");
    // The winner needs an id to be recorded as a base. The item being evaluated does not, which is
    // why the sword kept 0 above.
    d.climb->autoId = 0;
    EXPECT_EQ(d.eval(d.sword, "evaluatedefault(0)"), "i:12");
    EXPECT_EQ(d.climb->autoId, 11);   // taken from the sheet's counter
    EXPECT_EQ(d.sword->baseItemId, 11);

    // Terms that name nothing are passed over; malformed texts are refused.
    d.basedDefault(d.sword, "v;12 swimming;nobody;climbing");
    // "12 swimming" begins with a number and "nobody" is not defined, so climbing alone counts and
    // gives 12.
    EXPECT_EQ(d.eval(d.sword, "evaluatedefault(0)"), "i:12");
    // The first text names no candidate, the second lacks the closing slash of its pattern, and
    // the third has no pattern at all.
    const char* bad[] = {"v", "v;cat:/Physical", "v;cat:"};
    for (const char* text : bad) {
        SCOPED_TRACE(text);
        d.basedDefault(d.sword, text);
        EXPECT_EQ(d.eval(d.sword, "evaluatedefault(0)"), "e:-36");
    }
    // A text holding both quotes cannot stand in the formula as a text.
    Variable* rank = d.ts.variable("rank");
    // The value holds an apostrophe and double quotes, so whichever quote is put around it would
    // be ended early by one inside.
    ExprValue both = makeStringValue(const_cast<char*>("it's \"odd\""));
    setVariableValue(d.ts.symbols(), rank, both);
    d.basedDefault(d.sword, "v;rank");
    EXPECT_EQ(d.eval(d.sword, "evaluatedefault(0)"), "e:-36");
}

TEST(ItemBuiltins, CostAndCheckFormulas)
{
    Skills s;
    s.sword->cost = 4.5;
    // Without formulas the argument has no effect: the cost function returns the stored cost, and
    // the check passes.
    const ItemCase before[] = {
        {"itemcostfunction(3)", "r:4.5"},
        {"itemcheckexpression(3)", "i:1"},
    };
    runFor(s, s.sword, before);
    setText(s.sword->formula, "x * 2");
    setText(s.sword->checkExp, "x > 2");
    const ItemCase after[] = {
        {"itemcostfunction(3)", "i:6"},
        {"itemcheckexpression(3)", "i:1"},
        {"itemcheckexpression(1)", "i:0"},
    };
    runFor(s, s.sword, after);
    // The item's formulas belong to a current item. With none, the answer is 0 and not an error.
    EXPECT_EQ(evalExpr(s.ts.symbols(), "itemcostfunction(3)"), "i:0");
}

}   // namespace
