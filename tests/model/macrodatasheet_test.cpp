// Macro data sheet files: reading into the element tree, writing back in the program's
// form, merging, the errors with their lines, and the checks of the tree.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "model/gamesystem.h"
#include "model/macrodatasheet.h"
#include "model/tokenfile.h"
#include "support/dialogseam.h"
#include "support/filetestutil.h"

namespace {

const char kHead[] = "\"Macro Data Sheet file v. 1\"\r\ngamesystem Reach\r\n";

// A token context over a text in memory, as the reader and writer are given one.
class MemoryContext {
public:
    // The sheet is allocated zeroed and only its io part is set up, so that reads and writes go to
    // the file object in memory. An empty text gives a context to write into.
    explicit MemoryContext(const std::string& text = "") : file_(text)
    {
        sheet_ = static_cast<Sheet*>(calloc(1, sizeof(Sheet)));
        sheet_->io.handle = sheetFileObjectHandle;
        sheet_->io.fileObject = &file_;
    }
    ~MemoryContext()
    {
        // The list of defines hangs on the sheet, so it has to be released first, while the
        // pointer to it can still be read.
        freeDefineValueList(sheet_->defines);
        free(sheet_);
    }
    // A copy would free the same sheet twice, and its io would point to the file object of the
    // other context.
    MemoryContext(const MemoryContext&) = delete;
    MemoryContext& operator=(const MemoryContext&) = delete;
    // The context keeps the ownership: the pointer is good only as long as the context lives.
    Sheet* get() { return sheet_; }
    const std::string& written() const { return file_.data(); }

private:
    MemorySheetFile file_;
    Sheet* sheet_;
};

// Gives back the result of the read, 1 for success and 0 for failure. The context is gone on
// return, so the data sheet must own whatever the tests look at afterwards.
int readText(MacroDataSheet& ds, const std::string& text, bool merge = false)
{
    MemoryContext context(text);
    return ds.read(context.get(), merge);
}

// A failed write is recorded as a test failure, but the text is returned all the same, so the
// caller's comparison shows how far it got.
std::string writeText(MacroDataSheet& ds)
{
    MemoryContext context;
    EXPECT_EQ(ds.write(context.get()), 1);
    return context.written();
}

// The cast is not checked, so the caller has to know that the element at this index is a folder.
MdsFolder* folderAt(const MacroDataSheet& ds, size_t i) { return static_cast<MdsFolder*>(ds.elements.at(i)); }

// The kind is checked before the cast, but a mismatch only records a failure and the cast still
// follows. The tests therefore compare the number of children first where it could be wrong.
MdsMacroCall* callAt(MdsFolder* folder, size_t i)
{
    MdsElement* e = folder->children.at(i);
    EXPECT_EQ(e->kind, kMdsMacroCall);
    return static_cast<MdsMacroCall*>(e);
}

// Works for elements of any kind, since getName is asked through the element itself. The tests use
// it for comments and text lines.
std::string textAt(MdsFolder* folder, size_t i)
{
    std::string text;
    folder->children.at(i)->getName(text);
    return text;
}

TEST(MacroDataSheet, ProgramWrittenFileComesBackByteForByte)
{
    std::string path = fixturePath("mds", "sample.mds");
    std::string original = readWholeFile(path);
    MacroDataSheet ds;
    ds.path = path;
    ASSERT_EQ(readMacroDataSheetFile(ds, path.c_str(), false), 1);
    // Compared as a whole file, so blanks, line ends and the order of the parts count as well, not
    // just the elements.
    EXPECT_EQ(writeText(ds), original);

    EXPECT_EQ(ds.gameSystemName, "Reach");
    ASSERT_NE(ds.gameSystem, nullptr);
    EXPECT_EQ(ds.uc, "kept as is");
    EXPECT_EQ(ds.version, 273);
    EXPECT_EQ(ds.level, 2);
    EXPECT_EQ(ds.dataFiles, (std::vector<std::string>{"one.cds", "two.cds"}));
    EXPECT_EQ(ds.pageInfo.faceName, "Arial");
    EXPECT_EQ(ds.windowNames, (std::vector<std::string>{"Crew", "Ship"}));
    ASSERT_EQ(ds.defines.size(), 2u);
    // The two blanks between b and c have to survive, so the value may not be put together again
    // from single words.
    EXPECT_EQ(ds.defines[1].value, "a b  c");
    EXPECT_EQ(ds.includes, std::vector<std::string>{"parts.inc"});

    ASSERT_EQ(ds.elements.size(), 2u);
    MdsFolder* weapons = folderAt(ds, 0);
    EXPECT_EQ(weapons->name, "Weapons");
    EXPECT_EQ(weapons->sort, 2);
    // The widths are optional. The check is fatal because the next line dereferences them.
    ASSERT_TRUE(weapons->columnWidths);
    EXPECT_EQ(*weapons->columnWidths, (std::vector<short>{120, 40, 60}));
    // Collected into one list first, so that a failure shows the whole order of the children at
    // once.
    std::vector<int> kinds;
    for (MdsElement* e : weapons->children)
        kinds.push_back(e->kind);
    EXPECT_EQ(kinds, (std::vector<int>{kMdsSublist, kMdsMacroCall, kMdsMacroCall, kMdsComment, kMdsTextLine,
                                       kMdsMacroCall, kMdsMacroCall}));
    auto* blades = static_cast<MdsSublist*>(weapons->children[0]);
    // The depth grows with the nesting: 1 for a sublist directly in a category, 2 for the option
    // inside that sublist.
    EXPECT_EQ(blades->depth, 1);
    EXPECT_EQ(blades->rand, 3);
    // The dash stands for a text that was not given, so a missing one fails here with a readable
    // result and without an access to an empty optional.
    EXPECT_EQ(blades->catText.value_or("-"), "Weapons;Blades");
    EXPECT_EQ(blades->classText.value_or("-"), "edged");
    ASSERT_EQ(blades->children.size(), 3u);
    EXPECT_EQ(blades->children[1]->kind, kMdsOption);
    EXPECT_EQ(blades->children[1]->depth, 2);
    // Arguments are kept without the quoting of the file: the first really contains its two quote
    // marks, and the second has single backslashes.
    EXPECT_EQ(callAt(blades, 2)->arguments, (std::vector<std::string>{"\"quoted\"", "\\server\\share"}));
    // An empty last argument is kept and counts as a column; see columnCount below.
    EXPECT_EQ(callAt(weapons, 2)->arguments, (std::vector<std::string>{"Buckler", ""}));
    EXPECT_EQ(callAt(weapons, 5)->arguments, (std::vector<std::string>{"Local", "5"}));
    // A call with a name alone has an empty argument list, not a list with one empty argument.
    EXPECT_TRUE(callAt(weapons, 6)->arguments.empty());
    EXPECT_EQ(textAt(weapons, 4), "some kept line");

    // The local macros and the include's are known, so the calls are linked.
    EXPECT_NE(callAt(blades, 0)->macro, nullptr);
    EXPECT_NE(callAt(weapons, 1)->macro, nullptr);
    EXPECT_NE(callAt(weapons, 2)->macro, nullptr);
    EXPECT_EQ(callAt(weapons, 2)->columnCount(), 2);

    // Lines are those of the file.
    int nearest = 0;
    // Looks up each element by its own line, which ties the line stored while reading to the
    // search in the tree.
    EXPECT_EQ(ds.findLine(weapons->line, nearest), weapons);
    EXPECT_EQ(ds.findLine(callAt(weapons, 1)->line, nearest), weapons->children[1]);
}

TEST(MacroDataSheet, HandWrittenFormsAreWrittenInTheProgramsForm)
{
    std::string path = fixturePath("mds", "forms.mds");
    MacroDataSheet ds;
    ASSERT_EQ(readMacroDataSheetFile(ds, path.c_str(), false), 1);
    ASSERT_EQ(ds.elements.size(), 1u);
    MdsFolder* gear = folderAt(ds, 0);
    // The value is read into the folder, but the writer leaves it out for a category, as the end
    // of this test checks.
    EXPECT_EQ(gear->rand, 4);
    ASSERT_EQ(gear->children.size(), 8u);
    // The parenthesised form gives the same element as the tab form.
    EXPECT_EQ(callAt(gear, 1)->arguments, (std::vector<std::string>{"Leather", "2"}));
    // The comma belongs to the argument here and does not split it. In the written form below it
    // needs no quotes, since the arguments are separated by tabs, while $(Heavy) is quoted.
    EXPECT_EQ(callAt(gear, 2)->arguments, (std::vector<std::string>{"Padded, quilted", "$(Heavy)"}));
    EXPECT_EQ(textAt(gear, 3), "plain words\there");
    EXPECT_EQ(textAt(gear, 4), "$ alone");
    EXPECT_EQ(textAt(gear, 5), "\"quoted start\" and more");
    // Two sublists of one name (any case) are one sublist; a backslash joins lines.
    auto* bags = static_cast<MdsSublist*>(gear->children[0]);
    EXPECT_EQ(bags->name, "Bags");
    // One child from each of the two blocks in the file: Sack from the first and Pouch from the
    // second.
    ASSERT_EQ(bags->children.size(), 2u);
    EXPECT_EQ(callAt(bags, 0)->arguments, (std::vector<std::string>{"Sack", "Large"}));

    std::string written = writeText(ds);
    // Pieces of the expected output, checked one by one so that a failure names the piece. They
    // fix the tabs, the blank after a word that ends a line, and the line breaks.
    const char* expected[] = {
        "\r\ncat Gear \r\n\tsublist Bags \r\n\t\trand 2 \r\n\t\tmemlist \r\n\t\t$$bag\tSack\tLarge\r\n"
        "\t\t$$bag\tPouch\r\n\t\tend \r\n",
        "\t$$armor\tLeather\t2\r\n\t$$armor\tPadded, quilted\t\"$(Heavy)\"\r\n",
        "\t\ttextline plain words\there\r\n\t\ttextline $ alone\r\n\t\ttextline \"quoted start\" and more\r\n",
        "\t\topt text One 1 end \r\n\t\topt mult Two 2 end \r\n\tend \r\n",
    };
    for (const char* part : expected)
        EXPECT_NE(written.find(part), std::string::npos) << part << "\nin\n" << written;
    // A category keeps no rand of its own.
    EXPECT_EQ(written.find("rand 4"), std::string::npos);

    // The written form reads back to the same file.
    MacroDataSheet again;
    ASSERT_EQ(readText(again, written), 1);
    // Once a sheet is in the program's form, reading and writing it again changes nothing.
    EXPECT_EQ(writeText(again), written);
}

TEST(MacroDataSheet, ArgumentsSurviveTheRoundTrip)
{
    // Arguments holding the characters that mean something in the file: quotes, backslashes, tabs,
    // "$(", outer blanks and an empty one in the middle. A tab written bare, for example, would
    // split "a\tb" into two arguments.
    const std::vector<std::string> arguments = {
        "\"x\"", "a\"b", "$(v)", "a\\b", "a\tb", " lead", "trail ", "\"", "", "(a, b)", "c:\\x\\", "$", "last",
    };
    MacroDataSheet ds;
    // A plain sheet is read first to get a call in a proper tree. Its arguments are then replaced
    // directly, so the values reach the writer without having gone through the reader.
    ASSERT_EQ(readText(ds, std::string(kHead) + "cat C\r\n$$m\tx\r\nend\r\nend\r\n"), 1);
    MdsMacroCall* call = callAt(folderAt(ds, 0), 0);
    call->arguments = arguments;
    std::string written = writeText(ds);
    MacroDataSheet again;
    ASSERT_EQ(readText(again, written), 1) << written;
    EXPECT_EQ(callAt(folderAt(again, 0), 0)->arguments, arguments) << written;

    // The arguments of "define" are written after blanks as they stand.
    call->name = "define";
    call->arguments = {"Cost", "2 + 3"};
    // The name alone decides: the same element is now written with blanks in place of tabs, and
    // the value "2 + 3" gets no quotes.
    EXPECT_NE(writeText(ds).find("\t$$define Cost 2 + 3\r\n"), std::string::npos);
}

// The reader takes names, arguments and macro bodies from its read buffer in runs: a
// line that the end of the buffer cuts anywhere reads as a whole one does.
TEST(MacroDataSheet, LinesCutByTheReadBufferReadWhole)
{
    const std::string macro = "$$macro gear(name, cost){{item \"$(name)\" cost $(cost) end}}";
    const std::string call = "\t$$gear\tRope \"and\" hook\t12\r\n";
    const std::string comment = "\tcomment \"A comment longer than fifteen\"\r\n";
    // Taken from the type itself, so the test follows along when the buffer gets another size.
    const size_t buffer = sizeof(SheetIO::buffer);
    // The padding title puts the end of the buffer at each byte of the three lines.
    const size_t before = strlen(kHead) + strlen("title \"\"\r\n");
    // The length of everything from the macro to the end of the comment line. The 2 is for the
    // line break after the macro.
    const size_t span = macro.size() + 2 + strlen("cat A\r\n") + call.size() + comment.size();
    for (size_t cut = 0; cut <= span; cut++) {
        SCOPED_TRACE(cut);
        // The padding makes the title line end at byte buffer - cut, so the buffer ends cut bytes
        // into the lines under test. With cut 0 it ends just before the macro, with cut equal to
        // span just behind the comment. The buffer must hold at least before + span bytes, or the
        // unsigned subtraction would wrap around.
        std::string text = std::string(kHead) + "title \"" + std::string(buffer - before - cut, 'p') + "\"\r\n" +
                           macro + "\r\ncat A\r\n" + call + comment + "end\r\nend\r\n";
        MacroDataSheet ds;
        ASSERT_EQ(readText(ds, text), 1);
        EXPECT_EQ(ds.localMacros, macro);
        MdsFolder* a = folderAt(ds, 0);
        ASSERT_EQ(a->children.size(), 2u);
        MdsMacroCall* gear = callAt(a, 0);
        EXPECT_EQ(gear->name, "gear");
        EXPECT_EQ(gear->arguments, (std::vector<std::string>{"Rope \"and\" hook", "12"}));
        EXPECT_NE(gear->macro, nullptr);
        EXPECT_EQ(gear->line, 6);
        EXPECT_EQ(textAt(a, 1), "A comment longer than fifteen");
        std::string written = writeText(ds);
        MacroDataSheet again;
        ASSERT_EQ(readText(again, written), 1);
        EXPECT_EQ(writeText(again), written);
    }
}

// A macro left open at the end of the file adds nothing of itself to the macros read
// before it.
TEST(MacroDataSheet, AnUnclosedMacroLeavesTheMacrosBeforeIt)
{
    DialogSeam seam;
    seam.expectMessage("Expected to find }} at end of macro on line 5. ").press(IDOK);
    MacroDataSheet ds;
    EXPECT_EQ(readText(ds, std::string(kHead) + "$$macro a(){{x}}\r\n$$macro m(){{x}\r\n"), 0);
    // The first macro stays complete, without the start of the second and without a line break at
    // its end.
    EXPECT_EQ(ds.localMacros, "$$macro a(){{x}}");
}

// Calls are linked to their macros by name in any case, among many macros whose names
// share the look-up's slots; a name no macro has finds none.
TEST(MacroDataSheet, CallsLinkAmongManyMacrosInAnyCase)
{
    const int count = 3000;
    std::string macros, rows;
    // The macros are defined in small letters and called in capitals, each under the same number,
    // so the loop below can tell a link to a wrong macro from the right one.
    for (int i = 0; i < count; i++) {
        macros += "$$macro gear" + std::to_string(i) + "(a){{item \"$(a)\" end}}\r\n";
        rows += "$$GEAR" + std::to_string(i) + "\tx\r\n";
    }
    // Two more calls: gear3000 is one past the last macro, gear2999, and so has none, while Gear7
    // repeats a known name in mixed case.
    rows += "$$gear" + std::to_string(count) + "\tx\r\n$$Gear7\ty\r\n";
    MacroDataSheet ds;
    ASSERT_EQ(readText(ds, std::string(kHead) + macros + "cat A\r\n" + rows + "end\r\nend\r\n"), 1);
    MdsFolder* a = folderAt(ds, 0);
    // Fatal when wrong, since the loop and the two checks after it index right up to the last
    // child.
    ASSERT_EQ(a->children.size(), (size_t)count + 2);
    for (int i = 0; i < count; i++) {
        MdsMacroCall* call = callAt(a, (size_t)i);
        ASSERT_NE(call->macro, nullptr) << i;
        // The name comes from the macro that was found, so it is in the small letters of the
        // definition and not in the capitals of the call.
        EXPECT_EQ(std::string(call->macro->name), "gear" + std::to_string(i));
    }
    // A call without a macro is no error for the reader: the sheet was read with the result 1, and
    // only the link is null.
    EXPECT_EQ(callAt(a, (size_t)count)->macro, nullptr);
    ASSERT_NE(callAt(a, (size_t)count + 1)->macro, nullptr);
    EXPECT_STREQ(callAt(a, (size_t)count + 1)->macro->name, "gear7");
    EXPECT_EQ(findMacro(&ds.macroInput, "gear3000"), nullptr);
    EXPECT_EQ(findMacro(&ds.macroInput, "gearX"), nullptr);
}

// The editor's column commands insert, delete and pad arguments of calls of any length:
// each step agrees with a vector given the same steps, also past the arguments a call
// holds in itself.
TEST(MacroDataSheet, ArgumentListsEditLikeVectors)
{
    const std::string long1(40, 'x'), long2 = "a longer argument than a short string holds";
    MdsArguments arguments;
    std::vector<std::string> expected;
    // Applies one change to both lists and compares them. The change is a generic lambda, so the
    // same code runs on MdsArguments and on the vector. The ASSERT leaves only this lambda, so the
    // later steps still run after a mismatch.
    auto both = [&](const char* step, auto change) {
        change(arguments);
        change(expected);
        ASSERT_EQ(arguments, expected) << step;
    };
    for (int i = 0; i < 9; i++) {
        // Every third value is 41 characters long and the others have one digit, so long and short
        // strings stand side by side when the list moves its elements.
        std::string value = i % 3 == 0 ? long1 + std::to_string(i) : std::to_string(i);
        both("push_back", [&](auto& list) { list.push_back(value); });
    }
    both("insert at the front", [&](auto& list) { list.insert(list.begin(), long2); });
    both("insert in the middle", [&](auto& list) { list.insert(list.begin() + 5, "mid"); });
    both("insert at the end", [&](auto& list) { list.insert(list.end(), long1); });
    both("erase the first", [&](auto& list) { list.erase(list.begin()); });
    both("erase the last", [&](auto& list) { list.erase(list.end() - 1); });
    both("erase in the middle", [&](auto& list) { list.erase(list.begin() + 3); });
    both("shrink", [&](auto& list) { list.resize(2); });
    // Growing from 2 to 7 has to fill the new places with empty strings, as a vector does. Index 6
    // in the next step is the last of them.
    both("pad", [&](auto& list) { list.resize(7); });
    both("assign", [&](auto& list) { list[6] = long2; });
    MdsArguments copy(arguments);
    // The expected contents are saved along with the copy, because the clear that follows empties
    // both of the lists under test.
    const std::vector<std::string> before = expected;
    both("clear", [&](auto& list) { list.clear(); });
    EXPECT_TRUE(arguments.empty());
    EXPECT_EQ(copy, before) << "a copy keeps its own strings";
    copy = {"one"};
    EXPECT_EQ(copy, std::vector<std::string>{"one"});
}

TEST(MacroDataSheet, QuotingOfArguments)
{
    // Quotes go around an argument that contains a quote mark, "$(", a tab or a leading blank, and
    // the quote marks inside get a backslash. A backslash alone is doubled but needs no quotes
    // around it, and an empty argument stays empty.
    const struct {
        const char* argument;
        const char* written;
    } rows[] = {
        {"plain", "plain"}, {"\"x\"", "\"\\\"x\\\"\""}, {"a\"b", "\"a\\\"b\""}, {"$(v)", "\"$(v)\""},
        {"a\\b", "a\\\\b"}, {"a\tb", "\"a\tb\""},       {" lead", "\" lead\""}, {"", ""},
        {"\"", "\"\\\"\""},
    };
    for (const auto& row : rows)
        EXPECT_EQ(quoteMacroArgument(row.argument), row.written) << row.argument;
}

TEST(MacroDataSheet, HeaderAndLayoutAreFixed)
{
    MacroDataSheet ds;
    ASSERT_EQ(readText(ds, std::string(kHead) + "version 12\r\ntitle \"\"\r\nend\r\n"), 1);
    EXPECT_EQ(ds.version, 12);
    // The version read is 12, yet the writer puts its own number, 273, in the file. The empty
    // title is written out, and the level is 0 because none was given.
    EXPECT_EQ(writeText(ds), std::string(kMacroDataSheetHeader) +
                                 "\"Macro Data Sheet file v. 1\" \r\ngamesystem Reach \r\ntitle \"\" \r\n"
                                 "version 273 \r\nlevel 0 \r\n\r\nend \r\n");
}

TEST(MacroDataSheet, ErrorsNameTheirLineAndKeepWhatWasRead)
{
    const struct {
        const char* body;   // after the two head lines
        const char* title;
        const char* text;
        // A category counts as soon as it has been opened, so an error inside it still leaves 1
        // here.
        size_t elements;   // top-level elements read before the error
    } rows[] = {
        {"cat A\r\n$$tool\tx\r\n$$macro m(){{x}}\r\nend\r\nend\r\n", "Unrecognized File",
         "A macro definition was found at line 5. Macro definitions are not allowed in .mds files", 1},
        {"cat A\r\nlast line without an end", "Read Error", "A read error occurred on line 4 of the data sheet.", 1},
        {"colour blue\r\nend\r\n", "Unrecognized File",
         "This file contains data that cannot be recognized. There may be an error in the data sheet on line 3.", 0},
        {"cat A\r\n$$m(\"x\" y)\r\nend\r\nend\r\n", "Format Error",
         "There are extra characters after a string constant near line 4.", 1},
        {"$$macro m(){{x}\r\n", "Macro Definition Error", "Expected to find }} at end of macro on line 4. ", 0},
        {"$$frobnicate x\r\nend\r\n", "Unrecognized File",
         "This file contains data that cannot be recognized. There may be an error in the data sheet on line 3.", 0},
        {"cat A\r\n$$m x\r\nend\r\nend\r\n", "Unrecognized File",
         "This file contains data that cannot be recognized. There may be an error in the data sheet on line 4.", 1},
        {"cat A\r\nopt frob x end\r\nend\r\nend\r\n", "Read Error",
         "A read error occurred on line 4 of the data sheet.", 1},
        // A word read to its line end has counted that line.
        {"cat A\r\nsublist S\r\nend\r\nend\r\n", "Unrecognized File",
         "This file contains data that cannot be recognized. There may be an error in the data sheet on line 6.", 1},
        // A width count no list can have is refused before anything is sized by it.
        {"cat A\r\ncolwidth 30000 1 2\r\nend\r\nend\r\n", "Unrecognized File",
         "This file contains data that cannot be recognized. There may be an error in the data sheet on line 4.", 1},
        {"cat A\r\ncolwidth -1 5\r\nend\r\nend\r\n", "Unrecognized File",
         "This file contains data that cannot be recognized. There may be an error in the data sheet on line 4.", 1},
        {"cat A\r\ncolwidth 3 1 2\r\nend\r\n", "Read Error", "A read error occurred on line 6 of the data sheet.", 1},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.body);
        DialogSeam seam;
        seam.expectMessage(row.text).press(IDOK);
        MacroDataSheet ds;
        // The result is 0 although part of the sheet is now in ds: a failed read does not empty
        // the tree, and callers have to go by the result.
        EXPECT_EQ(readText(ds, std::string(kHead) + row.body), 0);
        ASSERT_EQ(seam.messages().size(), 1u);
        // The title is compared separately, since the expectation above was given only the text.
        EXPECT_EQ(seam.messages()[0].title, row.title);
        EXPECT_EQ(ds.elements.size(), row.elements);
        // The head was read before the error and must still be there.
        EXPECT_EQ(ds.gameSystemName, "Reach");
    }
}

TEST(MacroDataSheet, SublistsNestedBeyondTheStackAreAnErrorNotACrash)
{
    std::string text = std::string(kHead) + "cat A\r\n";
    // Each line opens a sublist inside the one before it and none is closed, so the nesting
    // deepens with every line.
    for (int i = 0; i < 20000; i++)
        text += "sublist s memlist\r\n";
    DialogSeam seam;
    seam.expectMessage("This file contains data that cannot be recognized.").press(IDOK);
    MacroDataSheet ds;
    EXPECT_EQ(readText(ds, text), 0);
    // Only the category is at the top level; the sublists that were read hang below it.
    EXPECT_EQ(ds.elements.size(), 1u);
}

// The first line must match exactly. Another kind of file, the right words in small letters and an
// empty text all get the same box.
TEST(MacroDataSheet, OnlyMacroDataSheetsAreRead)
{
    for (const char* text : {"\"Data Sheet file v. 1\"\r\nend\r\n", "\"macro data sheet file v. 1\"\r\nend\r\n", ""}) {
        SCOPED_TRACE(text);
        DialogSeam seam;
        seam.expectMessage("This file does not appear to be a data sheet.").press(IDOK);
        MacroDataSheet ds;
        EXPECT_EQ(readText(ds, text), 0);
        ASSERT_EQ(seam.messages().size(), 1u);
        EXPECT_EQ(seam.messages()[0].title, "Unrecognized File Format");
    }
}

TEST(MacroDataSheet, MergeJoinsCategoriesAndRefusesOtherSystemsAndLevels)
{
    // The first read is an ordinary one. It sets the game system, the level and the title that the
    // merges below are held against.
    MacroDataSheet ds;
    ASSERT_EQ(readText(ds, std::string(kHead) + "level 2\r\ntitle Mine\r\n$$define A 1\r\n$$macro a(x){{$(x)}}\r\n"
                                                "cat Gear\r\n$$a\t1\r\nend\r\nend\r\n"),
              1);
    // The merged file's own macro is defined; the one already known is not defined again
    // (that would be a duplicate-macro box).
    ASSERT_EQ(readText(ds,
                       std::string(kHead) + "level 2\r\ntitle Theirs\r\n$$define a 9\r\n$$define B 2\r\n"
                                            "$$macro b(y){{$(y)}}\r\ncat GEAR\r\n$$a\t2\r\n$$b\t3\r\nend\r\n"
                                            "cat Tools\r\nend\r\nend\r\n",
                       true),
              1);
    EXPECT_EQ(ds.localMacros, "$$macro a(x){{$(x)}}\r\n\r\n$$macro b(y){{$(y)}}");
    // The third call came from the merged file and uses the macro defined there, so new macros
    // must be known by the time its calls are linked.
    EXPECT_NE(callAt(folderAt(ds, 0), 2)->macro, nullptr);
    EXPECT_EQ(ds.title, "Mine");
    // GEAR joins the existing Gear whatever the case, and Tools is added behind it, so there are
    // two categories and not three.
    ASSERT_EQ(ds.elements.size(), 2u);
    MdsFolder* gear = folderAt(ds, 0);
    ASSERT_EQ(gear->children.size(), 3u);
    EXPECT_EQ(callAt(gear, 1)->arguments, std::vector<std::string>{"2"});
    // "a" counts as the A that is already defined, which keeps its value 1 over the 9 of the
    // merged file. Only B is new.
    ASSERT_EQ(ds.defines.size(), 2u);
    EXPECT_EQ(ds.defines[0].value, "1");
    EXPECT_EQ(ds.defines[1].name, "B");

    {
        // The seam lives in a scope of its own, so the second refusal starts with an empty list of
        // messages and at(0) means its own box.
        DialogSeam seam;
        seam.expectMessage(
                "The game system for this data sheet (Reach) does not match the game system for the data "
                "sheet being merged (Elsewhere).")
            .press(IDOK);
        EXPECT_EQ(readText(ds, "\"Macro Data Sheet file v. 1\"\r\ngamesystem Elsewhere\r\nend\r\n", true), 0);
        EXPECT_EQ(seam.messages().at(0).title, "Game System Mismatch");
    }
    {
        DialogSeam seam;
        seam.expectMessage(
                "The level for this data sheet (2) does not match the level for the data sheet being "
                "merged (3).")
            .press(IDOK);
        EXPECT_EQ(readText(ds, std::string(kHead) + "level 3\r\nend\r\n", true), 0);
        EXPECT_EQ(seam.messages().at(0).title, "Level Mismatch");
    }
    // Neither of the two refused merges has added a category or taken one away.
    EXPECT_EQ(ds.elements.size(), 2u);
}

TEST(MacroDataSheet, AnIncludeNamedTwiceInAnyCaseIsLoadedOnce)
{
    TempFolder folder;
    folder.write("parts.inc", "$$macro shield(name){{item \"$(name)\" end}}\r\n");
    folder.write("main.mds", std::string(kHead) +
                                 "$$include parts.inc\r\n$$include PARTS.INC\r\ncat A\r\n"
                                 "$$shield\tBuckler\r\nend\r\nend\r\n");
    MacroDataSheet ds;
    // Set before the read, like the file name given to it, so the sheet knows its own place in the
    // temporary folder, where parts.inc lies too.
    ds.path = folder.file("main.mds");
    // A second load of the include would define its macro again: a duplicate-macro box.
    ASSERT_EQ(readMacroDataSheetFile(ds, ds.path.c_str(), false), 1);
    EXPECT_EQ(ds.includes, std::vector<std::string>{"parts.inc"});
    EXPECT_NE(callAt(folderAt(ds, 0), 0)->macro, nullptr);
    // The blank line right after the include shows that the second spelling was not written out
    // either.
    EXPECT_NE(writeText(ds).find("\r\n$$include parts.inc\r\n\r\n"), std::string::npos);
}

TEST(MacroDataSheet, WriteFailureIsReportedWithThePath)
{
    // A file object that refuses every write.
    struct FullDisk : SheetFileObject {
        long read(void*, long) override { return 0; }
        // Failure is signalled by an exception. ds.write has to catch it and turn it into a box
        // and the result 0, or it would end the test.
        void write(const void*, long) override { throw 1; }
    } disk;
    MacroDataSheet ds;
    ds.path = "C:\\sheets\\gear.mds";
    ds.gameSystemName = "Reach";
    // Built by hand, because MemoryContext always comes with its own file object, which accepts
    // writes.
    Sheet* context = static_cast<Sheet*>(calloc(1, sizeof(Sheet)));
    context->io.handle = sheetFileObjectHandle;
    context->io.fileObject = &disk;
    DialogSeam seam;
    seam.expectMessage("An error occurred writing the datasheet C:\\sheets\\gear.mds").press(IDOK);
    EXPECT_EQ(ds.write(context), 0);
    EXPECT_EQ(seam.messages().at(0).title, "Write Error");
    free(context);
}

TEST(MacroDataSheet, ValidationFindsMisplacedOptionsAndBrokenCalls)
{
    MacroDataSheet ds;
    ASSERT_EQ(readText(ds, std::string(kHead) +
                               "cat A\r\nopt text First 1 end\r\n$$m\tx\r\ncomment \"c\"\r\nopt text Fine 1 end\r\n"
                               "sublist S\r\nmemlist\r\n$$m\tok\r\nend\r\nend\r\nend\r\n"),
              1);
    MdsFolder* a = folderAt(ds, 0);
    auto* call = static_cast<MdsMacroCall*>(a->children[2]);
    // The sublist comes last in the text and yet is the first child: the reader puts sublists in
    // front of the other elements. The indexes used here follow that order and not that of the
    // file.
    auto* sublist = static_cast<MdsFolder*>(a->children[0]);
    std::vector<MdsError> errors;
    EXPECT_TRUE(ds.validate(errors));
    // Only the option called First is reported. Fine comes after the call, and the comment between
    // the two does not matter.
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].message, "Option does not follow an item.");
    EXPECT_EQ(errors[0].element, a->children[1]);

    // Changed directly in the tree, since the point is to check contents that were not produced by
    // the reader.
    call->arguments = {"", "line\r\nbreak"};
    sublist->name.clear();
    // Emptied so that the list below holds the second run alone.
    errors.clear();
    EXPECT_TRUE(ds.validate(errors));
    std::vector<std::string> messages;
    for (const MdsError& e : errors)
        messages.push_back(e.message);
    // The errors come in tree order: the sublist, the option, then the call. Arguments are counted
    // from 1 in the text, so index 1 is "argument 2".
    EXPECT_EQ(messages, (std::vector<std::string>{"Folder name may not be empty.", "Option does not follow an item.",
                                                  "The first argument is empty.",
                                                  "A carriage return or line feed appears in argument 2."}));
}

TEST(MacroDataSheet, FindLineGivesTheNearestLineWhenNoneStartsThere)
{
    MacroDataSheet ds;
    ASSERT_EQ(readText(ds, std::string(kHead) + "cat A\r\n\r\n\r\n$$m\tx\r\n\r\n\r\n$$m\ty\r\nend\r\nend\r\n"), 1);
    MdsFolder* a = folderAt(ds, 0);
    ASSERT_EQ(a->children.size(), 2u);
    EXPECT_EQ(a->children[0]->line, 6);
    EXPECT_EQ(a->children[1]->line, 9);
    int nearest = 0;
    EXPECT_EQ(ds.findLine(9, nearest), a->children[1]);
    EXPECT_EQ(ds.findLine(8, nearest), nullptr);
    EXPECT_EQ(nearest, 9);
    // A line far behind the end gives null as well, with the last element's line as the nearest.
    EXPECT_EQ(ds.findLine(100, nearest), nullptr);
    EXPECT_EQ(nearest, 9);
}

}   // namespace
