/*
 * Checks how script files are read and run: header fields, refused files, the single-run rule,
 * location text in errors, menu, whole-sheet and conversion scripts, and the progress window. Most
 * tests build sheets, announce the message boxes they expect through a DialogSeam, run a script
 * from a string, a fixture or a temporary file, then compare result, variables and messages.
 * Reading and running go through globals (sourceDirectory, scriptPosition, scriptRun,
 * userProgressWindow), so a test that changes one puts it back or checks that the run did. Boxes
 * must be announced before the call that shows them.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "model/gamesystem.h"
#include "model/searchpath.h"
#include "script/convertmarks.h"
#include "script/scriptfile.h"
#include "script/scriptrun.h"
#include "script/subroutine.h"
#include "scripttestutil.h"
#include "support/dialogseam.h"
#include "windows/scriptdialogs/userprogressdialog.h"

namespace {

// Points the source directory at the script fixtures for the length of a test.
struct FixtureSourceDirectory {
    // Initialized before the constructor body runs, so it holds the directory from before the
    // change. The destructor puts that back even when a failed ASSERT leaves the test early.
    std::string saved = sourceDirectory;
    FixtureSourceDirectory()
    {
        // The file name is a dummy of one letter. Cutting two characters removes it and the
        // separator before it, which leaves the folder without a trailing backslash.
        std::string path = fixturePath("x");
        sourceDirectory = path.substr(0, path.size() - 2);
    }
    ~FixtureSourceDirectory() { sourceDirectory = saved; }
};

// Reads a header and frees the text again; the first statement's text, or "<error>".
std::string header(const std::string& path, FileInfo& info, int* line = nullptr)
{
    // The position is global and keeps its line between reads. Without this reset, the line
    // reported below could include lines of an earlier file.
    scriptPosition = ScriptPosition{};
    HGLOBAL block = nullptr;
    char buffer[256];
    const char* start = readScriptHeader(path.c_str(), &block, buffer, sizeof buffer, &info, nullptr);
    // Copied before the block is released, since the returned pointer may lead into that block.
    // The copy runs from the first statement to the end of the text, so callers compare a prefix
    // or expect an empty string.
    std::string rest = start ? std::string(start) : "<error>";
    if (line)
        *line = scriptPosition.line;
    // The block is handed over locked and belongs to the caller. It is tested apart from the start
    // pointer, so a block left by a refused header is freed as well.
    if (block) {
        GlobalUnlock(block);
        GlobalFree(block);
    }
    return rest;
}

TEST(ScriptFiles, HeaderFieldsAndTheFirstStatement)
{
    FileInfo info;
    int line = 0;
    std::string rest = header(fixturePath("header.scp"), info, &line);
    // Ten characters are exactly "first = 1;"; the rest of the script follows them in the returned
    // text.
    EXPECT_EQ(rest.substr(0, 10), "first = 1;");
    EXPECT_EQ(line, 12);   // the line of that statement
    EXPECT_EQ(info.description, "Header Test");
    EXPECT_STREQ(info.gameSystem, "Alpha");
    EXPECT_STREQ(info.secondGameSystem, "Beta");
    EXPECT_EQ(info.sheetType, "Character");
    EXPECT_EQ(info.extra, "Hero Sheet");
    EXPECT_EQ(info.level, 3);
    EXPECT_EQ(info.number, 0);   // "seven" reads as 0

    // A separate FileInfo, so no field of the first header can pass for one of this file. A header
    // that runs to the end of the file is valid and gives an empty rest, not an error.
    FileInfo only;
    EXPECT_EQ(header(fixturePath("titleonly.scp"), only), "");
    EXPECT_EQ(only.description, "Only a title");
}

TEST(ScriptFiles, BadFilesAndHeaders)
{
    TempFolder folder;
    const struct {
        const char* text;
        const char* message;
    } cases[] = {
        {"Conversion script v. 1\r\n", "is not formatted as a script."},
        {"\"Conversion script v. 2\"\r\n", "is not formatted as a script."},
        {"\"Conversion script v. 1\" title ;", "Script title expected."},
        {"\"Conversion script v. 1\" gamesystem \"A\" ;", "Game system string expected"},
        {"\"Conversion script v. 1\" sheettypes ; x", "Game system string expected"},
        {"\"Conversion script v. 1\" gamesystem \"123456789012345678901234\" \"B\"", "String too long"},
    };
    // Each text is read twice, by header() and by identifyScriptFile(), and each read shows its
    // own box. That is why the same message is announced two times.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        std::string path = folder.write("bad.scp", c.text);
        DialogSeam seam;
        seam.expectMessage(c.message).press(IDOK);
        seam.expectMessage(c.message).press(IDOK);
        FileInfo info;
        EXPECT_EQ(header(path, info), "<error>");
        EXPECT_EQ(identifyScriptFile(path.c_str(), nullptr), 0);
    }
    // 23 characters fit a game-system name.
    std::string path = folder.write("ok.scp", "\"Conversion script v. 1\" gamesystem \"12345678901234567890123\" B");
    FileInfo info;
    // The second name here has no quotes and the text ends without a semicolon, yet the header is
    // accepted. The 24-character name in the table above is the first length refused.
    EXPECT_EQ(header(path, info), "");
    EXPECT_STREQ(info.gameSystem, "12345678901234567890123");

    {
        // A file another program holds without sharing.
        std::string locked = folder.write("locked.scp", "\"Conversion script v. 1\"");
        // Share mode 0 makes every other open of the file fail while this handle lives, so the
        // handle must stay open across the load. The file exists, which separates this message
        // from the one for a missing file below.
        HANDLE h = CreateFileA(locked.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
        ASSERT_NE(h, INVALID_HANDLE_VALUE);
        DialogSeam seam;
        seam.expectMessage("Can't open script file " + locked).press(IDOK);
        EXPECT_EQ(loadScriptFile(locked.c_str()), nullptr);
        CloseHandle(h);
    }
    DialogSeam seam;
    std::string missing = folder.path + "\\missing.scp";
    seam.expectMessage("Conversion script " + missing + " doesn't exist").press(IDOK);
    EXPECT_EQ(loadScriptFile(missing.c_str()), nullptr);
}

TEST(ScriptFiles, Identify)
{
    // The FileInfo is allocated by the call and the caller deletes it. A null out pointer asks for
    // the result alone.
    FileInfo* info = nullptr;
    EXPECT_EQ(identifyScriptFile(fixturePath("header.scp").c_str(), &info), 1);
    ASSERT_NE(info, nullptr);
    EXPECT_STREQ(info->secondGameSystem, "Beta");
    delete info;
    EXPECT_EQ(identifyScriptFile(fixturePath("titleonly.scp").c_str(), nullptr), 1);
    EXPECT_FALSE(isScriptRunning());
}

TEST(ScriptFiles, DisplayNameIsRelativeToTheSourceDirectory)
{
    FixtureSourceDirectory fixtures;
    EXPECT_EQ(scriptDisplayName(fixturePath("header.scp").c_str()), "header.scp");
    // A path outside the source directory is cut down to its bare file name.
    EXPECT_EQ(scriptDisplayName("C:\\elsewhere\\dir\\x.cnv"), "x.cnv");
}

TEST(ScriptRuns, OnlyOneRunAtATime)
{
    ScriptSheet sheet;
    ScriptSheet other;
    // Held by pointer so that it can be destroyed before the later runs; its callback refers to
    // locals of this test.
    auto debugger = std::make_unique<WatchingDebugger>();
    int refusedResult = -1;
    int canceled = -1;
    bool runningInside = false;
    bool guardsRefused = false;
    debugger->onLine = [&](int line) {
        if (line != 2 || refusedResult != -1)
            return;
        runningInside = isScriptRunning();
        DialogSeam seam;
        // Four boxes for four refusals: the text run, the whole-sheet run and the two guards. The
        // attempts use another sheet, which shows that the limit holds across sheets and not per
        // sheet.
        seam.expectMessage("A script is already in progress.").press(IDOK);
        seam.expectMessage("A script is already in progress.").press(IDOK);
        seam.expectMessage("A script is already in progress.").press(IDOK);
        seam.expectMessage("A script is already in progress.").press(IDOK);
        refusedResult = runText(other, "changed = 1;", &canceled);
        EXPECT_EQ(runCharsheetScript(other, "chargen.scp", 1), 0);
        // The second guard is called only if the first one refuses, so a first guard that lets the
        // close through also leaves the fourth box unshown.
        guardsRefused = refuseSheetCloseDuringScript(other) && refuseDataSheetChangeDuringScript();
        EXPECT_EQ(seam.messages()[0].title, "Script in Progress");
    };
    EXPECT_EQ(runText(sheet, "x = 1;\r\ny = 2;"), 1);
    debugger.reset();
    EXPECT_TRUE(runningInside);
    EXPECT_EQ(refusedResult, 0);
    // A refused run reports itself as canceled, besides returning 0.
    EXPECT_EQ(canceled, 1);
    EXPECT_TRUE(guardsRefused);
    EXPECT_EQ(scriptVariable(other, "changed"), "<none>");
    EXPECT_FALSE(isScriptRunning());
    EXPECT_FALSE(refuseSheetCloseDuringScript(other));
    EXPECT_FALSE(refuseDataSheetChangeDuringScript());
    // Also after a failure.
    DialogSeam seam;
    seam.expectMessage("Unknown command").press(IDOK);
    EXPECT_EQ(runText(sheet, "endwhile"), 0);
    EXPECT_FALSE(isScriptRunning());
}

TEST(ScriptRuns, CanceledOutputOfItemScripts)
{
    ScriptSheet sheet;
    int canceled = -1;
    EXPECT_EQ(runText(sheet, "x = 1;", &canceled), 1);
    EXPECT_EQ(canceled, 0);
    // A script that sets its canceled variable still counts as a successful run: the result stays
    // 1 and only the output changes. A failed run, as at the end of this test, gives 0 and sets
    // the output to 1.
    EXPECT_EQ(runText(sheet, "canceled = 1;", &canceled), 1);
    EXPECT_EQ(canceled, 1);
    EXPECT_EQ(runText(sheet, "canceled = 0;", &canceled), 1);
    EXPECT_EQ(canceled, 0);
    DialogSeam seam;
    seam.expectMessage("Misplaced").press(IDOK);
    EXPECT_EQ(runText(sheet, "else", &canceled), 0);
    EXPECT_EQ(canceled, 1);
}

TEST(ScriptRuns, ErrorsNameTheCurrentItemOrTheLastItemAdded)
{
    ScriptSheet sheet;
    SheetList* list = sheet.addList("Skills", {{"Riding", "1"}});
    DialogSeam seam;
    seam.expectMessage("Unknown command: endfor\r\n\r\nFile: test.scp, line: 2\r\nCurrent Item: Riding").press(IDOK);
    EXPECT_EQ(runText(sheet, "x = 1;\r\nendfor", nullptr, list->items), 0);
    seam.expectMessage("Unknown command: endfor\r\n\r\nFile: test.scp, line: 1").press(IDOK);
    // With no item passed, the message ends after the line number.
    EXPECT_EQ(runText(sheet, "endfor"), 0);
    // A run leaves neither item behind.
    EXPECT_EQ(scriptPosition.item, nullptr);
    EXPECT_EQ(scriptRun.lastItemAdded, nullptr);
}

TEST(ScriptRuns, MenuScriptsKeepTheirOwnTableAndSubroutines)
{
    ScriptSheet sheet;
    Subroutine* subs = nullptr;
    SymbolTable* table = nullptr;
    std::string first = "sub inc() { n = n + 1; } n = 10; inc();";
    // Both pointers start null, and the run fills them with the subroutines and table it made.
    // Passing them to the next run carries the state over: n is 10, the first inc() makes it 11,
    // and the second script, which defines nothing itself, makes it 12.
    ASSERT_EQ(runMenuScript(sheet, "menu.scp", first.c_str(), first.c_str(), 1, &subs, &table), 1);
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->owner, sheet.sheet);
    ASSERT_NE(subs, nullptr);
    std::string second = "inc();";
    ASSERT_EQ(runMenuScript(sheet, "menu.scp", second.c_str(), second.c_str(), 1, &subs, &table), 1);
    EXPECT_EQ(variableText(table, "n"), "12");
    // The sheet keeps no link to the table after the run, so the caller frees both the table and
    // the subroutines.
    EXPECT_EQ(sheet->scriptContext, nullptr);
    freeSubroutines(subs);
    freeSymbolTable(table);
}

TEST(ScriptRuns, WholeSheetScriptLeavesTheSheetState)
{
    FixtureSourceDirectory fixtures;
    ScriptSheet sheet;
    snprintf(sheet->gameSystemName, sizeof sheet->gameSystemName, "%s", "Alpha");
    DialogSeam seam;
    ASSERT_EQ(runCharsheetScript(sheet, "chargen.scp", 1), 1);
    EXPECT_EQ(variableText(sheet->symbols, "strength"), "15");
    EXPECT_EQ(variableText(sheet->symbols, "total"), "36");
    EXPECT_EQ(variableText(sheet->symbols, "kind"), "strong");
    EXPECT_EQ(variableText(sheet->symbols, "motto"), "say \"hi\"");
    std::vector<std::string> defines;
    for (DefineValue* d = sheet->defines; d; d = d->next)
        defines.push_back(std::string(d->name) + "=" + d->value);
    // Numbers are stored bare and text in double quotes. Text that itself holds double quotes,
    // like motto, is put in single quotes instead.
    EXPECT_EQ(defines, (std::vector<std::string>{"strength=15", "total=36", "kind=\"strong\"", "motto='say \"hi\"'"}));
    EXPECT_FALSE(scriptRun.scriptMode);
    EXPECT_TRUE(seam.messages().empty());
}

TEST(ScriptRuns, WholeSheetScriptThatCannotBeReadSaysSo)
{
    FixtureSourceDirectory fixtures;
    ScriptSheet sheet;
    DialogSeam seam;
    // A missing file gives two boxes, the cause and then the general failure. With the single box
    // of the badly formatted file below, the count ends at three.
    seam.expectMessage("doesn't exist").press(IDOK);
    seam.expectMessage("Error running script.").press(IDOK);
    EXPECT_EQ(runCharsheetScript(sheet, "nosuch.scp", 0), 0);
    // A reported failure gets no second message.
    seam.expectMessage("is not formatted as a script.").press(IDOK);
    EXPECT_EQ(runCharsheetScript(sheet, "unquoted.scp", 0), 0);
    EXPECT_EQ(seam.messages().size(), 3u);
}

TEST(ScriptRuns, ConversionScripts)
{
    FixtureSourceDirectory fixtures;
    ScriptSheet source;
    ScriptSheet destination;
    // Lower case on purpose: the scripts are written for Alpha, and the unconverted.cnv run below
    // succeeds, so case does not matter when the names are compared.
    snprintf(source->gameSystemName, sizeof source->gameSystemName, "%s", "alpha");
    snprintf(destination->gameSystemName, sizeof destination->gameSystemName, "%s", "Beta");
    // The same variable has a different value on each sheet, so a copied value tells which sheet
    // it was read from: 1 is the source, 2 the destination.
    defineVariable(source->symbols, "level", "1", nullptr, nullptr, nullptr);
    defineVariable(destination->symbols, "level", "2", nullptr, nullptr, nullptr);

    int identical = -1;
    ASSERT_EQ(runConvertScript(source, destination, "convert.cnv", 1, &identical, 1), 1);
    EXPECT_EQ(identical, 0);
    EXPECT_EQ(variableText(destination->symbols, "before"), "1");
    EXPECT_EQ(variableText(destination->symbols, "after"), "2");    // scriptmode: the destination is the source too
    EXPECT_EQ(variableText(destination->symbols, "marked"), "1");   // isOnNew

    ASSERT_EQ(runConvertScript(source, destination, "unconverted.cnv", 0, &identical, 0), 1);
    EXPECT_EQ(identical, 1);   // never set

    // Errors before scriptmode carry no location.
    DialogSeam seam;
    seam.expectMessage("Subroutine oops undefined.").press(IDOK);
    EXPECT_EQ(runConvertScript(source, destination, "failing.cnv", 0, nullptr, 0), 0);
    // Compared as a whole, because the announced text would also match a message with a file and
    // line added to it.
    EXPECT_EQ(seam.messages().back().text, "Subroutine oops undefined.");

    // The destination no longer fits the script's header, so the script that ran above is now
    // refused with 0.
    snprintf(destination->gameSystemName, sizeof destination->gameSystemName, "%s", "Gamma");
    seam.expectMessage(
            "You have attempted to convert this alpha character sheet to Gamma using a Alpha to Beta "
            "conversion script.")
        .press(IDOK);
    EXPECT_EQ(runConvertScript(source, destination, "unconverted.cnv", 0, nullptr, 0), 0);
}

TEST(ScriptRuns, UnconvertedItemsAreReported)
{
    FixtureSourceDirectory fixtures;
    {
        ScriptSheet source;
        ScriptSheet destination;
        snprintf(source->gameSystemName, sizeof source->gameSystemName, "%s", "Alpha");
        snprintf(destination->gameSystemName, sizeof destination->gameSystemName, "%s", "Beta");
        source.addList("Skills", {{"Riding", "2"}, {"Swim", ""}});
        // Builds a sublist by hand, with parent and firstChild both set, and hangs it behind
        // Riding and Swim. Its member Smith is reported but the sublist Crafts is not, which makes
        // three items rather than four.
        Item* sublist = newItem(ITEM_SUBLIST);
        dupOptionalText(&sublist->name, "Crafts");
        Item* member = newItem(ITEM_ORDINARY);
        dupOptionalText(&member->name, "Smith");
        member->parent = sublist;
        sublist->firstChild = member;
        source->lists[0].items->next->next = sublist;
        SheetList* target = destination.addList("Notes", {{"Kept", "1"}});
        DialogSeam seam;
        seam.expectMessage("3 item(s) not converted. Added to Notes list.").press(IDOK);
        ASSERT_EQ(runConvertScript(source, destination, "unconverted.cnv", 1, nullptr, 0), 1);
        std::vector<std::string> names;
        for (Item* item = target->items; item; item = item->next)
            names.emplace_back(item->name);
        // The new entries follow what the list already held. A value is added after a hyphen, as
        // in Riding-2; Swim has an empty value and gets neither.
        EXPECT_EQ(names, (std::vector<std::string>{"Kept", "Unconverted: Riding-2", "Unconverted: Swim",
                                                   "Unconverted: Smith"}));
    }
    {
        // This destination has no Notes list, so the message gives only the count. The exact
        // comparison below proves that nothing about a list follows it.
        ScriptSheet source;
        ScriptSheet destination;
        snprintf(source->gameSystemName, sizeof source->gameSystemName, "%s", "Alpha");
        snprintf(destination->gameSystemName, sizeof destination->gameSystemName, "%s", "Beta");
        source.addList("Skills", {{"Riding", "2"}});
        DialogSeam seam;
        seam.expectMessage("1 item(s) not converted.").press(IDOK);
        ASSERT_EQ(runConvertScript(source, destination, "unconverted.cnv", 1, nullptr, 0), 1);
        ASSERT_EQ(seam.messages().size(), 1u);
        EXPECT_EQ(seam.messages()[0].text, "1 item(s) not converted.");
        // scriptmode turns the report off.
        ASSERT_EQ(runConvertScript(source, destination, "convert.cnv", 1, nullptr, 0), 1);
        EXPECT_EQ(seam.messages().size(), 1u);
    }
}

TEST(ScriptRuns, ErrorsAfterScriptmodeNameTheLine)
{
    TempFolder folder;
    // Saved and restored by hand, since the directory must be the temporary folder and not the
    // fixtures. The check before the restore is an EXPECT, because a failing ASSERT would return
    // without restoring.
    std::string saved = sourceDirectory;
    sourceDirectory = folder.path;
    folder.write("late.cnv", "\"Conversion script v. 1\"\r\ngamesystem A A\r\nscriptmode;\r\nbad;\r\n");
    ScriptSheet sheet;
    snprintf(sheet->gameSystemName, sizeof sheet->gameSystemName, "%s", "A");
    DialogSeam seam;
    seam.expectMessage("Illegal command or '=' expected for assignment\r\n\r\nFile: late.cnv, line: 4").press(IDOK);
    EXPECT_EQ(runConvertScript(sheet, sheet, "late.cnv", 0, nullptr, 0), 0);
    sourceDirectory = saved;
}

TEST(ScriptRuns, MarksOfConversion)
{
    ScriptSheet sheet;
    sheet.addList("Skills", {{"A", ""}, {"B", ""}});
    OptionLeaf* option = newOptionLeaf();
    dupOptionalText(&option->name, "o");
    dupOptionalText(&option->value, "v");
    option->flags = optionSetByScriptFlag;
    sheet->lists[0].items->options = option;
    sheet->lists[0].items->flags1 |= itemConvertedFlag;
    // A carries the converted flag and B does not, so the count is 1. Counting also has a side
    // effect: it clears the set-by-script flag of the options.
    EXPECT_EQ(countUnconverted(sheet), 1);
    EXPECT_EQ(option->flags & optionSetByScriptFlag, 0u);
    // Clears the converted flag that A had, so both items count again.
    markUnconverted(sheet);
    EXPECT_EQ(countUnconverted(sheet), 2);
}

TEST(ScriptRuns, UserProgressWindow)
{
    HWND dlg = CreateDialogParamA(GetModuleHandleA(nullptr), "UserProgress", nullptr, userProgressDlgProc, 0);
    ASSERT_NE(dlg, nullptr);
    // Set by hand because the dialog is created directly here; closeUserProgress() further down
    // resets this global and destroys the window.
    userProgressWindow = dlg;
    scriptRun.canceledValue = true;
    // Opening cleared it (the dialog was created with it set).
    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(dlg, 101)));
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dlg, 102)));
    scriptRun.canceledValue = false;
    // Pause waits in its own loop until Continue.
    PostMessageA(dlg, WM_COMMAND, MAKEWPARAM(102, BN_CLICKED), 0);
    // A message sent to a window of the same thread returns only when its handler is done.
    // Continue must therefore already be in the queue for the waiting loop to find; sent first,
    // Pause would never return.
    SendMessageA(dlg, WM_COMMAND, MAKEWPARAM(101, BN_CLICKED), 0);
    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(dlg, 101)));
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dlg, 102)));
    EXPECT_FALSE(scriptRun.canceledValue);
    SendMessageA(dlg, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
    EXPECT_TRUE(scriptRun.canceledValue);
    // The flag is global, so it is cleared here to keep the cancel from reaching later scripts.
    scriptRun.canceledValue = false;
    closeUserProgress();
    EXPECT_EQ(userProgressWindow, nullptr);
    EXPECT_FALSE(IsWindow(dlg));
}

}   // namespace
