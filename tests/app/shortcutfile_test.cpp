// Shortcut files: the tokenizer's odd word rules, the statements and what each makes,
// menus with conditions, includes with wildcards and loops, and every error leaving what
// was read before it.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "model/sheet.h"
#include "services/messages.h"
#include "support/dialogseam.h"
#include "support/filetestutil.h"
#include "windows/frame/shortcutfile.h"

namespace {

// The tests run the real reader on files written to a sandbox folder. Each goes through tokens()
// for the lexer alone or through read() for the whole statement reader. Tests that expect a
// message box set up a DialogSeam first, because the box comes up while the file is being read.
class ShortcutFileTest : public testing::Test {
protected:
    // Hands back the full path, which is what open() takes. The name may carry a subfolder, as in
    // parts\alpha.inc.
    std::string write(const std::string& name, const std::string& text)
    {
        sandbox.folder().write(name, text);
        return sandbox.folder().file(name);
    }
    // Every token of the text as "kind:text", and a lexical error as "error:text".
    std::vector<std::string> tokens(const std::string& text)
    {
        ShortcutReader reader;
        EXPECT_TRUE(reader.open(write("tokens.sct", text)));
        std::vector<std::string> out;
        try {
            // The bound keeps a reader that never reports the end from hanging the test. A row
            // must therefore stay below 40 tokens, or its tail would be cut off unseen.
            for (int i = 0; i < 40; i++) {
                ShortcutToken token = reader.nextToken();
                if (token.kind == kShortcutEnd)
                    break;
                // The kind goes in as its number, so the expected rows depend on the order of the
                // token kinds. A section token of kind 5 with the text Main becomes "5:Main".
                out.push_back(std::to_string(token.kind) + ":" + token.text);
            }
        } catch (const ShortcutLexError& e) {
            // A lexical error ends the list but keeps the tokens read before it.
            out.push_back("error:" + e.text);
        }
        return out;
    }
    // The file read without a sheet, every message answered.
    ShortcutFile read(const std::string& text, Sheet* sheet = nullptr)
    {
        // The name is set by hand, apart from the path given to open(), because the message about
        // a duplicated section quotes it, as in (test.sct:main). open() must return true even when
        // the text holds errors; only a file that can't be opened gives false.
        ShortcutFile file;
        file.name = "test.sct";
        EXPECT_TRUE(file.open(write("test.sct", text), sheet));
        return file;
    }
    // Names come out exactly as stored, including a trailing blank, and only for the given level:
    // the children of a menu are not listed.
    static std::vector<std::string> names(const ShortcutItems& items)
    {
        std::vector<std::string> out;
        for (const auto& item : items)
            out.push_back(item->name);
        return out;
    }
    // Gives null for an entry of another type, so callers assert the result before they look into
    // it.
    static const ShortcutMenuItem* menuItem(const ShortcutItem* item)
    {
        return dynamic_cast<const ShortcutMenuItem*>(item);
    }

    SettingsSandbox sandbox;
};

using Tokens = std::vector<std::string>;

TEST_F(ShortcutFileTest, WordsKeepTheirInnerBlanksAndKeywordsEatTheCharacterAfterThem)
{
    // A keyword swallows the one character after it: in "endmenu;x" the semicolon is lost, while
    // in "endmenu ;" only the blank goes and the semicolon becomes a token. Keywords come out in
    // lower case. A word loses its leading blanks but keeps the trailing ones, so "Open File {"
    // gives "Open File ". It runs on over line ends and over ] and }, until a semicolon, colon or
    // opening brace stops it.
    const struct {
        // A section name has to close on its own line, while a command list in braces may span
        // several. A comment runs from # to the end of its line, so the bracket inside it starts
        // no section.
        const char* text;
        // The include rows expect the error alone: the reader deals with an include itself and
        // hands out no token for the keyword.
        Tokens expected;
    } rows[] = {
        {"[Main]\n", {"5:Main"}},
        {"endmenu;x", {"1:endmenu", "6:x"}},
        {"endmenu ;", {"1:endmenu", "10:;"}},
        {"MENU Files;", {"0:MENU", "6:Files", "10:;"}},
        {"menuitem Open File {FileOpen}", {"2:menuitem", "6:Open File ", "7:FileOpen"}},
        {"menu{1}", {"0:menu", "6:1}"}},   // the brace went with the keyword
        {"script Run : drill.scp;", {"4:script", "6:Run ", "11::", "6:drill.scp", "10:;"}},
        {"a]b}c\n d ;", {"6:a]b}c\n d ", "10:;"}},
        {"# a comment [x\ncommand c{a;\nb}", {"3:command", "6:c", "7:a;\nb"}},
        {"", {}},
        {"[Main\n]", {"error:Missing ] in section declaration"}},
        {"[Main", {"error:Missing ] in section declaration"}},
        {"{FileOpen", {"error:Missing } in command list declaration"}},
        {"include more.sct", {"error:End of file encountered in include file name. Missing semicolon."}},
        {"include absent.sct;", {"error:Error opening include file."}},
    };
    for (const auto& row : rows) {
        // The rows have no labels, so the trace puts the input text into a failure.
        SCOPED_TRACE(row.text);
        EXPECT_EQ(tokens(row.text), row.expected);
    }
}

TEST_F(ShortcutFileTest, TheEndOfTheFileIsGivenAsOftenAsItIsAskedFor)
{
    ShortcutReader reader;
    // The text has no semicolon or line end, so the end of the file is what finishes the word.
    ASSERT_TRUE(reader.open(write("end.sct", "x")));
    EXPECT_EQ(reader.nextToken().text, "x");
    for (int i = 0; i < 3; i++)
        EXPECT_EQ(reader.nextToken().kind, kShortcutEnd);
}

TEST_F(ShortcutFileTest, StatementsMakeTheirEntries)
{
    // The lines end in \r\n to show that the carriage return gets into no name or statement.
    ShortcutFile file = read(
        "[Main]\r\n"
        "menuitem Open{FileOpen}\r\n"
        "menuitem open again{fileopen}\r\n"
        "menuitem Print{FilePrint : a , b }\r\n"
        "command Drill{Nerve = 1;}\r\n"
        "script Whole : drills.scp;\r\n"
        "script One : drills.scp {Nerve = 2;}\r\n"
        "menu Tools;\r\n"
        "  menuitem Dice{UtilitiesDieRoller}\r\n"
        "  menu Inner; endmenu;\r\n"
        "endmenu\r\n");
    // The lookup ignores case, while the section keeps the spelling used in the file.
    ShortcutSection* section = file.findSection("MAIN");
    ASSERT_NE(section, nullptr);
    EXPECT_EQ(section->name, "Main");
    const ShortcutItems& items = section->items;
    // "Whole " and "One " keep the blank before their colon, as the tokenizer leaves it. The
    // others stop right at a brace or semicolon. The assertion also guards the fixed indexes used
    // below.
    ASSERT_EQ(names(items),
              (std::vector<std::string>{"Open", "open again", "Print", "Drill", "Whole ", "One ", "Tools"}));
    ASSERT_TRUE(menuItem(items[0].get()));
    EXPECT_EQ(menuItem(items[0].get())->commandId, 1042);
    EXPECT_TRUE(menuItem(items[0].get())->arguments.empty());
    // fileopen gives the same id as FileOpen, so command names are matched without regard to case.
    EXPECT_EQ(menuItem(items[1].get())->commandId, 1042);
    EXPECT_EQ(menuItem(items[2].get())->commandId, 1056);
    // What follows the colon is split at the commas and trimmed: " a , b " gives a and b.
    EXPECT_EQ(menuItem(items[2].get())->arguments, (std::vector<std::string>{"a", "b"}));
    auto* command = dynamic_cast<const ShortcutCommand*>(items[3].get());
    ASSERT_TRUE(command);
    EXPECT_EQ(command->text, "Nerve = 1;");
    auto* whole = dynamic_cast<const ShortcutScript*>(items[4].get());
    auto* one = dynamic_cast<const ShortcutScript*>(items[5].get());
    ASSERT_TRUE(whole && one);
    EXPECT_EQ(whole->scriptFile, "drills.scp");
    // A script entry without braces has an empty text; the braces of the second one fill it, just
    // as they do for a command.
    EXPECT_EQ(whole->text, "");
    EXPECT_EQ(one->text, "Nerve = 2;");
    auto* tools = dynamic_cast<const ShortcutMenu*>(items[6].get());
    ASSERT_TRUE(tools);
    EXPECT_TRUE(tools->isMenu);
    // Depth counts the menus around an entry, so the top level of a section is 0 and the entries
    // inside Tools are 1. The pane indents its rows by this number.
    EXPECT_EQ(tools->depth, 0);
    ASSERT_EQ(names(tools->children), (std::vector<std::string>{"Dice", "Inner"}));
    EXPECT_EQ(tools->children[0]->depth, 1);
    EXPECT_EQ(tools->children[1]->depth, 1);
    // A menu with nothing in it is still an entry. The semicolon right after its endmenu does no
    // harm because the keyword swallows it.
    EXPECT_TRUE(static_cast<ShortcutMenu*>(tools->children[1].get())->children.empty());
}

TEST_F(ShortcutFileTest, MenusOfOneNameMergeAndTheEndOfTheFileClosesOpenMenus)
{
    ShortcutFile file = read(
        "[Main]\n"
        "menu Tools; menuitem A{FileOpen} endmenu\n"
        "menuitem B{FileNew}\n"
        "menu tools; menuitem C{FileSave} endmenu\n"
        "menu Open; menu Deeper; menuitem D{FileClose}\n");
    const ShortcutItems& items = file.findSection("main")->items;
    // The second "menu tools" reopens the first despite the other case, so Tools keeps its place
    // before B and C joins A inside it.
    ASSERT_EQ(names(items), (std::vector<std::string>{"Tools", "B", "Open"}));
    EXPECT_EQ(names(static_cast<ShortcutMenu*>(items[0].get())->children), (std::vector<std::string>{"A", "C"}));
    auto* open = static_cast<ShortcutMenu*>(items[2].get());
    // Neither Open nor Deeper has an endmenu. The end of the file closes both without an error,
    // and D stays where it was read.
    ASSERT_EQ(open->children.size(), 1u);
    EXPECT_EQ(names(static_cast<ShortcutMenu*>(open->children[0].get())->children), (std::vector<std::string>{"D"}));
}

TEST_F(ShortcutFileTest, AMenuConditionIsWeighedOnlyWithASheet)
{
    const char* text =
        "[Main]\n"
        "menu Never {0}; menuitem A{FileOpen} menu Inner; menuitem B{FileNew} endmenu endmenu\n"
        "menu Always {1 + 1}; menuitem C{FileSave} endmenu\n"
        "menuitem D{FileClose}\n";
    // The sheet starts as zeroed memory, and its tag and kind are filled in before initNewSheet
    // runs.
    Sheet* sheet = static_cast<Sheet*>(calloc(1, sizeof(Sheet)));
    sheet->tag = liveSheetTag;
    sheet->kind = FILE_CHARSHEET;
    ASSERT_EQ(initNewSheet(sheet), 1);
    // The cast is unchecked, so the index must point at a menu. The name checks before each use
    // make sure of that.
    auto children = [](const ShortcutItems& items, size_t i) {
        return names(static_cast<const ShortcutMenu*>(items[i].get())->children);
    };
    {
        // The menu stays; what a false condition holds is dropped.
        ShortcutFile file = read(text, sheet);
        const ShortcutItems& items = file.findSection("Main")->items;
        ASSERT_EQ(names(items), (std::vector<std::string>{"Never ", "Always ", "D"}));
        // The condition {0} drops A and also Inner with its B. The inner endmenu has to be paired
        // with Inner even while entries are being dropped, or Always would be taken for a part of
        // Never.
        EXPECT_TRUE(children(items, 0).empty());
        EXPECT_EQ(children(items, 1), (std::vector<std::string>{"C"}));
    }
    {
        ShortcutFile file = read(text);
        const ShortcutItems& items = file.findSection("Main")->items;
        ASSERT_EQ(names(items), (std::vector<std::string>{"Never ", "Always ", "D"}));
        // Without a sheet the condition {0} is not applied, so the menu is filled. B is missing
        // here only because names() does not go down into Inner.
        EXPECT_EQ(children(items, 0), (std::vector<std::string>{"A", "Inner"}));
        EXPECT_EQ(children(items, 1), (std::vector<std::string>{"C"}));
    }
    {
        // A condition that does not compile is a statement error; what came before stays.
        DialogSeam seam;
        // Only the tail that a statement error adds is matched, so the test does not depend on the
        // wording of the expression error.
        seam.expectMessage("\r\n\r\nFile: ").press(IDOK);
        ShortcutFile file = read("[Main]\nmenuitem A{FileOpen}\nmenu Bad {1 +}; menuitem B{FileNew} endmenu\n", sheet);
        // The failed menu leaves no entry behind, and B after it is not read.
        EXPECT_EQ(names(file.findSection("Main")->items), (std::vector<std::string>{"A"}));
        ASSERT_EQ(seam.messages().size(), 1u);
        EXPECT_EQ(seam.messages()[0].title, "Shortcut File Error");
    }
    // The files read with the sheet have gone out of scope by now.
    freeSheet(sheet);
}

TEST_F(ShortcutFileTest, AnUnknownCommandSkipsOnlyItsStatement)
{
    DialogSeam seam;
    // The blanks inside the braces are part of what is looked up, which is why " FileOpen " is not
    // found and the message shows two blanks on either side.
    seam.expectMessage("Unable to find command  FileOpen  in shortcut file ").press(IDOK);
    ShortcutFile file = read("[Main]\nmenuitem A{ FileOpen }\nmenuitem B{FileNew}\n");
    // Unlike a statement error, this one lets the reading go on, so B is still listed.
    EXPECT_EQ(names(file.findSection("Main")->items), (std::vector<std::string>{"B"}));
    ASSERT_EQ(seam.messages().size(), 1u);
    EXPECT_EQ(seam.messages()[0].title, "");
    EXPECT_NE(seam.messages()[0].text.find(sandbox.folder().file("test.sct")), std::string::npos);
}

TEST_F(ShortcutFileTest, ErrorsEndTheReadingAndKeepWhatCameBefore)
{
    struct Row {
        const char* text;
        const char* message;          // part of the one message shown
        const char* title;            // of that message
        std::vector<std::string> a;   // entries of section A afterwards
        // Section B stands after the error in the text, so it exists only if the reading got that
        // far.
        bool hasB;
    };
    // Errors in a statement carry a title and the file; lexical errors and a missing section have
    // an empty title. In "endmenu ;" the blank is swallowed and the semicolon then counts as a
    // statement of its own. In "menu M\nmenuitem X{" the name runs on over the line end up to the
    // brace, so the semicolon is found missing only after the braces. In the last row B was made
    // before its command failed.
    const Row rows[] = {
        {"menuitem X{FileOpen}\n[A]\n", "Section not found", "", {}, false},
        {"[A]\nmenuitem X{FileOpen}\nendmenu\n[B]\n", "Section not found", "", {"X"}, false},
        {"[A]\nmenuitem X{FileOpen}\nmenu M; endmenu ;\n[B]\n",
         "Unknown shortcut type: ;\r\n\r\nFile: ",
         "Shortcut File Error",
         {"X", "M"},
         false},
        {"[A]\nmenuitem X{FileOpen}\ncommand C;\n[B]\n",
         "Command list missing after command",
         "Shortcut File Error",
         {"X"},
         false},
        {"[A]\nscript S drill.scp;\n[B]\n",
         "Missing colon after script command name",
         "Shortcut File Error",
         {},
         false},
        {"[A]\nscript S : drill.scp :\n[B]\n",
         "Missing semicolon or command after script command.",
         "Shortcut File Error",
         {},
         false},
        {"[A]\nmenu M\nmenuitem X{FileOpen}\n[B]\n",
         "Semicolon expected after menu name",
         "Shortcut File Error",
         {},
         false},
        {"[A]\nmenuitem X{FileOpen}\n[B\n", "Missing ] in section declaration", "", {"X"}, false},
        {"[A]\nmenuitem X{FileOpen}\n[B]\ncommand C{x", "Missing } in command list declaration", "", {"X"}, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        DialogSeam seam;
        seam.expectMessage(row.message).press(IDOK);
        ShortcutFile file = read(row.text);
        ShortcutSection* a = file.findSection("A");
        // An empty list covers two cases: the section was never made, and then there must be no
        // section at all, or it was made and holds nothing.
        if (row.a.empty() && !a) {
            EXPECT_TRUE(file.sections.empty());
        } else {
            ASSERT_NE(a, nullptr);
            EXPECT_EQ(names(a->items), row.a);
        }
        EXPECT_EQ(file.findSection("B") != nullptr, row.hasB);
        // Reading stops at the first error, so a single box is shown.
        ASSERT_EQ(seam.messages().size(), 1u);
        EXPECT_EQ(seam.messages()[0].title, row.title);
    }
}

TEST_F(ShortcutFileTest, AStatementErrorNamesTheFileAndLine)
{
    DialogSeam seam;
    std::string path = sandbox.folder().file("test.sct");
    seam.expectMessage("Unknown shortcut type: bogus\r\n\r\nFile: " + path + ", line: 4").press(IDOK);
    read("[A]\n\nmenuitem X{FileOpen}\nbogus;\n");
}

TEST_F(ShortcutFileTest, ASectionGivenTwiceKeepsTheSecond)
{
    DialogSeam seam;
    // The message quotes the file's name and the second spelling of the section.
    seam.expectMessage("Duplicated section in shortcut file (test.sct:main)").press(IDOK);
    ShortcutFile file = read("[Main]\nmenuitem A{FileOpen}\n[main]\nmenuitem B{FileNew}\n[Other]\n");
    // The two sections are main and Other: the duplicate replaces the first and does not stop the
    // reading.
    EXPECT_EQ(file.sections.size(), 2u);
    EXPECT_EQ(file.findSection("Main")->name, "main");
    EXPECT_EQ(names(file.findSection("Main")->items), (std::vector<std::string>{"B"}));
    EXPECT_EQ(seam.messages().size(), 1u);
}

TEST_F(ShortcutFileTest, ADamagedFileRaisesAFewBoxesNotOnePerLine)
{
    // One box per duplicate made a grown file take minutes to read.
    std::string text;
    // Fifty sections of one name make 49 duplicates, so readMessageLimit has to stay below 49 for
    // the closing box to appear.
    for (int i = 0; i < 50; i++)
        text += "[Main]\nmenuitem A{FileOpen}\n";
    DialogSeam seam;
    for (int i = 0; i < readMessageLimit; i++)
        seam.expectMessage("Duplicated section in shortcut file").press(IDOK);
    seam.expectMessage("More errors followed").press(IDOK);
    read(text);
    // The limit plus the one box that says more errors followed.
    EXPECT_EQ(seam.messages().size(), (size_t)readMessageLimit + 1);
}

TEST_F(ShortcutFileTest, AFileThatCannotBeOpenedHasNoSections)
{
    DialogSeam seam;
    std::string path = sandbox.folder().file("absent.sct");
    seam.expectMessage("Unable to open shorcut file " + path).press(IDOK);
    ShortcutFile file;
    EXPECT_FALSE(file.open(path, nullptr));
    EXPECT_TRUE(file.sections.empty());
}

TEST_F(ShortcutFileTest, IncludesReadInPlaceAndWildcardsReadEachFileOnce)
{
    write("parts\\alpha.inc", "menuitem Alpha{FileOpen}\n");
    write("parts\\beta.inc", "menuitem Beta{FileNew}\n");
    // The nested include stands between two entries, to show that reading resumes in one.inc after
    // two.inc ends.
    write("one.inc", "menuitem One{FileSave}\ninclude two.inc;\nmenuitem AfterTwo{FileClose}\n");
    write("two.inc", "menuitem Two{FileExit}\n");
    // The pattern a*.inc reads alpha.inc, so the first *.inc adds only beta.inc and the second
    // adds nothing. A pattern without a match is no error, while a plain name that is missing is
    // one.
    ShortcutFile file = read(
        "[Main]\n"
        "menuitem First{FileOpen}\n"
        "include one.inc;\n"
        "include parts\\a*.inc;\n"
        "include parts\\*.inc;\n"
        "include parts\\*.inc;\n"
        "include parts\\none*.inc;\n"
        "menuitem Last{FileOpen}\n");
    std::vector<std::string> got = names(file.findSection("Main")->items);
    std::vector<std::string> expected{"First", "One", "Two", "AfterTwo", "Alpha", "Beta", "Last"};
    EXPECT_EQ(got, expected);
}

TEST_F(ShortcutFileTest, AnIncludeLoopIsRefusedAndTheErrorNamesTheTopFile)
{
    // An included file needs no section line; its entries go to the section open at the include.
    write("loop.inc", "menuitem Loop{FileOpen}\ninclude loop.inc;\n");
    write("self.sct", "[Main]\nmenuitem A{FileOpen}\ninclude self.sct;\n");
    {
        DialogSeam seam;
        seam.expectMessage("Error opening include file.").press(IDOK);
        ShortcutFile file = read("[Main]\ninclude loop.inc;\nmenuitem After{FileNew}\n");
        // loop.inc is read once and refused when it asks for itself. That error ends the whole
        // reading, so After is missing as well.
        EXPECT_EQ(names(file.findSection("Main")->items), (std::vector<std::string>{"Loop"}));
        EXPECT_EQ(seam.messages().size(), 1u);
    }
    {
        DialogSeam seam;
        seam.expectMessage("Error opening include file.").press(IDOK);
        // read() would write and open test.sct, but here the top file has to be the one that
        // includes itself.
        ShortcutFile file;
        file.name = "self.sct";
        EXPECT_TRUE(file.open(sandbox.folder().file("self.sct"), nullptr));
        // The top file counts as being read already, so its include is refused at once and A
        // appears a single time.
        EXPECT_EQ(names(file.findSection("Main")->items), (std::vector<std::string>{"A"}));
    }
    {
        // An error inside an include is placed at the include statement of the top file.
        write("bad.inc", "\n\nbogus;\n");
        DialogSeam seam;
        seam.expectMessage("File: " + sandbox.folder().file("test.sct") + ", line: 3").press(IDOK);
        read("[Main]\n\ninclude bad.inc;\n");
    }
}

}   // namespace
