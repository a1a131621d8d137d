// The built-ins that reach a sheet and its game system, called as expression texts in
// the sheet's own variables: game-system variables, configuration parameters, the
// sheet's path, keyed text files, item data stores, help keywords and sorting.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "lang/symtab.h"
#include "model/gamesystem.h"
#include "model/itemdata.h"
#include "model/itemfind.h"
#include "model/keyedfile.h"
#include "services/settings.h"
#include "support/dialogseam.h"
#include "support/filetestutil.h"
#include "tests/lang/builtintestutil.h"
#include "tests/lang/exprtestutil.h"

namespace {

// Gives the elements in order, separated by spaces and with their type letters, such as "i:1
// r:2.5". An absent or non-array variable gives a marker text, which keeps it apart from an empty
// array's empty string.
std::string elements(SymbolTable* table, const char* name)
{
    Variable* v = findVariable(table, name);
    if (!v || v->kind != VAR_ARRAY)
        return "<no array>";
    std::string out;
    for (int i = 0; i < v->count; i++)
        out += (i ? " " : "") + showExprValue(v->elements[i]);
    return out;
}

// A sheet of the game system "Glasswater" with a variables table of its own, in a
// sandboxed store and source folder.
class SheetBuiltins : public testing::Test {
protected:
    void SetUp() override
    {
        // Emptying the list first means that no variables or categories of an earlier test are
        // found under the same name.
        freeGameSystems();
        gs = findGameSystem("Glasswater", &gameSystems);
        sheet.gameSystem = gs;
        strcpy(sheet.gameSystemName, "Glasswater");
        sheet.symbols = newSymbolTable();
        // This link leads from a variables table to its sheet. The tests that evaluate in a table
        // without one get i:0 from the same built-ins.
        sheet.symbols->owner = &sheet;
    }
    void TearDown() override
    {
        freeSymbolTable(sheet.symbols);
        // The sandbox is a member and goes after TearDown has run, so the text files are closed
        // while its folder still exists.
        closeTextSectionFiles();
        freeGameSystems();
    }
    std::string eval(const char* text) { return evalExpr(sheet.symbols, text); }

    SettingsSandbox sandbox;
    GameSystem* gs = nullptr;
    Sheet sheet{};
};

TEST_F(SheetBuiltins, ConfigurationParameters)
{
    HKEY key = openSettingsKey();
    // Parameters are stored as text, and the type is decided on reading. Leading spaces are
    // skipped and reading stops where the number ends, so "1-2" gives the integer 1 and "1.2.3"
    // the real 1.2; "abc" has no number and stays a string.
    const char* stored[][2] = {{"Spaced", " 12"}, {"Half", "1.5"}, {"Range", "1-2"},
                               {"Word", "abc"},   {"Neg", "-3"},   {"Dots", "1.2.3"}};
    for (auto& s : stored)
        writeSettingString(key, "ConfigParams\\Glasswater", s[0], s[1]);
    closeSettingsKey(key);
    // The order counts: later rows read what earlier ones stored. Names match without regard to
    // case, and an unknown one reads as 0.
    const ExprCase cases[] = {
        {"configparam('Spaced')", "i:12"},   {"configparam('half')", "r:1.5"},
        {"configparam('Range')", "i:1"},     {"configparam('Word')", "s:abc"},
        {"configparam('Neg')", "i:-3"},      {"configparam('Dots')", "r:1.2"},
        {"configparam('Missing')", "i:0"},   {"setconfigparam('Word', 'xyz')", "i:1"},
        {"configparam('WORD')", "s:xyz"},    {"setconfigparam('Count', 7)", "i:1"},
        {"configparam('Count') + 1", "i:8"},
    };
    for (const ExprCase& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(eval(c.text), c.expected);
    }
    // Without a sheet nothing is read or written.
    TestTable alone;
    EXPECT_EQ(evalExpr(alone, "configparam('Word')"), "i:0");
    EXPECT_EQ(evalExpr(alone, "setconfigparam('Word', 'q')"), "i:0");
    // Still the value set through the sheet, so the 'q' above was not stored.
    EXPECT_EQ(eval("configparam('Word')"), "s:xyz");
}

TEST_F(SheetBuiltins, GameSystemVariables)
{
    // Run in order, since the reads depend on the writes before them: Level is set to 5 and then
    // doubled to 10. A name that is not a string is refused with 0 for reading and writing alike.
    const ExprCase cases[] = {
        {"setglobal('Level', 5)", "i:1"}, {"getglobal('level') * 2", "i:10"},
        {"getglobal('Fresh')", "i:0"},    {"setglobal('Name', concat('Ar', 'wen'))", "i:1"},
        {"getglobal('name')", "s:Arwen"}, {"getglobal(3)", "i:0"},
        {"setglobal(3, 1)", "i:0"},
    };
    for (const ExprCase& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(eval(c.text), c.expected);
    }
    // They live in the game system's table, not the sheet's.
    EXPECT_NE(findVariable(gs->symbols, "Level"), nullptr);
    // Fresh was read but never set, so reading an unknown name creates the variable.
    EXPECT_NE(findVariable(gs->symbols, "Fresh"), nullptr);
    EXPECT_EQ(findVariable(sheet.symbols, "Level"), nullptr);
    TestTable alone;
    EXPECT_EQ(evalExpr(alone, "getglobal('Level')"), "i:0");
    EXPECT_EQ(evalExpr(alone, "setglobal('Level', 1)"), "i:0");
}

TEST_F(SheetBuiltins, PathsAndKeyedTexts)
{
    // The path is still empty here, and that reads as 0, not as an empty string.
    EXPECT_EQ(eval("getfilepath(0)"), "i:0");
    strcpy(sheet.path, "C:\\chars\\hero.chr");
    // Backslashes come back as forward slashes.
    EXPECT_EQ(eval("getfilepath(0)"), "s:C:/chars/hero.chr");

    // A line of === starts a section, the next line is its title and the rest its text. The blank
    // line after Dragons and the line break after Scaly. are not part of the extracted text.
    sandbox.folder().write("lore.txt",
                           "===\r\nDragons\r\n\r\nLarge.\r\nScaly.\r\n===\r\nEmpty\r\n===\r\nElves\r\nTall.\r\n");
    // An empty section and an absent one both extract as 0; textsectionexists is what tells them
    // apart.
    const ExprCase cases[] = {
        {"extracttext('lore.txt', 'dragons')", "s:Large.\r\nScaly."},
        {"extracttext('lore.txt', 'Empty')", "i:0"},
        {"extracttext('lore.txt', 'Dwarves')", "i:0"},
        {"extracttext('missing.txt', 'Elves')", "i:0"},
        {"textsectionexists('lore.txt', 'ELVES')", "i:1"},
        {"textsectionexists('lore.txt', 'Empty')", "i:1"},
        {"textsectionexists('lore.txt', 'Dwarves')", "i:0"},
    };
    for (const ExprCase& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(eval(c.text), c.expected);
    }
}

TEST_F(SheetBuiltins, ItemDataStores)
{
    // The zeroed memory leaves next and itemData null. Weapons gets its data below, while Armour
    // keeps the null and so stands for a category without any stores.
    auto* category = static_cast<Category*>(calloc(1, sizeof(Category)));
    strcpy(category->name, "Weapons");
    category->itemData = new ItemDataMap();
    ItemDataTable* blades = category->itemData->getTable("Blades");
    category->itemData->getTable("Hafted");
    ItemDataEntry* dirk = blades->addEntry(1, "");
    dirk->addPair("name", "Dirk");
    dirk->addPair("reach", "1");
    ItemDataEntry* saber = blades->addEntry(1, "");
    saber->addPair("name", "Saber");
    saber->addPair("reach", "2");
    auto* plain = static_cast<Category*>(calloc(1, sizeof(Category)));
    strcpy(plain->name, "Armour");
    category->next = plain;
    gs->categories = category;
    for (const char* name : {"names[]", "values[]", "keys[]"})
        ASSERT_NE(defineArray(sheet.symbols, name, "'old'"), nullptr);

    struct Case {
        const char* text;
        const char* expected;
        const char* array;   // an array to look at afterwards, or null
        const char* elements;
    };
    // The number and kind of the arguments select the form. Two list the table names, and four
    // collect one field into an array or join it with a separator. Five look up one record: where
    // name is SABER, reach is 2. Six fill two parallel arrays. An argument count that fits no form
    // gives -5, and an argument of the wrong kind gives -6.
    const Case cases[] = {
        {"getdatastore('Weap', names)", "i:2", "names", "s:Blades s:Hafted"},
        {"getdatastore('Weapons', 'Blades', 'reach', values)", "i:2", "values", "i:1 i:2"},
        {"getdatastore('Weapons', 'blades', 'name', ', ')", "s:Dirk, Saber", nullptr, nullptr},
        {"getdatastore('Weapons', 'Blades', 'name', 'SABER', 'reach')", "s:2", nullptr, nullptr},
        {"getdatastore('Weapons', 'Blades', 'name', 'Mace', 'reach')", "i:0", nullptr, nullptr},
        {"getdatastore('Weapons', 'Blades', 'name', keys, 'reach', values)", "i:2", "keys", "s:Dirk s:Saber"},
        // The six-argument form finds its category by the exact name only.
        {"getdatastore('Weap', 'Blades', 'name', keys, 'reach', values)", "i:0", "keys", "s:old"},
        {"getdatastore('Armour', names)", "i:0", "names", "s:old"},
        {"getdatastore('Nothing', names)", "i:0", nullptr, nullptr},
        {"getdatastore('Weapons')", "e:-5", nullptr, nullptr},
        {"getdatastore('Weapons', 'Blades', 'name')", "e:-5", nullptr, nullptr},
        {"getdatastore('Weapons', 5)", "e:-6", nullptr, nullptr},
        {"getdatastore('Weapons', 'Blades', 'name', keys, 'reach', 5)", "e:-6", nullptr, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // The arrays are reset before each case to the single element 'old'. A call that must
        // leave an array alone then shows s:old, and no case sees another's results.
        for (const char* name : {"names", "values", "keys"}) {
            Variable* v = findVariable(sheet.symbols, name);
            clearArrayVariable(v);
            ExprValue old = makeStringValue(const_cast<char*>("old"));
            ExprValue ignored{};
            // Element numbers start at 1 here, although elements() walks the C array from 0.
            storeArrayElement(v, 1, old, &ignored);
        }
        EXPECT_EQ(eval(c.text), c.expected);
        if (c.array) {
            EXPECT_EQ(elements(sheet.symbols, c.array), c.elements);
        }
    }
}

TEST_F(SheetBuiltins, SortElements)
{
    ASSERT_NE(defineArray(sheet.symbols, "n[]", "3,1,2.5,10,-4"), nullptr);
    ASSERT_NE(defineArray(sheet.symbols, "w[]", "'b','C','a'"), nullptr);
    // 1 sorts upwards and 0 downwards. Integers and reals are compared by value and keep their
    // types, so 2.5 lands between 1 and 3 and is still a real.
    EXPECT_EQ(eval("sortelements(n, 1)"), "i:5");
    EXPECT_EQ(elements(sheet.symbols, "n"), "i:-4 i:1 r:2.5 i:3 i:10");
    EXPECT_EQ(eval("sortelements(n, 0)"), "i:5");
    EXPECT_EQ(elements(sheet.symbols, "n"), "i:10 i:3 r:2.5 i:1 i:-4");
    EXPECT_EQ(eval("sortelements(w, 0)"), "i:3");
    // Letter case is ignored: by character codes the capital C would come last in a downward sort,
    // not first.
    EXPECT_EQ(elements(sheet.symbols, "w"), "s:C s:b s:a");
    EXPECT_EQ(eval("sortelements(5, 1)"), "e:-6");
}

TEST_F(SheetBuiltins, HelpKeywordsNeedASheet)
{
    DialogSeam seam;
    // Keywords are the names before the = in the [Index] section, and they are found whatever
    // their case.
    sandbox.folder().write("sheet.help", "[Index]\r\nHealing=heal.html\r\n");
    strcpy(sheet.help, "sheet.help");
    EXPECT_EQ(eval("helpkeywordavailable('healing')"), "i:1");
    EXPECT_EQ(eval("helpkeywordavailable('Poison')"), "i:0");
    TestTable alone;
    EXPECT_EQ(evalExpr(alone, "helpkeywordavailable('Healing')"), "i:0");
    // A help file that does not exist gives 0, just like an unknown keyword.
    strcpy(sheet.help, "absent.hlp");
    EXPECT_EQ(eval("helpkeywordavailable('Healing')"), "i:0");
}

}   // namespace
