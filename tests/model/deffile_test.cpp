/*
 * Checks how readDefinitionFile turns the text of a definition file into variables, arrays and
 * functions in a sheet's symbol table and into entries of the sheet's define list. DefSheet writes
 * the text into a sandbox folder, has it read, then evaluates expressions against the same symbol
 * table, so a test judges the outcome and not the parser's steps. Expected messages are queued on
 * a DialogSeam before the read, since the read itself raises them. The read returns 1 even when
 * single definitions fail, and 0 for an unknown word or a file that cannot be opened.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "charsheettesting.h"
#include "lang/exprapi.h"
#include "lang/symtab.h"
#include "lang/valuetext.h"
#include "model/deffile.h"
#include "model/sheetdefines.h"
#include "script/scriptrun.h"
#include "services/messages.h"
#include "services/numformat.h"
#include "support/dialogseam.h"

namespace {

// A sheet with its own symbol table and no game system (files are found in the source
// directory), freed at the end.
struct DefSheet {
    // Declared before the sheet and destroyed after the destructor's body, so the sandbox still
    // exists while freeSheet runs.
    CharsheetSandbox box;
    Sheet* sheet = newSheetRecord("hero.chr", FILE_CHARSHEET);
    DefSheet() { initNewSheet(sheet); }
    ~DefSheet() { freeSheet(sheet); }

    // Writes the content and reads it back under the same name, which is also the name the error
    // messages quote.
    int read(const std::string& content, const char* name = "defs.def")
    {
        box.folder().write(name, content);
        return readDefinitionFile(sheet, sheet->symbols, name);
    }
    // The value of an expression in the sheet, as text.
    std::string eval(const char* expression)
    {
        ExprValue value{};
        if (parseExp(sheet->symbols, expression, &value) != 0)
            return "<error>";
        std::string text;
        // The text is formatted into its own std::string first, so the value can be freed before
        // returning.
        formatValueString(value, text);
        freeValue(value);
        return text;
    }
    // Walks the sheet's linked list, ignoring case. Functions and arrays are listed with their
    // parameters or size, so the name to ask for is "f(n)" or "t[3]", not "f" or "t". Gives null
    // when nothing matches.
    const DefineValue* define(const char* name)
    {
        for (const DefineValue* d = sheet->defines; d; d = d->next)
            if (lstrcmpiA(d->name, name) == 0)
                return d;
        return nullptr;
    }
};

}   // namespace

TEST(DefinitionFile, VariablesFollowEachOther)
{
    DefSheet s;
    ASSERT_EQ(s.read("var a = 1; var b = a + 1;"), 1);
    EXPECT_EQ(s.eval("a"), "1");
    EXPECT_EQ(s.eval("b"), "2");
    Variable* a = findVariable(s.sheet->symbols, "a");
    ASSERT_NE(a, nullptr);
    // Changing a after the read moves b from 2 to 11, which shows that b keeps its expression and
    // not the number it first gave.
    ASSERT_EQ(setVariableExpression(s.sheet->symbols, a, "10"), 0);
    EXPECT_EQ(s.eval("b"), "11");
    // Each definition is a define of the sheet, marked as coming from a definition file.
    const DefineValue* b = s.define("b");
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->kind, DEFINE_VAR);
    EXPECT_EQ(b->dataSheetId, -1);
    // The stored text starts right after the "=" and stops before the ";", so the blank in front
    // of the a is part of it.
    EXPECT_STREQ(b->value, " a + 1");
    EXPECT_NE(b->variable, nullptr);
}

TEST(DefinitionFile, EveryKindOfDefinition)
{
    DefSheet s;
    // The "}" inside the quotes of g must not end its body, and the stray semicolons on the last
    // line must pass as empty definitions.
    ASSERT_EQ(s.read("var x;\n"
                     "var block { return 4 + 5; }\n"
                     "array t[3] = 1, 2;\n"
                     "func f(n) { return n * 2; }\n"
                     "func g(s) { return \"}\"; }\n"
                     ";  ;\n"),
              1);
    // A variable without a value reads as 0.
    EXPECT_EQ(s.eval("x"), "0");
    EXPECT_EQ(s.eval("block"), "9");
    Variable* t = findVariable(s.sheet->symbols, "t");
    ASSERT_NE(t, nullptr);
    // The size comes from the brackets, not from the list: two values for three elements leave the
    // last one at 0.
    ASSERT_EQ(t->count, 3);
    EXPECT_EQ(t->elements[0].integer, 1);
    EXPECT_EQ(t->elements[1].integer, 2);
    EXPECT_EQ(t->elements[2].integer, 0);
    EXPECT_EQ(s.eval("f(4)"), "8");
    EXPECT_EQ(s.eval("g(1)"), "}");
    ASSERT_NE(s.define("g(s)"), nullptr);
    EXPECT_STREQ(s.define("g(s)")->value, "{ return \"}\"; }");
    const DefineValue* f = s.define("f(n)");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->kind, DEFINE_FUNC);
    EXPECT_STREQ(f->value, "{ return n * 2; }");
    const DefineValue* arr = s.define("t[3]");
    ASSERT_NE(arr, nullptr);
    EXPECT_EQ(arr->kind, DEFINE_ARRAY);
    EXPECT_STREQ(arr->value, " 1, 2");
}

TEST(DefinitionFile, CommentsOutsideQuotesOnly)
{
    DefSheet s;
    // The first "#" is inside quotes and stays in the string. The one after the semicolon runs to
    // the end of its line, so hidden is never defined, while the next line is read as usual.
    ASSERT_EQ(s.read("var greeting = \"lamp # one\";  # var hidden = 1;\n"
                     "# a whole comment line\n"
                     "var after = 2;\n"),
              1);
    EXPECT_EQ(s.eval("greeting"), "lamp # one");
    EXPECT_EQ(findVariable(s.sheet->symbols, "hidden"), nullptr);
    EXPECT_EQ(s.eval("after"), "2");
}

TEST(DefinitionFile, ExistingDefineIsKeptWithoutMessage)
{
    DefSheet s;
    // Zeroed, so dataSheetId is 0, unlike the -1 that a definition file gives its defines. The
    // check at the end of the test relies on that difference.
    DefineValue mine{};
    mine.kind = DEFINE_VAR;
    mine.name = const_cast<char*>("wick");
    mine.value = const_cast<char*>("3");
    ASSERT_NE(defineSheetValue(s.sheet, &mine), nullptr);
    // Both WICK and wick[2] clash with the existing name, the first by ignoring case and the
    // second across kinds. The read still succeeds, and other is worked out from the kept 3.
    ASSERT_EQ(s.read("var WICK = 8; array wick[2] = 1, 2; var other = wick;"), 1);
    EXPECT_EQ(s.eval("wick"), "3");
    EXPECT_EQ(s.eval("other"), "3");
    EXPECT_EQ(s.define("wick")->dataSheetId, 0);
}

// Each error names the file, the line of the definition and the message; the read
// goes on with the next definition.
TEST(DefinitionFile, ErrorsNameFileLineAndGoOn)
{
    // The number after the file name is the line where the definition starts: three line breaks
    // before "var c" make it 4. A case may list several messages, in the order they appear,
    // because one broken definition can be reported twice.
    struct Case {
        const char* text;
        std::vector<const char*> messages;
    } cases[] = {
        {"var a = 1;\n\n\nvar c = 3", {"defs.def:4: Missing semicolon after variable definition c."}},
        {"var a = 1;\nfunc f(n { n }", {"defs.def:2: Missing values for function definition: f(n { n }."}},
        {"var a = 1;\nfunc f(n)\nvar b = 2;", {"defs.def:2: Missing function body for f(n). Expected {.."}},
        {"var a = 1; func f(n) { return n + 1;", {"defs.def:1: Missing } on function body for f(n)."}},
        {"var a = 1;\narray t[2] = 1, 2", {"defs.def:2: Missing semicolon after array definition: t[2]."}},
        {"var a = 1;\n\nvar nothing", {"defs.def:3: Error in variable definition."}},
        {"var a = 1;\nvar bad = (1 + ;", {"defs.def:2: Error defining bad: "}},
        // The value of an unclosed block is the rest of the text, which then fails too.
        {"var a = 1;\nvar v { return 1 + ",
         {"defs.def:2: Closing } missing after variable definition v.", "defs.def:2: Error defining v: "}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        DefSheet s;
        DialogSeam seam;
        for (const char* m : c.messages)
            seam.expectMessage(m).press(IDOK);
        // Cleared first, so that finding it true afterwards can only come from the read.
        scriptRun.scriptQuiet = false;
        EXPECT_EQ(s.read(c.text), 1);
        // Has to stop the test on a mismatch, because the next line indexes the first message.
        ASSERT_EQ(seam.messages().size(), c.messages.size());
        EXPECT_EQ(seam.messages()[0].title, "Definition File Error");
        EXPECT_EQ(s.eval("a"), "1");
        EXPECT_TRUE(scriptRun.scriptQuiet);   // a running script adds nothing of its own
        // The flag is global and outlives the sheet, so it is put back for the next case and for
        // later tests.
        scriptRun.scriptQuiet = false;
    }
}

TEST(DefinitionFile, UnknownWordEndsTheRead)
{
    DefSheet s;
    DialogSeam seam;
    // Here a blank, not a colon, stands between the file name and the line number, unlike in the
    // messages for a faulty definition.
    seam.expectMessage("defs.def 2:Unrecognized definition type: variable.").press(IDOK);
    EXPECT_EQ(s.read("var a = 1;\nvariable b = 2;\nvar c = 3;"), 0);
    // What came before stays in the sheet.
    EXPECT_EQ(s.eval("a"), "1");
    // The line after the unknown word is valid, yet c does not exist, because the read stopped
    // there.
    EXPECT_EQ(findVariable(s.sheet->symbols, "c"), nullptr);
}

TEST(DefinitionFile, MissingFileFails)
{
    DefSheet s;
    DialogSeam seam;
    seam.expectMessage("Unable to open definition file nowhere.def").press(IDOK);
    EXPECT_EQ(readDefinitionFile(s.sheet, s.sheet->symbols, "nowhere.def"), 0);
    EXPECT_EQ(seam.messages()[0].title, "Definition File Error");
}

TEST(DefinitionFile, FoundAlongTheGameSystemSearchPath)
{
    DefSheet s;
    GameSystem gs{};
    const char* searchPath = "rules";
    gs.searchPath = const_cast<char*>(searchPath);
    // Two files share a name but define different variables, so the variable that exists
    // afterwards tells which file was read.
    s.box.folder().write("rules\\path.def", "var fromRules = 5;");
    s.box.folder().write("path.def", "var fromRoot = 6;");
    s.sheet->gameSystem = &gs;
    EXPECT_EQ(readDefinitionFile(s.sheet, s.sheet->symbols, "path.def"), 1);
    // gs is declared after s and so is gone before s frees its sheet; the pointer must not outlive
    // it.
    s.sheet->gameSystem = nullptr;
    EXPECT_EQ(s.eval("fromRules"), "5");
    EXPECT_EQ(findVariable(s.sheet->symbols, "fromRoot"), nullptr);
}

// A sheet naming a definition file gets its definitions; one the file cannot give
// fails the sheet.
TEST(DefinitionFile, SheetReadsItsDefinitionFile)
{
    CharsheetSandbox box;
    box.folder().write("good.def", "var oil = 2; var hours = oil * 3;");
    box.folder().write("bad.def", "constant oil = 2;");
    const std::string head = "\"Character Sheet file v. 1\" gamesystem Emberfall version 273 level 1 ";
    {
        SheetHolder sheet(readSheetBytes(head + "defile good.def end"));
        ASSERT_TRUE(sheet);
        EXPECT_STREQ(sheet->definitionFile, "good.def");
        Variable* hours = findVariable(sheet->symbols, "hours");
        ASSERT_NE(hours, nullptr);
        // Read straight from the variable, without evaluating anything: oil is 2, so hours already
        // holds 2 * 3 = 6 once the sheet is loaded.
        EXPECT_EQ(hours->value.integer, 6);
    }
    DialogSeam seam;
    seam.expectMessage("bad.def 1:Unrecognized definition type: constant.").press(IDOK);
    // Starts at a value other than the expected 0, so the check proves that the call stored a
    // result.
    int result = -1;
    EXPECT_EQ(readSheetBytes(head + "defile bad.def end", "hero.chr", FILE_CHARSHEET, &result), nullptr);
    EXPECT_EQ(result, 0);
}
