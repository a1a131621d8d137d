// The filter language run against a fixture sheet: the exact text each construct gives,
// every refusal with its message and line (and no output at all), outputs, translations,
// variables, blocks, loops and subroutines.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lang/symtab.h"
#include "model/charsheettesting.h"
#include "model/gameprefs.h"
#include "model/gamesystem.h"
#include "support/dialogseam.h"
#include "support/filetestutil.h"
#include "windows/frame/wiring.h"
#include "windows/printing/filterfile.h"
#include "windows/printing/filterrun.h"

namespace {

// Stands for a null handle, so a refused run can be told from one that succeeded with nothing to
// print: the empty body must give "", not this text.
const char kNoOutput[] = "<no output>";

// Takes ownership of the block: the text is copied out and the memory freed, so a handle may be
// passed here once and not used afterwards.
std::string takeOutput(HGLOBAL block)
{
    if (!block)
        return kNoOutput;
    // The copy has to be made before the unlock and free below, because the locked pointer means
    // nothing after them. It stops at the first zero byte.
    std::string text = static_cast<const char*>(GlobalLock(block));
    GlobalUnlock(block);
    GlobalFree(block);
    return text;
}

// The fixture sheet, read as the program reads a character sheet.
class FilterRun : public ::testing::Test {
protected:
    // Google Test builds a new fixture for each test, so variables one test leaves in the sheet do
    // not reach the next. Within a test, all runs share this one sheet.
    void SetUp() override
    {
        wireProgram();
        sheet_.sheet = readSheetBytes(readWholeFile(fixturePath("filters", "crew.chr")), "crew.chr");
        // A fatal failure in SetUp keeps the test body from running, so the tests can use the
        // sheet without checking it again.
        ASSERT_TRUE(sheet_);
    }
    // plainText 1 drops formatting lines such as @bold from the result, and 0 keeps them.
    std::string run(const std::string& body, int plainText = 1)
    {
        return takeOutput(filterText(sheet_.get(), body.c_str(), plainText, 1));
    }
    // Runs a body that must fail with one message: the message's text and title.
    SeenMessage runFailing(const std::string& body, const std::string& textPart)
    {
        // The expected message and its answer must be set up before the run starts, since run()
        // returns only after the dialog has been dealt with.
        DialogSeam seam;
        seam.expectMessage(textPart).press(IDOK);
        // EXPECT is needed here because the ASSERT macros return without a value and cannot be
        // used in a function that returns one.
        EXPECT_EQ(run(body), kNoOutput) << body;
        // With no message seen, an empty SeenMessage goes back, so the caller's title check fails
        // instead of indexing an empty list.
        return seam.messages().empty() ? SeenMessage{} : seam.messages()[0];
    }
    Sheet* sheet() { return sheet_.get(); }

private:
    // Declared before sheet_, so it is built first and destroyed last, and stays in place for as
    // long as the sheet exists.
    CharsheetSandbox box_;
    SheetHolder sheet_;
};

// One row of a table: a filter body and the whole output it must give, line ends included.
struct Case {
    const char* body;
    const char* expected;
};

}   // namespace

TEST_F(FilterRun, TextFieldsConditionalsCommentsAndEscapes)
{
    // Strength is 2 and Word is "a" in the fixture. A conditional expands fields inside the chosen
    // part, and text after its last ? is literal, hence "big 2!". A # after text removes the
    // comment but keeps the space before it and the line end, while a line that starts with #
    // disappears entirely. A backslash at the end of a line joins it to the next. An unknown @
    // name prints as empty text.
    const Case cases[] = {
        {"Total: %Cost%\r\n", "Total: 12.3\r\n"},
        {"\\% done, \\? asked\r\n", "% done, ? asked\r\n"},
        {"?Half?yes?no?\r\n", "no\r\n"},
        {"?Word?yes?no?\r\n", "yes\r\n"},
        {"?Empty?yes?no?\r\n", "no\r\n"},
        {"?Strength > 1?big %Strength%?small?!\r\n", "big 2!\r\n"},
        {"Score # comment\r\n", "Score \r\n"},
        {"Score \\# 1 # 2\r\n", "Score # 1 # 2\r\n"},
        {"# a whole comment line\r\nA\r\n", "A\r\n"},
        {"one\\\r\ntwo\r\n", "onetwo\r\n"},
        {"x\\ny\r\n", "x\r\ny\r\n"},
        {"%\"a\\%b\"%|\r\n", "a%b|\r\n"},
        {"%@sheettype%, level %@charsheetlevel%, %@nosuchname%.\r\n", "River crew, level 3, .\r\n"},
        {"%@Main.DoubleStrength% %@Main.Focus% %@Main.Mood% %@Main.Pack%\r\n", "4 4 Weary Tinder\r\n"},
        {"no line end", "no line end"},
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(run(c.body), c.expected) << c.body;
}

// Word holds "a", so after "@trans a 4" the field prints 4, prints a while translation is off, and
// prints 4 again once "@translate 1" turns it back on.
TEST_F(FilterRun, FormattingLinesArePrintedOrDroppedAndTransLinesTranslateFields)
{
    EXPECT_EQ(run("@bold\r\nX\r\n", 1), "X\r\n");
    EXPECT_EQ(run("@bold\r\nX\r\n", 0), "@bold\r\nX\r\n");
    // Literal text is never translated; field text is, until translation is turned off.
    EXPECT_EQ(run("@trans a 4\r\nab %Word%\r\n@translate false\r\n%Word%\r\n@translate 1\r\n%Word%\r\n"),
              "ab 4\r\na\r\n4\r\n");
    // A later trans line of the body replaces an earlier one.
    EXPECT_EQ(run("@trans a 4\r\n@trans a @\r\n%Word%\r\n"), "@\r\n");
}

TEST_F(FilterRun, HeadersFootersAndDestinations)
{
    // The header comes first however late it was written; a second header line of one
    // name empties it; named outputs follow in the order made; the unnamed footer last.
    EXPECT_EQ(run("A\r\n@header\r\nH1\r\n@dest\r\nB\r\n@header\r\nH2\r\n@dest\r\nC\r\n"), "H2\r\nA\r\nB\r\nC\r\n");
    // Destination names ignore case, so Extra continues the output begun as extra. D is written
    // after E but comes out first, because the unnamed destination is the main body.
    EXPECT_EQ(run("@footer\r\nF\r\n@dest extra\r\nE\r\n@dest\r\nD\r\n@dest Extra\r\nE2\r\n"), "D\r\nE\r\nE2\r\nF\r\n");
    // @exit throws away what was already written: the result is a null handle, not "A", and no
    // message is expected.
    EXPECT_EQ(run("A\r\n@exit\r\nB\r\n"), kNoOutput);
}

TEST_F(FilterRun, SuppressedOutputKeepsWhatCameBeforeAndWarnsOnce)
{
    {
        // The inner scope ends this seam before the next one is made, which keeps their message
        // lists apart.
        DialogSeam seam;
        seam.expectMessage("The output was suppressed when this filter ended.").press(IDOK);
        // B is dropped while output is off, but text given directly to @output still gets through,
        // with its fields expanded: "Shown 2".
        EXPECT_EQ(run("A\r\n@output off\r\nB %Strength%\r\n@output Shown %Strength%\r\n"), "A\r\nShown 2\r\n");
        ASSERT_EQ(seam.messages().size(), 1u);
        EXPECT_EQ(seam.messages()[0].title, "Output Suppressed");
    }
    // This run also ends with output off, yet no message may appear. Upper-case OFF is accepted
    // too, since B is missing from the result.
    DialogSeam quiet;
    EXPECT_EQ(run("A\r\n@output OFF\r\nB\r\n"), "A\r\n");
    EXPECT_TRUE(quiet.messages().empty());
    EXPECT_EQ(run("@output off\r\nB\r\n@output on\r\nC\r\n"), "C\r\n");
}

TEST_F(FilterRun, VariablesOfTheRunAndOfTheSheet)
{
    // A command line with a name and = but no keyword is an assignment: x starts at 2 and becomes
    // 3.
    EXPECT_EQ(run("@var x = 2\r\n@x = x + 1\r\n%x%\r\n"), "3\r\n");
    // Variables declared without a value count as 0 in arithmetic.
    EXPECT_EQ(run("@var p, q\r\n%p + q%\r\n"), "0\r\n");
    // A declared expression sees the sheet's variables, and the run's own.
    EXPECT_EQ(run("@var c = Strength * 7\r\n%c%\r\n"), "14\r\n");
    // The new value is worked out while the old d can still be read: d is 2 from Strength, then 2
    // + 1 gives 3.
    EXPECT_EQ(run("@var d = Strength\r\n@var d = d + 1\r\n%d%\r\n"), "3\r\n");
    EXPECT_EQ(findVariable(sheet()->symbols, "c"), nullptr);
    runFailing("@var e = Strength +\r\n", "Error setting e to Strength +");
    // `var` names vanish with the run; `assign` leaves its new variable in the sheet.
    EXPECT_EQ(run("@Kept = Strength * 10\r\n"), "");
    Variable* kept = findVariable(sheet()->symbols, "Kept");
    // Must be an ASSERT, because the next line reads through the pointer.
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(kept->value.integer, 20);
    EXPECT_EQ(findVariable(sheet()->symbols, "x"), nullptr);
    // Indexes start at 1, and a second @array of the same name leaves the first values alone: 1 +
    // 4 gives 5, where the second list would have given 18.
    EXPECT_EQ(run("@array Steps[3] = 1, 2, 4\r\n@array Steps[3] = 9, 9, 9\r\n%Steps[1] + Steps[3]%\r\n"), "5\r\n");
    // @var with brackets declares an array that belongs to the run.
    EXPECT_EQ(run("@var Pocket[2] = 5, 6\r\n%Pocket[1] + Pocket[2]%\r\n"), "11\r\n");
}

TEST_F(FilterRun, MessagesAndFailuresAreShownAsWritten)
{
    {
        // Neither message stops the filter, so "end" is still printed. The quoted string is shown
        // without its quotes, while words that are not quoted appear as typed, percent sign
        // included.
        DialogSeam seam;
        seam.expectMessage("Hi there").press(IDOK);
        seam.expectMessage("plain words, 50%").press(IDOK);
        EXPECT_EQ(run("@message \"Hi there\"\r\n@message plain words, 50%\r\nend\r\n"), "end\r\n");
        ASSERT_EQ(seam.messages().size(), 2u);
        EXPECT_EQ(seam.messages()[0].title, "Note");
    }
    // The spaces after @fail are dropped and %this% is not expanded. The exact comparison below
    // also shows that no line number is added, unlike messages titled "Filter Error".
    SeenMessage m = runFailing("A\r\n@fail   Stop at %this%\r\n", "Stop at %this%");
    EXPECT_EQ(m.title, "Copy Filter Error");
    EXPECT_EQ(m.text, "Stop at %this%");
}

TEST_F(FilterRun, GetTextAsksAndStoresTheAnswer)
{
    {
        DialogSeam seam;
        // The text after the comma, without its leading space, becomes the caption, and field 100
        // opens with Memory's current value, 3. The inspection comes before setText so that it
        // sees this value and not the answer.
        seam.expect("GetTextDialog")
            .inspect([](HWND dlg) {
                char caption[64] = "";
                GetWindowTextA(dlg, caption, sizeof caption);
                EXPECT_STREQ(caption, "Your name?");
                char value[64] = "";
                GetDlgItemTextA(dlg, 100, value, sizeof value);
                EXPECT_STREQ(value, "3");
            })
            .setText(100, "Oskar")
            .press(IDOK);
        // The space before the comma is not part of the variable name, so the answer reaches
        // Memory itself.
        EXPECT_EQ(run("@gettext Memory , Your name?\r\nHello %Memory%\r\n"), "Hello Oskar\r\n");
    }
    DialogSeam seam;
    // Cancelling ends the whole run, and the A already written is lost with it.
    seam.expect("GetTextDialog").press(IDCANCEL);
    EXPECT_EQ(run("A\r\n@gettext Who, Name\r\n"), kNoOutput);
}

TEST_F(FilterRun, EveryRefusalNamesItsLineAndLeavesNoOutput)
{
    // Lines count from 1 within the body, so the @bogus row must report 3. The title is part of
    // each row because refusals do not share one title.
    const struct {
        const char* body;
        const char* message;   // the whole text before the line
        int line;
        const char* title;
    } cases[] = {
        {"ok\r\n%%\r\n", "Bad expression or missing %: ", 2, "Filter Error"},
        {"%Strength\r\n", "Missing % in filter", 1, "Filter Error"},
        {"?Half?yes\r\n", "Missing ? in filter conditional.", 1, "Filter Error"},
        {"a\r\nb\r\n@bogus 1\r\n", "Bad filter command: bogus", 3, "Filter Error"},
        {"@else\r\n", "Bad filter command: else", 1, "Filter Error"},
        {"@endwhile\r\n", "Bad filter command: endwhile", 1, "Filter Error"},
        {"%@Main.Nope%\r\n", "Can't find dialog field Nope in Main", 1, "Filter Error"},
        {"@output @bold\r\n", "@output may not contain a command.", 1, "Filter Error"},
        {"@ = 3\r\n", "Missing '=' or variable in filter assignment", 1, "Filter Error"},
        {"@x = 1 +\r\n", "Error setting x to 1 +", 1, "Filter Error"},
        {"@array NoBracket = 1\r\n", "Missing '[' in array definition", 1, "Filter Error"},
        {"@array Strength[2] = 1, 2\r\n", "Array Strength is already defined as something else", 1, "Filter Error"},
        {"@var v[2] = 1\r\n@var v = 3\r\n", "v is not a variable and cannot be defined.", 2, "Filter Error"},
        {"@gettext Memory\r\n", "Missing , in @gettext command.", 1, "Copy Filter Error"},
        {"%?Half?a?b?c%\r\n", "Bad expression or missing %: ", 1, "Filter Error"},
        {"@writepicture Main\r\n", "Error in writepicture command.", 1, "Error"},
        {"@writepicture Main.Nope, png, binary\r\n", "Can't find dialog field Main.Nope", 1, "Error"},
        {"@writepicture Main.Focus, png, binary\r\n", "Error in writepicture: Main.Focus is not a picture.", 1,
         "Error"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body);
        SeenMessage m = runFailing(c.body, c.message);
        EXPECT_EQ(m.title, c.title);
        // The line number is checked just for messages with this title; the other rows check the
        // message part and the title.
        if (std::string(c.title) == "Filter Error") {
            EXPECT_NE(m.text.find("\r\n\r\nLine: " + std::to_string(c.line)), std::string::npos) << m.text;
        }
    }
}

TEST_F(FilterRun, FieldsAndArgumentsBeyondTheirLimitsAreRefused)
{
    const std::string x254(254, 'x');
    // The two quotes count towards the field's length: 253 characters plus 2 makes 255, which is
    // accepted.
    EXPECT_EQ(run("%\"" + std::string(253, 'x') + "\"%\r\n"), std::string(253, 'x') + "\r\n");
    // Here the name is 254 + 2 = 256 characters, one more than the longest accepted above.
    EXPECT_EQ(runFailing("%" + x254 + "xx%\r\n", "Name overflow in filter").title, "Filter Error");
    // The escape \n expands to a carriage return and a line feed, so 254 characters grow to 256
    // and a different check refuses them.
    EXPECT_EQ(runFailing("%" + x254 + "\\n%\r\n", "Buffer overflow in filter").title, "Filter Error");
    EXPECT_EQ(run("?1?" + std::string(255, 'y') + "?n?\r\n"), std::string(255, 'y') + "\r\n");
    EXPECT_EQ(runFailing("?1?" + std::string(256, 'y') + "?n?\r\n",
                         "Filter conditional too long. Each part may hold at most 255 characters.")
                  .title,
              "Filter Error");
    // An argument's quotes count as well: 9999 + 2 = 10001 characters are refused, while the call
    // below passes with 9997 + 2 = 9999. strlen then gives 9997, as the quotes are not part of the
    // value.
    SeenMessage m = runFailing("@sub f(a)\r\n@endsub\r\n@f(\"" + std::string(9999, 'x') + "\")\r\n",
                               "Argument 1 is too long.");
    EXPECT_EQ(m.title, "Script Error");
    EXPECT_EQ(run("@sub f(a)\r\n%strlen(a)%\r\n@endsub\r\n@f(\"" + std::string(9997, 'x') + "\")\r\n"), "9997\r\n");
    EXPECT_EQ(runFailing("@array Arr[2] = 1, 2\r\n@gettext Arr, Name\r\n",
                         "Unable to define Arr, or it is already defined as an array.")
                  .title,
              "Filter Error");
}

TEST_F(FilterRun, ALineTooLongFailsTheRunInsteadOfCuttingIt)
{
    std::string longest(10239, 'x');
    // The line end counts too: 10237 characters plus 2 makes 10239, which fits.
    EXPECT_EQ(run("A\r\n" + longest.substr(0, 10237) + "\r\n"), "A\r\n" + longest.substr(0, 10237) + "\r\n");
    // This line has 10240 characters before its line end. The run fails as a whole, so the A
    // before it is not returned either.
    SeenMessage m = runFailing("A\r\n" + longest + "y\r\nB\r\n", "Filter line too long. Maximum line length is 10240.");
    EXPECT_EQ(m.title, "Error");
}

TEST_F(FilterRun, ConditionalsAndIfBlocks)
{
    // With Strength at 2, the first row fails "> 5", takes "> 1" and prints mid. Once a branch has
    // been taken, later @elseif and @else parts are skipped even if their condition holds, as the
    // third row shows. Both @end and @endif close an @if, and non-empty text such as Word counts
    // as true.
    const Case cases[] = {
        {"@if Strength > 5\r\nbig\r\n@elseif Strength > 1\r\nmid\r\n@else\r\nsmall\r\n@endif\r\n", "mid\r\n"},
        {"@if 0\r\nA\r\n@elseif Empty\r\nB\r\n@else\r\nC\r\n@end\r\nD\r\n", "C\r\nD\r\n"},
        {"@if 1\r\nA\r\n@elseif 1\r\nB\r\n@else\r\nC\r\n@end\r\n", "A\r\n"},
        // A false branch skips a foreach as one block: the `end` inside it closes only
        // the inner `if`.
        {"@if 0\r\n@foreach(Skills)\r\n@if 1\r\nx\r\n@end\r\n@endfor\r\nhidden\r\n@end\r\nshown\r\n", "shown\r\n"},
        // A missing endif runs to the end without complaint.
        {"@if 1\r\nA\r\n", "A\r\n"},
        {"@if Word\r\n@if 0\r\nno\r\n@else\r\nyes\r\n@endif\r\n@endif\r\n", "yes\r\n"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(run(c.body), c.expected) << c.body;
}

TEST_F(FilterRun, ForeachWalksItemsAndSublistsWithSeparators)
{
    // The first comma ends the list name and the rest up to the bracket is the separator, so ",,
    // )" separates with a comma and a space. The trailing backslashes keep items on one line. A
    // list can be named by its beginning in any case: "skill p" finds Skill Points. An item that
    // prints nothing in the middle adds no separator, giving "a, c". After an inner foreach, @name
    // is the outer item again.
    const Case cases[] = {
        {"@foreach(Skills,, )\r\n%@name%\\\r\n@endfor\r\n", "a, b, c"},
        {"@foreach(Skills,, )\r\n@if @name != \"b\"\r\n%@name%\\\r\n@endif\r\n@endforeach\r\n", "a, c"},
        // Items after the last that printed leave its separator behind, as always.
        {"@foreach(Skills,, )\r\n@if @name != \"c\"\r\n%@name%\\\r\n@endif\r\n@endfor\r\n", "a, b, "},
        {"@foreach(skill p,;)\r\n%@name%/%@nancestors%\\\r\n@endfor\r\n", "Sword +1/0;Pack/0;Rope/1"},
        {"@foreach(Satchel)\r\n%@name% %@cost%\r\n@endfor\r\n", "Tinder 2\r\n"},
        {"@var which = \"Skills\"\r\n@foreach(%which%,+)\r\n%@level%\\\r\n@endfor\r\n", "1+2+3"},
        // @date inside a foreach is still the system variable: no option is called so.
        {"@foreach(Skills)\r\n?@date = \"\"?none?some?\\\r\n@endfor\r\n", "somesomesome"},
        {"@foreach(Skills)\r\n@foreach(Satchel)\r\n%@name%\\\r\n@endfor\r\n%@name%\\\r\n@endfor\r\n",
         "TinderaTinderbTinderc"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(run(c.body), c.expected) << c.body;
}

TEST_F(FilterRun, OptionsPrintTheShownOwnAndInheritedOptions)
{
    // The separator of @options works like that of @foreach, and the "\n" line ends each item's
    // row. Rope prints Owner=Oskar, which it inherits, but not Pack's Private.
    EXPECT_EQ(run("@foreach(Skill Points)\r\n%@name%:\\\r\n@options(,)\r\n%@optname%=%@optvalue%\\\r\n@endoptions\r\n"
                  "\\n\\\r\n@endfor\r\n"),
              "Sword +1:Edge=Keen,Blade Oil=Fresh,Grip=Leather\r\nPack:Owner=Oskar,Private=Mine\r\n"
              "Rope:Knot=Bowline,Owner=Oskar\r\n");
    // These items have no options to print, so the body of @options does not run and just the
    // names remain.
    EXPECT_EQ(run("@foreach(Skills)\r\n%@name%\\\r\n@options\r\nnever\r\n@endoptions\r\n@endfor\r\n"), "abc");
    // Backquotes allow a space in an option name. The body runs once per option: Sword +1 has
    // three, so Fresh appears three times, while Pack and Rope have no Blade Oil and print
    // nothing.
    EXPECT_EQ(run("@foreach(Skill Points)\r\n@options\r\n%@`Blade Oil`%\\\r\n@endoptions\r\n@endfor\r\n"),
              "FreshFreshFresh");
}

TEST_F(FilterRun, LoopsRunTheirBodiesAndFindTheirEnds)
{
    // In the second row the condition is false at once, and the skip to the end treats the inner
    // @if as a block, so the @endfor inside it does not close the loop. The third row has an empty
    // first part and changes the sheet's own Strength from 2 to 4, printing 2 and 3; rows added
    // after it should not count on Strength being 2.
    const Case cases[] = {
        {"@for (i = 0; i < 3; i = i + 1)\r\n%i%\\\r\n@endfor\r\n", "012"},
        {"@for (i = 5; i < 3; i = i + 1)\r\nx\r\n@if 1\r\n@endfor\r\n@endif\r\n@endfor\r\ndone\r\n", "done\r\n"},
        {"@for ( ; Strength < 4; Strength = Strength + 1)\r\n%Strength%\\\r\n@endfor\r\n", "23"},
        {"@var n = 0\r\n@while n < 3\r\n%n%\\\r\n@n = n + 1\r\n@endwhile\r\n!\r\n", "012!\r\n"},
        {"@while 0\r\n@while 1\r\n@endwhile\r\nskipped\r\n@endwhile\r\nafter\r\n", "after\r\n"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(run(c.body), c.expected) << c.body;
}

TEST_F(FilterRun, EscapeCancelsAnEndlessLoop)
{
    DialogSeam seam;
    seam.expectMessage("Filter canceled by user.").press(IDOK);
    // Posted before the run because run() would not return from this loop otherwise. The key waits
    // in the thread's message queue until the filter looks for it.
    PostThreadMessageA(GetCurrentThreadId(), WM_KEYDOWN, VK_ESCAPE, 0);
    EXPECT_EQ(run("A\r\n@while 1\r\nagain\r\n@endwhile\r\n"), kNoOutput);
    ASSERT_EQ(seam.messages().size(), 1u);
    EXPECT_EQ(seam.messages()[0].title, "Filter Canceled");
}

TEST_F(FilterRun, SubroutinesSeeTheirParametersAndTheFiltersVariables)
{
    // The first row prints 1-7 and then 3-7 with nothing between them. In the second, inner cannot
    // see outer's mine and prints 0, then outer prints its 5. A comma inside nested brackets does
    // not split arguments, so f(1, max(2, 3)) gives 1 + 3 = 4. The name after @endsub may differ
    // in case.
    const Case cases[] = {
        {"@var top = 7\r\n@sub show(p)\r\n%p%-%top%\\\r\n@endsub\r\n@call show(1)\r\n@show(Strength + 1)\r\n",
         "1-73-7"},
        // The caller's locals are not the callee's.
        {"@sub inner()\r\n%mine%\\\r\n@endsub\r\n@sub outer()\r\n@var mine = 5\r\n@inner()\r\n%mine%\\\r\n"
         "@endsub Outer\r\n@outer()\r\n",
         "05"},
        // `call` without parentheses skips the count of arguments.
        {"@sub f(a)\r\nF\r\n@endsub\r\n@call f\r\n", "F\r\n"},
        {"@sub f(a, b)\r\n%a + b%\r\n@endsub F\r\n@f(1, max(2, 3))\r\n", "4\r\n"},
        {"@sub each(x)\r\n[%x%]\\\r\n@endsub\r\n@foreach(Skills)\r\n@each(@name)\r\n@endfor\r\n", "[a][b][c]"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(run(c.body), c.expected) << c.body;
}

TEST_F(FilterRun, EveryBlockRefusalNamesItsLine)
{
    const struct {
        const char* body;
        const char* message;
        int line;
    } cases[] = {
        {"@if 1 +\r\n", "Bad if conditional in filter: 1 +", 1},
        {"@if 0\r\n@elseif 1 +\r\n@endif\r\n", "Bad if conditional in elseif: 1 +", 2},
        {"@while 1 +\r\n@endwhile\r\n", "Bad while conditional in filter", 1},
        {"@while 1\r\nx\r\n", "Missing endwhile", 2},
        {"@for\r\n", "Empty @for", 1},
        {"@for (i = 1; i < 3)\r\n", "Missing semicolon in for: (i = 1; i < 3)", 1},
        {"@for (i = 1; i <; i = i + 1)\r\n@endfor\r\n", "Bad for conditional in filter", 1},
        {"@for (i = 1; i < 3; i = i + 1)\r\nx\r\n", "Missing @endfor", 2},
        {"@foreach(Skills\r\n", "List missing ')'", 1},
        {"@foreach(Skills,)\r\n", "No delimiter found", 1},
        {"@foreach (Skills)\r\n@endfor\r\n", "Can't find list window (Skills", 1},
        {"@foreach(Nope)\r\n@endfor\r\n", "Can't find list window Nope", 1},
        {"@foreach(*Nope)\r\n@endfor\r\n", "Can't find data list Nope", 1},
        {"@foreach(Skills)\r\n%@name%\r\n", "Never found @endforeach", 2},
        {"@options\r\n@endoptions\r\n", "Cannot use @options outside @foreach", 1},
        {"@foreach(Skill Points)\r\n@options\r\n@options\r\n", "Cannot nest @options", 3},
        {"@foreach(Skill Points)\r\n@options(,\r\n", "@options missing ')'", 2},
        {"@foreach(Skill Points)\r\n@options\r\n%@optname%\r\n", "Never found @endoptions", 3},
        {"@sub ()\r\n", "Empty subroutine name found.", 1},
        {"@sub If()\r\n@endsub\r\n", "The name If cannot be used for a subroutine.", 1},
        {"@sub f()\r\n@endsub\r\n@sub F()\r\n@endsub\r\n", "Filter Subroutine F is already defined.", 3},
        {"@sub f(a, a)\r\n", "Duplicate argument name a on subroutine f", 1},
        {"@sub f(a,)\r\n", "Empty argument names not allowed in @sub definition: f(a,)", 1},
        {"@sub f(a\r\n", "Missing ')' in @sub definition for f", 1},
        {"@sub f()\r\n@sub g()\r\n", "@sub found before @endsub in f. Probably missing @endsub for f.", 2},
        {"@sub f()\r\nx\r\n", "Missing endsub for f", 2},
        {"@call later()\r\n@sub later()\r\n@endsub\r\n", "Filter subroutine later is not defined.", 1},
        {"@sub f()\r\n@g()\r\n@endsub\r\n@sub g()\r\n@f()\r\n@endsub\r\n@f()\r\n", "Subroutine f called recursively.",
         5},
        {"@sub f(a)\r\n@endsub\r\n@f()\r\n", "Incorrect number of parameters in call to f.", 3},
        {"@sub f(a)\r\n@endsub\r\n@f(1, 2)\r\n", "Too many parameters found for f.", 3},
        {"@sub f(a)\r\n@endsub\r\n@f(1 +)\r\n", "Error in argument expression: 1 +", 3},
        {"@sub f()\r\n@endsub g\r\n@f()\r\n", "The name on @endsub (g) does not match the current subroutine (f)", 2},
        {"@endsub\r\n", "@endsub encountered outside subroutine definition.", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body);
        SeenMessage m = runFailing(c.body, c.message);
        EXPECT_EQ(m.title, "Filter Error");
        // The whole text is compared here, so nothing may stand between the message and its line.
        EXPECT_EQ(m.text, std::string(c.message) + "\r\n\r\nLine: " + std::to_string(c.line));
    }
    // A loop whose condition is false is skipped, and the missing end is then found by the skip,
    // with its own title and wording. The same body with "@while 1" gives "Missing endwhile"
    // instead.
    SeenMessage skip = runFailing("A\r\n@while 0\r\nx\r\n",
                                  "Could not find closing command for @while, starting around line 2.");
    EXPECT_EQ(skip.title, "Filter Processing Error");
    DialogSeam seam;
    seam.expectMessage("Missing ) in subroutine call.").press(IDOK);
    EXPECT_EQ(run("@sub f(a)\r\n@endsub\r\n@f(1\r\n"), kNoOutput);
}

// Blocks nested deeper than the stack holds end the run with an error, whether they run
// or are skipped.
TEST_F(FilterRun, BlocksNestedWithoutEndAreRefused)
{
    // One body enters every @if, while the other starts with a false @if, so its @while lines are
    // met during the skip. A missing @endif alone is no error, so the first body is refused for
    // its depth.
    std::string running, skipped = "@if 0\r\n";
    for (int i = 0; i < 100000; i++) {
        running += "@if 1\r\n";
        skipped += "@while 0\r\n";
    }
    for (const std::string& body : {running, skipped}) {
        SeenMessage m = runFailing(body, "Filter blocks or subroutine calls nested too deeply.");
        EXPECT_EQ(m.title, "Filter Error");
    }
}

TEST_F(FilterRun, FilterFilesRunWithTheirTranslationsIntoOneChain)
{
    TempFolder folder;
    // In the body line, Word is true and picks the literal x, which is left alone, while the field
    // holding "x" is translated to first; together they give "xfirst".
    folder.write("t.flt",
                 "@trans x first\r\n@trans x second\r\n@margins 1in 1in 1in 1in\r\n"
                 "@header\r\nHeader %Word%\r\n@dest\r\nBody ?Word?x?y?%\"x\"%\r\n");
    PrintFilter filter{};
    ASSERT_EQ(loadFilter(sheet(), folder.file("t.flt").c_str(), &filter), 1);
    // The file's first trans line of a character wins; literal text stays untranslated.
    EXPECT_EQ(takeOutput(runFilter(sheet(), &filter, 1)), "Header a\r\nBody xfirst\r\n");

    // The chain starts as null and both runs add to it. The body therefore appears twice, but the
    // header once, because opening a header again empties it.
    FilterOutput* chain = nullptr;
    ASSERT_EQ(runFilterInto(sheet(), &filter, &chain, 1), 1);
    ASSERT_EQ(runFilterInto(sheet(), &filter, &chain, 1), 1);
    EXPECT_EQ(takeOutput(assembleFilterOutput(chain)), "Header a\r\nBody xfirst\r\nBody xfirst\r\n");
    // Assembling the text does not use up the chain, so it is released separately, and the pointer
    // is set back to null.
    freeFilterOutputs(&chain);
    EXPECT_EQ(chain, nullptr);

    // A failing line names the line of the file, counted from the header.
    folder.write("bad.flt", "@margins 1in 1in 1in 1in\r\n@gamesystem Glasswater\r\nfine\r\n%nope\r\n");
    PrintFilter bad{};
    ASSERT_EQ(loadFilter(sheet(), folder.file("bad.flt").c_str(), &bad), 1);
    DialogSeam seam;
    seam.expectMessage("Missing % in filter\r\n\r\nLine: 4").press(IDOK);
    EXPECT_EQ(takeOutput(runFilter(sheet(), &bad, 1)), kNoOutput);
    freeFilter(&bad);
    // The text properties of the page setup have their own release call, made for each filter
    // besides freeFilter.
    freeTextProperties(&bad.pageSetup.text);
    freeFilter(&filter);
    freeTextProperties(&filter.pageSetup.text);
}

TEST_F(FilterRun, BlankSheetModePrintsOnlyMarkedFields)
{
    // The mode is set without reference to a sheet, so the test puts it back itself. The EXPECT
    // below does not leave the function on failure, so the reset is still reached.
    setBlankSheetMode(1);
    // A colon after the opening percent marks a field to be printed in this mode: unmarked fields
    // come out empty, and @foreach prints no items at all.
    EXPECT_EQ(run("[%Strength%][%:Strength%][%@blankcharsheet%][%:@blankcharsheet%]\r\n"
                  "@foreach(Skills)\r\nitem\r\n@endfor\r\n"),
              "[][2][][1]\r\n");
    setBlankSheetMode(0);
    EXPECT_EQ(run("%@blankcharsheet%\r\n"), "0\r\n");
}

TEST_F(FilterRun, TheGameSystemsParametersChooseAliasesAndInheritedOptions)
{
    // Preferences of the sheet's game system: aliases stand for names, and parents keep
    // their options to themselves.
    GameSystem gs{};
    strcpy(gs.name, "Glasswater");
    GamePreference aliases{}, inherited{};
    // These strings come from strdup because the loop at the end releases them with free; literals
    // must not be put here.
    aliases.name = strdup("UseAliases");
    aliases.defaultValue = strdup("1");
    aliases.current = strdup("1");
    inherited.name = strdup("PrintInheritedOptions");
    inherited.defaultValue = strdup("0");
    inherited.current = strdup("0");
    aliases.next = &inherited;
    gs.preferences = &aliases;
    // The sheet now points at a local object, and the fixture destroys the sheet after this
    // function has returned, so the pointer has to be cleared before then.
    sheet()->gameSystem = &gs;
    // With aliases on, Sword +1 prints as Blade +1. With inherited options off, Rope keeps just
    // Knot and loses the Owner it shows by default.
    EXPECT_EQ(run("@foreach(Skill Points,;)\r\n%@name%:\\\r\n@options(,)\r\n%@optname%\\\r\n@endoptions\r\n"
                  "@endfor\r\n"),
              "Blade +1:Edge,Blade Oil,Grip;Pack:Owner,Private;Rope:Knot");
    sheet()->gameSystem = nullptr;
    for (GamePreference* p : {&aliases, &inherited}) {
        free(p->name);
        free(p->defaultValue);
        free(p->current);
    }
    // The pointer starts as null from the empty initializer, and free accepts null, so this holds
    // whether or not the run filled it.
    free(gs.preferenceSheet);
}
