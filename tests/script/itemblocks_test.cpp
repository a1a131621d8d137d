/*
 * Runs scripts against a small sample sheet and checks the statements that move a run to another
 * item, variable scope or file: foreach, item, context, include, exec and runitemscript. Loop
 * tests append each item's name to a script variable and compare the collected text; others look
 * at the sheet's lists afterwards. Variables stay on the sheet between runs, so several checks
 * rely on a value left by an earlier run. The error cases queue the expected message first and
 * then require the run to return 0.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "items/selectionrules.h"
#include "model/searchpath.h"
#include "scriptitemsheet.h"
#include "services/appstate.h"
#include "services/paths.h"
#include "support/dialogseam.h"

namespace {

// Runs the script and gives the names its body collected in `seen`.
std::string collected(ScriptItemSheet& crew, const std::string& script, Item* item = nullptr)
{
    std::string text = "seen = \"\";\r\n" + script;
    EXPECT_EQ(runText(crew.sheet, text, nullptr, item), 1);
    return scriptVariable(crew.sheet, "seen");
}

// The source directory pointed at a folder for the life of the object.
class SourceFolder {
public:
    // The folder member is created before this body runs, so its path is ready to use. On
    // destruction the old directory is put back first, and the folder goes after that.
    SourceFolder() : saved_(sourceDirectory) { sourceDirectory = folder.path; }
    ~SourceFolder() { sourceDirectory = saved_; }
    // A copy would restore the saved directory a second time, at a moment nobody expects, so
    // copying is ruled out.
    SourceFolder(const SourceFolder&) = delete;
    SourceFolder& operator=(const SourceFolder&) = delete;
    TempFolder folder;

private:
    std::string saved_;
};

}   // namespace

TEST(ScriptForeach, VisitsEveryItemOfItsSource)
{
    ScriptItemSheet crew;
    DialogSeam seam;
    struct Case {
        const char* script;
        const char* seen;
    };
    // The prefix picks the source: a bare name or @ walks a list of the sheet, and * walks a
    // category of the data sheet. In the nested case the inner loop appends Rope, and after its
    // endforeach $n is the outer item again, which gives "RopeFire;" and then "RopeFrost;".
    const Case cases[] = {
        // A sublist has its own pass, then its members have theirs, depth first.
        {"foreach (Skills) seen = concat(seen, \"$n;\"); endforeach", "Riding;Swimming;Crafts;Carving;Weaving;Lore;"},
        {"foreach (@Gear) seen = concat(seen, \"$n;\"); endforeach", "Rope;"},
        {"foreach (*Magic) seen = concat(seen, \"$n;\"); endforeach", "Fire;Frost;"},
        {"foreach (Spells) seen = concat(seen, \"$n\"); endforeach\r\nseen = concat(seen, \"after\");", "after"},
        // The items a keyword of the category's items names, in name order.
        {"foreach (*Gear: Tool) seen = concat(seen, \"$n;\"); endforeach", "Lamp;Rope;"},
        {"foreach (*Gear:boat) seen = concat(seen, \"$n;\"); endforeach", "Oar;"},
        {"foreach (*Gear:Sail) seen = concat(seen, \"$n;\"); endforeach", ""},
        // Nested loops keep their own places.
        {"foreach (*Magic) foreach (@Gear) seen = concat(seen, \"$n\"); endforeach seen = concat(seen, \"$n;\"); endforeach",
         "RopeFire;RopeFrost;"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        EXPECT_EQ(collected(crew, c.script), c.seen);
    }
    EXPECT_TRUE(seam.messages().empty());
}

// The same script runs twice over the category with one rule that suppresses Frost. With rules
// applied the loop gives Fire alone, and with the preference off Frost is back, so it was passed
// over and not removed.
TEST(ScriptForeach, OverACategoryTheSheetsRulesPassOverWhatTheyRefuse)
{
    ScriptItemSheet crew;
    DialogSeam seam;
    GameSystem* gs = crew.sheet->gameSystem;
    ASSERT_NE(gs, nullptr);
    Rule* rule = createRule(gs, "Suppress Item", "Rules\\Tallyhold\\Magic", "Magic", "NoFrost", "Frost", "");
    ASSERT_NE(rule, nullptr);
    getRuleTable(gs, "Magic")->add("NoFrost", rule);
    rule->activeUnnamed = true;
    // The preference is global. The checks that follow are EXPECTs, which do not leave the test,
    // so the line that restores it is always reached.
    int applyRules = appPreferences.applyRules;
    const char* script = "foreach (*Magic) seen = concat(seen, \"$n;\"); endforeach";
    appPreferences.applyRules = 1;
    EXPECT_EQ(collected(crew, script), "Fire;");
    appPreferences.applyRules = 0;
    EXPECT_EQ(collected(crew, script), "Fire;Frost;");
    appPreferences.applyRules = applyRules;
}

TEST(ScriptForeach, TheBodyMayRemoveTheItemItIsOnOrTheNextOne)
{
    {
        // Swimming's pass is the one that meets the condition and runs deleteitem. Its name was
        // appended before that, so seen still lists all six items while the sheet ends up with one
        // fewer.
        ScriptItemSheet crew;
        DialogSeam seam;
        // Every pass deletes its own item: the walk goes on with the one after it.
        EXPECT_EQ(collected(crew,
                            "foreach (@Skills) seen = concat(seen, \"$n;\"); "
                            "if (\"$n\" = \"Swimming\") deleteitem; endif endforeach"),
                  "Riding;Swimming;Crafts;Carving;Weaving;Lore;");
        EXPECT_EQ(crew.names("Skills"), "Riding, Crafts{Carving, Weaving}, Lore");
    }
    {
        ScriptItemSheet crew;
        DialogSeam seam;
        // Riding's pass removes Swimming, the next item: it gets no pass.
        Item* swimming = crew.top("Skills", "Swimming");
        // The item block makes Swimming current inside Riding's pass, so deleteitem removes
        // Swimming and not the item the loop is on. The loop has to find its next item after the
        // body has run, or it would step onto a deleted one.
        std::string script =
            "foreach (@Skills) seen = concat(seen, \"$n;\"); "
            "if (\"$n\" = \"Riding\") item (Skills, \"Swimming\") resetcurrentitem; deleteitem; "
            "enditem endif endforeach";
        EXPECT_EQ(collected(crew, script), "Riding;Crafts;Carving;Weaving;Lore;");
        (void)swimming;
        EXPECT_EQ(crew.names("Skills"), "Riding, Crafts{Carving, Weaving}, Lore");
    }
}

TEST(ScriptForeach, EachItemOfADestinationListIsTheLastItemAdded)
{
    ScriptItemSheet crew;
    DialogSeam seam;
    // The script adds nothing itself, so the option can reach Rope only because the loop over the
    // target sheet's list makes its item the last one added.
    ASSERT_EQ(runText(crew.sheet, "foreach (@Gear) option Keen; endforeach"), 1);
    EXPECT_EQ(ScriptItemSheet::options(crew.top("Gear", "Rope")), "Keen=sharp");
}

TEST(ScriptForeach, PutsTheRunStateBackOnEveryWayOut)
{
    ScriptItemSheet crew;
    DialogSeam seam;
    Item* lore = crew.top("Skills", "Lore");
    // The run starts on Lore. Both the loop and the item block make other items current, so $n
    // reads Lore afterwards only if each puts the earlier item back.
    ASSERT_EQ(runText(crew.sheet,
                      "foreach (Skills) x = 1; endforeach\r\nafter = \"$n\";\r\n"
                      "item (*Magic, \"Fire\") endItem\r\nsecond = \"$n\";",
                      nullptr, lore),
              1);
    EXPECT_EQ(scriptVariable(crew.sheet, "after"), "Lore");
    EXPECT_EQ(scriptVariable(crew.sheet, "second"), "Lore");

    // The broken expression ends the run from inside the loop body, before endforeach is reached.
    // The context pointer belongs to the sheet's symbols and outlives the run, so it must be
    // cleared on this path too.
    seam.expectMessage("Error in if expression").press(IDOK);
    EXPECT_EQ(runText(crew.sheet, "foreach (Skills) if (1 +) endif endforeach", nullptr, lore), 0);
    EXPECT_EQ(crew.sheet->symbols->itemContext, nullptr);
}

TEST(ScriptForeach, BadSourcesAndMissingEnds)
{
    struct Case {
        const char* script;
        const char* message;
    };
    // Each kind of source has its own lookup and message. The last case has a valid list but no
    // endforeach, which is reported as the end of the script.
    const Case cases[] = {
        {"foreach (Nowhere) endforeach", "Can't find list window Nowhere"},
        {"foreach (@Nowhere) endforeach", "Can't find list window Nowhere in target character sheet."},
        {"foreach (*Wands) endforeach", "Can't find data list Wands"},
        {"foreach (Skills) x = 1;", "Premature end of script"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        // Each case gets a new sheet, so a failed run cannot affect the next one.
        ScriptItemSheet crew;
        DialogSeam seam;
        seam.expectMessage(c.message).press(IDOK);
        EXPECT_EQ(crew.run(c.script), 0);
    }
}

TEST(ScriptItemBlock, MakesOneItemCurrentForItsBody)
{
    ScriptItemSheet crew;
    DialogSeam seam;
    // Gives Lore a known automatic id for the case that refers to an item as -7.
    crew.top("Skills", "Lore")->autoId = 7;
    struct Case {
        const char* script;
        const char* seen;
    };
    // A text finds an item by name, inside a sublist as well. A negative number is an automatic
    // id, so -7 finds Lore. A positive number is a position in the list's window, which is refused
    // here because the list is not open. The last case shows that an item added by one block can
    // be found by the next.
    const Case cases[] = {
        {"item (Skills, \"Weaving\") seen = \"$n\"; enditem", "Weaving"},
        {"item (Skills, \"Crafts\") seen = \"$n\"; enditem", "Crafts"},
        {"item (Skills, -7) seen = \"$n\"; enditem", "Lore"},
        {"item (Skills, 2.9) seen = \"$n\"; enditem", "<list closed>"},
        {"item (*Magic, \"Frost\") seen = \"$n\"; enditem", "Frost"},
        {"item (Gear, \"Rope\") add Gear.Oar; enditem\r\nitem (Gear, \"Oar\") seen = \"$n\"; enditem", "Oar"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        // The marker stands for a run that should fail: the message is expected and the collected
        // text is not looked at.
        if (std::string(c.seen) == "<list closed>") {
            seam.expectMessage("List Skills is not open and list index specified for item.").press(IDOK);
            EXPECT_EQ(crew.run(c.script), 0);
            continue;
        }
        EXPECT_EQ(collected(crew, c.script), c.seen);
    }
}

// Fire belongs to the data sheet and not to the character, so each statement that would change it
// is refused and stops the run.
TEST(ScriptItemBlock, ADataSheetItemIsReadOnly)
{
    ScriptItemSheet crew;
    DialogSeam seam;
    for (const char* change : {"set level = 2;", "option Keen;", "deleteitem;", "exclude;"}) {
        SCOPED_TRACE(change);
        seam.expectMessage("The current item is read-only and cannot be modified.").press(IDOK);
        EXPECT_EQ(crew.run(std::string("item (*Magic, \"Fire\") ") + change + " enditem"), 0);
    }
    // After the block the sheet's own items may change again.
    ASSERT_EQ(runText(crew.sheet, "item (*Magic, \"Fire\") enditem\r\nset class = \"x\";", nullptr,
                      crew.top("Gear", "Rope")),
              1);
    // The run started on Rope, and the change after enditem reaches it: the read-only state ends
    // together with the block.
    EXPECT_STREQ(crew.top("Gear", "Rope")->className, "x");
}

TEST(ScriptItemBlock, BadReferences)
{
    struct Case {
        const char* script;
        const char* message;
    };
    // The id is reported without its sign, so -99 appears as 99. A data sheet list accepts names
    // but no numbers. The missing enditem is reported with the line its block started on, counted
    // from 1.
    const Case cases[] = {
        {"item (Skills) enditem", "Missing comma after list name in item"},
        {"item (Nowhere, 1) enditem", "Can't find list window Nowhere"},
        {"item (Skills, \"Flying\") enditem", "Found no item Flying in list Skills"},
        {"item (Skills, -99) enditem", "List Skills has no item with auto ID 99."},
        {"item (*Wands, \"x\") enditem", "Can't find data sheet list Wands."},
        {"item (*Magic, 1) enditem", "Item reference must resolve to string when referencing data sheet list Magic"},
        {"item (*Magic, \"Fire\") x = 1;", "Missing enditem (item started on line 1)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        ScriptItemSheet crew;
        DialogSeam seam;
        seam.expectMessage(c.message).press(IDOK);
        EXPECT_EQ(crew.run(c.script), 0);
    }
}

TEST(ScriptContext, RunsOnTheSheetsOwnVariables)
{
    ScriptItemSheet crew;
    DialogSeam seam;
    ASSERT_EQ(crew.run("context (dest) var Morale = 4; endcontext\r\nx = 1;"), 1);
    // Inside the block, var defines the variable among the sheet's own symbols, so it is found
    // there and not among the script's variables.
    EXPECT_EQ(variableText(crew.sheet->symbols, "Morale"), "4");
    EXPECT_EQ(scriptVariable(crew.sheet, "Morale"), "<none>");
    seam.expectMessage("context() requires source or destination indicator").press(IDOK);
    EXPECT_EQ(crew.run("context (elsewhere) endcontext"), 0);
    seam.expectMessage("Missing endcontext (context started on line 2)").press(IDOK);
    EXPECT_EQ(crew.run("\r\ncontext (src) x = 1;"), 0);
}

TEST(ScriptInclude, RunsAnotherFilesStatementsInPlace)
{
    ScriptItemSheet crew;
    SourceFolder source;
    // The three files cover a normal end, an exit halfway and an error on the third line, where
    // the empty second line has to be counted.
    source.folder.write("part.scp", "a = 1;\r\nb = a + 1;\r\n");
    source.folder.write("stop.scp", "a = 1;\r\nexit;\r\nb = 2;\r\n");
    source.folder.write("bad.scp", "a = 1;\r\n\r\nb = 1 +;\r\n");
    DialogSeam seam;
    ASSERT_EQ(crew.run("include part.scp;\r\nc = b + 1;"), 1);
    // part.scp leaves b at 2, which the including script can read, so c becomes 3. The later
    // checks for "3" rely on this value still being there.
    EXPECT_EQ(scriptVariable(crew.sheet, "c"), "3");
    // exit inside the included file ends the whole run as a success.
    ASSERT_EQ(crew.run("include stop.scp;\r\nc = 10;"), 1);
    // Had the including script gone on after the exit, c would now be 10.
    EXPECT_EQ(scriptVariable(crew.sheet, "c"), "3");
    // Errors name the included file and its line; the including script stops.
    seam.expectMessage("File: bad.scp, line: 3").press(IDOK);
    EXPECT_EQ(crew.run("include bad.scp;\r\nc = 20;"), 0);
    EXPECT_EQ(scriptVariable(crew.sheet, "c"), "3");
    seam.expectMessage("Can't open include file missing.scp").press(IDOK);
    EXPECT_EQ(crew.run("include missing.scp;"), 0);
}

TEST(ScriptExec, ReplacesTheRunningScript)
{
    ScriptItemSheet crew;
    SourceFolder source;
    // A script started by exec opens with a version line and the game system it is for, which is
    // checked against the sheet. Included files such as chain.scp carry no such header.
    source.folder.write("next.scp",
                        "\"Conversion script v. 1\"\r\ngamesystem \"Tallyhold\" \"Tallyhold\"\r\n"
                        "add Gear.Lamp;\r\n");
    source.folder.write("other.scp", "\"Conversion script v. 1\"\r\ngamesystem \"Alpha\" \"Beta\"\r\nb = 3;\r\n");
    source.folder.write("chain.scp", "x = 1;\r\nexec next.scp;\r\nadd Gear.Oar;\r\n");
    DialogSeam seam;
    ASSERT_EQ(crew.run("a = 1;\r\nexec next.scp;\r\nadd Gear.Oar;"), 1);
    // Lamp comes from the new script. There is no Oar, because the statement after exec is dropped
    // with the rest of the old text.
    EXPECT_EQ(crew.names("Gear"), "Rope, Lamp");
    // An exec inside an include replaces the whole script: neither text goes on.
    ASSERT_EQ(crew.run("include chain.scp;\r\nadd Gear.Oar;"), 1);
    // The second Lamp is from this run, since adding an item that is already in the list makes
    // another entry. Oar is named after the exec in both chain.scp and the outer script, and
    // neither adds it.
    EXPECT_EQ(crew.names("Gear"), "Rope, Lamp, Lamp");
    // other.scp is for a different game system, so exec refuses it before its statements run. The
    // failure ends the calling script as well, and Gear stays as it was.
    seam.expectMessage("You have attempted to exec a Alpha script on a Tallyhold character sheet.").press(IDOK);
    EXPECT_EQ(crew.run("exec other.scp;\r\nadd Gear.Oar;"), 0);
    EXPECT_EQ(crew.names("Gear"), "Rope, Lamp, Lamp");
}

// From inside a subroutine and a loop the run goes on in the new script as well.
TEST(ScriptExec, UnwindsSubroutinesAndLoops)
{
    ScriptItemSheet crew;
    SourceFolder source;
    source.folder.write("next.scp",
                        "\"Conversion script v. 1\"\r\ngamesystem \"Tallyhold\" \"Tallyhold\"\r\n"
                        "add Gear.Lamp;\r\n");
    DialogSeam seam;
    ASSERT_EQ(crew.run("sub go() { foreach (Skills) exec next.scp; endforeach }\r\ngo();\r\nadd Gear.Oar;"), 1);
    // One Lamp, although Skills has several items: the exec in the first pass abandons the loop
    // and the subroutine, and the Oar after the call is not added either.
    EXPECT_EQ(crew.names("Gear"), "Rope, Lamp");
    EXPECT_EQ(crew.sheet->symbols->itemContext, nullptr);
}

TEST(ScriptRunItemScript, RunsTheScriptOfTheLastItemAdded)
{
    ScriptItemSheet crew;
    DialogSeam seam;
    // Nothing has been added and the run has no item, so there is no script to pick.
    seam.expectMessage("No last item to run item script.").press(IDOK);
    EXPECT_EQ(crew.run("runitemscript"), 0);
    ASSERT_EQ(crew.run("add Gear.Lamp; runitemscript; x = 1;"), 1);   // no script: nothing
    EXPECT_EQ(scriptVariable(crew.sheet, "x"), "1");
    Item* rope = crew.top("Gear", "Rope");
    // The first line is valid and the second is not, which shows how far the item's script gets
    // and which line is reported.
    rope->script = _strdup("y = 5;\r\nz = 1 +;");
    seam.expectMessage("File: Dialog Item script: Rope, line: 2").press(IDOK);
    // This run adds nothing: resetcurrentitem comes first so that runitemscript works on Rope, the
    // item the run was started on.
    EXPECT_EQ(runText(crew.sheet, "resetcurrentitem; runitemscript; w = 1;", nullptr, rope), 0);
    EXPECT_EQ(scriptVariable(crew.sheet, "y"), "5");
    // y keeps the value set before the error, but w is missing: a failure in the item's script
    // also stops the script that called it.
    EXPECT_EQ(scriptVariable(crew.sheet, "w"), "<none>");
}
