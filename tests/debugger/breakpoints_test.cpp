/*
 * Checks how a script's text becomes lines with flags, and how breakpoints on those lines travel
 * to the settings and back. Most tests build a ScriptSource from a literal, change it by toggling
 * or by applying a stored line list, and compare the list it gives back. Stored lists and lineList
 * count lines from 1, while toggle, subroutineLine, findInSource and the lines vector count from
 * 0. Tests that touch the settings hold a SettingsSandbox and open a settings key around each use.
 * The last tests cover the separate set of breakpoint names, which is one string with a semicolon
 * after each name.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "script/breakpoints.h"
#include "services/settings.h"
#include "support/filetestutil.h"

namespace {

std::vector<std::string> lineTexts(const ScriptSource& s)
{
    std::vector<std::string> out;
    for (size_t i = 0; i < s.lines.size(); i++)
        out.push_back(s.lineText(static_cast<int>(i)));
    return out;
}

// The null key means that no stored breakpoints are read, so the source starts with clear flags
// whatever the settings hold.
ScriptSource sourceOf(const char* text)
{
    ScriptSource s;
    s.name = "test.scp";
    s.setText(text, nullptr);
    return s;
}

void storeLineList(const char* name, const char* list)
{
    HKEY key = openSettingsKey();
    writeSettingString(key, setting::debugBreakpoints, name, list);
    closeSettingsKey(key);
}

std::string storedLineList(const char* name)
{
    HKEY key = openSettingsKey();
    std::string text = readWholeSetting(key, setting::debugBreakpoints, name, "<none>");
    closeSettingsKey(key);
    return text;
}

}   // namespace

// A line feed at the end closes the last line and does not begin another, so "a\r\nb\n" gives two
// lines. Empty lines inside the text are kept, and an empty text still has one empty line.
TEST(ScriptSourceLines, TextsSplitAtLineFeedsWithoutCarriageReturns)
{
    struct Case {
        const char* text;
        std::vector<std::string> lines;
    } cases[] = {
        {"", {""}},           {"a\r\nb\n", {"a", "b"}},
        {"a\nb", {"a", "b"}}, {"a\n\nb\n", {"a", "", "b"}},
        {"\n", {""}},         {"one\r\n\ttwo\r\n", {"one", "\ttwo"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(lineTexts(sourceOf(c.text)), c.lines);
    }
}

// The keyword counts in either case, but only as a whole word outside a comment and with a name
// after it. The name comes back in lower case, so "SUB Foo" gives "foo".
TEST(ScriptSourceLines, SubroutineDefinitionsAreFoundOutsideCommentsAndWords)
{
    struct Case {
        const char* line;
        const char* name;   // null: none
    } cases[] = {
        {"sub main()", "main"}, {"SUB Foo", "foo"},   {"  sub\tgo_on { }", "go_on"},
        {"mysub x", nullptr},   {"# sub x", nullptr}, {"x = 1 # sub x", nullptr},
        {"sub", nullptr},       {"sub (x)", nullptr}, {"subtotal = 3", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        std::string name;
        bool found = findSubroutineDefinition(c.line, static_cast<int>(strlen(c.line)), &name);
        EXPECT_EQ(found, c.name != nullptr);
        // The name is compared only where a definition is expected; the other cases state nothing
        // about it.
        if (c.name) {
            EXPECT_EQ(name, c.name);
        }
    }
    ScriptSource s = sourceOf("x = 1\nsub First()\n{\n}\nSUB second\n");
    EXPECT_EQ(s.subroutineLine("first"), 1);
    EXPECT_EQ(s.subroutineLine("second"), 4);
    EXPECT_EQ(s.subroutineLine("third"), -1);
}

TEST(ScriptSourceLines, NewTextKeepsTheFlagsOfLinesThatStillExist)
{
    ScriptSource s = sourceOf("a\nb\nc\nd\n");
    s.lines[1].flags = kLineBreakpoint;
    s.lines[3].flags = kLineBreakpoint;
    s.setText("a\nB\nc\n", nullptr);
    ASSERT_EQ(s.lines.size(), 3u);
    EXPECT_EQ(s.lines[1].flags, static_cast<unsigned>(kLineBreakpoint));
    EXPECT_EQ(s.lineText(1), "B");
    s.setText("a\nB\nc\nd\n", nullptr);
    EXPECT_EQ(s.lines[3].flags, 0u);
}

TEST(ScriptSourceBreakpoints, StoredLineListsAreReadPieceByPiece)
{
    // Each piece stands alone, so a bad one does not spoil its neighbours. Numbers below 1, too
    // large or with other characters are dropped: "abc,7x,+8,9" leaves 9. Blanks around a number
    // are allowed, and the result is sorted. A number a little past the end, such as 40 in a
    // script of 30 lines, adds lines up to it.
    struct Case {
        const char* stored;
        std::string applied;   // the line list afterwards
        size_t lines;          // line count afterwards (the script has 30)
    } cases[] = {
        {"4,17,23", "4,17,23", 30},
        {"23, 4 ,17", "4,17,23", 30},
        {"40", "40", 40},
        {"2000000000", "", 30},
        {"99999999999999999999", "", 30},
        {"-5,0,3", "3", 30},
        {"abc,7x,+8,9", "9", 30},
        {",,5,,", "5", 30},
        {"", "", 30},
    };
    std::string text;
    for (int i = 1; i <= 30; i++)
        text += "x = " + std::to_string(i) + "\n";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        ScriptSource s = sourceOf(text.c_str());
        int applied = s.applyLineList(c.stored);
        EXPECT_EQ(s.lineList(), c.applied);
        EXPECT_EQ(s.lines.size(), c.lines);
        // The source counts as changed only if at least one piece was applied.
        EXPECT_EQ(s.breakpointsChanged, applied > 0);
    }
}

// For a script of two lines the last number accepted is 2 + kBreakpointLinesPastEnd.
TEST(ScriptSourceBreakpoints, ALineNumberFarPastTheEndIsSkipped)
{
    ScriptSource s = sourceOf("a\nb\n");
    s.applyLineList(std::to_string(3 + kBreakpointLinesPastEnd));
    EXPECT_EQ(s.lineList(), "");
    EXPECT_EQ(s.lines.size(), 2u);
    // The first number lengthens the script, yet the second is still refused. The limit is
    // therefore measured from the length before the list was applied; otherwise each number could
    // push the end further out.
    s.applyLineList(std::to_string(2 + kBreakpointLinesPastEnd) + "," + std::to_string(3 + kBreakpointLinesPastEnd));
    EXPECT_EQ(s.lineList(), std::to_string(2 + kBreakpointLinesPastEnd));
}

TEST(ScriptSourceBreakpoints, SavedListsRoundTripThroughTheSettings)
{
    SettingsSandbox box;
    std::string text;
    for (int i = 0; i < 30; i++)
        text += "x = 1\n";
    ScriptSource s = sourceOf(text.c_str());
    // The lines are toggled out of order and counted from 0, so 22, 3 and 16 must be stored as the
    // sorted list 4,17,23.
    for (int line : {22, 3, 16})
        s.toggle(line, nullptr);
    HKEY key = openSettingsKey();
    s.saveBreakpoints(key, "drill.scp");
    closeSettingsKey(key);
    EXPECT_EQ(storedLineList("drill.scp"), "4,17,23");

    key = openSettingsKey();
    ScriptSource again;
    // The name is set before the text, because setText gets only the text and the key and has to
    // find the stored list by this name.
    again.name = "drill.scp";
    again.setText(s.text.c_str(), key);
    EXPECT_EQ(again.lineList(), "4,17,23");

    // All gone: the setting goes too.
    for (int line : {3, 16, 22})
        again.toggle(line, nullptr);
    again.saveBreakpoints(key, "drill.scp");
    closeSettingsKey(key);
    EXPECT_EQ(storedLineList("drill.scp"), "<none>");
}

// The source was built without a key and knows nothing of the stored 5. Saving must leave the
// setting alone when no breakpoint was changed, or the 5 would be lost.
TEST(ScriptSourceBreakpoints, AnUnchangedScriptWritesNothing)
{
    SettingsSandbox box;
    storeLineList("kept.scp", "5");
    ScriptSource s = sourceOf("a\n");
    s.name = "kept.scp";
    HKEY key = openSettingsKey();
    s.saveBreakpoints(key, "kept.scp");
    closeSettingsKey(key);
    EXPECT_EQ(storedLineList("kept.scp"), "5");
}

TEST(ScriptSourceBreakpoints, ADamagedStoredListLosesOnlyItsBadPieces)
{
    SettingsSandbox box;
    std::string list = "2000000000,-5,junk,";
    // Longer than any fixed buffer the store once read through.
    for (int i = 0; i < 2000; i++)
        list += "1,";
    // The good 3 comes after some 4000 characters, so it is found only if the whole value is read.
    // The 2000 repeats of 1 leave a single breakpoint.
    list += "3";
    storeLineList("damaged.scp", list.c_str());
    ScriptSource s;
    s.name = "damaged.scp";
    HKEY key = openSettingsKey();
    s.setText("a\nb\nc\n", key);
    closeSettingsKey(key);
    EXPECT_EQ(s.lineList(), "1,3");
    EXPECT_EQ(s.lines.size(), 3u);
}

// The result is 0 for nothing done, 1 for a line breakpoint and 2 for a subroutine mark, when the
// name is handed back too. An empty line is refused, but a line of blanks takes a breakpoint.
TEST(ScriptSourceBreakpoints, TogglingSkipsCommentsAndEmptyLinesAndMarksSubroutines)
{
    ScriptSource s = sourceOf("# note\n\n   \nx = 1\nsub Main()\n");
    struct Case {
        int line;
        int result;
        unsigned flags;
    } cases[] = {
        {0, 0, 0u}, {1, 0, 0u}, {2, 1, kLineBreakpoint}, {3, 1, kLineBreakpoint}, {4, 2, kSubroutineMark},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        std::string sub;
        EXPECT_EQ(s.toggle(c.line, &sub), c.result);
        EXPECT_EQ(s.lines[c.line].flags, c.flags);
        if (c.result == 2) {
            EXPECT_EQ(sub, "main");
        }
    }
    // The second toggle on the subroutine line takes its mark away again.
    EXPECT_EQ(s.toggle(4, nullptr), 2);
    EXPECT_EQ(s.lines[4].flags, 0u);
    EXPECT_EQ(s.toggle(3, nullptr), 1);
    EXPECT_EQ(s.lines[3].flags, 0u);
}

TEST(ScriptSourceFind, SearchesFromTheLineAfterTheCaretRoundToTheCaretLine)
{
    ScriptSource s = sourceOf("alpha\nBeta gamma\nalpha again\nend\n");
    struct Case {
        int caret;
        const char* text;
        int found;
    } cases[] = {
        {0, "alpha", 2},
        {2, "alpha", 0},
        {0, "GAMMA", 1},
        {1, "gamma", 1},
        {-1, "beta", 1},
        {0, "zeta", -1},
        {3, "end", 3},
        // A match running on past its line's end is found on the line where it starts.
        {3, "gamma\nalpha", 1},
        // Never past the text's end.
        {0, "end\nmore", -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.caret) + " " + c.text);
        EXPECT_EQ(findInSource(s, c.caret, c.text), c.found);
    }
}

TEST(BreakpointNames, AddRemoveAndLoadIgnoreCaseButKeepTheFirstSpelling)
{
    BreakpointNameSet set;
    set.add("Main");
    set.add("main");
    set.add("Setup");
    EXPECT_EQ(set.list, "Main;Setup;");
    EXPECT_TRUE(set.contains("MAIN"));

    // The list holds "foo;" twice as plain text, once as the tail of "myfoo;". Removing must match
    // whole names, so only the second entry goes, and the empty entry at the end is dropped as
    // well.
    set.load("myfoo;foo;;");
    set.remove("FOO");
    EXPECT_EQ(set.list, "myfoo;");
    EXPECT_TRUE(set.contains("myfoo"));
    EXPECT_FALSE(set.contains("foo"));
    EXPECT_EQ(set.entries(), std::vector<std::string>{"myfoo"});

    set.remove("absent");
    EXPECT_EQ(set.list, "myfoo;");
    set.clear();
    EXPECT_TRUE(set.entries().empty());
}

TEST(BreakpointNames, ALongStoredListIsReadWhole)
{
    SettingsSandbox box;
    BreakpointNameSet set;
    for (int i = 0; i < 400; i++)
        set.add("subroutine_" + std::to_string(i));
    // The names make 5890 characters. This makes sure that the list is longer than the setting's
    // declared size, without which the test would prove nothing.
    ASSERT_GT(set.list.size(), static_cast<size_t>(setting::subBreakpoints.size));
    HKEY key = openSettingsKey();
    set.saveSetting(key, setting::subBreakpoints.name);
    BreakpointNameSet read;
    read.loadSetting(key, setting::subBreakpoints.name);
    closeSettingsKey(key);
    EXPECT_EQ(read.list, set.list);
    // The last name added shows that the tail of the list survived.
    EXPECT_TRUE(read.contains("SUBROUTINE_399"));
}
