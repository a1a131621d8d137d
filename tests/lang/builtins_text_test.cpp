// Text built-ins called as expression texts: tables of results and errors per
// built-in, the bad-pattern messages, patterns that match the empty text, the length
// limits and the variables and arrays that split fills.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "lang/builtins_text.h"
#include "services/appstate.h"
#include "services/numformat.h"
#include "support/dialogseam.h"
#include "tests/lang/builtintestutil.h"
#include "tests/lang/exprtestutil.h"

namespace {

// Reals are shown in decimals unless a test turns fractions on.
struct Texts : TestTable {
    // The member initializer runs before the constructor body, so it captures the setting before
    // the body switches fractions off. The destructor puts it back even when a test leaves early,
    // which keeps the global preference from leaking into later tests.
    int savedFractions = appPreferences.useFractions;
    ~Texts() { appPreferences.useFractions = savedFractions; }
    Texts()
    {
        appPreferences.useFractions = 0;
        // Four elements with known texts let the split tests tell two things apart: a refused
        // split leaves all four standing, and a successful one with fewer fields must also shorten
        // the array.
        defineArray(table, "parts[]", "'old', 'older', 'oldest', 'ancient'");
        defineVariable(table, "n", "3", nullptr, nullptr, nullptr);
    }
};

// The value of a variable of the table as a result text.
std::string variableText(SymbolTable* table, const char* name)
{
    // A missing variable gives "(none)", which cannot be taken for a value, since shown values
    // start with a type prefix such as "s:" or "i:".
    const Variable* v = findVariable(table, name);
    if (!v)
        return "(none)";
    return showExprValue(v->value);
}

// Joins the elements with "|", each with its own type prefix. An array holding one empty text
// therefore reads "s:", while one without elements gives an empty string; a missing name or a
// variable that is no array gives "(none)".
std::string arrayText(SymbolTable* table, const char* name)
{
    const Variable* v = findVariable(table, name);
    if (!v || v->kind != VAR_ARRAY)
        return "(none)";
    std::string out;
    for (int i = 0; i < v->count; i++)
        out += (i ? "|" : "") + showExprValue(v->elements[i]);
    return out;
}

// Positions count from 1, and 0 means not found. strrindex ignores case and lets matches overlap,
// so the last 'aa' in 'aaa' is at 2. replaceToken also ignores case but replaces whole words: the
// 'str' inside 'strength' stays.
TEST(TextBuiltins, SimpleMembers)
{
    Texts t;
    // chrval uses the low eight bits of its number: 321 is 256 + 65 and gives A, while 256 leaves
    // 0 and so an empty text. For dupstr the length of the result counts, not the repeat count
    // alone: 2 x 32768 = 65536 characters pass, 2 x 40000 are refused.
    const ExprCase cases[] = {
        {"strlen('abc')", "i:3"},
        {"strlen('')", "i:0"},
        {"strlen(12345)", "i:5"},
        {"chrval(65)", "s:A"},
        {"chrval(321)", "s:A"},
        {"chrval(0)", "s:"},
        {"chrval(256)", "s:"},
        {"tolower('MiXeD 12')", "s:mixed 12"},
        {"toupper('MiXeD 12')", "s:MIXED 12"},
        {"toupper('the (old) mill', 1)", "s:The (Old) Mill"},
        {"toupper('a bC  3rd', 1)", "s:A BC  3rd"},
        {"toupper('x', 0)", "s:X"},
        {"toupper('x', 1, 2)", "e:-5"},
        {"dupstr('ab', 3)", "s:ababab"},
        {"dupstr('ab', 0)", "s:"},
        {"dupstr('ab', -2)", "s:"},
        {"dupstr(7, 2)", "s:77"},
        {"dupstr('x', 70000)", "e:-39"},
        {"dupstr('ab', 40000)", "e:-39"},
        {"strlen(dupstr('ab', 32768))", "i:65536"},
        {"strrindex('abcabc', 'A')", "i:4"},
        {"strrindex('abcabc', 'bc')", "i:5"},
        {"strrindex('abcabc', 'x')", "i:0"},
        {"strrindex('abc', '')", "i:0"},
        {"strrindex('aaa', 'aa')", "i:2"},
        {"replaceToken('str + strength', 'str', 'dex')", "s:dex + strength"},
        {"replaceToken('a+A+ab', 'a', 1)", "s:1+1+ab"},
    };
    runExprCases(t, cases);
    // Evaluated once more because the error text belongs to the latest failure, and the table ends
    // with cases that succeed.
    EXPECT_EQ(evalExpr(t, "dupstr('x', 70000)"), "e:-39");
    EXPECT_EQ(lastErrorText(), "Number too large");
}

// With three arguments the middle one is a separator, written when both outer texts have
// characters; a number in that place is dropped, as 'a', 5, 'b' gives ab. The joined length may
// reach 32000: 16000 + 16000 passes and one character more is refused.
TEST(TextBuiltins, Concat)
{
    Texts t;
    const ExprCase cases[] = {
        {"concat('a', 'b')", "s:ab"},
        {"concat('a', ', ', '')", "s:a"},
        {"concat('', ', ', 'b')", "s:b"},
        {"concat('a', ', ', 'b')", "s:a, b"},
        {"concat('a', 5, 'b')", "s:ab"},
        {"concat(1, 2.5)", "s:12.5"},
        {"concat('a')", "e:-5"},
        {"strlen(concat(dupstr('x', 16000), dupstr('y', 16000)))", "i:32000"},
        {"concat(dupstr('x', 16000), dupstr('y', 16001))", "e:-3"},
    };
    runExprCases(t, cases);
}

// The type of the third argument chooses the form. A number is a length, but a text is a
// delimiter, even '2': 'abc' contains no 2, so its first field is the whole text. Field numbers
// are pulled into range, 0 to the first field and 5 of two fields to the last. Blanks before a
// field are dropped; blanks after it go when a delimiter follows but stay at the end of the text.
TEST(TextBuiltins, Substr)
{
    Texts t;
    const ExprCase cases[] = {
        {"substr('abcdef', 2, 3)", "s:bcd"},
        {"substr('abc', 0, 2)", "s:"},
        {"substr('abc', 4, 1)", "s:"},
        {"substr('abc', 2, 10)", "s:bc"},
        {"substr('abc', 2, -1)", "s:"},
        {"substr('abc', 1, '2')", "s:abc"},
        {"substr(12345, 2, 2)", "s:23"},
        // The delimited form.
        {"substr('a, b ,c', 2, ',')", "s:b"},
        {"substr('a,b', 5, ',')", "s:b"},
        {"substr('  a ,b', 1, ',')", "s:a"},
        {"substr('a,b', 0, ',')", "s:a"},
        {"substr('a, b  ', 2, ',')", "s:b  "},
        {"substr('a--b--c', 3, '--')", "s:c"},
        {"substr('a,,c', 2, ',')", "s:"},
        {"substr('a,b', 2000000000, '')", "s:a,b"},
    };
    runExprCases(t, cases);
}

// A plain search ignores case, while a pattern between slashes is a regular expression and
// respects it, so '/L/' misses the l in Hello. A lone '/' is searched for as plain text. The start
// position is raised to 1 when lower, and one past the end finds nothing. The result still counts
// from the start of the whole text, yet ^ matches at the start position: '/^c/' from 3 gives 3.
TEST(TextBuiltins, Strindex)
{
    Texts t;
    const ExprCase cases[] = {
        {"strindex('Hello', 'LL')", "i:3"},     {"strindex('Hello', '/l+o/')", "i:3"},
        {"strindex('abcabc', 'a', 2)", "i:4"},  {"strindex('abcabc', 'a', 1)", "i:1"},
        {"strindex('abcabc', 'a', 0)", "i:1"},  {"strindex('abcabc', 'a', -5)", "i:1"},
        {"strindex('abcabc', 'a', 99)", "i:0"}, {"strindex('abcabc', '/^c/', 3)", "i:3"},
        {"strindex('abc', 'x')", "i:0"},        {"strindex('abc', '')", "i:0"},
        {"strindex('abc', '/')", "i:0"},        {"strindex('a/b', '/')", "i:2"},
        {"strindex('Hello', '/L/')", "i:0"},    {"strindex('abc')", "e:-5"},
        {"strindex('abc', 'b', 1, 2)", "e:-7"},
    };
    runExprCases(t, cases);
}

// A bad pattern raises two messages in a fixed order, first the regular expression's own complaint
// and then the one naming the built-in. What follows differs: strindex goes on and answers 0,
// whereas split and replaceString fail the expression.
TEST(TextBuiltins, BadPatternsShowTheirMessages)
{
    Texts t;
    DialogSeam seam;
    // Both answers are queued before the evaluation, because the message boxes come up while the
    // expression runs.
    seam.expectMessage("Regular expression error: nested *?+").press(IDOK);
    seam.expectMessage("Error in strindex regular expression pattern: /a**/").press(IDOK);
    EXPECT_EQ(evalExpr(t, "strindex('aaa', '/a**/')"), "i:0");

    seam.expectMessage("Regular expression error: unmatched ()").press(IDOK);
    seam.expectMessage("Error in split regular expression pattern: /(a/").press(IDOK);
    EXPECT_EQ(evalExpr(t, "split('a;b', '/(a/', parts)"), "e:-18");
    EXPECT_EQ(lastErrorText(), "Bad format invocation");
    // The array is left as it was.
    EXPECT_EQ(arrayText(t, "parts"), "s:old|s:older|s:oldest|s:ancient");

    seam.expectMessage("Regular expression error: invalid [] range").press(IDOK);
    seam.expectMessage("Error in split regular expression pattern: /[z-a]/").press(IDOK);
    EXPECT_EQ(evalExpr(t, "split('a;b', '/[z-a]/', 'p', 'q')"), "e:-18");

    seam.expectMessage("Regular expression error: ?+* follows nothing").press(IDOK);
    seam.expectMessage("Illegal regular expression in replaceString: /*x/").press(IDOK);
    // Just the "e:" prefix is compared, so this holds for whichever error code replaceString fails
    // with.
    EXPECT_EQ(evalExpr(t, "replaceString('abc', '/*x/', 'y')").substr(0, 2), "e:");
    // Nothing left pending proves that all eight expected messages were really shown.
    EXPECT_EQ(seam.pending(), 0u);
}

TEST(TextBuiltins, SplitIntoAnArray)
{
    const struct {
        const char* text;
        const char* result;
        const char* elements;
    } cases[] = {
        {"split('x;y;z', ';', parts)", "i:3", "s:x|s:y|s:z"},
        {"split('x;y;z', 'Y', parts)", "i:2", "s:x;|s:;z"},
        {"split('xyz', ';', parts)", "i:1", "s:xyz"},
        {"split('', ';', parts)", "i:1", "s:"},
        {"split(';a;', ';', parts)", "i:3", "s:|s:a|s:"},
        {"split('a1b22c', '/[0-9]+/', parts)", "i:3", "s:a|s:b|s:c"},
        {"split(123, 2, parts)", "e:-18", "s:old|s:older|s:oldest|s:ancient"},
        {"split('x;y', '', parts)", "e:-18", "s:old|s:older|s:oldest|s:ancient"},
        {"split('x;y', ';', 5)", "e:-18", "s:old|s:older|s:oldest|s:ancient"},
        {"split('x;y', ';')", "e:-5", "s:old|s:older|s:oldest|s:ancient"},
        // Patterns that match the empty text move on by a character.
        {"split('abc', '/x*/', parts)", "i:3", "s:a|s:b|s:c"},
        {"split('axxb', '/x*/', parts)", "i:2", "s:a|s:b"},
        {"split('ab', '/$/', parts)", "i:1", "s:ab"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // A fresh table for each case, since a successful split overwrites the array that the
        // failing cases expect to find untouched.
        Texts t;
        EXPECT_EQ(evalExpr(t, c.text), c.result);
        EXPECT_EQ(arrayText(t, "parts"), c.elements);
    }
}

// Quoted names make split fill variables, creating those that do not exist yet. It stops splitting
// at the last name, which takes the rest of the text with its separators.
TEST(TextBuiltins, SplitIntoVariables)
{
    Texts t;
    defineVariable(t, "q", "'before'", nullptr, nullptr, nullptr);
    // Starts as 60 from the six letters of 'before' and must be computed again after split stores
    // the three characters y;z in q, giving 30.
    defineVariable(t, "follows", "strlen(q) * 10", nullptr, nullptr, nullptr);

    EXPECT_EQ(evalExpr(t, "split('x;y;z', ';', 'p', 'q')"), "i:2");
    EXPECT_EQ(variableText(t, "p"), "s:x");
    EXPECT_EQ(variableText(t, "q"), "s:y;z");
    // Variables depending on a filled one follow it.
    EXPECT_EQ(variableText(t, "follows"), "i:30");

    // With more names than fields the surplus variables are set to the empty text, and the result
    // counts the names, not the fields.
    EXPECT_EQ(evalExpr(t, "split('x;y', ';', 'a1', 'a2', 'a3', 'a4')"), "i:4");
    EXPECT_EQ(variableText(t, "a1"), "s:x");
    EXPECT_EQ(variableText(t, "a2"), "s:y");
    EXPECT_EQ(variableText(t, "a3"), "s:");
    EXPECT_EQ(variableText(t, "a4"), "s:");

    EXPECT_EQ(evalExpr(t, "split('k=v', '/ *= */', 'key', 'value')"), "i:2");
    EXPECT_EQ(variableText(t, "key"), "s:k");
    EXPECT_EQ(variableText(t, "value"), "s:v");

    // The pattern matches the empty text, so one character goes to the first variable before the
    // last one takes the remaining bc.
    EXPECT_EQ(evalExpr(t, "split('abc', '/x*/', 'c1', 'c2')"), "i:2");
    EXPECT_EQ(variableText(t, "c1"), "s:a");
    EXPECT_EQ(variableText(t, "c2"), "s:bc");

    // Three refusals: a target that is a number, a target named like a built-in function, and a
    // separator that is not a text.
    EXPECT_EQ(evalExpr(t, "split('a;b', ';', 'p', 7)"), "e:-18");
    EXPECT_EQ(evalExpr(t, "split('a;b', ';', 'strlen')"), "e:-18");
    EXPECT_EQ(evalExpr(t, "split('a;b', 5, 'p')"), "e:-18");
}

TEST(TextBuiltins, ReplaceString)
{
    Texts t;
    const ExprCase cases[] = {
        {"replaceString('a-b-c', '-', '+')", "s:a+b+c"},
        {"REPLACESTRING('a-b-c', '-', '+')", "s:a+b+c"},
        {"Replacestring('a-b-c', '-', '+')", "s:a+b+c"},
        {"replaceString('a-b-c', '/^a/', 'z')", "s:z-b-c"},
        {"replaceString('ab', '/(a)(b)/', '\\2\\1')", "s:ba"},
        {"replaceString('aXbx', 'x', '.')", "s:a.b."},
        {"replaceString('abc', 'x', '.')", "s:abc"},
        {"replaceString('abc', '', '.')", "s:abc"},
        {"replaceString('a1b22', '/[0-9]+/', '#')", "s:a#b#"},
        {"replaceString('aaa', '/a/', 'b')", "s:bbb"},
        {"replaceString('aXa', '/a$/', 'z')", "s:aXz"},
        {"replaceString('x1x2', '/x([0-9])/', '<\\0:\\1>')", "s:<x1:1><x2:2>"},
        {"replaceString('b', '/(a)|b/', '[\\1]')", "s:[]"},
        {"replaceString('a-b', '-', '\\1\\0')", "s:a-b"},
        {"replaceString('a.b', '.', '\\x\\')", "s:a\\x\\b"},
        {"replaceString('ab', '/(a)(b)/', '\\')", "s:\\"},
        {"replaceString('Hello', 'L', 'l')", "s:Hello"},
        {"replaceString(1212, 1, 3)", "s:3232"},
        // Patterns that match the empty text move on by a character.
        {"replaceString('abc', '/x*/', '-')", "s:-a-b-c-"},
        {"replaceString('axxb', '/x*/', '-')", "s:-a-b-"},
        {"replaceString('ab', '/$/', '!')", "s:ab!"},
        {"replaceString('ab', '/^/', '>')", "s:>ab"},
    };
    runExprCases(t, cases);
}

TEST(TextBuiltins, LongTexts)
{
    Texts t;
    // A global replacement over a long text is exact, and a result past the limit is
    // refused.
    EXPECT_EQ(evalExpr(t, "strlen(replaceString(dupstr('ab-', 15000), '-', '+-'))"), "i:60000");
    // The source is 15000 x 3 = 45000 characters. One-for-one replacement keeps that length, '+-'
    // adds 15000 to make 60000, and removing each b leaves 30000.
    EXPECT_EQ(evalExpr(t, "strlen(replaceString(dupstr('ab-', 15000), '/-/', '+'))"), "i:45000");
    EXPECT_EQ(evalExpr(t, "strlen(replaceString(dupstr('ab-', 15000), '/b*/', ''))"), "i:30000");
    // Each of the 15000 dashes grows by two characters, so the result would need 75000.
    EXPECT_EQ(evalExpr(t, "replaceString(dupstr('ab-', 15000), '-', '+++')"), "e:-3");
    // The text ends in a dash, so an empty element follows the 15000 fields. The next split puts
    // each character into an element of its own.
    EXPECT_EQ(evalExpr(t, "split(dupstr('ab-', 15000), '-', parts)"), "i:15001");
    EXPECT_EQ(evalExpr(t, "split(dupstr('ab-', 15000), '/x*/', parts)"), "i:45000");
}

// The digits after % give the decimals for d but a zero-filled width for x and b. Halves round
// upwards, so 2.5 becomes 3 and -2.5 becomes -2. A flag decides the sign of an exact zero, as in
// -0; 0.04 with one decimal is not zero and so shows +0.0. Without an argument left, or with an
// unknown letter, the letter itself is written; surplus arguments are ignored.
TEST(TextBuiltins, Format)
{
    Texts t;
    const ExprCase cases[] = {
        {"format('%5d|%+d|%x|%X|%04b', 3.14159, 7, 255, 255, 5)", "s:3.14159|+7|ff|FF|0101"},
        {"format('%2d', 1234.5)", "s:1234.50"},
        {"format('%0d', 2.5)", "s:3"},
        {"format('%0d', -2.5)", "s:-2"},
        {"format('%+0d', 2.4)", "s:+2"},
        {"format('%-d', 0)", "s:-0"},
        {"format('%+d', 0)", "s:+0"},
        {"format('%+d', -3)", "s:-3"},
        {"format('%d', 2.5)", "s:2.5"},
        {"format('%d|%d', 7, 'x')", "s:7|x"},
        {"format('%s and %s', 'this', 'that')", "s:this and that"},
        {"format('%5s', 'text')", "s:text"},
        {"format('%o|%b|%x', 8, 0, -1)", "s:10|0|ffffffff"},
        {"format('%3x', '10')", "s:00a"},
        {"format('100%')", "s:100%"},
        {"format('%d')", "s:d"},
        {"format('%%')", "s:%"},
        {"format('%q', 5)", "s:q"},
        {"format('%+5')", "s:"},
        {"format('a%dz', 'mid', 'unused')", "s:amidz"},
        {"format('%-1d', 0.04)", "s:+0.0"},
        {"format(5)", "e:-18"},
        {"format()", "e:-18"},
    };
    runExprCases(t, cases);
}

// Numbers without a precision are written as values are shown everywhere.
TEST(TextBuiltins, FormatShowsFractionsAsValuesDo)
{
    Texts t;
    // Set after the fixture has switched fractions off; its destructor restores the user's
    // setting.
    appPreferences.useFractions = 1;
    // \xBD and \xBC are the one-byte Latin-1 signs for a half and a quarter. A given number of
    // decimals overrides them, so %1d still writes 2.5.
    EXPECT_EQ(evalExpr(t, "format('%d|%+s|%1d', 2.5, 0.25, 2.5)"), "s:2\xBD|+\xBC|2.5");
}

TEST(TextBuiltins, FormatWithTheUsersSeparators)
{
    Texts t;
    // The pointers themselves are kept, not copies. The original strings must not be freed here,
    // because they go back into the globals at the end.
    char* savedThousands = thousandsSeparator;
    char* savedDecimal = decimalSeparator;
    thousandsSeparator = strdup(",");
    decimalSeparator = strdup(".");
    // %n groups the digits after rounding, so 999.5 without decimals becomes 1000 and then 1,000.
    // A text argument passes through unchanged.
    const ExprCase cases[] = {
        {"format('%2n', 1234.5)", "s:1,234.50"}, {"format('%n', 1234567)", "s:1,234,567"},
        {"format('%n', 1234.5)", "s:1,234.5"},   {"format('%0n', -999.5)", "s:-999"},
        {"format('%+0n', 999.5)", "s:+1,000"},   {"format('%1n', 123)", "s:123.0"},
        {"format('%n', 'text')", "s:text"},
    };
    runExprCases(t, cases);

    // These are the test's own strdup copies, released before the globals are pointed at the next
    // pair.
    free(thousandsSeparator);
    free(decimalSeparator);
    thousandsSeparator = strdup(".");
    decimalSeparator = strdup(",");
    // Swapping the separators changes %n alone; %d keeps the decimal point and no grouping
    // whatever the user has set.
    EXPECT_EQ(evalExpr(t, "format('%2n', 1234567.126)"), "s:1.234.567,13");
    EXPECT_EQ(evalExpr(t, "format('%2d', 1234567.126)"), "s:1234567.13");

    free(thousandsSeparator);
    free(decimalSeparator);
    thousandsSeparator = savedThousands;
    decimalSeparator = savedDecimal;
}

}   // namespace
