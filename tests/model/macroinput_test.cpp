// The preprocessor's character flow, $$macro with its description directives, $$define,
// $$include and the saving of its state around a nested read.
#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

#include "model/gamesystem.h"
#include "model/macroargtype.h"
#include "model/macroexpand.h"
#include "model/macroinput.h"
#include "support/filetestutil.h"
#include "tests/model/macrotesting.h"

namespace {

TEST(MacroInput, CharacterFlowAndDefinitions)
{
    const MacroCase cases[] = {
        // A dollar sign before anything but '$' or '(' and a lone one at the end pass.
        {"a $x $5 $", "a $x $5 $"},
        {"cost: $", "cost: $"},
        {"no directives here\r\n", "no directives here\r\n"},
        // Directives are recognised anywhere, also inside quotes and comments.
        {"$$macro m(){{X}}m=$$m().", "m=X."},
        {"$$macro m(){{X}}\"$$m()\" ; $$m()", "\"X\" ; X"},
        // The line break right after "{{" and right after "}}" is not part of anything.
        {"$$macro m(a){{\r\nbody $(a)\r\n}}\r\nnext $$m(1)", "next body 1\r\n"},
        {"$$macro m(a){{\n\nx\n}}\n\nnext", "next"},
        // Empty parentheses declare no arguments; names compare without case.
        {"$$macro Hello(){{hi}}$$HELLO() $$hello()", "hi hi"},
        {"$$macro m(,b){{[$(b)]}}$$m(1,2)", "[2]"},
        {"$$macro m( a , b ){{$(b)$(A)}}$$m(1,2)", "21"},
        // A single closing brace inside a body stays.
        {"$$macro m(){{a}b} c}}$$m()", "a}b} c"},
        // $$define: the value runs to the end of the line; CR dropped; a backslash
        // before the line end continues it; other backslashes stay.
        {"$$define N 42\r\nv=$(N)", "v=42"},
        {"$$define N 42", ""},
        {"$$define  Sp   a b  \r\n[$(sp)]", "[a b  ]"},
        {"$$define N a\\\r\nb\r\n$(N)", "ab"},
        {"$$define N a\\\nb\n$(N)", "ab"},
        {"$$define P a\\tb\\\\c\n$(P)", "a\\tb\\\\c"},
        {"$$define N 1\n$$define n 2\n$(N)", "2"},
        {"$$define N\n[$(N)]", "[]"},
        // A define in a false branch defines nothing.
        {"$$define B 0\n$$macro m(x){{$$ifnull(x)$$define B 2\n$$endif}}$$m(1)$(B)", "0"},
        {"$$define B 0\n$$macro m(x){{$$ifdef(x)$$define B 2\n$$endif}}$$m(1)$(B)", "2"},
        // A define made inside a macro belongs to the whole input.
        {"$$macro m(){{$$define D in\n}}$$m()$(D)", "in"},
    };
    checkMacroExpansions(cases, std::size(cases));
}

TEST(MacroInput, DefinitionErrors)
{
    std::string tooMany = "$$macro m(";
    for (int i = 0; i < 31; i++)
        tooMany += (i ? ",a" : "a") + std::to_string(i);
    tooMany += "){{x}}";
    std::string thirty = "$$macro m(";
    for (int i = 0; i < 30; i++)
        thirty += (i ? ",a" : "a") + std::to_string(i);
    thirty += "){{x}}$$m()";
    {
        DialogSeam seam;
        MacroRun run;
        EXPECT_EQ(run.run(thirty), "x");
        EXPECT_EQ(findMacro(&run.mi, "m")->argCount, 30);
    }
    std::string hugeBody = "$$macro m(){{" + std::string(32000, 'x') + "}}";
    const MacroErrorCase cases[] = {
        {"$$macro m_x(){{}}", "Macro syntax error in 'm' (line 1)", kErr},
        {"$$macro m(a_b){{}}", "Macro syntax error in 'm'", kErr},
        {"$$macro m(a b){{}}", "Macro syntax error in 'm'", kErr},
        {"$$macro m{{}}", "Macro syntax error in 'm'", kErr},
        {tooMany.c_str(), "Incorrect number of arguments for macro 'm'", kErr},
        {"$$macro M(){{}}\n$$macro m(){{}}", "Duplicate definition of macro 'm' (line 2)", kErr},
        {"$$macro m() x{{}}", "Missing opening {{ for body of macro 'm'", kErr},
        {"$$macro m() {x}}", "Missing opening {{ for body of macro 'm'", kErr},
        {"$$macro m(){{abc", "Premature end in macro 'm'", kErr},
        {"$$macro m(){{abc}", "Premature end in macro 'm'", kErr},
        {"$$macro m(a, ", "Premature end in macro '(none)'", kErr},
        {"$$macro m(a,", "Macro syntax error in 'm'", kErr},
        {"$$macro", "Premature end in macro '(unknown)'", kErr},
        {"text $$abc", "Premature end in macro '(unknown)'", kErr},
        {"$$ ", "Premature end in macro '(none)'", kErr},
        {hugeBody.c_str(), "Insufficient memory.", kErr},
        {"$$define D $$macro x(){{y}}\n$(D)", "macro may not be nested inside a macro", kMacroErr},
        {"$$macro m(a){{$$argdesc(a \"x\")}}", "Missing comma for $$argdesc in macro m.", kMacroErr},
        {"$$macro m(a){{$$argdesc(a, \"x\" y)}}", "Missing parentheses for $$argdesc in macro m.", kMacroErr},
        {"$$macro m(a){{$$argdesc(a:colour, x)}}", "Unknown argument type colour in macro m", kMacroErr},
        {"$$macro m(a){{$$macrodesc(\"x\" y}}", "Missing closing paren in $$macrodesc in macro m", kMacroErr},
    };
    checkMacroErrors(cases, std::size(cases));
}

TEST(MacroInput, ErrorEndsTheInputAndKeepsEarlierDefinitions)
{
    DialogSeam seam;
    seam.expectMessage("Duplicate definition of macro 'A'").press(IDOK);
    MacroRun run;
    EXPECT_EQ(run.run("$$macro a(){{1}}$$macro b(){{2}}x$$macro A(){{3}}rest"), "x");
    EXPECT_EQ(run.unread(), "){{3}}rest");
    EXPECT_NE(findMacro(&run.mi, "B"), nullptr);
    EXPECT_STREQ(findMacro(&run.mi, "a")->body, "1");
}

TEST(MacroInput, MacroErrorBoxAddsTheLine)
{
    DialogSeam seam;
    seam.expectMessage("Missing comma for $$argdesc in macro m.\r\n\r\nAt line 3").press(IDCANCEL);
    MacroRun run;
    run.run("\n\n$$macro m(a){{$$argdesc(a)}}");
    ASSERT_EQ(seam.messages().size(), 1u);
    EXPECT_EQ(seam.messages()[0].title, "Macro Error");
}

TEST(MacroInput, DescriptionDirectivesAreCutFromTheBody)
{
    DialogSeam seam;
    MacroRun run;
    EXPECT_EQ(run.run("$$argtype(colour, choose, \"Colour\", \"Pick one\", \"red|green|*\")\r\n"
                      "$$macro m(a,b,c){{$$argdesc(a:literal, \"First \\\"arg\\\"\")\r\n"
                      "  $$ARGDESC( b : Category , second\\, really )\r\n"
                      "$$argdesc(zz, ignored)$$argdesc(c:colour,third)\r\n"
                      "$$macrodesc(Does things)  $$hideMacro(whatever)\r\n"
                      "body $$x}}"),
              "\r\n");
    MacroDefinition* def = findMacro(&run.mi, "m");
    ASSERT_NE(def, nullptr);
    EXPECT_STREQ(def->body, "body $$x");
    EXPECT_STREQ(def->description, "Does things");
    EXPECT_EQ(def->hidden, 1);
    EXPECT_STREQ(def->argDescriptions[0], "First \"arg\"");
    EXPECT_EQ(def->argTypes[0], kArgLiteral);
    EXPECT_STREQ(def->argDescriptions[1], "second, really");
    EXPECT_EQ(def->argTypes[1], kArgCategory);
    EXPECT_STREQ(def->argDescriptions[2], "third");
    EXPECT_EQ(def->argTypes[2], kArgDeclared);
    ASSERT_NE(def->argTypeObjects, nullptr);
    EXPECT_EQ(def->argTypeObjects[2], findArgType(&run.mi, "COLOUR"));
    EXPECT_EQ(def->argTypeObjects[2]->title, "Colour");
}

TEST(MacroInput, ArgTypeIsDeclaredEvenInAFalseBranch)
{
    DialogSeam seam;
    MacroRun run;
    EXPECT_EQ(
        run.run(
            "$$macro m(x){{$$ifdef(x)$$argtype(size, list, \"Sizes\", \"Choose\", \"; \", \"S|M|?choose:Sizes:Pick|?checkexp:[SML]|L\")$$endif}}"
            "$$m()"),
        "");
    ArgType* type = findArgType(&run.mi, "Size");
    ASSERT_NE(type, nullptr);
    auto* list = dynamic_cast<ListArgType*>(type);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->terminator, "; ");
    EXPECT_EQ(list->choices, (std::vector<std::string>{"S", "M", "L"}));
    EXPECT_TRUE(list->freeEntry);
    EXPECT_EQ(list->chooseCategory, "Sizes");
    EXPECT_EQ(list->chooseTitle, "Pick");
    EXPECT_EQ(list->checkExpression, "[SML]");
    EXPECT_FALSE(list->duplicates);
}

TEST(MacroInput, ArgTypeErrors)
{
    const MacroErrorCase cases[] = {
        {"$$argtype(t choose)", "Expected , after $$argtype(t", kMacroErr},
        {"$$argtype(t, choose \"x\")", "Expected , after class for $$argtype(t", kMacroErr},
        {"$$argtype(text, choose, \"a\", \"b\", \"c\")", "text is reserved", kMacroErr},
        {"$$argtype(t, choose, \"a\" \"b\")", "Expected , after title for $$argtype(t", kMacroErr},
        {"$$argtype(t, choose, \"a\", \"b\")", "Expected , after prompt for $$argtype(t", kMacroErr},
        {"$$argtype(t, pick, \"a\", \"b\", \"c\")", "Unknown argument class (pick) for argtype t", kMacroErr},
        {"$$argtype(t, choose, \"a\", \"b\", \"c\"", "Missing ) in definition of t argtype.", kMacroErr},
    };
    checkMacroErrors(cases, std::size(cases));

    // The list class reports and still succeeds.
    DialogSeam seam;
    seam.expectMessage("Missing , or ) after terminator for $$argtype(t").press(IDOK);
    MacroRun run;
    EXPECT_EQ(run.run("$$argtype(t, duplist, \"a\", \"b\", \";\" x)after"), ")after");
    auto* list = dynamic_cast<ListArgType*>(findArgType(&run.mi, "t"));
    ASSERT_NE(list, nullptr);
    EXPECT_TRUE(list->duplicates);
}

// --- Include files ---

class MacroIncludeTest : public ::testing::Test {
protected:
    // Reads the text as the file main.txt of the folder, with fresh definitions.
    std::string runMain(const std::string& text)
    {
        MacroRun run;
        std::string mainPath = folder.file("main.txt");
        run.mi.mainPath = mainPath.c_str();
        return run.run(text);
    }
    TempFolder folder;
};

TEST_F(MacroIncludeTest, IncludedTextAndDefinitions)
{
    folder.write("a.inc", "$$macro m(x){{<$(x)>}}\r\nA-text ");
    folder.write("plain.inc", "P");
    folder.write("sub/b.inc", "B$$include c.inc\nb-end ");
    folder.write("c.inc", "C ");
    DialogSeam seam;
    EXPECT_EQ(runMain("$$include a.inc\r\nafter $$m(1)"), "A-text after <1>");
    // A line feed alone ends the name too, and blanks around it go.
    EXPECT_EQ(runMain("$$include a.inc\nafter $$m(2)"), "A-text after <2>");
    EXPECT_EQ(runMain("$$include   plain.inc  \t\n[$$include plain.inc\n]"), "P[P]");
    EXPECT_EQ(runMain("$$include plain.inc\r\r"), "P\r");
    // Names of nested includes are found beside the main file.
    EXPECT_EQ(runMain("1 $$include sub\\b.inc\n2"), "1 BC b-end 2");
}

TEST_F(MacroIncludeTest, IncludeInsideABodyIsReadAfterTheExpansion)
{
    folder.write("b.inc", "(included)");
    DialogSeam seam;
    EXPECT_EQ(runMain("$$macro m(){{X$$include b.inc\nY}}$$m()Z"), "XY(included)Z");
}

TEST_F(MacroIncludeTest, InactiveIncludeOpensNothing)
{
    DialogSeam seam;
    EXPECT_EQ(runMain("$$macro m(x){{$$ifdef(x)$$include missing.inc\n$$endif[]}}$$m()"), "[]");
}

TEST_F(MacroIncludeTest, IncludeErrors)
{
    folder.write("self.inc", "s $$include self.inc\n");
    folder.write("loop1.inc", "1 $$include loop2.inc\n");
    folder.write("loop2.inc", "2 $$include LOOP1.inc\n");
    struct Case {
        const char* text;
        const char* message;
        const char* seen;
    } cases[] = {
        {"x $$include nope.inc  \r\n", "Unable to open include file 'nope.inc' (line", "x "},
        {"$$include self.inc\n", "Include files may not be nested (line 2)", "s "},
        {"$$include loop1.inc\n", "Include files may not be nested", "1 2 "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        DialogSeam seam;
        seam.expectMessage(c.message).press(IDOK);
        EXPECT_EQ(runMain(c.text), c.seen);
        EXPECT_EQ(seam.messages()[0].title, "Error");
    }
}

// Gives the file the last write time `ago` (100 ns units) before now, cut to a whole
// second when asked.
void setWriteTimeAgo(const std::string& path, unsigned long long ago, bool wholeSecond)
{
    FILETIME now;
    GetSystemTimeAsFileTime(&now);
    unsigned long long t = (((unsigned long long)now.dwHighDateTime << 32) | now.dwLowDateTime) - ago;
    if (wholeSecond)
        t -= t % 10000000;
    FILETIME time{(DWORD)t, (DWORD)(t >> 32)};
    HANDLE h = CreateFileA(path.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                           OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    EXPECT_TRUE(SetFileTime(h, nullptr, nullptr, &time));
    CloseHandle(h);
}

// Texts of include files are kept between reads; a file written since, or one whose
// write time would not show a later write, is read again.
TEST_F(MacroIncludeTest, IncludedTextsAreReadAgainWhenTheFileMayHaveChanged)
{
    const unsigned long long hour = 36000000000ull, ms = 10000;
    std::string path = folder.file("k.inc");
    DialogSeam seam;
    // Written long ago: kept. Written again (same size) with another time: read again.
    folder.write("k.inc", "one");
    setWriteTimeAgo(path, hour, false);
    EXPECT_EQ(runMain("$$include k.inc\n"), "one");
    EXPECT_EQ(runMain("$$include k.inc\n|$$include k.inc\n"), "one|one");
    folder.write("k.inc", "two");
    setWriteTimeAgo(path, hour / 2, false);
    EXPECT_EQ(runMain("$$include k.inc\n"), "two");
    // Written just now: the next write may leave the same time, so the text is not kept.
    folder.write("k.inc", "aaa");
    EXPECT_EQ(runMain("$$include k.inc\n"), "aaa");
    folder.write("k.inc", "bbb");
    EXPECT_EQ(runMain("$$include k.inc\n"), "bbb");
    // Times in whole seconds are trusted only two seconds after them.
    folder.write("k.inc", "ccc");
    setWriteTimeAgo(path, 500 * ms, true);
    EXPECT_EQ(runMain("$$include k.inc\n"), "ccc");
    folder.write("k.inc", "ddd");
    setWriteTimeAgo(path, 500 * ms, true);
    EXPECT_EQ(runMain("$$include k.inc\n"), "ddd");
    // A file gone is not found, whatever was kept of it.
    setWriteTimeAgo(path, hour, false);
    EXPECT_EQ(runMain("$$include k.inc\n"), "ddd");
    ASSERT_TRUE(DeleteFileA(path.c_str()));
    seam.expectMessage("Unable to open include file 'k.inc'").press(IDOK);
    EXPECT_EQ(runMain("$$include k.inc\n"), "");
}

TEST_F(MacroIncludeTest, DeepIncludeChainEndsInAnError)
{
    for (int i = 0; i < 40; i++)
        folder.write("f" + std::to_string(i) + ".inc", "$$include f" + std::to_string(i + 1) + ".inc\r\n");
    DialogSeam seam;
    seam.expectMessage("Too many nested include files (more than 32) at 'f32.inc'").press(IDOK);
    EXPECT_EQ(runMain("$$include f0.inc\r\n"), "");
    EXPECT_EQ(seam.messages()[0].title, "Macro Error");
}

TEST_F(MacroIncludeTest, FreeClosesOpenIncludeFiles)
{
    folder.write("a.inc", "abcdef");
    DialogSeam seam;
    std::string mainPath = folder.file("main.txt");
    StringSource src{"$$include a.inc\n"};
    MacroRun partial;
    partial.mi.mainPath = mainPath.c_str();
    partial.mi.source = &StringSource::read;
    partial.mi.sourceContext = &src;
    EXPECT_EQ(readMacroChar(&partial.mi), 'a');
    EXPECT_NE(partial.mi.include, nullptr);
    freeMacroInput(&partial.mi);
    EXPECT_EQ(partial.mi.include, nullptr);
    EXPECT_EQ(partial.mi.includeStack, nullptr);
    // Closed: the file can be deleted.
    EXPECT_TRUE(DeleteFileA(folder.file("a.inc").c_str()));
}

TEST(MacroIncludeSearch, GameSystemSearchPathThenSourceDirectory)
{
    SettingsSandbox sandbox;
    TempFolder& folder = sandbox.folder();
    folder.write("Fantasy/f.inc", "F");
    folder.write("Fantasy/s.inc", "FS");
    folder.write("s.inc", "S");
    folder.write("book/s.inc", "beside");
    GameSystem* gs = new GameSystem();
    strcpy(gs->name, "Fant");
    gs->searchPath = _strdup("Fantasy");
    gs->next = gameSystems;
    gameSystems = gs;
    DialogSeam seam;
    {
        MacroRun run;
        run.mi.gameSystemName = "FANT";
        EXPECT_EQ(run.run("$$include f.inc\n$$include s.inc\n"), "FFS");
    }
    {
        MacroRun run;   // no game system: the data files
        EXPECT_EQ(run.run("$$include s.inc\n"), "S");
    }
    {
        MacroRun run;   // a game system that is not loaded: the source directory
        run.mi.gameSystemName = "Other";
        EXPECT_EQ(run.run("$$include s.inc\n"), "S");
    }
    {
        MacroRun run;   // beside the file read comes first
        std::string mainPath = folder.file("book/main.txt");
        run.mi.mainPath = mainPath.c_str();
        run.mi.gameSystemName = "Fant";
        EXPECT_EQ(run.run("$$include s.inc\n$$include f.inc\n"), "besideF");
    }
    gameSystems = gs->next;
    free(gs->searchPath);
    delete gs;
}

TEST(MacroIncludeFixture, LineFeedOnlyFileWithAnInclude)
{
    // A file written with line feeds alone: the include's name ends at the line feed.
    std::string path = fixturePath("macro", "lf-main.txt");
    FILE* file = fopen(path.c_str(), "rb");
    ASSERT_NE(file, nullptr);
    DialogSeam seam;
    MacroRun run;
    run.mi.mainPath = path.c_str();
    run.mi.source = [](void* context) -> int {
        int c = getc(static_cast<FILE*>(context));
        return c == EOF ? -1 : c;
    };
    run.mi.sourceContext = file;
    EXPECT_EQ(readAllMacroChars(&run.mi), "title \"Sample\"\nitem \"Sword\" cost 10\n\nitem \"Shield\" cost 8\n\n");
    fclose(file);
}

// --- Saving the state around a nested read ---

TEST(MacroInput, SaveAndRestoreAroundANestedRead)
{
    DialogSeam seam;
    MacroRun outer;
    StringSource src{"$$macro m(){{abcdef}}$$m() tail"};
    outer.mi.source = &StringSource::read;
    outer.mi.sourceContext = &src;
    std::string got;
    for (int i = 0; i < 3; i++)
        got += (char)readMacroChar(&outer.mi);
    EXPECT_EQ(got, "abc");

    MacroInputKeeper keeper;
    saveMacroInput(&outer.mi, &keeper);
    EXPECT_EQ(outer.mi.macros, nullptr);
    EXPECT_EQ(outer.mi.output, nullptr);
    // The nested read uses the same record from scratch, with macros of its own.
    StringSource nested{"$$macro m(){{other}}$$m()"};
    outer.mi.source = &StringSource::read;
    outer.mi.sourceContext = &nested;
    outer.mi.line = 1;
    EXPECT_EQ(readAllMacroChars(&outer.mi), "other");
    restoreMacroInput(&outer.mi, &keeper);

    got += readAllMacroChars(&outer.mi);
    EXPECT_EQ(got, "abcdef tail");
    EXPECT_STREQ(findMacro(&outer.mi, "m")->body, "abcdef");
}

TEST(MacroInput, RestoreBringsBackTheProgramWideValues)
{
    MacroRun outer;
    macroSkipLineEnds = 1;
    macroArgumentNesting = 3;
    MacroInputKeeper keeper;
    saveMacroInput(&outer.mi, &keeper);
    EXPECT_EQ(macroSkipLineEnds, 0);
    EXPECT_EQ(macroArgumentNesting, 0);
    restoreMacroInput(&outer.mi, &keeper);
    EXPECT_EQ(macroSkipLineEnds, 1);
    EXPECT_EQ(macroArgumentNesting, 3);
    macroArgumentNesting = 0;
    // The restored flag drops the line ends that follow, as after a definition.
    EXPECT_EQ(outer.run("\r\n\r\nnext"), "next");
}

}   // namespace

namespace {

// The define a walk of the list finds: the reference for the index.
MacroDefine* walkDefines(MacroInput* mi, const char* name)
{
    for (MacroDefine* d = mi->defines; d; d = d->next)
        if (macroNamesEqual(d->name, name))
            return d;
    return nullptr;
}

TEST(MacroDefines, IndexFindsWhatAWalkOfTheListFinds)
{
    DialogSeam seam;
    MacroRun run;
    std::vector<std::string> names;
    for (int i = 0; i < 300; i++) {
        std::string name = "Name" + std::to_string(i * 7919 % 1000);
        if (i % 3 == 0)
            name += "_with_a_longer_tail_beyond_31_chars";   // cut to 31 when stored
        names.push_back(name);
        ASSERT_NE(setDefine(&run.mi, name.c_str(), ("v" + std::to_string(i)).c_str()), nullptr);
    }
    // Redefining, in another case, changes the text of the one define.
    ASSERT_NE(setDefine(&run.mi, "NAME0", "again"), nullptr);
    std::vector<std::string> queries = names;
    for (const std::string& n : names) {
        std::string upper = n;
        for (char& ch : upper)
            ch = (char)toupper((unsigned char)ch);
        queries.push_back(upper);
        queries.push_back(n.substr(0, 31));
        queries.push_back(n + "x");
    }
    queries.push_back("");
    queries.push_back("nAmE0");
    for (const std::string& q : queries) {
        SCOPED_TRACE(q);
        EXPECT_EQ(findDefine(&run.mi, q.c_str()), walkDefines(&run.mi, q.c_str()));
    }
    EXPECT_STREQ(findDefine(&run.mi, "name0")->text, "again");
    EXPECT_EQ(run.run("$(NAME919)|$(name0)"), "v1|again");
}

TEST(MacroDefines, ANameOfOtherCharactersIsFoundAsTheWalkFindsIt)
{
    DialogSeam seam;
    MacroRun run;
    ASSERT_NE(setDefine(&run.mi, "plain", "p"), nullptr);
    ASSERT_NE(setDefine(&run.mi, "Caf\xe9", "c"), nullptr);
    for (const char* q : {"plain", "PLAIN", "Caf\xe9", "CAF\xc9", "caf\xe9", "cafe", "other"}) {
        SCOPED_TRACE(q);
        EXPECT_EQ(findDefine(&run.mi, q), walkDefines(&run.mi, q));
    }
    ASSERT_NE(findDefine(&run.mi, "CAF\xc9"), nullptr);
    EXPECT_STREQ(findDefine(&run.mi, "CAF\xc9")->text, "c");
}

TEST(MacroLookup, RecentMacrosAreTheOnesTheTableFinds)
{
    // Names of one first letter and length share a place among the recent ones; calls
    // that alternate between them, in either case, and names near them.
    DialogSeam seam;
    MacroRun run;
    EXPECT_EQ(run.run("$$macro ab(){{1}}$$macro AC(){{2}}$$macro a(){{3}}$$macro abc(){{4}}$$macro q1(){{5}}"
                      "$$ab()$$ac()$$AB()$$Ac()$$a()$$abc()$$ab()$$Q1()$$ac()"),
              "121234152");
    const char* names[] = {"ab", "AC", "a", "abc", "q1"};
    for (const char* query : {"ab", "AB", "ac", "aC", "a", "A", "abc", "ABC", "q1", "Q1", "ad", "b", "abcd", ""}) {
        SCOPED_TRACE(query);
        MacroDefinition* expected = nullptr;
        for (const char* name : names)
            if (_stricmp(name, query) == 0)
                expected = findMacro(&run.mi, name);
        // Twice: once from the table, once from the recent ones.
        EXPECT_EQ(findMacro(&run.mi, query), expected);
        EXPECT_EQ(findMacro(&run.mi, query), expected);
    }
    // Once a name has other characters, every lookup goes to the table.
    EXPECT_EQ(run.run("$$macro caf\xe9(){{6}}$$ab()$$CAF\xc9()$$ac()$$caf\xe9()"), "1626");
    EXPECT_EQ(findMacro(&run.mi, "AB"), findMacro(&run.mi, "ab"));
    EXPECT_EQ(findMacro(&run.mi, "ad"), nullptr);
}

}   // namespace
