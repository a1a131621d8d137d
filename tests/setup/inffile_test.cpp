// The setup information file reader: sections, keys, lines, line ends and includes.
#include <gtest/gtest.h>

#include "setup/inffile.h"
#include "setup/setupstate.h"
#include "setupsandbox.h"
#include "support/platformbox.h"

namespace {

TEST(InfFile, SectionsOfOneNameInAnyCaseAreOneAndKeysIgnoreCase)
{
    SetupSandbox box;
    // The two spellings of main are apart in the file, yet they merge: two sections are counted,
    // not three.
    ASSERT_TRUE(box.loadInf("[Main]\nappname = X\n[Files]\na b 1\n[main]\nexename=prog.exe\n"));
    const InfFile& inf = setupState.info;
    EXPECT_EQ(inf.sectionCount(), 2u);
    EXPECT_EQ(inf.getString("MAIN", "APPNAME"), "X");
    EXPECT_EQ(inf.getString("main", "ExeName"), "prog.exe");
    ASSERT_NE(inf.findSection("main"), nullptr);
    // The merged section keeps the spelling of its first header, and sections are numbered by
    // first appearance. An index past the end gives null.
    EXPECT_EQ(inf.findSection("main")->name, "Main");
    EXPECT_EQ(inf.sectionAt(1)->name, "Files");
    EXPECT_EQ(inf.sectionAt(2), nullptr);
}

TEST(InfFile, LinesSplitIntoTrimmedKeyAndValueAndKeepTheirWholeText)
{
    SetupSandbox box;
    // The split is at the first "=", so the value of a is "b = c". Key and value are trimmed,
    // while lineAt gives the line with its blanks.
    ASSERT_TRUE(box.loadInf("[s]\n  a  =  b = c  \nappversion =\nno equals here\nk=first\nk=second\n"));
    const InfSection* s = setupState.info.findSection("s");
    ASSERT_NE(s, nullptr);
    ASSERT_EQ(s->count(), 5u);
    EXPECT_EQ(*s->keyAt(0), "a");
    EXPECT_EQ(*s->valueAt(0), "b = c");
    EXPECT_EQ(*s->lineAt(0), "  a  =  b = c  ");
    // A line without "=" still counts as a line. Its key and value are empty strings, not null, so
    // both can be dereferenced.
    EXPECT_EQ(*s->keyAt(2), "");
    EXPECT_EQ(*s->valueAt(2), "");
    EXPECT_EQ(*s->lineAt(2), "no equals here");
    EXPECT_EQ(s->lineAt(5), nullptr);
    // The first of a repeated key; present but empty is not the default.
    EXPECT_EQ(setupState.info.getString("s", "k", "dflt"), "first");
    EXPECT_EQ(setupState.info.getString("s", "appversion", "dflt"), "");
    // A key that is present but empty converts to 0. The default of 7 is for a missing key only.
    EXPECT_EQ(setupState.info.getInt("s", "appversion", 7), 0);
    EXPECT_EQ(setupState.info.getInt("s", "missing", 7), 7);
    EXPECT_EQ(setupState.info.getString("nosection", "k", "dflt"), "dflt");
    EXPECT_EQ(setupState.info.findValue("s", "missing"), nullptr);
}

TEST(InfFile, IntegersTakeTheLeadingSignedDigits)
{
    struct Case {
        // Digits are read until the first other character, so "12abc" gives 12, and text with no
        // leading digits gives 0. A number too large for 32 bits stops at the highest value
        // instead of wrapping round.
        const char* value;
        long expected;
    } cases[] = {{"42", 42}, {"-3", -3}, {"+8x", 8}, {"12abc", 12}, {"abc", 0}, {"99999999999", 2147483647L}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        SetupSandbox box;
        ASSERT_TRUE(box.loadInf(std::string("[s]\nn=") + c.value + "\n"));
        // The default is -1, which no row expects, so a key that was not found could not pass for
        // a result.
        EXPECT_EQ(setupState.info.getInt("s", "n", -1), c.expected);
    }
}

TEST(InfFile, CommentsHeadersAndLinesBeforeTheFirstHeader)
{
    SetupSandbox box;
    // Only a "#" in the first column starts a comment, so the indented "#kept" is an ordinary key.
    // In "[ t ]x" the name is trimmed and the text after the bracket ignored.
    ASSERT_TRUE(box.loadInf("ignored=1\n#comment\n[s]\n#gone=1\n  #kept=1\n[ t ]x\n[broken\nline\n"));
    const InfFile& inf = setupState.info;
    // The count is 1 because the line before any header belongs to no section and "#gone" is
    // dropped.
    EXPECT_EQ(inf.findSection("s")->count(), 1u);
    EXPECT_EQ(inf.getString("s", "#kept"), "1");
    EXPECT_NE(inf.findSection("t"), nullptr);
    // A header without ']' names the empty section.
    ASSERT_NE(inf.findSection(""), nullptr);
    EXPECT_EQ(*inf.findSection("")->lineAt(0), "line");
}

TEST(InfFile, LfAndCrLfLineEndsReadTheSame)
{
    // The blank line in the middle is skipped, so three lines are expected from each text.
    const char* lf = "[s]\na=1\n\nb\nc=\n";
    const char* crlf = "[s]\r\na=1\r\n\r\nb\r\nc=\r\n";
    std::vector<std::string> seen[2];
    int i = 0;
    for (const char* text : {lf, crlf}) {
        SetupSandbox box;
        ASSERT_TRUE(box.loadInf(text));
        const InfSection* s = setupState.info.findSection("s");
        for (size_t n = 0; n < s->count(); n++)
            seen[i].push_back(*s->lineAt(n));
        i++;
    }
    EXPECT_EQ(seen[0], (std::vector<std::string>{"a=1", "b", "c="}));
    EXPECT_EQ(seen[0], seen[1]);
}

TEST(InfFile, ALastLineWithoutLineEndKeepsItsCarriageReturn)
{
    SetupSandbox box;
    // A carriage return is dropped only together with the line feed after it, and this last line
    // has none.
    ASSERT_TRUE(box.loadInf("[s]\nlast\r"));
    EXPECT_EQ(*setupState.info.findSection("s")->lineAt(0), "last\r");
}

TEST(InfFile, LongLinesAreReadWhole)
{
    SetupSandbox box;
    // The length is far beyond an ordinary line, so a reader that cut lines at a small buffer
    // would be noticed.
    std::string value(5000, 'v');
    ASSERT_TRUE(box.loadInf("[s]\nk=" + value + "\n"));
    EXPECT_EQ(setupState.info.getString("s", "k"), value);
}

TEST(InfFile, IncludesMergeIntoTheirSectionsAndAreReadOnce)
{
    SetupSandbox box;
    // The first line stands before any header of its own file, so it must not fall into a section
    // left open by the including file. The last line points back to the file that included this
    // one.
    box.write("more.inf", "before=ignored\n[Files]\nb.txt b.txt 2\n[main]\nexename = x.exe\n[Include]\nSETUP.INF\n");
    box.write("other.inf", "[Files]\nc.txt c.txt 3\n");
    ASSERT_TRUE(
        box.loadInf("[Files]\na.txt a.txt 1\n[Include]\nmore.inf\nMORE.INF\nother.inf\nsetup.inf\n"
                    "[Files]\nd.txt d.txt 4\n"));
    const InfSection* files = setupState.info.findSection("Files");
    ASSERT_NE(files, nullptr);
    std::vector<std::string> lines;
    for (size_t n = 0; n < files->count(); n++)
        lines.push_back(*files->lineAt(n));
    // Included lines go in where the include stands: b and c come after a, which was read before
    // it, and ahead of d, which follows it.
    EXPECT_EQ(lines, (std::vector<std::string>{"a.txt a.txt 1", "b.txt b.txt 2", "c.txt c.txt 3", "d.txt d.txt 4"}));
    EXPECT_EQ(setupState.info.getString("main", "exename"), "x.exe");
    EXPECT_EQ(setupState.info.getString("Files", "before"), "");
    // [Include] keeps none of its lines.
    EXPECT_EQ(setupState.info.findSection("Include")->count(), 0u);
}

TEST(InfFile, AnIncludeThatReachesItselfByAnotherPathEnds)
{
    SetupSandbox box;
    // The check for files already read goes by the spelling of the path, so the detour through
    // ".." gets past it once. Each reading adds one k=v line, which makes the count a count of
    // readings.
    box.write("sub\\loop.inf", "[s]\nk=v\n[Include]\n..\\sub\\loop.inf\n");
    ASSERT_TRUE(box.loadInf("[Include]\nsub\\loop.inf\n"));
    EXPECT_EQ(setupState.info.findSection("s")->count(), 2u);   // read at the two spellings, then no more
}

TEST(InfFile, AMissingFileIsReportedAndKeepsWhatWasRead)
{
    SetupSandbox box;
    PlatformBoxAnswer answers(IDOK);
    // Reading stops at the include that fails: what came before stays usable, and [after] is never
    // seen.
    EXPECT_FALSE(box.loadInf("[main]\nappname=A\n[Include]\nmissing.inf\n[after]\nk=v\n"));
    ASSERT_EQ(answers.seen().size(), 1u) << answers.describe();
    EXPECT_EQ(answers.seen()[0].title, "Include Error");
    EXPECT_EQ(answers.seen()[0].text, "Unable to open include file " + box.path("missing.inf"));
    EXPECT_EQ(setupState.info.getString("main", "appname"), "A");
    EXPECT_EQ(setupState.info.findSection("after"), nullptr);

    InfFile main;
    // A main file that cannot be opened is reported with a box too, which brings the total from
    // one to two.
    EXPECT_FALSE(main.load(box.path("nothere.inf")));
    EXPECT_EQ(answers.seen().size(), 2u);
}

}   // namespace
