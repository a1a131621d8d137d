// A sheet's own script: run into the sheet's script context with its subroutines kept,
// refused when its game systems are not the sheet's, and dropped again when it fails.
#include <gtest/gtest.h>

#include <string>

#include "lang/symtab.h"
#include "script/sheetscript.h"
#include "script/subroutine.h"
#include "scripttestutil.h"
#include "services/paths.h"
#include "support/dialogseam.h"

namespace {

// A temp folder that is the source directory, where the sheet's script is looked for.
struct ScriptFolder {
    // This member comes first, so its path exists when the constructor body points sourceDirectory
    // at it.
    TempFolder folder;
    // Member initialisers run before the constructor body, so this takes the old directory before
    // it is overwritten.
    std::string saved = sourceDirectory;
    ScriptFolder() { sourceDirectory = folder.path; }
    // The destructor body runs before the members are destroyed, so the global is restored while
    // the folder object still exists.
    ~ScriptFolder() { sourceDirectory = saved; }
    void write(const std::string& name, const std::string& text) const { folder.write(name, text); }
};

std::string scriptFile(const char* source, const char* destination, const std::string& body)
{
    return std::string("\"Conversion script v. 1\"\r\ntitle \"Own\"\r\ngamesystem \"") + source + "\" \"" +
           destination + "\"\r\n" + body;
}

// A sheet of the game system "Alpha" that names `name` as its script.
struct OwnScriptSheet : ScriptSheet {
    explicit OwnScriptSheet(const char* name)
    {
        // The script header is compared with this name, so the tests pass or fail the check
        // through the names they give to scriptFile.
        snprintf(sheet->gameSystemName, sizeof sheet->gameSystemName, "%s", "Alpha");
        // The sheet gets a heap copy of the name. With a null name the field stays as the base set
        // it up, which is the case of a sheet without a script.
        if (name)
            sheet->script = _strdup(name);
    }
};

}   // namespace

TEST(SheetScript, WithoutAScriptNothingRunsAndTheOldContextGoes)
{
    OwnScriptSheet sheet(nullptr);
    // A context is put in place first, so that the null expected below shows it was dropped and
    // not merely never made.
    sheet->scriptContext = newSymbolTable();
    DialogSeam seam;
    // Having no script counts as success, with the same result of 1 as a script that ran.
    EXPECT_EQ(loadSheetScript(sheet), 1);
    EXPECT_EQ(sheet->scriptContext, nullptr);
    EXPECT_TRUE(seam.messages().empty());
}

TEST(SheetScript, TheScriptsSubroutinesAndVariablesStayForLaterScripts)
{
    ScriptFolder sandbox;
    // The header names differ from "Alpha" only in case and still pass. The body defines bump,
    // sets hits to 40 and calls bump once, which gives the 41 expected below.
    sandbox.write("own.scp",
                  scriptFile("alpha", "ALPHA", "sub bump() { hits = hits + 1; }\r\nhits = 40;\r\nbump();\r\n"));
    OwnScriptSheet sheet("own.scp");
    DialogSeam seam;
    ASSERT_EQ(loadSheetScript(sheet), 1);
    ASSERT_NE(sheet->scriptContext, nullptr);
    EXPECT_EQ(sheet->scriptContext->owner, sheet.sheet);
    EXPECT_EQ(scriptVariable(sheet, "hits"), "41");
    // An item script of the sheet calls the subroutine the file defined.
    ASSERT_EQ(runText(sheet, "bump();"), 1);
    EXPECT_EQ(scriptVariable(sheet, "hits"), "42");

    // Loading again starts from a fresh context.
    sandbox.write("own.scp", scriptFile("Alpha", "Alpha", "other = 1;\r\n"));
    // The file was rewritten under the same name, so this load has to read it anew. The new text
    // defines no subroutine, and therefore the subroutine list must end up null as well as hits
    // being gone.
    ASSERT_EQ(loadSheetScript(sheet), 1);
    EXPECT_EQ(scriptVariable(sheet, "hits"), "<none>");
    EXPECT_EQ(scriptVariable(sheet, "other"), "1");
    EXPECT_EQ(sheet->scriptSubroutines, nullptr);
    EXPECT_TRUE(seam.messages().empty());
}

TEST(SheetScript, GameSystemMismatchesRunNothing)
{
    ScriptFolder sandbox;
    // The first row fails on the source alone, the second on the destination alone. In the third
    // both are empty: the source is the one reported, and an empty name does not match just any
    // game system.
    const struct {
        const char* source;
        const char* destination;
        const char* message;
    } cases[] = {
        {"Beta", "Alpha", "Source game system in script (Beta) doesn't match original file (Alpha)"},
        {"Alpha", "Beta", "Destination game system in script (Beta) doesn't match new file (Alpha)"},
        {"", "", "Source game system in script () doesn't match original file (Alpha)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        sandbox.write("own.scp", scriptFile(c.source, c.destination, "ran = 1;\r\n"));
        OwnScriptSheet sheet("own.scp");
        DialogSeam seam;
        // The answer has to be queued before the load, because the message comes up inside that
        // call.
        seam.expectMessage(c.message).press(IDOK);
        EXPECT_EQ(loadSheetScript(sheet), 0);
        ASSERT_EQ(seam.messages().size(), 1u);
        EXPECT_EQ(seam.messages()[0].title, "Game System Mismatch");
        EXPECT_EQ(seam.messages()[0].text, c.message);
        // The body would have set ran, which needs a context, so a null context shows that the
        // check stops the script and leaves nothing behind.
        EXPECT_EQ(sheet->scriptContext, nullptr);
    }
}

TEST(SheetScript, AFailingOrMissingScriptLeavesNoContext)
{
    ScriptFolder sandbox;
    sandbox.write("bad.scp", scriptFile("Alpha", "Alpha", "sub early() { ran = 1; }\r\nendfor\r\n"));
    {
        OwnScriptSheet sheet("bad.scp");
        DialogSeam seam;
        seam.expectMessage("Unknown command: endfor\r\n\r\nFile: bad.scp, line: 5").press(IDOK);
        EXPECT_EQ(loadSheetScript(sheet), 0);
        EXPECT_EQ(sheet->scriptContext, nullptr);
        // The subroutine defined before the failure went with it.
        EXPECT_EQ(sheet->scriptSubroutines, nullptr);
        // The sheet can still run other scripts after the failed load, but a call to early now
        // fails with its own message and returns 0.
        seam.expectMessage("Subroutine early undefined.").press(IDOK);
        EXPECT_EQ(runText(sheet, "early();"), 0);
    }
    {
        // No file of this name is written to the sandbox, so the load fails before there is any
        // text to run.
        OwnScriptSheet sheet("gone.scp");
        DialogSeam seam;
        seam.expectMessage("doesn't exist").press(IDOK);
        EXPECT_EQ(loadSheetScript(sheet), 0);
        EXPECT_EQ(sheet->scriptContext, nullptr);
    }
    {
        // The statement itself would be valid. What the file lacks is the header that scriptFile
        // puts in front of a body.
        sandbox.write("plain.scp", "ran = 1;\r\n");
        OwnScriptSheet sheet("plain.scp");
        DialogSeam seam;
        seam.expectMessage("is not formatted as a script.").press(IDOK);
        EXPECT_EQ(loadSheetScript(sheet), 0);
    }
}
