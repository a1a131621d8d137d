// Number, dice, choice and evaluation built-ins, called as expression texts: tables of
// results and errors, then the random ones with a seeded generator and bounds that a
// correct roller meets.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "lang/builtins_number.h"
#include "model/sheet.h"
#include "services/random.h"
#include "support/dialogseam.h"
#include "tests/lang/builtintestutil.h"
#include "tests/lang/exprtestutil.h"

namespace {

// A table with the names the cases share. ties holds equal values as integer and as real, so the
// type of a result shows which of them was picked.
struct Numbers : TestTable {
    Numbers()
    {
        defineVariable(table, "x", "5", nullptr, nullptr, nullptr);
        defineArray(table, "arr[3]", "20, 10, 30");
        defineArray(table, "ties[]", "3, 1, 1.0, 3.0");
        // The array is defined with one element and then cleared, which leaves an existing array
        // without elements.
        defineArray(table, "empty[1]", "1");
        clearArrayVariable(findVariable(table, "empty"));
    }
};

TEST(NumberBuiltins, Rounding)
{
    Numbers t;
    // round takes halves away from zero and dround takes them towards zero, with a small
    // tolerance: 2.5000005 still counts as a half, 2.500002 does not. ceil also moves away from
    // zero, so -2.3 gives -3, but it ignores a tiny excess such as 2.0005. integer cuts the
    // fraction off. Values beyond the 32-bit range stay real instead of wrapping. A text that is
    // no number counts as 1, an empty one as 0.
    const ExprCase cases[] = {
        {"round(2.5)", "i:3"},
        {"round(-2.5)", "i:-3"},
        {"round(2.49)", "i:2"},
        {"round(7)", "i:7"},
        {"round('2.5')", "i:3"},
        {"round('abc')", "i:1"},
        {"round(3000000000.4)", "r:3000000000"},
        {"round(-3000000000.5)", "r:-3000000001"},
        {"round(arr)", "a:arr"},
        {"dround(2.5)", "i:2"},
        {"dround(-2.5)", "i:-2"},
        {"dround(2.6)", "i:3"},
        {"dround(2.5000005)", "i:2"},
        {"dround(2.500002)", "i:3"},
        {"dround('3.5')", "i:3"},
        {"ceil(2.0005)", "i:2"},
        {"ceil(2.3)", "i:3"},
        {"ceil(-2.3)", "i:-3"},
        {"ceil(-2.0005)", "i:-2"},
        {"ceil('2.1')", "i:3"},
        {"ceil(4)", "i:4"},
        {"integer(-2.7)", "i:-2"},
        {"integer(2.7)", "i:2"},
        {"integer('abc')", "i:1"},
        {"integer('-7.9')", "i:-7"},
        {"integer('')", "i:0"},
        {"integer(2147483647.5)", "r:2147483647"},
        {"integer(arr)", "i:0"},
    };
    runExprCases(t, cases);
}

TEST(NumberBuiltins, Arithmetic)
{
    Numbers t;
    // Roots and logarithms work on the absolute value, so sqrt(-16) is 4, and the logarithm of 0
    // is given as 0. The smallest 32-bit integer has no positive counterpart, so abs answers
    // 2147483647. isnumber looks at the type and not the contents, which is why '12' is no number.
    const ExprCase cases[] = {
        {"float(3)", "r:3"},
        {"float('2.5')", "r:2.5"},
        {"float('x')", "r:1"},
        {"abs(-2.5)", "r:2.5"},
        {"abs(-3)", "i:3"},
        {"abs('-4.5')", "i:4"},
        {"abs(0 - 2147483647 - 1)", "i:2147483647"},
        {"sqrt(-16)", "r:4"},
        {"sqrt('9')", "r:3"},
        {"log(0)", "r:0"},
        {"log10(0)", "r:0"},
        {"log10(-100)", "r:2"},
        {"log(-100) = log(100)", "i:1"},
        {"log(1)", "r:0"},
        {"isnumber(12)", "i:1"},
        {"isnumber(1.5)", "i:1"},
        {"isnumber('12')", "i:0"},
        {"isnumber(arr)", "i:0"},
    };
    runExprCases(t, cases);
}

TEST(NumberBuiltins, Choices)
{
    Numbers t;
    // qindex picks by position from 1 and clamps it: 0 takes the first choice and 9 the last.
    // qlookup goes the other way and answers the position of the equal value, or 0 if there is
    // none; it ignores case and matches 2.0 with 2. An empty array takes part as 0, so max(empty,
    // -1) is 0.
    const ExprCase cases[] = {
        // Among equal values the last argument's wins; types are kept.
        {"max(1, 3, 3.0)", "r:3"},
        {"max(3.0, 1, 3)", "i:3"},
        {"min(3, 1.0, 1)", "i:1"},
        {"min('b', 'a')", "s:a"},
        {"max(2)", "i:2"},
        // Arrays stand for their extreme element; the first of equal ones.
        {"max(arr)", "i:30"},
        {"min(arr)", "i:10"},
        {"min(arr, 5)", "i:5"},
        {"max(x, arr, 25)", "i:30"},
        {"min(ties)", "i:1"},
        {"max(ties)", "i:3"},
        {"max(empty)", "i:0"},
        {"max(empty, -1)", "i:0"},
        {"qindex(0, 'a', 'b')", "s:a"},
        {"qindex(9, 'a', 'b')", "s:b"},
        {"qindex(2, 'a', 'b', 'c')", "s:b"},
        {"qindex('2', 10, 20)", "i:20"},
        {"qindex(1)", "e:-5"},
        {"qlookup(2, 1, 2, 2)", "i:2"},
        {"qlookup(5, 1, 2)", "i:0"},
        {"qlookup('B', 'a', 'b')", "i:2"},
        {"qlookup(2.0, '1', 2)", "i:2"},
        {"qlookup(1)", "e:-5"},
    };
    runExprCases(t, cases);
}

TEST(NumberBuiltins, Eval)
{
    Numbers t;
    // The second argument asks for a test: a text then gives 1 if it evaluates and 0 if it fails,
    // whatever its result would be. A number is passed through unchanged even then.
    const ExprCase cases[] = {
        {"eval('1+', 1)", "i:0"},
        {"eval('1+1', 1)", "i:1"},
        {"eval('1+1')", "i:2"},
        {"eval('x * 2')", "i:10"},
        {"eval(\"'abc'\")", "s:abc"},
        {"eval(\"'abc'\", 1)", "i:1"},
        {"eval(7)", "i:7"},
        {"eval(2.5, 1)", "r:2.5"},
        {"eval('1+1', 0, 1)", "i:2"},
        // A failed test leaves no error behind: the outer evaluation goes on.
        {"eval('1+', 1) + 5", "i:5"},
        {"eval('1', 0, 0, 0)", "e:-5"},
    };
    runExprCases(t, cases);

    // Without the test flag the inner failure ends the outer evaluation unchanged.
    ExprValue direct = makeIntegerValue(0);
    // The same broken text is parsed directly first, so that the expected code comes from the
    // parser and is not written here as a number.
    ASSERT_NE(parseExp(t, "1+", &direct), 0);
    // The code is copied at once, because the next evaluation can overwrite this global.
    int innerCode = lastExprError;
    EXPECT_EQ(evalExpr(t, "eval('1+') + 5"), "e:" + std::to_string(innerCode));
    EXPECT_EQ(evalExpr(t, "eval('arr[1')"), evalExpr(t, "arr[1"));
}

TEST(NumberBuiltins, EvalInTheSheetsTable)
{
    TestTable sheetTable, runTable;
    Sheet sheet{};
    sheet.symbols = sheetTable;
    // The running table reaches the sheet through its owner, and the sheet in turn leads to its
    // own table. Both tables define level, as 2 and 7, so the result tells which one was used.
    runTable->owner = &sheet;
    defineVariable(sheetTable, "level", "7", nullptr, nullptr, nullptr);
    defineVariable(runTable, "level", "2", nullptr, nullptr, nullptr);

    EXPECT_EQ(evalExpr(runTable, "eval('level')"), "i:2");
    EXPECT_EQ(evalExpr(runTable, "eval('level', 0, 1)"), "i:7");
    EXPECT_EQ(evalExpr(runTable, "eval('level * 10', 0, 1)"), "i:70");

    // A sheet without a table of its own leaves the running one in use.
    sheet.symbols = nullptr;
    EXPECT_EQ(evalExpr(runTable, "eval('level', 0, 1)"), "i:2");
}

TEST(NumberBuiltins, RandFixedCases)
{
    Numbers t;
    // A single draw could be 1 by luck; fifty in a row show that the result is fixed.
    for (int i = 0; i < 50; i++) {
        EXPECT_EQ(evalExpr(t, "rand(0)"), "i:1");
        EXPECT_EQ(evalExpr(t, "rand(1)"), "i:1");
        EXPECT_EQ(evalExpr(t, "rand(-1)"), "i:1");
    }
}

TEST(NumberBuiltins, RandStaysInRangeAndReachesEveryValue)
{
    Numbers t;
    // The fixed seed makes the counts below the same on every run.
    seedRandom(31);
    std::map<int, int> faces, negative;
    for (int i = 0; i < 6000; i++) {
        faces[evalInteger(t, "rand(6)")]++;
        // The sign of the argument is ignored: -6 also draws from 1 to 6.
        negative[evalInteger(t, "rand(-6)")]++;
    }
    for (const auto* counts : {&faces, &negative}) {
        ASSERT_EQ(counts->size(), 6u);
        EXPECT_EQ(counts->begin()->first, 1);
        EXPECT_EQ(counts->rbegin()->first, 6);
        for (const auto& [face, n] : *counts) {
            SCOPED_TRACE(face);
            // 6000 draws over 6 faces give about 1000 each, and the spread is near 29, so 200
            // either way is generous.
            EXPECT_GT(n, 800);
            EXPECT_LT(n, 1200);
        }
    }
}

// A weighted pick over a total above 32767 must reach every entry: a generator of 15
// bits scaled up would give only every second number of rand(65536).
TEST(NumberBuiltins, RandAboveTheSmallGeneratorsRange)
{
    Numbers t;
    seedRandom(8);
    int odd = 0, high = 0, low = 0;
    int lowest = 1 << 30, highest = 0;
    const int draws = 20000;
    for (int i = 0; i < draws; i++) {
        int n = evalInteger(t, "rand(65536)");
        lowest = std::min(lowest, n);
        highest = std::max(highest, n);
        odd += n % 2;
        high += n > 32768;
        low += n <= 3;
    }
    EXPECT_GE(lowest, 1);
    EXPECT_LE(highest, 65536);
    // About 10000 of the 20000 draws should be odd and as many above 32768. The limits are 9000
    // and 11000, far wider than the spread of about 71.
    EXPECT_GT(odd, draws * 45 / 100);
    EXPECT_LT(odd, draws * 55 / 100);
    EXPECT_GT(high, draws * 45 / 100);
    EXPECT_LT(high, draws * 55 / 100);

    // Picking by weights 3 and 99997: the small entry comes up about 3 in 100000.
    int small = 0;
    for (int i = 0; i < 200000; i++)
        small += evalInteger(t, "rand(100000) <= 3");
    // 200000 draws at 3 in 100000 give about 6 hits. None at all would mean that the small entry
    // cannot be reached.
    EXPECT_GT(small, 0);
    EXPECT_LT(small, 20);
}

TEST(NumberBuiltins, SeededRollsRepeat)
{
    Numbers t;
    // Three kinds of roll are mixed, so one seed has to repeat all of them in sequence and not
    // just a single built-in.
    auto rolls = [&] {
        std::vector<std::string> out;
        for (int i = 0; i < 10; i++) {
            out.push_back(evalExpr(t, "rand(1000)"));
            out.push_back(evalExpr(t, "rolldice(3, 4, 6)"));
            out.push_back(evalExpr(t, "rolldice('6*3d6')"));
        }
        return out;
    };
    seedRandom(4242);
    std::vector<std::string> first = rolls();
    seedRandom(4242);
    EXPECT_EQ(rolls(), first);
}

TEST(NumberBuiltins, RolldiceNumericForms)
{
    Numbers t;
    // Two arguments are count and sides; three are dice kept, dice rolled and sides. A count or
    // size of 0 or less gives 0. One-sided dice make the sum predictable: keeping 2 of 3 gives 2.
    // Two dice of 2000000000 sides are refused because their sum could pass the 32-bit limit.
    const ExprCase cases[] = {
        {"rolldice(0, 6)", "i:0"},
        {"rolldice(3, 0)", "i:0"},
        {"rolldice(-1, 6)", "i:0"},
        {"rolldice(0, 4, 6)", "i:0"},
        {"rolldice(5, 1)", "i:5"},
        {"rolldice(2, 3, 1)", "i:2"},
        {"rolldice()", "e:-5"},
        {"rolldice(1, 2, 3, 4)", "e:-5"},
        // Huge counts and sums are refused rather than exhausting memory or wrapping.
        {"rolldice(2000000000, 6)", "e:-39"},
        {"rolldice(1, 2000000000, 6)", "e:-39"},
        {"rolldice(2, 2000000000)", "e:-39"},
    };
    runExprCases(t, cases);
    // The text belongs to the last case of the table, one of the refused sizes.
    EXPECT_EQ(lastErrorText(), "Number too large");

    seedRandom(77);
    std::map<int, int> sums;
    double total = 0;
    for (int i = 0; i < 3000; i++) {
        int n = evalInteger(t, "rolldice(2, 6)");
        sums[n]++;
        total += n;
    }
    // Two dice give the eleven sums from 2 to 12, averaging 7.
    EXPECT_EQ(sums.size(), 11u);
    EXPECT_EQ(sums.begin()->first, 2);
    EXPECT_EQ(sums.rbegin()->first, 12);
    EXPECT_NEAR(total / 3000, 7.0, 0.25);

    // One die with the largest 32-bit size is still allowed. A result below 1 would show that the
    // arithmetic had wrapped.
    int big = evalInteger(t, "rolldice(1, 2147483647)");
    EXPECT_GE(big, 1);
    int many = evalInteger(t, "rolldice(100000, 6)");
    // 100000 dice average 3.5 each, about 350000 in all, and the limits allow half a point per die
    // either way.
    EXPECT_GE(many, 100000 * 3);
    EXPECT_LE(many, 100000 * 4);
}

TEST(NumberBuiltins, RolldiceKeepsTheHighest)
{
    Numbers t;
    seedRandom(2023);
    double total = 0;
    int lowest = 100, highest = 0;
    for (int i = 0; i < 3000; i++) {
        int n = evalInteger(t, "rolldice(3, 4, 6)");
        lowest = std::min(lowest, n);
        highest = std::max(highest, n);
        total += n;
    }
    EXPECT_GE(lowest, 3);
    EXPECT_LE(highest, 18);
    // Three highest of four six-sided dice average 12.24; three dice alone 10.5.
    EXPECT_NEAR(total / 3000, 12.24, 0.3);

    // The highest of a hundred dice is a six (a miss has odds of about 1 in 10^8), and
    // keeping more dice than rolled sums them all.
    for (int i = 0; i < 20; i++) {
        EXPECT_EQ(evalInteger(t, "rolldice(1, 100, 6)"), 6);
        int all = evalInteger(t, "rolldice(10, 4, 6)");
        EXPECT_GE(all, 4);
        EXPECT_LE(all, 24);
    }
}

TEST(NumberBuiltins, RolldiceSpecification)
{
    Numbers t;
    // A specification always answers as text, even when no die is rolled. It is worked from left
    // to right, so 1+2x3 is 9 and not 7. Repeating a roll zero times gives an empty text, and a
    // single number is read as a specification too.
    EXPECT_EQ(evalExpr(t, "rolldice('1+2x3')"), "s:9");
    EXPECT_EQ(evalExpr(t, "rolldice('0*3d6')"), "s:");
    EXPECT_EQ(evalExpr(t, "rolldice(12)"), "s:12");
    seedRandom(3);
    for (int i = 0; i < 200; i++) {
        ExprValue v = makeIntegerValue(0);
        // The value is taken from the parser directly, because both its type and the number inside
        // its text are checked.
        ASSERT_EQ(parseExp(t, "rolldice('3d6')", &v), 0);
        ASSERT_EQ(v.type, EXPR_STRING);
        int n = atoi(v.text);
        EXPECT_GE(n, 3);
        EXPECT_LE(n, 18);
    }
}

// Cards of large decks wrap round into the deck rather than reading past its ranks.
TEST(NumberBuiltins, RolldiceLargeCardDecks)
{
    Numbers t;
    seedRandom(11);
    const struct {
        const char* spec;
        int cards;
    } decks[] = {{"rolldice('108p108')", 108}, {"rolldice('200p1000')", 200}};
    for (const auto& deck : decks) {
        const char* spec = deck.spec;
        SCOPED_TRACE(spec);
        ExprValue v = makeIntegerValue(0);
        ASSERT_EQ(parseExp(t, spec, &v), 0);
        ASSERT_EQ(v.type, EXPR_STRING);
        std::string cards = v.text;
        int count = 0;
        size_t start = 0;
        // The condition includes the end of the text, so a trailing comma would yield an empty
        // card and fail the check below instead of passing unnoticed.
        while (start <= cards.size()) {
            size_t end = cards.find(',', start);
            std::string card = cards.substr(start, end == std::string::npos ? std::string::npos : end - start);
            SCOPED_TRACE(card);
            bool joker = card == "J" || card == "J1" || card == "J2";
            // A card is one or two characters of rank followed by a suit letter. The length is
            // tested first, so back() is never called on an empty text.
            bool suited = card.size() >= 2 && card.size() <= 3 &&
                          std::string("SCHD").find(card.back()) != std::string::npos;
            EXPECT_TRUE(joker || suited);
            count++;
            if (end == std::string::npos)
                break;
            start = end + 1;
        }
        EXPECT_EQ(count, deck.cards);
    }
}

TEST(NumberBuiltins, RolldiceSpecificationLimits)
{
    Numbers t;
    DialogSeam seam;
    seam.expectMessage("More than 1000 dice may not be rolled.").press(IDOK);
    // A roll refused by the message box is no evaluation error: the built-in answers an empty
    // text.
    EXPECT_EQ(evalExpr(t, "rolldice('3:1001d6')"), "s:");
    // Sizes that would overflow to zero sides and counts that would exhaust memory are
    // refused by the roller with its message; the evaluation goes on.
    seam.expectMessage("Die values cannot be greater than 32767.").press(IDOK);
    EXPECT_EQ(evalExpr(t, "rolldice('d00000000000000000000000000000000')"), "s:");
    seam.expectMessage("may not be rolled").press(IDOK);
    EXPECT_EQ(evalExpr(t, "rolldice('32767*32767d6')").substr(0, 2), "s:");
    // Nothing may be left waiting, which proves that each of the three scripted boxes was really
    // shown.
    EXPECT_EQ(seam.pending(), 0u);
}

}   // namespace
