/*
 * Runs short texts through expandScriptText and compares the result with the expected text, or
 * with the message shown on failure. ExpandFixture supplies the two sheets, the symbol table and
 * the item a text can refer to, and its expand method turns a failure into "<error>" so that both
 * outcomes compare as strings. The current item, option and line reach the expansion through the
 * globals scriptPosition and scriptRun, so a test sets them before expanding and clears them
 * before the objects they point to are freed. A DialogSeam must be told of a message before the
 * text that causes it is expanded.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "model/gamesystem.h"
#include "script/scriptexpand.h"
#include "script/scriptrun.h"
#include "scripttestutil.h"
#include "support/dialogseam.h"

namespace {

// A source and a destination sheet, a script table and a current item named Sword.
struct ExpandFixture {
    // Names after $* are looked up in this sheet, names after $@ in destination, and names after
    // $$ in table.
    ScriptSheet source;
    ScriptSheet destination;
    SymbolTable* table = newSymbolTable();
    // Belongs to no list, so the destructor has to free it. It becomes the current item only when
    // a test puts it in scriptPosition.
    Item* sword = newItem(ITEM_ORDINARY);

    ExpandFixture()
    {
        scriptPosition = ScriptPosition{};
        scriptPosition.line = 7;
        scriptRun.lastItemAdded = nullptr;
        dupOptionalText(&sword->name, "Sword");
        dupOptionalText(&sword->original, "Longsword");
        // Cost and level differ so that a mix-up of $c and $l shows: "$l|$c" must give "3|4".
        sword->totalCost = 4;
        sword->levelValue = 3;
    }
    // Clears the globals before freeing anything, because a test may have left scriptPosition.item
    // pointing at sword, and the next test would then start with a dangling pointer.
    ~ExpandFixture()
    {
        scriptPosition = ScriptPosition{};
        scriptRun.lastItemAdded = nullptr;
        freeSymbolTable(table);
        freeItem(sword, 1);
    }
    // Defines the variable on first use and overwrites it afterwards. The adjustment is written
    // each time, so leaving it out resets it to 0.
    void set(SymbolTable* t, const char* name, ExprValue value, double adjustment = 0.0)
    {
        Variable* v = findVariable(t, name);
        if (!v)
            v = defineVariable(t, name, "0", nullptr, nullptr, nullptr);
        // ASSERT_NE returns from this method alone and needs it to be void; the calling test runs
        // on.
        ASSERT_NE(v, nullptr);
        setVariableValue(t, v, value);
        v->adjustment = adjustment;
    }
    // The expansion of the text, or "<error>".
    std::string expand(const std::string& text, int capacity = 1000)
    {
        // The text is expanded in place, so capacity limits both the input and the result. Input
        // that does not fit is cut by snprintf before the expansion sees it, so a test with a
        // small capacity must leave room for its text and the terminator.
        std::vector<char> buffer(capacity);
        snprintf(buffer.data(), capacity, "%s", text.c_str());
        if (!expandScriptText(table, source, destination, buffer.data(), capacity))
            return "<error>";
        return buffer.data();
    }
};

TEST(ScriptExpand, VariablesOfTheThreeTables)
{
    ExpandFixture f;
    // With value 12 and adjustment 2, $*hp gives 12, $*~hp gives 12 - 2 = 10 and $*&hp gives the 2
    // alone.
    f.set(f.source->symbols, "hp", makeIntegerValue(12), 2.0);
    f.set(f.source->symbols, "mp", makeIntegerValue(0), 2.0);
    f.set(f.destination->symbols, "hp", makeIntegerValue(40));
    f.set(f.table, "x", makeIntegerValue(5));
    struct Case {
        const char* text;
        const char* expected;
    } cases[] = {
        {"$*hp", "12"},        {"$*~hp", "10"},
        {"$*&hp", "2"},        {"$*mp", "2"},   // a zero value gives the adjustment
        {"$*nosuchname", "0"}, {"$@hp + 1", "40 + 1"},
        {"$$x * 2", "5 * 2"},  {"$$nothing", "0"},
        {"line $#", "line 7"}, {"$N and $w stay", "$N and $w stay"},
        {"cost$", "<error>"},  {"no dollar at all", "no dollar at all"},
    };
    // One message is expected for the whole table: "cost$" is the one row that fails. Unknown
    // names expand to 0 without a message, and $N and $w stay as they are.
    DialogSeam seam;
    seam.expectMessage("Missing character after $ in expression").press(IDOK);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(f.expand(c.text), c.expected);
    }
}

// Inside a double-quoted stretch each double quote of the value becomes two single quotes, since a
// bare one would close the string early. Outside such a stretch the value goes in unchanged.
TEST(ScriptExpand, QuotedReplacementsCannotEndTheString)
{
    ExpandFixture f;
    char text[] = "say \"hi\"";
    f.set(f.table, "s", makeStringValue(_strdup(text)));
    EXPECT_EQ(f.expand("\"<$$s>\""), "\"<say ''hi''>\"");
    EXPECT_EQ(f.expand("$$s"), "say \"hi\"");
    // A single quote opens no quoted stretch.
    EXPECT_EQ(f.expand("'$$s'"), "'say \"hi\"'");
}

TEST(ScriptExpand, FactsOfTheCurrentItemAndOption)
{
    ExpandFixture f;
    {
        // The seam lives in its own block, so it is gone before the expansions below that should
        // succeed.
        DialogSeam seam;
        for (const char* text : {"$n", "$l", "$c", "$o", "$v"}) {
            SCOPED_TRACE(text);
            seam.expectMessage("No current item, $l, $o, $n, $v or $c reference found").press(IDOK);
            EXPECT_EQ(f.expand(text), "<error>");
        }
    }
    // From here the same five references have an item to read, without any change to the texts.
    scriptPosition.item = f.sword;
    EXPECT_EQ(f.expand("$n|$o|$l|$c"), "Sword|Longsword|3|4");
    OptionLeaf* option = newOptionLeaf();
    option->kind = OPT_TEXT;
    dupOptionalText(&option->name, "Edge");
    dupOptionalText(&option->value, "Keen");
    scriptPosition.option = option;
    // With an option set, $n gives the option's name and no longer the item's: "Edge", not
    // "Sword".
    EXPECT_EQ(f.expand("$n=$v"), "Edge=Keen");
    // Cleared before the option is freed, so that the global does not point at freed memory.
    scriptPosition.option = nullptr;
    freeOptionLeaf(option);
}

TEST(ScriptExpand, Functions)
{
    ExpandFixture f;
    SheetList* skills = f.destination.addList("Skills", {{"Climb", "1"}});
    Item* sublist = newItem(ITEM_SUBLIST);
    dupOptionalText(&sublist->name, "Riding");
    Item* member = newItem(ITEM_ORDINARY);
    dupOptionalText(&member->name, "Horse");
    // A sublist member is linked both ways, through its parent and through the sublist's
    // firstChild.
    member->parent = sublist;
    sublist->firstChild = member;
    skills->items->next = sublist;
    f.source.addList("Gear", {{"Rope", ""}, {"Lamp", ""}});

    // The rows also fix some finer rules: "climb" finds "Climb", so case is ignored, two calls in
    // one text are both expanded, and $+canceled takes no parentheses, so it may be followed
    // directly by another $.
    struct Case {
        const char* text;
        const char* expected;
    } cases[] = {
        {"$+inlist(Skills, Horse)", "1"},
        {"$+inlist(Skills, Riding)", "0"},   // a sublist itself is no member
        {"$+inlist(Ski, climb)", "1"},       // a list name may be shortened
        {"$+insourcelist(Gear, Lamp)", "1"},
        {"$+insourcelist(Gear, Horse)", "0"},
        {"$+listCount(Gear) + $+listCount(Gear)", "2 + 2"},
        {"$+selectedIndex(Skills)", "-1"},   // no window, no selection
        {"$+canceled", "0"},
        {"x$+canceled$+canceled", "x00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(f.expand(c.text), c.expected);
    }
    // The fixture does not reset this flag, so the test puts it back itself for the tests that
    // follow.
    scriptRun.canceledValue = true;
    EXPECT_EQ(f.expand("$+canceled"), "1");
    scriptRun.canceledValue = false;
    // The date depends on the day and the user's settings, so the test asks only that some text
    // comes back.
    EXPECT_FALSE(f.expand("$+date(x)").empty());
    // std::stoll also checks the form: it throws if the expansion failed and gave "<error>".
    EXPECT_GT(std::stoll(f.expand("$+tickcount()")), 0);
}

TEST(ScriptExpand, AvailableLooksInTheListsCategory)
{
    ExpandFixture f;
    GameSystem* gs = new GameSystem{};
    // Zeroed memory leaves the category's other links null. It comes from calloc and so goes back
    // with free, while the game system is made with new and deleted.
    Category* category = static_cast<Category*>(calloc(1, sizeof(Category)));
    snprintf(category->name, sizeof category->name, "%s", "Skills");
    Item* item = newItem(ITEM_ORDINARY);
    dupOptionalText(&item->name, "Swim");
    category->items = item;
    gs->categories = category;
    f.destination->gameSystem = gs;
    // Both lists exist in the sheet, but only Skills has a category of the same name. A lookup
    // through Spells therefore gets past the list name and fails at the category.
    f.destination.addList("Skills");
    f.destination.addList("Spells");
    EXPECT_EQ(f.expand("$+available(Skills, Swim)"), "1");
    EXPECT_EQ(f.expand("$+available(Skills, Fly)"), "0");
    {
        DialogSeam seam;
        seam.expectMessage("Can't find data sheet list Spells for Spells.").press(IDOK);
        EXPECT_EQ(f.expand("$+available(Spells, Fly)"), "<error>");
        seam.expectMessage("Item name missing in $+available").press(IDOK);
        EXPECT_EQ(f.expand("$+available(Skills, )"), "<error>");
    }
    // The sheet outlives this block of cleanup, so it must let go of the game system before that
    // is deleted.
    f.destination->gameSystem = nullptr;
    freeItem(item, 1);
    free(category);
    delete gs;
}

TEST(ScriptExpand, RandselectAndValueLookInTheListsCategory)
{
    ExpandFixture f;
    GameSystem* gs = new GameSystem{};
    Category* category = static_cast<Category*>(calloc(1, sizeof(Category)));
    snprintf(category->name, sizeof category->name, "%s", "Skills");
    // The category holds Swim, then Crafts with Smith inside, then Empty with nothing inside.
    Item* swim = newItem(ITEM_ORDINARY);
    dupOptionalText(&swim->name, "Swim");
    swim->cost = 7;
    swim->totalCost = 7;
    Item* crafts = newItem(ITEM_SUBLIST);
    dupOptionalText(&crafts->name, "Crafts");
    Item* smith = newItem(ITEM_ORDINARY);
    dupOptionalText(&smith->name, "Smith");
    smith->parent = crafts;
    crafts->firstChild = smith;
    swim->next = crafts;
    Item* empty = newItem(ITEM_SUBLIST);
    dupOptionalText(&empty->name, "Empty");
    crafts->next = empty;
    category->items = swim;
    gs->categories = category;
    f.destination->gameSystem = gs;
    f.destination.addList("Skills");
    // Only Smith is in the sublist, and only Swim is an item at the top that can be picked
    // besides the sublist, which is picked from again.
    for (int i = 0; i < 20; i++) {
        // Empty is at the top level too, yet it must neither be returned nor make a draw fail,
        // since "<error>" would not pass the check below.
        std::string top = f.expand("$+randselect(Skills)");
        EXPECT_TRUE(top == "Swim" || top == "Smith") << top;
    }
    // The part after the dot names the sublist to draw from, and with one member the result is
    // certain.
    EXPECT_EQ(f.expand("$+randselect(Skills.Crafts)"), "Smith");
    EXPECT_EQ(f.expand("\"$+value(Skills.Swim, cost)\""), "\"7\"");
    // The brackets make an empty expansion visible and tell it apart from "<error>".
    EXPECT_EQ(f.expand("[$+value(Skills.Fly, cost)]"), "[]");   // no such item: empty, no error
    {
        struct Case {
            const char* text;
            const char* message;
        } cases[] = {
            {"$+randselect(Skills.Swim)", "'Swim' is not a sublist"},
            {"$+randselect(Skills.Nope)", "Can't find sublist 'Nope'"},
            {"$+randselect(Skills.Empty)", "Cannot find an item at random"},
            {"$+value(Skills.Swim)", "Item name missing in $+value"},
            {"$+value(Skills.Swim, )", "Field name missing in $+value"},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.text);
            // A new seam for each row ties the message to that row's text.
            DialogSeam seam;
            seam.expectMessage(c.message).press(IDOK);
            EXPECT_EQ(f.expand(c.text), "<error>");
        }
    }
    f.destination->gameSystem = nullptr;
    // free gives back the category's own memory and not its items, so the three top-level items
    // are freed first, one by one.
    freeItem(swim, 1);
    freeItem(crafts, 1);
    freeItem(empty, 1);
    free(category);
    delete gs;
}

TEST(ScriptExpand, Errors)
{
    ExpandFixture f;
    // The list exists but the sheet is given no game system. Rows that need the category therefore
    // end with "Can't find data sheet list", while the others fail earlier, on the form of the
    // call.
    f.destination.addList("Skills");
    struct Case {
        const char* text;
        const char* message;
    } cases[] = {
        {"$+canceled()", "Unknown function: $+canceled"},
        {"$+date ()", "Missing '(' after $+date"},
        {"$+ (x)", "Couldn't read function after $+"},
        {"$+foo(x)", "Unknown function: $+foo"},
        {"$+inlist(Skills", "Bad arguments for $+inlist"},
        {"$+inlist(Skills)", "',' missing after list name in $+inlist"},
        {"$+insourcelist(Skills)", "',' missing after list name in $+insourcelist"},
        {"$+available(Skills)", "',' missing after list name in $+available"},
        {"$+inlist(Nope, x)", "'Nope' is not a list name."},
        {"$+inlist(Skills, )", "Item name missing in $+inlist"},
        {"$+available(Skills, )", "Can't find data sheet list Skills for Skills."},
        {"$+listCount()", "')' missing after list name in $+listCount"},
        {"$+selectedIndex( )", "')' missing after list name in $+selectedIndex"},
        {"$+randselect(Nope)", "'Nope' is not a list name."},
        {"$+value(Skills)", "'.' missing after list name in $+value"},
        {"$+value(Skills.Swim, Cost)", "Can't find data sheet list Skills for Skills."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        DialogSeam seam;
        seam.expectMessage(c.message).press(IDOK);
        EXPECT_EQ(f.expand(c.text), "<error>");
        // Exactly one message must appear for a bad call. ASSERT stops the test here if there is
        // none, before the next line reads the first element.
        ASSERT_EQ(seam.messages().size(), 1u);
        EXPECT_EQ(seam.messages()[0].text, c.message);
    }
}

TEST(ScriptExpand, NothingIsCutSilently)
{
    ExpandFixture f;
    // Two copies and the space between them make 60001 characters.
    f.set(f.table, "long", makeStringValue(_strdup(std::string(30000, 'a').c_str())));
    f.set(f.table, "word", makeStringValue(_strdup("abcdefghijklmnopqrstuvwxyz")));
    {
        // Pass 1 fills the work buffer.
        DialogSeam seam;
        seam.expectMessage("Expression overflow").press(IDOK);
        EXPECT_EQ(f.expand("$$long $$long"), "<error>");
    }
    {
        // Pass 2 would not fit the caller's buffer.
        DialogSeam seam;
        seam.expectMessage("Expression overflow").press(IDOK);
        // The text itself takes 10 characters and fits, but the result needs 4 + 26 = 30 plus the
        // terminator, more than the 16 bytes given.
        EXPECT_EQ(f.expand("x = $$word", 16), "<error>");
    }
    {
        // Today's date in the user's pattern (which another test program may be changing
        // meanwhile): only a date of ten characters or more overflows a buffer that holds
        // the text asking for it; a shorter one comes back whole.
        char today[128] = "";
        GetDateFormatA(LOCALE_USER_DEFAULT, DATE_SHORTDATE, nullptr, nullptr, today, sizeof today);
        DialogSeam seam;
        // "$+date(x)" has 9 characters and fills the 10 bytes with its terminator, so a date of 9
        // still fits and one of 10 does not.
        if (strlen(today) >= 10) {
            seam.expectMessage("Expression overflow").press(IDOK);
            EXPECT_EQ(f.expand("$+date(x)", 10), "<error>");
        } else {
            EXPECT_EQ(f.expand("$+date(x)", 10), today);
        }
    }
    // The counterpart that fits: 2 + 26 = 28 characters and the terminator take 29 of the 35
    // bytes.
    EXPECT_EQ(f.expand("x=$$word", 35), "x=abcdefghijklmnopqrstuvwxyz");
}

TEST(ScriptExpand, NamesAndListMembers)
{
    char name[8];
    // readScriptName copies the name and returns the position just after it. Seven characters fit
    // in the buffer here, so the ten of "abcdefghij" give null instead of a shortened name. An @
    // counts as part of the name at the start only, so "a@b" stops before it.
    EXPECT_STREQ(readScriptName("@abc_1 x", name, sizeof name), " x");
    EXPECT_STREQ(name, "@abc_1");
    EXPECT_EQ(readScriptName("abcdefghij", name, sizeof name), nullptr);
    EXPECT_STREQ(readScriptName("a@b", name, sizeof name), "@b");

    ScriptSheet sheet;
    SheetList* list = sheet.addList("Skills", {{"Climb", ""}});
    Item* sublist = newItem(ITEM_SUBLIST);
    dupOptionalText(&sublist->name, "Swim");
    Item* member = newItem(ITEM_ORDINARY);
    dupOptionalText(&member->name, "Dive");
    sublist->firstChild = member;
    list->items->next = sublist;
    // The search ignores case and goes into sublists, but passes over a sublist's own name.
    EXPECT_EQ(findListItemByName(list->items, "dive"), member);
    EXPECT_EQ(findListItemByName(list->items, "Swim"), nullptr);
    EXPECT_EQ(findListItemByName(list->items, "Climb"), list->items);
}

}   // namespace
