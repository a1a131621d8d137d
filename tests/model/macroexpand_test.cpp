// Macro calls with their arguments, references to arguments and defines, expansion
// frames and the output buffer.
#include <gtest/gtest.h>

#include <string>

#include "lang/symtab.h"
#include "model/macrodefine.h"
#include "model/macroexpand.h"
#include "services/appstate.h"
#include "tests/model/macrotesting.h"

namespace {

// m shows its two arguments; q writes one inside and one outside quotes; lit has a
// literal first argument.
const char kMacros[] =
    "$$macro m(a,b){{[$(a)|$(b)]}}"
    "$$macro q(a){{$(a) \"in $(a)\"}}"
    "$$macro lit(a,b){{$$argdesc(a:literal,x)<$(a)>}}"
    "$$macro one(a){{($(a))}}"
    "$$define X val\n"
    "$$define QX \"qv\"\n"
    "$$define Y $(X)\n"
    "$$define R $(R)\n"
    "$$define CALL $$one(called)\n";

std::string withMacros(const char* text) { return std::string(kMacros) + text; }

TEST(MacroExpand, CallsAndArguments)
{
    struct Case {
        const char* text;
        const char* expected;
    } cases[] = {
        // Empty parentheses pass nothing; trailing empty arguments are dropped; a
        // leading empty one is kept.
        {"$$m()", "[|]"},
        {"$$m(x,,)", "[x|]"},
        {"$$m(x, ,)", "[x|]"},
        {"$$m(,y)", "[|y]"},
        {"$$m( x , y )", "[x |y ]"},
        {"$$m\n(x,\ny)", "[x|y]"},
        // Parentheses inside an unquoted argument are not counted.
        {"$$m(f(x), y)", "[f(x|], y)"},
        // A quoted argument keeps its quotes: inside quotes of the body it loses them.
        {"$$q(\"hi\")", "\"hi\" \"in hi\""},
        {"$$m(\"a,b)\",c)", "[\"a,b)\"|c]"},
        {"$$m(\"say \\\"x\\\"\")", "[\"say \\\"x\\\"\"|]"},
        // References in arguments are replaced before the call, and scanned again.
        {"$$m($(X),$(QX))", "[val|\"qv\"]"},
        {"$$m(\"<$(X)>\",\"$(QX)\")", "[\"<val>\"|\"qv\"]"},
        {"$$m($(Y))", "[val|]"},
        // An unquoted argument is taken as it stands; its reference in the body is then
        // expanded like a body.
        {"$$m\ta $(X)\r", "[a val|]"},
        // The tab form ends at the carriage return; the line feed stays.
        {"$$m\tx\t y \r\nrest", "[x|y ]\nrest"},
        {"$$m\tx\r", "[x|]"},
        // A literal argument is inserted unexpanded, a quoted one without its quotes.
        {"$$lit\ta $(nope) $$x\tb\r", "<a $(nope) $$x>"},
        {"$$lit(\"say \\\"hi\\\"\")", "<say \"hi\">"},
        // A reference to a define with directives expands them.
        {"$(CALL)", "(called)"},
        {"$(Y)", "val"},
        // Output is handed out whole and not scanned again.
        {"$$lit($$one(x))$$one(y)", "<$$one(x>)(y)"},
        // References in a body with blanks around the name; a call inside a body with a
        // quoted argument holding an escaped quote.
        {"$$macro b(v){{$( v)|$(v)$(X)}}$$b(1)", "1|1val"},
        {"$$macro n(a){{$$m(\"a \\\" b\", $(a))}}$$n(z)", "[\"a \\\" b\"|z]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        DialogSeam seam;
        MacroRun run;
        EXPECT_EQ(run.run(withMacros(c.text)), c.expected);
    }
    // Arguments longer together than a call keeps at hand.
    std::string a(700, 'a'), b(700, 'b');
    DialogSeam seam;
    MacroRun run;
    EXPECT_EQ(run.run(withMacros(("$$m(" + a + ", \"" + b + "\")$$m(" + b + ")").c_str())),
              "[" + a + "|\"" + b + "\"][" + b + "|]");
}

TEST(MacroExpand, ConditionalReferencesAndCalls)
{
    // In a false branch a reference to an unknown name is no error and a call expands
    // nothing; an argument not passed is null.
    DialogSeam seam;
    MacroRun run;
    EXPECT_EQ(run.run(withMacros("$$macro c(x){{$$ifdef(x)$(nope)$$one(1)$$endif$$ifnull(x)null$$endif}}"
                                 "$$macro d(x){{$$ifdef(x)$$one(1)$$endif}}"
                                 "$$c()|$$d(z)")),
              "null|(1)");
}

TEST(MacroExpand, CallInAFalseBranchStillReportsItsArguments)
{
    DialogSeam seam;
    seam.expectMessage("Undeclared value in macro argument list: nope").press(IDOK);
    MacroRun run;
    EXPECT_EQ(run.run(withMacros("$$macro c(x){{$$ifdef(x)$$one($(nope))$$endif}}$$c()")), "");
}

TEST(MacroExpand, SyntaxErrorAfterAnArgumentGoesOn)
{
    DialogSeam seam;
    seam.expectMessage("Macro syntax error in 'm'").press(IDOK);
    MacroRun run;
    EXPECT_EQ(run.run(withMacros("$$m(\"a\"b)!")), "[\"a\"|b]!");
}

TEST(MacroExpand, Errors)
{
    std::string eleven, ten;
    for (int i = 1; i <= 11; i++)
        eleven += "$$macro n" + std::to_string(i) + "(){{" + (i < 11 ? "$$n" + std::to_string(i + 1) + "()" : "end") +
                  "}}";
    ten = eleven;
    eleven += "$$n1()";
    ten += "$$n2()";
    {
        DialogSeam seam;
        MacroRun run;
        EXPECT_EQ(run.run(ten), "end");   // ten frames
    }
    std::string big = "$$define D " + std::string(1000, 'd') + "\n$$macro big(){{";
    for (int i = 0; i < 250; i++)
        big += "$(D)";
    big += "}}$$big()";
    std::string args31 = "$$m(";
    for (int i = 0; i < 31; i++)
        args31 += "a,";
    args31 += "a)";
    std::string blowUp = "$$define C " + std::string(1000, 'c') + "\n$$define B ";
    for (int i = 0; i < 300; i++)
        blowUp += "$(C)";
    blowUp += "\n$$m($(B))";
    const std::string cases[][3] = {
        {"$$nope()", "Undefined macro: 'nope' (line 6)", kErr},
        {"$$m x", "Macro invocation m must be followed by '(' or tab (line 6)", kMacroErr},
        {"$$m(a", "Premature end in macro 'm'", kErr},
        {"$$m(a,", "Premature end in macro 'm'", kErr},
        {"$$m(\"a", "Premature end in macro 'm'", kErr},
        {"$$m\ta", "Premature end in macro 'm'", kErr},
        {"$$m(1,2,3)", "Incorrect number of arguments for macro 'm'", kErr},
        {args31, "Incorrect number of arguments for macro 'm'", kErr},
        {"$$m($(nope))", "Undeclared value in macro argument list: nope", kMacroErr},
        {"$$m($(X,1))", "Missing ')' in macro argument list after X", kMacroErr},
        {"$$m(\"$(nope)\")", "Undeclared value in macro argument list: nope", kMacroErr},
        {"$$m(\"$(X\")", "Missing ')' in macro argument list after X", kMacroErr},
        {"$$m($(R))", "Too many levels of simple macro recursion: $(R)", kMacroErr},
        {"$(nope)", "Unknown macro argument in 'Main File': nope (line 6)", kErr},
        {"$()", "No define name found: Main File, line 6", kMacroErr},
        {"$(abc x", "')' missing in Main File after $(abc), line 6", kMacroErr},
        {"$$macro b(){{$(abc}}$$b()", "')' missing in b after $(abc), line 6", kMacroErr},
        {"$$macro b(){{$( }}$$b()", "Premature end in macro 'b'", kErr},
        {"$$macro b(){{$( )}}$$b()", "No define name found: b, line 6", kMacroErr},
        {"$$macro b(){{$( x )}}$$b()", "')' missing in b after $(x), line 6", kMacroErr},
        {"$$macro b(){{$$ (}}$$b()", "Macro argument syntax error in 'b'", kErr},
        {"$$macro b(){{$$ }}$$b()", "Premature end in macro 'b'", kErr},
        {"$$macro b(a){{$$ifdef(a)x}}$$b()", "$$Endif missing in macro 'b'", kErr},
        {"$$macro b(){{$(nope)}}$$b()", "Unknown macro argument in 'b': nope", kErr},
        {"$$macro r(){{x$$r()}}$$r()", "Too many levels of macro nesting while expanding r (called from r)", kMacroErr},
        {"$(R)", "Too many levels of macro nesting while expanding R (called from R)", kMacroErr},
        {eleven, "Too many levels of macro nesting while expanding n11 (called from n10)", kMacroErr},
        {big, "Insufficient memory.", kErr},
        {blowUp, "Insufficient memory.", kErr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c[0]);
        DialogSeam seam;
        seam.expectMessage(c[1]).press(IDOK);
        MacroRun run;
        EXPECT_EQ(run.run(withMacros(c[0].c_str())), "");
        ASSERT_EQ(seam.messages().size(), 1u);
        EXPECT_EQ(seam.messages()[0].title, c[2]);
        EXPECT_EQ(run.mi.depth, 0);
        EXPECT_EQ(macroArgumentNesting, 0);
    }
}

TEST(MacroExpand, QuotesOfABodyDecideHowAQuotedValueIsInserted)
{
    // A quote after a backslash neither opens nor closes; quotes in a false branch still
    // count; a quote that comes after a '$' that starts nothing counts too.
    struct Case {
        const char* text;
        const char* expected;
    } cases[] = {
        {"$$macro w(a){{\"\\\"\" $(a) \"$(a)\"}}$$w(\"v\")", "\"\\\"\" \"v\" \"v\""},
        {"$$macro e(a){{\"a\\\\\" $(a)}}$$e(\"v\")", "\"a\\\\\" v"},
        {"$$macro f(a,b){{$$ifdef(b)\"$$endif $(a)}}$$f(\"v\")", " v"},
        {"$$macro d(a){{$\" $(a)\" $(a)}}$$d(\"v\")", "$\" v\" \"v\""},
        {"$$macro n(a){{x\"$(a)\"$(a)\"$(a)}}$$n(\"v\")", "x\"v\"\"v\"\"v"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        DialogSeam seam;
        MacroRun run;
        EXPECT_EQ(run.run(c.text), c.expected);
    }
}

// Each definition's references are noted once it is defined; an expansion takes a noted
// reference from its note. Without the notes every reference is read and looked up as
// it comes: both must give the same text and the same message.
struct NotedCase {
    const char* definitions;
    const char* calls;
    const char* expected;
    const char* message;   // "" for none
};

std::string runNoted(const NotedCase& c, bool withNotes, std::string& message, bool& noted)
{
    DialogSeam seam;
    if (*c.message)
        seam.expectMessage(c.message).press(IDOK);
    MacroRun run;
    std::string out = run.run(c.definitions);
    std::string defs = c.definitions;
    noted = false;
    for (size_t at = defs.find("$$macro "); at != std::string::npos; at = defs.find("$$macro ", at + 1)) {
        size_t from = at + 8, to = defs.find('(', from);
        MacroDefinition* def = findMacro(&run.mi, defs.substr(from, to - from).c_str());
        if (!def)
            continue;
        noted |= def->bodyNotes != nullptr;
        if (!withNotes) {
            freeMacroBodyNotes(def->bodyNotes);
            def->bodyNotes = nullptr;
        }
    }
    out += run.run(c.calls);
    message = seam.messages().empty() ? "" : seam.messages()[0].text;
    EXPECT_LE(seam.messages().size(), 1u);
    return out;
}

TEST(MacroExpand, NotedReferencesGiveWhatReadingThemGives)
{
    // Conditions are evaluated in a fresh fallback table.
    SymbolTable* savedTable = appState.fallbackSymbolTable;
    appState.fallbackSymbolTable = newSymbolTable();
    const NotedCase cases[] = {
        // Arguments, in any case, with blanks before the name; an argument hides a define.
        {"$$define a D\n$$macro m(a,b){{[$(a)|$( b)|$(A)|$(  B)]}}", "$$m(x,y)$$m(,z)$$m()", "[x|y|x|y][|z||z][|||]",
         ""},
        // A define is looked up at each expansion: a later value, a define made after the
        // macro, one gone missing.
        {"$$define V one\n$$macro v(){{<$(V)$(W)>}}$$define W w\n", "$$v()$$define V two\n$$v()", "<onew><twow>", ""},
        {"$$macro v(){{<$(W)>}}", "$$v()", "", "Unknown macro argument in 'v': W"},
        // A define whose new value holds a reference, then again none; an argument with
        // one and one without, each used twice.
        {"$$define W w\n$$define V one\n$$macro v(){{<$(V)>}}", "$$v()$$define V $(W)!\n$$v()$$define V two\n$$v()",
         "<one><w!><two>", ""},
        {"$$macro o(a){{($(a))}}$$macro t(a,b){{$(a)$(b)$(a)$(b)}}", "$$t(\"$$o(x)\",y)", "\"(x)\"y\"(x)\"y", ""},
        // A blank after the name or a name cut by the end is read as it comes.
        {"$$macro m(a){{$(a )}}", "$$m(x)", "", "')' missing in m after $(a)"},
        {"$$macro m(a){{$(a}}", "$$m(x)", "", "')' missing in m after $(a)"},
        // Names as long as a name may be, and longer.
        {"$$macro m(abcdefghijklmnopqrstuvwxyz01234){{$(abcdefghijklmnopqrstuvwxyz01234)}}", "$$m(x)", "x", ""},
        {"$$macro m(a){{$(abcdefghijklmnopqrstuvwxyz0123456789)}}", "$$m(x)", "",
         "Unknown macro argument in 'm': abcdefghijklmnopqrstuvwxyz0123456789"},
        // Literal arguments; quoted values inside and outside quotes of the body.
        {"$$macro l(a,b){{$$argdesc(a:literal,x)<$(a)|$(b)>}}", "$$l(\"q \\\"x\\\"\",\"w\")", "<q \"x\"|\"w\">", ""},
        {"$$macro q(a){{$(a) \"$(a)\"}}", "$$q(\"v\")", "\"v\" \"v\"", ""},
        // Quotes in runs: after a backslash, first in a run after a reference that
        // followed a backslash, in a false branch, after a lone '$'.
        {"$$macro w(a){{\"\\\"\" $(a) \"$(a)\"}}", "$$w(\"v\")", "\"\\\"\" \"v\" \"v\"", ""},
        {"$$macro w(a){{x\\$(a)\"$(a)\" \"$(a)}}", "$$w(\"v\")", "x\\\"v\"\"\"v\"\" \"\"v\"", ""},
        {"$$macro f(a,b){{$$ifdef(b)\"$$endif $(a)\"$(a)\"}}", "$$f(\"v\")", " v\"\"v\"\"", ""},
        {"$$macro d(a){{$\" $(a)\" $(a)\"\"\"$(a)}}", "$$d(\"v\")", "$\" v\" \"v\"\"\"\"v", ""},
        // Values that are bodies themselves; references after directives and in branches.
        {"$$macro o(a){{($(a))}}$$macro m(a){{$(a)}}", "$$m(\"$$o(x)\")", "\"(x)\"", ""},
        {"$$macro c(a,b){{$$ifdef(b)$(a)$$else$(nope)$$endif$(b)}}", "$$c(1,2)$$c(,3)", "123", ""},
        {"$$macro c(a){{$$ifdef(a)$(nope)$$endif$(a)$$$(a)}}", "$$c()", "", "Macro argument syntax error in 'c'"},
        // A reference in a nested call sees the inner macro's arguments only.
        {"$$macro i(a){{i$(a)}}$$macro o(a,b){{$$i($(b))$(a)}}", "$$o(1,2)", "i21", ""},
        // Directives and calls in a body: blanks before the name, conditions with quotes
        // and parentheses, a directive last in the body, names in any case.
        {"$$macro c(a){{$$ if(a > 1)big$$ ELSE small$$endif}}", "$$c(2)$$c(1)", "big small", ""},
        {"$$macro c(a){{$$if(a = \")\" or (a = \"'\"))q$$elseif(a = \"x\")x$$else}}", "$$c(x)", "",
         "$$Endif missing in macro 'c'"},
        {"$$macro c(a){{$$if(a = \")\" or (a = \"'\"))q$$elseif(a = \"x\")x$$else-$$endif}}", "$$c(x)$$c(y)", "x-", ""},
        {"$$macro o(a){{<$(a)>}}$$macro c(a){{$$o($(a))$$o (2)$$O\t3\r$$endif}}", "$$c(1)", "",
         "$$Endif found without matching"},
        {"$$macro o(a){{<$(a)>}}$$macro c(a){{$$o($(a))$$o (2)$$O\t3\r.}}", "$$c(1)", "<1><2><3>.", ""},
        // Conditions read as they come: a blank before the parenthesis, no closing one, one
        // too long.
        {"$$macro c(a){{$$if (a)x$$endif}}", "$$c(1)", "", "Macro argument syntax error in 'c'"},
        {"$$macro c(a){{$$if(a}}", "$$c(1)", "", "Macro argument syntax error in 'c'"},
        {"$$macro c(a){{$$if(a\"+)\")x$$endif}}", "$$c(1)", "", "Bad expression in $$if: a\"+)\""},
        {"$$macro c(a){{$$if(}}", "$$c(1)", "", "Macro argument syntax error in 'c'"},
        {"$$macro c(a){{$$if(a$$elseif(1)x$$endif}}", "$$c(0)", "", "Macro argument syntax error in 'c'"},
        // A $$repeat in a body: its loop variable, then the macro's arguments.
        {"$$macro r(a,s){{$$repeat($(s), w, \",\")$(w)$(a)$$endrepeat.}}", "$$r(-,\"x,y\")", "x-y-.", ""},
    };
    int notedCases = 0;
    auto check = [&](const NotedCase& c) {
        SCOPED_TRACE(std::string(c.definitions) + c.calls);
        std::string noted, plain;
        bool hadNotes, unused;
        std::string withNotes = runNoted(c, true, noted, hadNotes);
        std::string without = runNoted(c, false, plain, unused);
        EXPECT_EQ(withNotes, c.expected);
        EXPECT_EQ(without, withNotes);
        EXPECT_EQ(plain, noted);
        notedCases += hadNotes;
    };
    for (const NotedCase& c : cases)
        check(c);
    EXPECT_EQ(notedCases, (int)(sizeof cases / sizeof cases[0]));
    // A condition as long as one may be, and one longer.
    std::string longest = "$$macro c(a){{$$if(a" + std::string(510, ' ') + ")x$$endif}}";
    std::string tooLong = "$$macro c(a){{$$if(a" + std::string(511, ' ') + ")x$$endif}}";
    check({longest.c_str(), "$$c(1)$$c(0)", "x", ""});
    check({tooLong.c_str(), "$$c(1)", "", "Macro argument syntax error in 'c'"});
    freeSymbolTable(appState.fallbackSymbolTable);
    appState.fallbackSymbolTable = savedTable;
}

TEST(MacroExpand, LookupOrder)
{
    DialogSeam seam;
    MacroRun run;
    // An argument hides a define of the same name; a reference inside a define's value
    // sees the arguments of the macro that referenced it.
    EXPECT_EQ(run.run("$$define a outer\n$$define V <$(a)>\n$$macro m(a){{$(a)$(V)}}$$m(inner) $(a)"),
              "inner<inner> outer");
    bool found = false;
    EXPECT_STREQ(lookupMacroName(&run.mi, "A", &found), "outer");
    EXPECT_TRUE(found);
    EXPECT_EQ(lookupMacroName(&run.mi, "none", &found), nullptr);
    EXPECT_FALSE(found);
}

TEST(MacroExpand, PiecesOfEveryLengthAndAlignmentAreAppendedWhole)
{
    // Pieces are copied several characters at a time: each length from every offset, in
    // the output as it grows past its first capacity.
    const std::string source = "0123456789abcdefghijklmnopqrstuvwxyz";
    DialogSeam seam;
    MacroRun run;
    ASSERT_EQ(ensureMacroOutput(&run.mi), 0);
    std::string expected;
    for (int offset = 0; offset < 4; offset++) {
        for (int length = 0; length <= 13; length++) {
            SCOPED_TRACE(std::to_string(offset) + " " + std::to_string(length));
            ASSERT_EQ(appendMacroOutput(&run.mi, source.data() + offset, length), 0);
            expected.append(source, offset, length);
            ASSERT_EQ(std::string(run.mi.output), expected);
            EXPECT_EQ(run.mi.outputLength, (int)expected.size());
        }
    }
    EXPECT_GT(run.mi.outputCapacity, 256);
}

TEST(MacroExpand, OutputBufferGrowsUpToItsLimit)
{
    DialogSeam seam;
    seam.expectMessage("Insufficient memory.").press(IDOK);
    MacroRun run;
    run.run("$$macro m(){{}}$$m()");   // makes the output buffer
    ASSERT_NE(run.mi.output, nullptr);
    EXPECT_EQ(run.mi.outputCapacity, 256);
    std::string chunk(1000, 'x');
    int appended = 0;
    while (appendMacroOutput(&run.mi, chunk.data(), (int)chunk.size()) == 0)
        appended += (int)chunk.size();
    EXPECT_GT(appended, 90000);
    EXPECT_LE(run.mi.outputCapacity, 199999);
    EXPECT_EQ(run.mi.outputLength, appended);
    EXPECT_EQ(run.mi.output[appended], '\0');
}

}   // namespace
