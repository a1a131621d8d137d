// The inline directives: conditionals, $$error, $$exp, $$eval, $$scan and $$repeat.
#include <gtest/gtest.h>

#include <string>

#include "lang/exprapi.h"
#include "lang/symtab.h"
#include "model/gamesystem.h"
#include "model/macroargtype.h"
#include "model/macrodirectives.h"
#include "services/appstate.h"
#include "tests/model/macrotesting.h"

namespace {

// Expressions are evaluated in the fallback table; each test gets a fresh one.
class MacroDirectiveTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        saved = appState.fallbackSymbolTable;
        appState.fallbackSymbolTable = newSymbolTable();
    }
    void TearDown() override
    {
        freeSymbolTable(appState.fallbackSymbolTable);
        appState.fallbackSymbolTable = saved;
    }
    void expand(const MacroCase* cases, size_t count) { checkMacroExpansions(cases, count); }
    void errors(const MacroErrorCase* cases, size_t count) { checkMacroErrors(cases, count); }

    SymbolTable* saved = nullptr;
};

TEST_F(MacroDirectiveTest, Conditionals)
{
    const MacroCase cases[] = {
        {"$$macro c(x){{$$if(x = 1)one$$elseif(x = 2)two$$else other$$endif}}$$c(1)$$c(2)$$c(3)", "onetwo other"},
        // Truth is the value taken as an integer.
        {"$$macro t(e){{$$if(0.5)a$$endif$$if(1.5)b$$endif$$if(-0.9)c$$endif$$if(\"12abc\")d$$endif"
         "$$if(\"abc\")e$$endif$$if(\"\")f$$endif$$if(\"0\")g$$endif}}$$t()",
         "bde"},
        // Balanced parentheses and quoted ones inside the expression.
        {"$$macro p(){{$$if((1+2)*(3) = 9 and \")\" = \")\")yes$$endif}}$$p()", "yes"},
        // $$else does not take the branch: a later $$elseif may still select.
        {"$$macro e(){{$$if(0)a$$else|b$$elseif(1)|c$$endif}}$$e()", "|b|c"},
        {"$$macro e(){{$$if(1)a$$elseif(1)b$$else c$$endif}}$$e()", "a"},
        // Nested conditionals inside a false branch stay false.
        {"$$macro n(){{$$if(0)$$if(1)x$$else y$$endif$$endif.}}$$n()", "."},
        // $$ifdef and $$ifnull: an argument not passed is null; blanks are allowed.
        {"$$macro d(x){{$$ifdef ( x )def$$endif$$ifnull(x)null$$endif}}$$d()|$$d(1)|$$d(\"\")", "null|def|def"},
        {"$$define E\n$$macro d(){{$$ifnull(E)empty$$endif}}$$d()", "empty"},
        // The line break after a conditional directive is an ordinary character.
        {"$$macro l(x){{$$ifdef(x)\nyes\n$$endif\n}}$$l(1)", "\nyes\n\n"},
        // Ten levels work.
        {"$$macro deep(){{$$if(1)$$if(1)$$if(1)$$if(1)$$if(1)$$if(1)$$if(1)$$if(1)$$if(1)$$if(1)10"
         "$$endif$$endif$$endif$$endif$$endif$$endif$$endif$$endif$$endif$$endif}}$$deep()",
         "10"},
        // Macro arguments and defines are names of the expression.
        {"$$define LIMIT 5\n$$macro cmp(v){{$$if(v > LIMIT)big$$else small$$endif}}$$cmp(7)$$cmp(2)", "big small"},
        // $$error in a false branch does nothing.
        {"$$macro x(a){{$$ifdef(a)$$error(boom)$$endif ok}}$$x()", " ok"},
    };
    expand(cases, std::size(cases));
}

TEST_F(MacroDirectiveTest, ConditionalErrors)
{
    std::string eleven = "$$macro deep(){{";
    for (int i = 0; i < 11; i++)
        eleven += "$$if(1)";
    eleven += "}}$$deep()";
    std::string longExpression = "$$macro l(){{$$if(" + std::string(511, '1') + ")x$$endif}}$$l()";
    std::string tooLong = "$$macro l(){{$$if(" + std::string(512, '1') + ")x$$endif}}$$l()";
    {
        DialogSeam seam;
        MacroRun run;
        EXPECT_EQ(run.run(longExpression), "x");
    }
    const MacroErrorCase cases[] = {
        {"$$macro c(){{$$if (1)x$$endif}}$$c()", "Macro argument syntax error in 'c'", kErr},
        {"$$macro c(){{$$elseif (1)x$$endif}}$$c()", "$$Else found without matching $$if... in 'c'", kErr},
        {"$$macro c(){{$$if(1)$$elseif (1)x$$endif}}$$c()", "Macro argument syntax error in 'c'", kErr},
        {"$$macro c(){{$$if(1 x$$endif}}$$c()", "Macro argument syntax error in 'c'", kErr},
        {tooLong.c_str(), "Macro argument syntax error in 'l'", kErr},
        {eleven.c_str(), "Maximum $$if nesting level exceeded in 'deep'", kErr},
        {"$$macro c(){{$$else}}$$c()", "$$Else found without matching $$if... in 'c'", kErr},
        {"$$macro c(){{$$endif}}$$c()", "$$Endif found without matching $if... in 'c'", kErr},
        {"$$macro c(){{$$if(1)x}}$$c()", "$$Endif missing in macro 'c'", kErr},
        {"$$macro c(){{$$if(1 +)x$$endif}}$$c()", "Bad expression in $$if: 1 +", kMacroErr},
        {"$$macro c(){{$$if(0)$$elseif(1 +)x$$endif}}$$c()", "Bad expression in $$elseif: 1 +", kMacroErr},
        {"$$macro c(a){{$$if(a +)x$$endif}}$$c(1)", "Bad expression in $$if: a +\r\n", kMacroErr},
        {"$$macro c(){{$$ifdef(nope)x$$endif}}$$c()", "Unknown macro argument in 'c': nope", kErr},
        {"$$macro c(){{$$ifnull nope)x$$endif}}$$c()", "Macro argument syntax error in 'c'", kErr},
        {"$$macro c(a){{$$ifdef(a x$$endif}}$$c()", "Macro argument syntax error in 'c'", kErr},
        {"$$macro c(a){{$$error(Value $(a) is wrong) after}}$$c(1)", "Value $(a (c, line 1)", kMacroErr},
    };
    errors(cases, std::size(cases));
}

// A condition met with many argument texts in one read, more sets than are kept apart,
// each set met again after others: every call takes the branch its own texts select.
TEST_F(MacroDirectiveTest, ConditionOverManyArgumentTexts)
{
    std::string text = "$$macro pick(a, b){{$$if(a = b)=$$elseif(a = 1 or b = 'x')1$$else .$$endif}}";
    std::string expected;
    for (int round = 0; round < 3; round++) {
        for (int i = 0; i < 40; i++) {
            int a = i % 7, b = i % 5;
            bool cross = i % 11 == 0;   // a text that is no number
            text += "$$pick(" + std::to_string(a) + ", " + (cross ? std::string("x") : std::to_string(b)) + ")";
            expected += !cross && a == b ? "=" : a == 1 || cross ? "1" : " .";
        }
    }
    DialogSeam seam;
    MacroRun run;
    EXPECT_EQ(run.run(text), expected);
}

// What a name stands for may change between two evaluations of the same condition with
// the same argument texts: a define set again, a variable of the table that comes first,
// a name met in quotes only, a name unknown at first.
TEST_F(MacroDirectiveTest, ConditionFollowsItsNamesAcrossCalls)
{
    DialogSeam seam;
    MacroRun run;
    EXPECT_EQ(run.run("$$define N 3\n$$macro v(a){{$$if(a = N)y$$else n$$endif}}$$v(3)$$v(4)\n"
                      "$$define N 4\n$$v(3)$$v(4)\n"),
              "y n\n ny\n");
    ASSERT_NE(defineVariable(appState.fallbackSymbolTable, "N", "3", nullptr, nullptr, nullptr), nullptr);
    EXPECT_EQ(run.run("$$v(3)$$v(4)\n"), "y n\n");
    EXPECT_EQ(run.run("$$macro q(a){{$$if(a = 'a')y$$else n$$endif}}$$q(a)$$q(b)$$define a b\n$$q(a)$$q(b)"), "y ny n");
    EXPECT_EQ(run.run("$$macro z(){{$$if(zz = 7)y$$else n$$endif}}$$z()$$define zz 7\n$$z()"), " ny");
    // A condition of the greatest length, spelled for each of its argument texts.
    std::string longest = "a = 2";
    while (longest.size() + 9 <= 511)
        longest += " or a = 9";
    longest.resize(511, ' ');
    EXPECT_EQ(run.run("$$macro w(a){{$$if(" + longest + ")y$$else n$$endif}}$$w(1)$$w(2)$$w(3)$$w(2)"), " ny ny");
}

TEST_F(MacroDirectiveTest, ExpAndEval)
{
    const MacroCase cases[] = {
        {"$$macro e(){{[$$exp(\"1 + 2\")]}}$$e()", "[3]"},
        {"$$macro e(){{[$$exp( \"'x'\" )]}}$$e()", "[x]"},
        {"$$macro e(a){{[$$exp(\"a\")]}}$$e(some text)", "[some text]"},
        {"$$macro e(a){{[$$exp(\"a * 2\")]}}$$e(21)", "[42]"},
        // $$eval sets a define of the whole input.
        {"$$macro v(n){{$$eval(N, \"n * 6\")}}$$v(7)[$(N)]", "[42]"},
        {"$$macro v(){{$$eval( Word , \"'a (b'\" )}}$$v()[$(word)]", "[a (b]"},
        {"$$macro v(x){{$$ifdef(x)$$eval(N, \"1\")$$endif}}$$define N 0\n$$v()[$(N)]", "[0]"},
    };
    expand(cases, std::size(cases));
}

TEST_F(MacroDirectiveTest, ExpressionNames)
{
    // A variable of the table comes before a define of the same name; a placeholder
    // left by an earlier expression does not.
    ASSERT_NE(defineVariable(appState.fallbackSymbolTable, "LIMIT", "10", nullptr, nullptr, nullptr), nullptr);
    DialogSeam seam;
    MacroRun run;
    EXPECT_EQ(run.run("$$define LIMIT 5\n$$macro e(){{$$exp(\"LIMIT\")/$$exp(\"zz\")}}$$e()\n"
                      "$$define zz 7\n$$e()"),
              "10/0\n10/7");

    // With a game system that has a table, its table serves.
    GameSystem gs{};
    gs.symbols = newSymbolTable();
    ASSERT_NE(defineVariable(gs.symbols, "LIMIT", "99", nullptr, nullptr, nullptr), nullptr);
    MacroRun withSystem;
    withSystem.mi.gameSystem = &gs;
    EXPECT_EQ(withSystem.run("$$macro e(){{$$exp(\"LIMIT\")}}$$e()"), "99");
    EXPECT_EQ(gs.symbols->lookup, nullptr);   // the previous callback is back
    freeSymbolTable(gs.symbols);
}

TEST_F(MacroDirectiveTest, ExpAndEvalErrors)
{
    const MacroErrorCase cases[] = {
        {"$$macro e(){{$$exp (\"1\")}}$$e()", "Missing '(' in $$exp (line 1, macro e)", kMacroErr},
        {"$$macro e(){{$$exp(1)}}$$e()", "Error reading string in $$exp (line 1, macro e)", kMacroErr},
        {"$$macro e(){{$$exp(\"1)}}$$e()", "Error reading string in $$exp", kMacroErr},
        {"$$macro e(){{$$exp(\"1\" x}}$$e()", "Missing ')' in $$exp (line 1, macro e)", kMacroErr},
        {"$$macro e(){{$$exp(\"1 +\")}}$$e()", "Error in expression in $$exp: 1 + (line 1, macro e)", kMacroErr},
        {"$$macro v(){{$$eval (N, \"1\")}}$$v()", "Missing '(' in $$eval (line 1, macro v)", kMacroErr},
        {"$$macro v(){{$$eval(N \"1\")}}$$v()", "Missing ',' in $$eval", kMacroErr},
        {"$$macro v(){{$$eval(N, 1)}}$$v()", "Error reading string in $$eval (line 1, macro v)", kMacroErr},
        {"$$macro v(){{$$eval(N, \"1\" x}}$$v()", "Missing ')' in $$eval (line 1, macro v)", kMacroErr},
        {"$$macro v(){{$$eval(N, \"(\")}}$$v()", "Error in expression in $$eval: ( (line 1, macro v)", kMacroErr},
    };
    errors(cases, std::size(cases));
}

TEST_F(MacroDirectiveTest, Scan)
{
    const MacroCase cases[] = {
        {"$$macro s(v){{$$scan(v, \"([a-z]+)=([0-9]+)\", key, val)}}$$s(size=12)[$(key)|$(val)]", "[size|12]"},
        // No match: every listed name becomes empty.
        {"$$define key old\n$$macro s(v){{$$scan(v, \"([a-z]+)=\", key, val)}}$$s(123)[$(key)|$(val)]", "[|]"},
        // The first listed name gets the first group that took part.
        {"$$macro s(v){{$$scan(v, \"(x)?(y)(z)?\", a, b)}}$$s(y)[$(a)|$(b)]", "[y|]"},
        // A quoted value is scanned without its quotes.
        {"$$define Q \"a=1\"\n$$macro s(){{$$scan(Q, \"^(.)=(.)$\", k, v)}}$$s()[$(k)$(v)]", "[a1]"},
        // The defines outlive the macro; in a false branch nothing is set.
        {"$$define k none\n$$macro s(v){{$$ifdef(v)$$scan(v, \"(.)\", k)$$endif}}$$s()[$(k)]", "[none]"},
    };
    expand(cases, std::size(cases));
}

TEST_F(MacroDirectiveTest, ScanErrors)
{
    const MacroErrorCase cases[] = {
        {"$$macro s(v){{$$scan (v, \"x\", a)}}$$s(1)", "Missing '(' in $$scan:  (line 1, macro s)", kMacroErr},
        {"$$macro s(v){{$$scan(nope, \"x\", a)}}$$s(1)", "Undeclared value in $$scan: nope (line 1, macro s)",
         kMacroErr},
        {"$$macro s(v){{$$scan(v, \"x\", a)}}$$s()", "Undeclared value in $$scan: v", kMacroErr},
        {"$$macro s(v){{$$scan(v \"x\", a)}}$$s(1)", "Missing ',' in $$scan", kMacroErr},
        {"$$macro s(v){{$$scan(v, x, a)}}$$s(1)", "Error reading format in $$scan: v (line 1, macro s)", kMacroErr},
        {"$$macro s(v){{$$scan(v, \"x\" a)}}$$s(1)", "Missing ',' in $$scan", kMacroErr},
        {"$$macro s(v){{$$scan(v, \"x\", )}}$$s(1)", "Error reading arg list in $$scan (line 1, macro s)", kMacroErr},
        {"$$macro s(v){{$$scan(v, \"x\", a b)}}$$s(1)", "Missing comma after a in $$scan (line 1, macro s)", kMacroErr},
    };
    errors(cases, std::size(cases));

    // A format the regular-expression compiler rejects shows its own message first.
    DialogSeam seam;
    seam.expectMessage("Regular expression error").press(IDOK);
    seam.expectMessage("Error in $$scan format: (x (line 1, macro s)").press(IDOK);
    MacroRun run;
    run.run("$$macro s(v){{$$scan(v, \"(x\", a)}}$$s(1)");
}

TEST_F(MacroDirectiveTest, Repeat)
{
    std::string defined = "$$define SEP ;\n$$define L a,b,c\n";
    const MacroCase cases[] = {
        {"$$repeat(\"a,b,c\", v, \",\", \";\")<$(v)>$$endrepeat.", "<a>;<b>;<c>."},
        {"$$repeat(\"a,b,c\", v, \"x\")<$(v)>$$endrepeat", "<a,b,c>"},
        {"$$define L a, b\n$$repeat($(L), v, \", *\")[$(v)]$$endrepeat", "[a][b]"},
        {"$$define L\n$$repeat($( L ), v, \",\")[$(v)]$$endrepeat", "[]"},
        // Defines are replaced in the quoted texts.
        {"$$define SEP ;\n$$repeat(\"a;b\", v, \"$(SEP)\", \"$(SEP)$(SEP)\")$(v)$$endrepeat", "a;;b"},
        // Nested loops: the inner $$endrepeat does not end the outer body, and the inner
        // body sees the outer variable.
        {"$$repeat(\"1,2\", a, \",\")$$repeat(\"x,y\", b, \",\")$(a)$(b) $$endrepeat$$endrepeat", "1x 1y 2x 2y "},
        // Inside a macro the body sees its arguments; a quoted source loses its quotes.
        {"$$macro m(p){{$$repeat(\"a,b\", v, \",\")$(p)$(v)$$endrepeat}}$$m(P)", "PaPb"},
        {"$$macro m(p){{$$repeat($(p), v, \",\", \"+\")$$if(v > 1)$(v)$$else -$$endif$$endrepeat}}$$m(\"1,2,3\")",
         " -+2+3"},
        // A pattern that matches the empty text still moves on.
        {"$$repeat(\"abc\", v, \"x*\", \"-\")$(v)$$endrepeat", "a-b-c"},
        {"$$repeat(\"a,,b\", v, \",*\", \"-\")$(v)$$endrepeat", "a-b"},
        // In a false branch the body is skipped.
        {"$$macro f(x){{$$ifdef(x)$$repeat(\"a\", v, \",\")$(nope)$$endrepeat$$endif.}}$$f()", "."},
        // $$endrepeat may be written in any case; other $$ words stay in the body.
        {"$$repeat(\"1\", v, \",\")$$ENDREPEATED", "ED"},
    };
    expand(cases, std::size(cases));
}

TEST_F(MacroDirectiveTest, RepeatErrors)
{
    std::string deep;
    for (int i = 1; i <= 10; i++)
        deep += "$$macro n" + std::to_string(i) + "(){{" +
                (i < 10 ? "$$n" + std::to_string(i + 1) + "()" : "$$repeat(\"a\", v, \",\")x$$endrepeat") + "}}";
    deep += "$$n1()";
    const MacroErrorCase cases[] = {
        {"$$repeat \"a\", v, \",\")x$$endrepeat", "Missing ( after $$repeat.", kMacroErr},
        {"$$repeat($x, v, \",\")x$$endrepeat", "$$repeat requires string or $(varname) reference as first argument.",
         kMacroErr},
        {"$$define L a\n$$repeat($(L) v, \",\")x$$endrepeat", "Comma missing after first argument of $$repeat.",
         kMacroErr},
        {"$$repeat($(nope), v, \",\")x$$endrepeat", "The argument for $$repeat nope is not defined.", kMacroErr},
        {"$$macro f(x){{$$ifdef(x)$$repeat($(nope), v, \",\")$$endrepeat$$endif}}$$f()",
         "The argument for $$repeat nope is not defined.", kMacroErr},
        {"$$repeat(abc, v, \",\")x$$endrepeat",
         "$$repeat requires a variable reference $(varname) or string as the first argument.", kMacroErr},
        {"$$repeat(\"abc\" v, \",\")x$$endrepeat", "Unable to get string value for $$repeat", kMacroErr},
        {"$$repeat(\"abc\", v \",\")x$$endrepeat", "Unable to get argument for $$repeat.", kMacroErr},
        {"$$repeat(\"abc\", v, x)x$$endrepeat", "Unable to get pattern for $$repeat", kMacroErr},
        {"$$repeat(\"abc\", v, \",\" x)x$$endrepeat", "Unable to get pattern for $$repeat", kMacroErr},
        {"$$repeat(\"abc\", v, \",\", x)x$$endrepeat", "Unable to get separator for $$repeat", kMacroErr},
        {"$$repeat(\"abc\", v, \",\")x$$endrepea", "Missing $$endrepeat after $$repeat", kMacroErr},
        {"$$macro m(){{$$repeat(\"abc\", v, \",\")x}}$$m()", "Missing $$endrepeat after $$repeat", kMacroErr},
        {deep.c_str(), "Too many levels of macro nesting while expanding $$repeat (called from n10)", kMacroErr},
        {"$$repeat(\"a\", v, \",\")$(nope)$$endrepeat", "Unknown macro argument in '$$repeat': nope", kErr},
    };
    errors(cases, std::size(cases));

    DialogSeam seam;
    seam.expectMessage("Regular expression error").press(IDOK);
    seam.expectMessage("Error in $$repeat pattern: (a").press(IDOK);
    MacroRun run;
    EXPECT_EQ(run.run("$$repeat(\"abc\", v, \"(a\")x$$endrepeat"), "");
    EXPECT_EQ(run.mi.depth, 0);
}

TEST_F(MacroDirectiveTest, HugeRepeatEndsAtTheOutputLimit)
{
    DialogSeam seam;
    seam.expectMessage("Insufficient memory.").press(IDOK);
    MacroRun run;
    std::string text = "$$define L " + std::string(100000, ',') + "\n$$repeat($(L), v, \",\", \"--\")x$$endrepeat";
    EXPECT_EQ(run.run(text), "");
    EXPECT_EQ(run.mi.depth, 0);
}

TEST_F(MacroDirectiveTest, ReadersOfQuotedTexts)
{
    struct Case {
        const char* input;
        int result;
        const char* text;
        const char* rest;
    } cases[] = {
        {"  \"a\\nb\\tc\" , rest", 0, "a\nbtc", ", rest"},
        {"'it''s", 0, "it", "'s"},
        {"\"line\\\r\nnext\")", 0, "linenext", ")"},
        {"\"line\\\nnext\")", 0, "linenext", ")"},
        {"\"line\\\rnext\")", 0, "linenext", ")"},
        {"\"cut\rx\"", -1, nullptr, nullptr},
        {"\"end", -1, nullptr, nullptr},
        {"\"slash\\", -1, nullptr, nullptr},
        {"x\"y\"", -1, nullptr, "\"y\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input);
        MacroRun run;
        StringSource src{c.input};
        run.mi.source = &StringSource::read;
        run.mi.sourceContext = &src;
        std::string text;
        EXPECT_EQ(readQuotedMacroString(&run.mi, text), c.result);
        if (c.text) {
            EXPECT_EQ(text, c.text);
        }
        if (c.rest) {
            std::string rest;
            for (int ch = readRawMacroChar(&run.mi); ch > 0; ch = readRawMacroChar(&run.mi))
                rest += (char)ch;
            EXPECT_EQ(rest, c.rest);
        }
    }

    MacroRun run;
    DialogSeam seam;
    run.run("$$define A alpha\n$$define B \\$(A)\n");
    std::string text = "$(A)-\\$(A)-$(nope)-$(B)-$(A";
    substituteDefines(&run.mi, text);
    EXPECT_EQ(text, "alpha-\\$(A)-$(nope)-\\$(A)-$(A");
}

}   // namespace

namespace {

TEST(MacroKeywords, LookupFindsWhatTheLibraryComparisonFinds)
{
    const MacroKeyword table[] = {{"adj", 1}, {"else", 2}, {"elseif", 3}, {"if", 4}, {"ifdef", 5}, {"text", 6}};
    const char* const words[] = {"if", "IF",    "Else", "ELSEIF", "ifdef",  "IfDeF",   "TEXT", "adj",   "iff",   "i",
                                 "",   "elsei", "zz",   "a",      "if\xe9", "\xe9lse", "\xc9", "ELSE_", "text ", "_if"};
    for (const char* word : words) {
        SCOPED_TRACE(word);
        int expected = -1;
        for (const MacroKeyword& k : table)
            if (_stricmp(word, k.name) == 0)
                expected = k.id;
        EXPECT_EQ(lookupMacroKeyword(word, table, (int)std::size(table)), expected);
    }
    // The preprocessor's own tables.
    EXPECT_GE(lookupInlineDirective("ENDIF"), 0);
    EXPECT_GE(lookupInlineDirective("Scan"), 0);
    EXPECT_EQ(lookupInlineDirective("endrepeat"), -1);
    EXPECT_EQ(lookupArgTypeName("AutoItems"), kArgAutoItems);
    EXPECT_EQ(lookupArgTypeName("literals"), -1);
}

}   // namespace
