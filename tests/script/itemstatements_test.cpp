/*
 * Drives the script statements that add, change and delete items and their options, then checks
 * the resulting sheet. The statements work through a current item: add makes its new item the one
 * that later option, set and deleteitem statements act on, and resetcurrentitem puts the script's
 * own item in that place. Tests start scripts in three ways: crew.run passes no item, runText
 * hands over one of the sheet's items, and runConvertScript carries an old sheet into a new one.
 * Failing scripts show a message box, whose answer must be queued in the DialogSeam before the
 * run.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "items/itemlinks.h"
#include "script/convertmarks.h"
#include "script/scriptexpand.h"
#include "scriptitemsheet.h"
#include "services/appstate.h"
#include "support/dialogseam.h"

namespace {

// The expected text is in the form crew.names gives: names joined by ", ", with a sublist's items
// in braces after its name, as in Crafts{Carving, Weaving}.
struct SheetCase {
    const char* script;
    const char* list;       // the list checked afterwards
    const char* expected;   // its items afterwards
};

}   // namespace

TEST(ScriptAddItem, CopiesItemsFromTheDataSheetIntoTheNamedList)
{
    // Gear starts with Rope and Spells starts empty. Gear:Magic.Fire takes Fire from the category
    // Magic and puts it into Gear. Two single quotes inside the brackets become one double quote.
    // $$x is replaced by the text of x before the name is read, so the statement becomes add
    // Gear.Oar. Adding a parent such as Crafts brings its children along.
    const SheetCase cases[] = {
        {"add Gear.Lamp;", "Gear", "Rope, Lamp"},
        {"add Gear.Lamp [Storm ''Lamp''];", "Gear", "Rope, Storm \"Lamp\""},
        {"add Gear:Magic.Fire;", "Gear", "Rope, Fire"},
        {"add Spells.Frost; addnoauto Spells.Fire;", "Spells", "Frost, Fire"},
        {"add Skills.Crafts [Crafts];", "Skills",
         "Riding, Swimming, Crafts{Carving, Weaving}, Lore, Crafts{Carving, "
         "Weaving}"},
        {"x = \"Oar\";\r\nadd Gear.$$x;", "Gear", "Rope, Oar"},
        {"add \"Gear.Oar\";", "Gear", "Rope, Oar"},
        // add runs the item's automatic items; addnoauto leaves them out.
        {"add Gear.Kit;", "Gear", "Rope, Kit, Oar"},
        {"addnoauto Gear.Kit;", "Gear", "Rope, Kit"},
    };
    for (const SheetCase& c : cases) {
        SCOPED_TRACE(c.script);
        // Each case needs a sheet of its own, since the expected texts count from the starting
        // lists.
        ScriptItemSheet crew;
        DialogSeam seam;
        EXPECT_EQ(crew.run(c.script), 1);
        EXPECT_EQ(crew.names(c.list), c.expected);
        EXPECT_TRUE(crew.sheet->flags & SHEET_CHANGED);
    }
}

// An added item must point to the sheet and list that now hold it, and keep its data sheet name
// even when it is renamed.
TEST(ScriptAddItem, TheNewItemIsTheSheetsAndRemembersWhereItCameFrom)
{
    ScriptItemSheet crew;
    DialogSeam seam;
    ASSERT_EQ(crew.run("add Gear:Magic.Fire [Torch]; add Gear.Lamp;"), 1);
    Item* torch = crew.top("Gear", "Torch");
    ASSERT_NE(torch, nullptr);
    EXPECT_EQ(torch->sheet, crew.sheet);
    EXPECT_EQ(torch->list, crew.list("Gear"));
    EXPECT_STREQ(torch->original, "Fire");
    // The category is remembered when the script names one after ':'. Lamp, added without one, has
    // none.
    EXPECT_STREQ(torch->origCat, "Magic");
    EXPECT_DOUBLE_EQ(torch->cost, 5);
    Item* lamp = crew.top("Gear", "Lamp");
    ASSERT_NE(lamp, nullptr);
    EXPECT_EQ(lamp->origCat, nullptr);
    // The list total follows the added items: Rope 1, Torch 5, Lamp 2.
    EXPECT_DOUBLE_EQ(crew.list("Gear")->total, 8);
}

// Frost has no level, so 2 + 5 goes to the cost and the level stays null.
TEST(ScriptAddItem, AValueOnAnItemWithoutVariableBecomesItsCost)
{
    ScriptItemSheet crew;
    DialogSeam seam;
    ASSERT_EQ(crew.run("add Spells.Frost = 2 + 5;"), 1);
    Item* frost = crew.top("Spells", "Frost");
    ASSERT_NE(frost, nullptr);
    EXPECT_DOUBLE_EQ(frost->cost, 7);
    EXPECT_EQ(frost->level, nullptr);
    // A text value goes through the item's lookup array first.
    ASSERT_EQ(crew.run("add Skills.Lore [Old Lore] = \"high\";"), 1);
    Item* lore = crew.top("Skills", "Old Lore");
    ASSERT_NE(lore, nullptr);
    // The lookup turns "high" into 3. The new name in brackets doesn't get in the way of it.
    EXPECT_DOUBLE_EQ(lore->cost, 3);
}

TEST(ScriptAddItem, BadReferencesFailWithTheirMessageAndAddNothing)
{
    struct Case {
        const char* script;
        const char* message;
    };
    // Each script breaks at a different part of the statement: the period, the list, the new name,
    // the category and the value.
    const Case cases[] = {
        {"add Gear Lamp;", "Period missing between list and item names"},
        {"add Nowhere.Lamp;", "'Nowhere' is not a list name."},
        {"add Gear.Lamp [Big;", "Missing ']' in new name"},
        {"add Gear:Wands.Lamp;", "Can't find data sheet list Wands for Gear."},
        {"add Gear.Lamp = 1 +;", "Error in assignment"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        ScriptItemSheet crew;
        DialogSeam seam;
        seam.expectMessage(c.message).press(IDOK);
        EXPECT_EQ(crew.run(std::string("\r\n") + c.script), 0);
        ASSERT_FALSE(seam.messages().empty());
        EXPECT_NE(seam.messages()[0].text.find("File: test.scp, line: 2"), std::string::npos)
            << seam.messages()[0].text;
        // Even the last case, whose reference is good and whose value is not, leaves no Lamp
        // behind.
        EXPECT_EQ(crew.names("Gear"), "Rope");
    }
}

// The message box is a question here. OK adds an item with the bare name and lets the script go
// on; Cancel stops the run.
TEST(ScriptAddItem, AnItemTheDataSheetLacksIsAddedPlainUnlessCancelled)
{
    for (int button : {IDOK, IDCANCEL}) {
        ScriptItemSheet crew;
        DialogSeam seam;
        seam.expectMessage("Can't find 'Anvil' in list Gear.").press(button);
        EXPECT_EQ(crew.run("add Gear.Anvil; done = 1;"), button == IDOK ? 1 : 0);
        EXPECT_EQ(crew.names("Gear"), button == IDOK ? "Rope, Anvil" : "Rope");
        EXPECT_EQ(scriptVariable(crew.sheet, "done"), button == IDOK ? "1" : "<none>");
    }
}

TEST(ScriptAddItem, AFullListRefusesMoreItems)
{
    ScriptItemSheet crew;
    DialogSeam seam;
    seam.expectMessage("The script attempted to add too many items to the list 'Gear'. The limit is 3.").press(IDOK);
    EXPECT_EQ(crew.run("add Gear.Lamp;\r\nadd Gear.Oar;\r\nadd Gear.Lamp;"), 0);
    EXPECT_EQ(crew.names("Gear"), "Rope, Lamp, Oar");
    EXPECT_NE(seam.messages().at(0).text.find("line: 3"), std::string::npos);
}

TEST(ScriptOptions, OptionStatementsGiveTheLastItemAddedItsOptions)
{
    struct Case {
        const char* script;
        const char* options;   // of the Lamp added
    };
    // An option without a value takes the one from its definition, as Keen takes sharp. The name
    // in brackets is shown in place of the defined one, and the value is worked out first, so 2 *
    // 3 gives 6.
    const Case cases[] = {
        {"add Gear.Lamp; option Keen;", "Keen=sharp"},
        {"add Gear.Lamp; option Keen = \"bright\"; option Marked;", "Keen=bright, Marked=plain"},
        {"add Gear.Lamp; option Keen [Very ''Keen''] = 2 * 3;", "Very \"Keen\"=6"},
        // In script mode `option` sets the one instance; `addoption` always adds one.
        {"add Gear.Lamp; option Keen = 1; option Keen = 2;", "Keen=2"},
        {"add Gear.Lamp; addoption Keen = 1; addoption Keen = 2;", "Keen=1, Keen=2"},
        {"add Gear.Lamp; option Keen = $@@x;", "Keen=0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        ScriptItemSheet crew;
        DialogSeam seam;
        EXPECT_EQ(crew.run(c.script), 1);
        // The options are listed in the order of the item's chain, so this checks order as well as
        // names and values.
        EXPECT_EQ(ScriptItemSheet::options(crew.top("Gear", "Lamp")), c.options);
    }
}

// A conversion (not in script mode, autoconversion on) sets a further instance for each
// option statement of the same name; the conversion may turn that off.
TEST(ScriptOptions, AConversionTakesTheNextInstanceNotYetSet)
{
    struct Case {
        const char* statements;
        const char* options;
    };
    // Both scripts set Keen twice. With autoconversion on, the second statement makes a second
    // instance; with 0 it sets the first one again, and 2 replaces 1.
    const Case cases[] = {
        {"add Gear.Lamp; option Keen = 1; option Keen = 2;", "Keen=1, Keen=2"},
        {"autoconversion 0; add Gear.Lamp; option Keen = 1; option Keen = 2;", "Keen=2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.statements);
        ScriptItemSheet crew;
        // A conversion needs two sheets, an old one to read from and crew.sheet as the new one.
        Sheet* old = crew.another();
        TempFolder folder;
        // The converter takes a path, not a text, so the script is written to a file in a folder
        // that lives through the call. The two lines put in front are the header of a conversion
        // script, its version and its game systems.
        std::string script = folder.write(
            "opt.cnv",
            std::string("\"Conversion script v. 1\"\r\ngamesystem \"Tallyhold\" \"Tallyhold\"\r\n") + c.statements);
        DialogSeam seam;
        ASSERT_EQ(runConvertScript(old, crew.sheet, script.c_str(), 0, nullptr, 0), 1);
        EXPECT_EQ(ScriptItemSheet::options(crew.top("Gear", "Lamp")), c.options);
    }
}

// The qualifier goes to the option set just before it, here Keen. Marked, set afterwards, stays
// without one.
TEST(ScriptOptions, AQualifierFollowsItsOptionAndNothingElse)
{
    ScriptItemSheet crew;
    DialogSeam seam;
    ASSERT_EQ(crew.run("add Gear.Lamp; option Keen; optqualifier \"hooded\"; option Marked;"), 1);
    Item* lamp = crew.top("Gear", "Lamp");
    ASSERT_NE(lamp, nullptr);
    // Options form a chain through next in the order they were set: Keen first, then Marked.
    ASSERT_NE(lamp->options, nullptr);
    EXPECT_STREQ(lamp->options->qual, "hooded");
    EXPECT_EQ(lamp->options->next->qual, nullptr);
    // Renamed options keep the name of their definition.
    ASSERT_EQ(crew.run("add Gear.Oar; option Marked [Branded];"), 1);
    Item* oar = crew.top("Gear", "Oar");
    ASSERT_NE(oar, nullptr);
    // Later lookups by definition need the old name, so a rename changes name and leaves original
    // alone.
    EXPECT_STREQ(oar->options->name, "Branded");
    EXPECT_STREQ(oar->options->original, "Marked");
}

// An option's adjustment is part of the item's total cost, so applying it twice, or removing it
// without applying it again, would show there.
TEST(ScriptOptions, AnAddedOptionAdjustsTheItemOnce)
{
    ScriptItemSheet crew;
    DialogSeam seam;
    ASSERT_EQ(crew.run("add Spells.Fire; option Bonus = 2;"), 1);
    Item* fire = crew.top("Spells", "Fire");
    ASSERT_NE(fire, nullptr);
    // This is the total with Bonus applied a single time, and serves as the measure for the run
    // below.
    double once = fire->totalCost;
    // Setting the option again and changing the item leave the adjustments paired.
    ASSERT_EQ(runText(crew.sheet, "resetcurrentitem; option Bonus = 2;\r\nset $@cost = 5;", nullptr, fire), 1);
    EXPECT_DOUBLE_EQ(fire->totalCost, once);
    EXPECT_EQ(ScriptItemSheet::options(fire), "Bonus=2");
}

TEST(ScriptOptions, ErrorsNameTheStatementsLine)
{
    struct Case {
        const char* script;
        const char* message;
    };
    // optqualifier is recognised only after an option: straight after add it is an unknown
    // command, while after option Keen its expression is read and found bad.
    const Case cases[] = {
        {"option Keen;", "No current item for option"},
        {"add Gear.Lamp;\r\noption Nope;", "Cannot find option Nope in data sheet"},
        {"add Gear.Lamp;\r\noption Keen [Sharp;", "Missing ']' in new option name"},
        {"add Gear.Lamp;\r\noption Keen = 1 +;", "Bad expression in option: 1 +."},
        {"add Gear.Lamp;\r\noptqualifier 1;", "Unknown command: optqualifier"},
        {"add Gear.Lamp; option Keen;\r\noptqualifier 1 +;", "Bad expression in optqualifier: 1 +."},
        {"optioncategory Keen = 1;", "Cannot set option data: there is no current item."},
        {"add Gear.Lamp;\r\noptioncategory Keen 1;", "'=' missing for setting option data."},
        {"add Gear.Lamp;\r\noptionitemref Keen = 1;", "optioncategory: cannot find option named Keen"},
        {"add Gear.Lamp; option Keen;\r\noptiondisplayoutput Keen = 1 +;", "Bad expression in optioncategory: 1 +."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        ScriptItemSheet crew;
        DialogSeam seam;
        seam.expectMessage(c.message).press(IDOK);
        EXPECT_EQ(crew.run(c.script), 0);
        ASSERT_FALSE(seam.messages().empty());
        // The faulty statement comes last, so its line follows from the text: 1 for a script
        // without a line break, 2 for the others, which have one.
        int line = std::string(c.script).find("\r\n") == std::string::npos ? 1 : 2;
        EXPECT_NE(seam.messages()[0].text.find("line: " + std::to_string(line)), std::string::npos)
            << seam.messages()[0].text;
    }
}

// The three statements find an option of the current item by name, so they can reach Keen after
// Marked has been set.
TEST(ScriptOptions, OptionDataSetsCategoryOutputAndReference)
{
    ScriptItemSheet crew;
    DialogSeam seam;
    ASSERT_EQ(crew.run("add Gear.Lamp; option Keen; option Marked;\r\n"
                       "optioncategory Keen = \"Light\";\r\n"
                       "optiondisplayoutput Marked = 0;\r\n"
                       "optionitemref Keen = \"Gear.Rope\";"),
              1);
    Item* lamp = crew.top("Gear", "Lamp");
    ASSERT_NE(lamp, nullptr);
    EXPECT_STREQ(lamp->options->cat, "Light");
    EXPECT_STREQ(lamp->options->itemRef, "Gear.Rope");
    // The flag is the reverse of the value in the script: 0 sets OPT_NOPRINT, 1 clears it.
    EXPECT_TRUE(lamp->options->next->flags & OPT_NOPRINT);
    // This is a new run, in which nothing has been added, so Lamp is handed over as the script's
    // item and resetcurrentitem makes it current.
    ASSERT_EQ(runText(crew.sheet, "resetcurrentitem; optiondisplayoutput Marked = 1;", nullptr, lamp), 1);
    EXPECT_FALSE(lamp->options->next->flags & OPT_NOPRINT);
}

TEST(ScriptDeleteOption, RemovesTheNamedOptionAndItsAdjustment)
{
    ScriptItemSheet crew;
    DialogSeam seam;
    ASSERT_EQ(crew.run("add Spells.Fire;"), 1);
    Item* fire = crew.top("Spells", "Fire");
    ASSERT_NE(fire, nullptr);
    // Taken before any option is set, so that the total after the deletion can be compared with
    // it.
    double plain = fire->totalCost;
    // Keen is there to show that the deletion takes out the named option and leaves its neighbour.
    ASSERT_EQ(runText(crew.sheet, "resetcurrentitem; option Bonus = 2; option Keen;", nullptr, fire), 1);
    ASSERT_EQ(runText(crew.sheet, "deleteoption Bonus;", nullptr, fire), 1);
    EXPECT_EQ(ScriptItemSheet::options(fire), "Keen=sharp");
    // The total returns to its first value although Keen is still set, so Bonus took its own
    // adjustment with it.
    EXPECT_DOUBLE_EQ(fire->totalCost, plain);

    seam.expectMessage("Option Bonus not found on item Fire").press(IDOK);
    // Bonus is gone by now, so the same statement that worked above fails with a message.
    EXPECT_EQ(runText(crew.sheet, "deleteoption Bonus;", nullptr, fire), 0);
}

// An item added in the same run takes precedence; without one, deleteitem takes the item the
// script runs for.
TEST(ScriptDeleteItem, RemovesTheLastItemAddedOrTheCurrentItem)
{
    ScriptItemSheet crew;
    DialogSeam seam;
    ASSERT_EQ(crew.run("add Gear.Lamp; add Gear.Oar; deleteitem; x = 1;"), 1);
    EXPECT_EQ(crew.names("Gear"), "Rope, Lamp");
    // With nothing added the script's own item goes.
    Item* swimming = crew.top("Skills", "Swimming");
    // The statement works at the end of the text without a ';'. The pointer is not used again
    // afterwards, as the item has left the sheet.
    ASSERT_EQ(runText(crew.sheet, "deleteitem", nullptr, swimming), 1);
    EXPECT_EQ(crew.names("Skills"), "Riding, Crafts{Carving, Weaving}, Lore");
    EXPECT_TRUE(seam.messages().empty());
    // The list's total follows.
    EXPECT_DOUBLE_EQ(crew.list("Gear")->total, 3);
}

// There are two refusals: no item at all, and an item of the old sheet during a conversion.
TEST(ScriptDeleteItem, RefusesWhatItMayNotDelete)
{
    ScriptItemSheet crew;
    DialogSeam seam;
    seam.expectMessage("No item to delete").press(IDOK);
    EXPECT_EQ(crew.run("deleteitem;"), 0);
    // In a conversion the old sheet's items stay where they are.
    Sheet* old = crew.another();
    TempFolder folder;
    // Inside foreach, resetcurrentitem makes the old sheet's item current, so deleteitem would act
    // on Rope if it weren't refused.
    std::string script = folder.write("del.cnv",
                                      "\"Conversion script v. 1\"\r\ngamesystem \"Tallyhold\" \"Tallyhold\"\r\n"
                                      "foreach (Gear)\r\nresetcurrentitem;\r\ndeleteitem;\r\nendforeach\r\n");
    seam.expectMessage("May delete only items that have been added.").press(IDOK);
    EXPECT_EQ(runConvertScript(old, crew.sheet, script.c_str(), 0, nullptr, 0), 0);
    // Index 1 is Gear on the old sheet. It is read directly, because crew.names looks at the new
    // one.
    EXPECT_EQ(ScriptItemSheet::chainNames(old->lists[1].items), "Rope");
}

// Plain names set the item the script runs for; names with $@ set the last item added.
TEST(ScriptSet, SetsAttributesOfTheCurrentItemOrTheLastItemAdded)
{
    ScriptItemSheet crew;
    DialogSeam seam;
    Item* riding = crew.top("Skills", "Riding");
    ASSERT_NE(riding, nullptr);
    // Two of these values don't fit their attribute and are passed over without a message: the
    // number 12 leaves notes at "on foot", and 1.5, not a whole number, leaves autoParent at 0.
    ASSERT_EQ(runText(crew.sheet,
                      "set class = \"Beast\"; set alias = \"Ride\"; set origname = \"Horse\";\r\n"
                      "set notes = \"on foot\"; set notes = 12; set req = \"Swimming\"; set uniquevar = 1;\r\n"
                      "set $*autoID = 44; set autoParent = 1.5; set cost = 6;",
                      nullptr, riding),
              1);
    EXPECT_STREQ(riding->className, "Beast");
    EXPECT_STREQ(riding->alias, "Ride");
    EXPECT_STREQ(riding->original, "Horse");
    EXPECT_STREQ(riding->notes, "on foot");
    EXPECT_STREQ(riding->prereq, "Swimming");
    EXPECT_TRUE(riding->flags1 & ITEM_UNIQUEVAR);
    EXPECT_EQ(riding->autoId, 44);
    EXPECT_EQ(riding->autoParent, 0);
    EXPECT_DOUBLE_EQ(riding->cost, 6);
    EXPECT_TRUE(seam.messages().empty());

    // The level is stored as text, so the number 4 is read back as "4". The item must be looked up
    // as Lantern, since the new name has taken the old one's place.
    ASSERT_EQ(crew.run("add Gear.Lamp; set $@name = \"Lantern\"; set $@level = 4;"), 1);
    EXPECT_EQ(crew.names("Gear"), "Rope, Lantern");
    EXPECT_STREQ(crew.top("Gear", "Lantern")->level, "4");
}

TEST(ScriptSet, SwitchesAndErrors)
{
    ScriptItemSheet crew;
    DialogSeam seam;
    // These two preferences belong to the whole program and not to the sheet, so they are kept
    // here and put back after the checks, before the error cases run.
    int rules = appPreferences.applyRules;
    int checks = appPreferences.checkReq;
    // The text "yes" switches a setting on as 1 does, and 0.0 counts as off.
    ASSERT_EQ(crew.run("set constcost = 1; set $@@applyrules = \"yes\"; set $@@checkrequirements = 0.0;"), 1);
    EXPECT_TRUE(crew.sheet->flags2 & SHEET2_CONSTCOST);
    EXPECT_EQ(appPreferences.applyRules, 1);
    EXPECT_EQ(appPreferences.checkReq, 0);
    appPreferences.applyRules = rules;
    appPreferences.checkReq = checks;

    struct Case {
        const char* script;
        const char* message;
        int result;
    };
    // An unknown attribute is the one case that ends with 1: its message is shown and the script
    // goes on to x = 1. The others stop at the set statement.
    const Case cases[] = {
        {"set class \"x\";", "Missing '=' in set", 0},
        {"set class = 1;", "Set may be used only within list or foreach", 0},
        {"set $@class = 1;", "Set $@ may be used only after adding item.", 0},
        {"add Spells.Fire; set $@colour = 1; x = 1;", "Unknown value in set: $@colour", 1},
        {"add Spells.Fire; set $@class = ;", "Expression missing for set", 0},
        {"add Spells.Fire; set $@class = 1 +;", "Error in set expression (may be missing semicolon): 1 +", 0},
        {"add Spells.Fire; set $@varname = 3;", "String required for set varname", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        seam.expectMessage(c.message).press(IDOK);
        EXPECT_EQ(crew.run(c.script), c.result);
    }
    // x was set by the fourth case and is still there after three failing runs, so a failure
    // doesn't clear the variables.
    EXPECT_EQ(scriptVariable(crew.sheet, "x"), "1");
}

TEST(ScriptSet, ExcludeAndResetCurrentItem)
{
    ScriptItemSheet crew;
    DialogSeam seam;
    ASSERT_EQ(crew.run("exclude;"), 1);   // nothing added: nothing happens
    ASSERT_EQ(crew.run("add Gear.Oar; exclude;"), 1);
    EXPECT_TRUE(crew.top("Gear", "Oar")->flags1 & ITEM_EXCLUDED);
    // An excluded item stays in the list but doesn't count: the total is Rope's 1, without Oar.
    EXPECT_DOUBLE_EQ(crew.list("Gear")->total, 1);
    // The script's item becomes the one the item statements act on.
    Item* rope = crew.top("Gear", "Rope");
    // Without resetcurrentitem the option would find no current item, as this run adds none.
    ASSERT_EQ(runText(crew.sheet, "resetcurrentitem; option Keen;", nullptr, rope), 1);
    EXPECT_EQ(ScriptItemSheet::options(rope), "Keen=sharp");
}

// The new items are tied to the last item added, their parent, by its number.
TEST(ScriptAddAutoItems, AddsTheItemsOfATextForTheLastItemAdded)
{
    ScriptItemSheet crew;
    DialogSeam seam;
    // After the text come the variable for the result and then the flags, which are read by name
    // and set on the parent, not on the items added.
    ASSERT_EQ(crew.run("add Spells.Fire; addautoitems \"Magic:Frost\", r, dontmarkauto, DeleteAuto;"), 1);
    EXPECT_EQ(crew.names("Spells"), "Fire, Frost");
    EXPECT_EQ(scriptVariable(crew.sheet, "r"), "1");
    Item* fire = crew.top("Spells", "Fire");
    ASSERT_NE(fire, nullptr);
    EXPECT_TRUE(fire->flags1 & ITEM_DONTMARKAUTO);
    EXPECT_TRUE(fire->flags2 & ITEM2_DELETEAUTO);
    // This link is what marks Frost as an automatic item of Fire.
    EXPECT_EQ(crew.top("Spells", "Frost")->autoParent, fire->autoId);

    seam.expectMessage("Unknown flag for addautoitems: often").press(IDOK);
    EXPECT_EQ(crew.run("add Spells.Fire; addautoitems \"Magic:Frost\", r, often;"), 0);
    seam.expectMessage("No current item to add automatic items for").press(IDOK);
    // Earlier runs added Fire, yet this one has no current item: the last item added doesn't carry
    // over from one run to the next.
    EXPECT_EQ(crew.run("addautoitems \"Magic:Frost\";"), 0);
}
