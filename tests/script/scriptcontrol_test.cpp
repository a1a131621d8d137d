/*
 * Runs small scripts through runText and checks what comes out: 1 for success or 0 for failure,
 * the variables left on the sheet, and the message boxes or debugger calls made on the way. Table
 * rows give a script with its expected values, which checkValues reads back from the sheet. An
 * expected box has to be announced to the DialogSeam, with the button to press, before the run
 * that raises it. scriptRun, userProgressWindow and the interrupt probe are globals that outlive a
 * test, so a change left in them can reach the next one.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "lang/builtins.h"
#include "script/dispatcher.h"
#include "script/scriptrun.h"
#include "scripttestutil.h"
#include "support/dialogseam.h"

namespace {

struct Expect {
    const char* name;
    const char* value;
};

// There is no field for the result because every row must end with 1.
struct FlowCase {
    const char* label;
    const char* script;
    std::vector<Expect> values;
};

void checkValues(Sheet* sheet, const std::vector<Expect>& values)
{
    // Only the listed names are looked at, so an extra variable does not fail and an empty list
    // checks nothing.
    for (const Expect& e : values)
        EXPECT_EQ(scriptVariable(sheet, e.name), e.value) << e.name;
}

TEST(ScriptControl, EveryFormLeavesTheExpectedVariables)
{
    // if judges truth as an integer, so 0.5 and "0" are false there, while a while loop takes both
    // as true. The three-pass for adds 1 + 2 + 3 = 6 and leaves i at 4, the value that failed the
    // condition. exit ends the whole script, so n = 99 is not reached, yet the result is still 1.
    // The case max(1, 2) gives 2 and so equals the switch value; "b" matches "B" because letter
    // case does not count.
    const FlowCase cases[] = {
        {"if taken", "x = 1; if (x = 1) y = 2; endif", {{"y", "2"}}},
        {"if not taken", "x = 1; y = 0; if (x = 2) y = 2; endif", {{"y", "0"}}},
        {"else", "if (0) y = 1; else y = 2; endif", {{"y", "2"}}},
        {"elseif chain",
         "x = 3; if (x = 1) y = 1; elseif (x = 2) y = 2; elseif (x = 3) y = 3; else y = 4; endif",
         {{"y", "3"}}},
        {"first true branch only", "if (1) y = 1; elseif (1) y = 2; else y = 3; endif", {{"y", "1"}}},
        {"empty branches", "y = 5; if (0) elseif (0) else endif", {{"y", "5"}}},
        {"nested if", "if (1) if (0) y = 1; else y = 2; endif z = 3; endif", {{"y", "2"}, {"z", "3"}}},
        {"if truth by integer: 0.5 and \"0\" are false",
         "a = 0; b = 0; if (0.5) a = 1; endif if (\"0\") b = 1; endif",
         {{"a", "0"}, {"b", "0"}}},
        {"while truth: 0.5 and \"0\" are true", "a = 0; b = 0; while (0.5) a = a + 1; exit; endwhile", {{"a", "1"}}},
        {"while string \"0\" is true", "b = 0; while (\"0\") b = 1; exit; endwhile", {{"b", "1"}}},
        {"for three passes", "n = 0; for (i = 1; i <= 3; i = i + 1) n = n + i; endfor", {{"n", "6"}, {"i", "4"}}},
        {"for without increment", "n = 0; for (i = 0; n < 4; ) n = n + 1; endfor", {{"n", "4"}}},
        {"for that never runs", "n = 0; for (i = 10; i < 3; i = i + 1) n = 1; endfor", {{"n", "0"}, {"i", "10"}}},
        {"while counts", "n = 0; while (n < 5) n = n + 1; endwhile", {{"n", "5"}}},
        {"nested loops",
         "t = 0; for (i = 1; i <= 3; i = i + 1) for (j = 1; j <= 2; j = j + 1) t = t + 1; endfor endfor",
         {{"t", "6"}}},
        {"exit inside a loop ends as success",
         "n = 0; while (1) n = n + 1; if (n = 3) exit; endif endwhile n = 99;",
         {{"n", "3"}}},
        {"stray end is an empty statement", "end x = 1; ;; y = 2;", {{"x", "1"}, {"y", "2"}}},
        {"copyright is passed over", "copyright \"(c) me\"; x = 1;", {{"x", "1"}}},
        {"switch picks one block",
         "x = 2; switch (x) 1, 2 ~ a = 1; end 3 ~ a = 2; end default ~ a = 3; end endswitch",
         {{"a", "1"}}},
        {"switch default", "x = 9; switch (x) 1 ~ a = 1; end default ~ a = 3; end endswitch", {{"a", "3"}}},
        {"switch first equal case only",
         "a = 0; switch (3) 3 ~ a = a + 1; end 3 ~ a = a + 10; end endswitch",
         {{"a", "1"}}},
        {"switch case with a parenthesised list", "switch (2) max(1, 2) ~ a = 7; end endswitch", {{"a", "7"}}},
        {"switch text", "switch (\"b\") \"a\" ~ a = 1; end \"B\" ~ a = 2; end endswitch", {{"a", "2"}}},
        {"subroutine call as statement", "sub f(a, b) { r = a * b; } f(3, 4); call f(2, 5);", {{"r", "10"}}},
        {"if taken branch may run to the end of the text", "if (1) x = 1;", {{"x", "1"}}},
        {"comments and lines", "# start\r\nx = 1; # one\r\n\r\ny = x + 1;\r\n", {{"x", "1"}, {"y", "2"}}},
    };
    for (const FlowCase& c : cases) {
        SCOPED_TRACE(c.label);
        // A sheet for each row keeps variables such as x and y from carrying over into the next.
        ScriptSheet sheet;
        EXPECT_EQ(runText(sheet, c.script), 1);
        checkValues(sheet, c.values);
    }
}

TEST(ScriptControl, ForVariableFormulaBecomesConstantAtFirstIncrement)
{
    ScriptSheet sheet;
    // The runs in this test share one sheet, so variables last from one to the next. Here 5 < 0 is
    // false at once, no increment runs, and i keeps the formula it was given.
    ASSERT_EQ(runText(sheet, "base = 5; for (i = base; i < 0; i = i + 1) endfor"), 1);
    Variable* i = findVariable(sheet->scriptContext, "i");
    ASSERT_NE(i, nullptr);
    EXPECT_NE(i->code, nullptr);   // still the formula "base"
    ASSERT_EQ(runText(sheet, "base = 7;"), 1);
    // i follows base to 7 although nothing assigned to it in between: the formula is worked out
    // when i is read.
    EXPECT_EQ(scriptVariable(sheet, "i"), "7");
    // i starts as base, which is 7, and 7 < 8 allows one pass; the increment then stores 8.
    // Setting base to 1 afterwards no longer moves i.
    ASSERT_EQ(runText(sheet, "for (i = base; i < 8; i = i + 1) endfor base = 1;"), 1);
    EXPECT_EQ(scriptVariable(sheet, "i"), "8");   // a constant from the first increment on
}

// The message is only a part of the box's text, which also carries the file and line.
struct ErrorCase {
    const char* label;
    const char* script;
    const char* message;
    std::vector<Expect> values;   // what the script changed before the failing statement
};

// Statements nested deeper than the stack holds end the run with an error, whether they
// run or are skipped.
TEST(ScriptControl, NestingTooDeepForTheStackEndsTheRun)
{
    // The first opening puts each if in the taken branch of the one before. The second skips x =
    // 1; and puts the next if in the else branch, so both ways of going deeper are tried.
    for (const char* opening : {"if (1) ", "if (0) x = 1; else "}) {
        SCOPED_TRACE(opening);
        std::string text = "y = 1; ";
        for (int i = 0; i < 100000; i++)
            text += opening;
        ScriptSheet sheet;
        DialogSeam seam;
        seam.expectMessage("Statements nested too deeply").press(IDOK);
        EXPECT_EQ(runText(sheet, text.c_str()), 0);
        // One box for the whole run: the error must not be reported again by each enclosing level
        // as the nesting unwinds.
        ASSERT_EQ(seam.messages().size(), 1u);
        checkValues(sheet, {{"y", "1"}});
    }
}

TEST(ScriptControl, ErrorsStopAtTheFailingStatementAndKeepEarlierChanges)
{
    const ErrorCase cases[] = {
        {"misplaced endif", "x = 1; endif y = 2;", "Misplaced endif/else/elseif", {{"x", "1"}, {"y", "<none>"}}},
        {"misplaced else", "else", "Misplaced endif/else/elseif", {}},
        {"endfor where a statement begins", "x = 1; endfor", "Unknown command: endfor", {{"x", "1"}}},
        {"dialog word", "button \"x\";", "Unknown command: button", {}},
        {"stray brace", "}", "Unknown command: }", {}},
        {"scriptmode nested",
         "if (1) scriptmode; endif",
         "scriptmode command may appear only at outermost level of script.",
         {}},
        {"local outside subroutine", "local a = 1;", "Local definitions may not appear outside subroutines.", {}},
        {"end inside if", "if (1) x = 1; end endif", "Missing endif on if starting at line 1", {{"x", "1"}}},
        {"false if without endif", "x = 1;\r\nif (0) y = 1;", "Missing endif on if starting at line 2", {{"x", "1"}}},
        {"else without endif", "if (0) else y = 1;", "Missing endif on if starting at line 1", {{"y", "1"}}},
        {"if expression", "if (1 +) endif", "Error in if expression: 1 +", {}},
        {"for without name", "for (; i < 1; i = 1) endfor", "Expected variable name in for assignment", {}},
        {"for without semicolon", "for (i = 1; i < 2) endfor", "Expected semicolon for for", {}},
        {"for with another increment variable",
         "for (i = 1; i < 2; j = j + 1) endfor",
         "The same variable name must be used in the initialization and increment parts of the for",
         {}},
        {"for initial", "for (i = 1 +; i < 2; i = i + 1) endfor", "Unable to initialize i to 1 +", {}},
        {"for condition",
         "for (i = 1; i <; i = i + 1) endfor",
         "Unable to evaluate control expression: i <",
         {{"i", "1"}}},
        {"for increment", "for (i = 1; i < 3; i = i +) endfor", "Unable to evaluate increment expression: i +", {}},
        {"for without endfor", "for (i = 1; i < 3; i = i + 1) x = 1;", "Premature end of script", {}},
        {"while condition", "while (1 +) endwhile", "Unable to evaluate control expression: 1 +", {}},
        {"while without endwhile", "while (1) x = 1;", "Premature end of script", {}},
        {"return expression", "sub f() { return 1 +; } f();", "Error in return expression: 1 +", {}},
        {"switch expression", "switch (1 +) endswitch", "Unable to evaluate switch expression: 1 +", {}},
        {"switch case", "switch (1) 2 + ~ end endswitch", "Unable to evaluate switch case:  2 +", {}},
        {"switch default without tilde",
         "switch (1) default a = 1; end endswitch",
         "Missing ~ after switch default",
         {}},
        {"switch end for a case", "switch (1) end endswitch", "Missing ~ after switch case.", {}},
        {"switch case after default",
         "switch (1) default ~ end 1 ~ end endswitch",
         "Found case after switch default",
         {}},
        {"switch case without comma", "switch (1) 1 end", "Comma missing after switch case.", {}},
        {"switch semicolon in case", "switch (1) 1; ~ end endswitch", "Missing ) in subroutine call.", {}},
        {"paren missing", "if x endif", "Missing '('", {}},
    };
    for (const ErrorCase& c : cases) {
        SCOPED_TRACE(c.label);
        ScriptSheet sheet;
        DialogSeam seam;
        seam.expectMessage(c.message).press(IDOK);
        EXPECT_EQ(runText(sheet, c.script), 0);
        // ASSERT, not EXPECT, because messages()[0] is read next and must exist. Exactly one box
        // also shows that callers further out do not report the same error again.
        ASSERT_EQ(seam.messages().size(), 1u);
        EXPECT_EQ(seam.messages()[0].title, "Script Error");
        // Only the label of the position is checked, since the line number differs between rows.
        EXPECT_NE(seam.messages()[0].text.find("File: test.scp, line: "), std::string::npos);
        checkValues(sheet, c.values);
    }
}

TEST(ScriptControl, ErrorAndWarnBoxes)
{
    {
        ScriptSheet sheet;
        DialogSeam seam;
        // $$x is replaced inside the quoted text before the box is shown, so x = 3 gives "Careful:
        // 3". OK lets the script go on to y = 1.
        seam.expectMessage("Careful: 3").press(IDOK);
        EXPECT_EQ(runText(sheet, "x = 3; warn \"Careful: $$x\"; y = 1;"), 1);
        EXPECT_EQ(seam.messages()[0].title, "Warning");
        EXPECT_EQ(scriptVariable(sheet, "y"), "1");
    }
    {
        ScriptSheet sheet;
        DialogSeam seam;
        // Cancel on a warning ends the run with 0, and y is never made.
        seam.expectMessage("Stop here").press(IDCANCEL);
        EXPECT_EQ(runText(sheet, "warning \"Stop here\"; y = 1;"), 0);
        EXPECT_EQ(scriptVariable(sheet, "y"), "<none>");
        EXPECT_EQ(seam.messages().size(), 1u);   // no second message
    }
    // Both words behave alike: unlike a warning, the run ends even though OK is pressed.
    for (const char* word : {"error", "fail"}) {
        SCOPED_TRACE(word);
        ScriptSheet sheet;
        DialogSeam seam;
        seam.expectMessage("Bad input").press(IDOK);
        EXPECT_EQ(runText(sheet, std::string(word) + " \"Bad input\"; y = 1;"), 0);
        EXPECT_EQ(seam.messages()[0].title, "Error");
        EXPECT_EQ(scriptVariable(sheet, "y"), "<none>");
    }
}

TEST(ScriptControl, ReturnOutsideSubroutineFailsQuietly)
{
    ScriptSheet sheet;
    DialogSeam seam;
    // The run stops at the return with 0 but shows no box, so a caller can't count on a message
    // for every failed run.
    EXPECT_EQ(runText(sheet, "x = 1; return 5; x = 2;"), 0);
    EXPECT_EQ(scriptVariable(sheet, "x"), "1");
    EXPECT_TRUE(seam.messages().empty());
}

TEST(ScriptControl, RunawayLoopStoppedByTheInterruptCheck)
{
    ScriptSheet sheet;
    // Static, so that the lambda can use it without a capture. It is set to 0 again below because
    // a static keeps its count if the test is repeated in one process.
    static int evaluations = 0;
    evaluations = 0;
    // The key reads as held down after a while, as when the user presses Ctrl+Break.
    setInterruptKeyProbe([] { return ++evaluations > 50; });
    DialogSeam seam;
    seam.expectMessage("").press(IDYES);
    // Two boxes come in this order: the question whether to interrupt, answered with Yes, then the
    // error of the condition that was being evaluated when the answer came.
    seam.expectMessage("Unable to evaluate control expression: 1").press(IDOK);
    EXPECT_EQ(runText(sheet, "n = 1; while (1) endwhile n = 2;"), 0);
    // The probe is global and would go on reporting a held key to later tests.
    setInterruptKeyProbe(nullptr);
    EXPECT_EQ(seam.messages()[0].title, "User Interrupt");
    EXPECT_GT(evaluations, 50);
    EXPECT_EQ(scriptVariable(sheet, "n"), "1");
}

TEST(ScriptControl, EscapeCancelsALoopUnlessTheProgressWindowIsOpen)
{
    {
        ScriptSheet sheet;
        DialogSeam seam;
        seam.expectMessage("Script canceled.").press(IDOK);
        // The window serves only as a target for the posted key. The message waits in this
        // thread's queue until the running script looks there, so it can be posted before runText,
        // which does not return until the script ends.
        HWND target = CreateWindowA("STATIC", "", 0, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
        PostMessageA(target, WM_KEYDOWN, VK_ESCAPE, 0);
        // The bound of a million keeps a missed Escape from hanging the test: the loop would then
        // end by itself with 1 and fail the check.
        EXPECT_EQ(runText(sheet, "n = 0; while (n < 1000000) n = n + 1; endwhile"), 0);
        DestroyWindow(target);
        EXPECT_TRUE(scriptRun.userCanceled);
        EXPECT_EQ(seam.messages().size(), 1u);
    }
    {
        // With the progress window open, Escape only makes $+canceled give 1.
        ScriptSheet sheet;
        DialogSeam seam;
        HWND target = CreateWindowA("STATIC", "", 0, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
        // Must be set before the run, as it decides whether Escape ends the script or only raises
        // $+canceled.
        userProgressWindow = target;
        PostMessageA(target, WM_KEYDOWN, VK_ESCAPE, 0);
        // The loop can end in two ways, so n below 1000 is what shows that Escape ended it. c
        // reads $+canceled once more after the loop, and it must still be 1.
        EXPECT_EQ(runText(sheet, "n = 0; while ($+canceled = 0 and n < 1000) n = n + 1; endwhile c = $+canceled;"), 1);
        // Cleared before the window is destroyed, so the global never holds a dead handle.
        userProgressWindow = nullptr;
        DestroyWindow(target);
        EXPECT_EQ(scriptVariable(sheet, "c"), "1");
        EXPECT_LT(std::stoi(scriptVariable(sheet, "n")), 1000);
        EXPECT_TRUE(seam.messages().empty());
    }
}

TEST(ScriptControl, UserCanceledStopsTheNextStatement)
{
    ScriptSheet sheet;
    WatchingDebugger debugger;
    debugger.onLine = [](int line) {
        if (line == 2)
            scriptRun.userCanceled = true;
    };
    // With the debugger open the error goes to it, not to a box.
    EXPECT_EQ(runText(sheet, "x = 1;\r\ny = 2;\r\nz = 3;"), 0);
    ASSERT_EQ(debugger.errors.size(), 1u);
    // The first 14 characters are exactly "User canceled."; what follows them is left out of the
    // comparison.
    EXPECT_EQ(debugger.errors[0].substr(0, 14), "User canceled.");
    EXPECT_EQ(scriptVariable(sheet, "x"), "1");
    EXPECT_EQ(scriptVariable(sheet, "y"), "<none>");
    // Put back by hand, as the flag is shared with the tests that follow.
    scriptRun.userCanceled = false;
}

TEST(ScriptControl, DebuggerHooksSeeFramesAndLines)
{
    ScriptSheet sheet;
    WatchingDebugger debugger;
    ASSERT_EQ(runText(sheet, "sub f() {\r\n x = 1;\r\n}\r\nf();\r\ny = 2;"), 1);
    EXPECT_EQ(debugger.sources, std::vector<std::string>{"test.scp"});
    // The outer parentheses keep the comma inside the braces from splitting the macro's arguments.
    // "<execute>" is the frame of the script itself and "f" that of the call.
    EXPECT_EQ(debugger.frames, (std::vector<std::string>{"<execute>", "f"}));
    // Back at 0, so each frame that was entered has also been left.
    EXPECT_EQ(debugger.depth, 0);
    // The statement lines: the sub, the call, the body's x, then y.
    EXPECT_NE(std::find(debugger.lines.begin(), debugger.lines.end(), 2), debugger.lines.end());
    EXPECT_EQ(debugger.lines.back(), 5);
}

TEST(ScriptControl, HelpersOfTheStatements)
{
    // unquoteName works in place, so it needs a writable array and not a literal. It cuts the text
    // at the closing quote: " rest" is lost.
    char quoted[] = "\"Sword\" rest";
    EXPECT_TRUE(unquoteName(quoted));
    EXPECT_STREQ(quoted, "Sword");
    {
        DialogSeam seam;
        seam.expectMessage("Missing end quote on name").press(IDOK);
        // Without a closing quote the call fails with a box and leaves the text as it was, opening
        // quote included.
        char half[] = "\"half";
        EXPECT_FALSE(unquoteName(half));
        EXPECT_STREQ(half, "\"half");
    }
    char plain[] = "Sword";
    EXPECT_TRUE(unquoteName(plain));
    EXPECT_STREQ(plain, "Sword");
    // Each pair of single quotes becomes one double quote, which shortens the text in place.
    char folded[] = "My ''Ride''";
    foldQuotes(folded);
    EXPECT_STREQ(folded, "My \"Ride\"");

    EXPECT_TRUE(isScriptTrue(makeRealValue(0.5)));
    EXPECT_FALSE(isScriptTrue(makeRealValue(0.0)));
    EXPECT_FALSE(isScriptTrue(makeIntegerValue(0)));
    char zero[] = "0";
    char empty[] = "";
    // A string is true when it is not empty, whatever number it spells. This is the rule seen with
    // while, not the integer rule of if.
    EXPECT_TRUE(isScriptTrue(makeStringValue(zero)));
    EXPECT_FALSE(isScriptTrue(makeStringValue(empty)));

    ScriptSheet sheet;
    SymbolTable* table = sheet->symbols;
    EXPECT_TRUE(setScriptIntVariable(table, "r", 4));
    EXPECT_EQ(variableText(table, "r"), "4");
    // An empty name is accepted and counts as success.
    EXPECT_TRUE(setScriptIntVariable(table, "", 4));

    // refuseReadOnlyItem returns true, with a box, only while this global flag is set, so the flag
    // is cleared again before the second check.
    scriptRun.currentItemReadOnly = true;
    {
        DialogSeam seam;
        seam.expectMessage("The current item is read-only and cannot be modified.").press(IDOK);
        EXPECT_TRUE(refuseReadOnlyItem());
    }
    scriptRun.currentItemReadOnly = false;
    EXPECT_FALSE(refuseReadOnlyItem());
}

TEST(ScriptControl, ArgumentLists)
{
    ScriptSheet sheet;
    // No run sets the position up here, so whatever an earlier test left in it is cleared.
    scriptPosition = ScriptPosition{};
    std::vector<std::string> args;
    char buffer[256];
    // The three arguments come out differently: double quotes are taken off, single quotes stay
    // while the pair inside them folds to a double quote, and 3 + 4 is kept as text, not worked
    // out, without its trailing blank. The list ends at the semicolon.
    const char* text = " \"a b\", 'x''y', 3 + 4 ; rest";
    const char* pos = readArgumentList(sheet->symbols, sheet, sheet, text, buffer, sizeof buffer, args);
    ASSERT_NE(pos, nullptr);
    EXPECT_EQ(args, (std::vector<std::string>{"a b", "'x\"y'", "3 + 4"}));
    DialogSeam seam;
    seam.expectMessage("Missing ';' for getitem").press(IDOK);
    // A list that reaches the end of the text without a semicolon gives null along with the
    // message.
    EXPECT_EQ(readArgumentList(sheet->symbols, sheet, sheet, "a, b", buffer, sizeof buffer, args), nullptr);
}

}   // namespace

// Conditions with and without a dollar sign: the expanded form is what is evaluated.
TEST(ScriptControl, ConditionsExpandDollarReferences)
{
    ScriptSheet sheet;
    // name holds "limit", so n < $$name becomes n < limit and the loop stops at 3, just as the
    // loop that names limit directly. k is set to 1 by the if and gains 10 on each of three for
    // passes, which makes 31.
    const char* script =
        "limit = 3; name = \"limit\"; n = 0; m = 0; k = 0;\r\n"
        "while (n < $$name) n = n + 1; endwhile\r\n"
        "while (m < limit) m = m + 1; endwhile\r\n"
        "if ($$name = 3) k = 1; endif\r\n"
        "for (j = 0; j < $$name; j = j + 1) k = k + 10; endfor\r\n";
    ASSERT_EQ(runText(sheet, script), 1);
    EXPECT_EQ(scriptVariable(sheet, "n"), "3");
    EXPECT_EQ(scriptVariable(sheet, "m"), "3");
    EXPECT_EQ(scriptVariable(sheet, "k"), "31");
}
