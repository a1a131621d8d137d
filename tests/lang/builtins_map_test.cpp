// The map built-ins called as expression texts: storing, reading, aggregates, listing
// and clearing, names and keys without regard to case, and argument errors.
#include <gtest/gtest.h>

#include "lang/builtins_map.h"
#include "lang/valuearray.h"
#include "tests/lang/builtintestutil.h"
#include "tests/lang/exprtestutil.h"

namespace {

TEST(MapBuiltins, StoreAndRead)
{
    TestTable t;
    // Reading before any store creates nothing.
    EXPECT_EQ(evalExpr(t, "getmap('m', 'x')"), "i:0");
    EXPECT_EQ(evalExpr(t, "getmap('count', 'm', 0)"), "i:0");
    EXPECT_EQ(evalExpr(t, "listmap('m', ', ')"), "s:");
    EXPECT_EQ(t->arrayTable, nullptr);

    const ExprCase cases[] = {
        {"putmap('m', 'A', 1)", "i:0"},
        {"getmap('M', 'a')", "i:1"},
        {"putmap('weapons', 'sword', concat('long', 'er'))", "i:0"},
        {"getmap('Weapons', 'SWORD')", "s:longer"},
        {"putmap('m', 12, 2.5)", "i:0"},
        {"getmap('m', '12')", "r:2.5"},
        {"getmap('m', 'missing')", "i:0"},
        {"getmap('nomap', 'a')", "i:0"},
        {"getmap('COUNT', 'm', 0)", "i:2"},
        // Integer 0 removes a key; a real zero and an empty text are kept.
        {"putmap('m', 'a', 0)", "i:0"},
        {"getmap('count', 'm', 0)", "i:1"},
        {"putmap('m', 'z', 0.0)", "i:0"},
        {"putmap('m', 'e', '')", "i:0"},
        {"getmap('count', 'm', 0)", "i:3"},
        {"getmap('m', 'z')", "r:0"},
        {"getmap('m', 'e')", "s:"},
        {"getmap('m')", "e:-5"},
        {"getmap('a', 'b', 'c', 'd')", "e:-5"},
        {"getmap('median', 'm', 0)", "i:0"},
    };
    runExprCases(t, cases);
}

TEST(MapBuiltins, Aggregates)
{
    TestTable t;
    evalExpr(t, "putmap('m', 'one', 1) + putmap('m', 'two', 2.5) + putmap('m', 'three', '3')");
    evalExpr(t, "putmap('ints', 'a', 4) + putmap('ints', 'b', -1) + putmap('ints', 'c', '2x')");
    const ExprCase cases[] = {
        {"getmap('sum', 'm', 0)", "r:6.5"},   {"getmap('sum', 'ints', 0)", "i:5"}, {"getmap('min', 'ints', 0)", "i:-1"},
        {"getmap('MAX', 'ints', 0)", "i:4"},  {"getmap('max', 'm', 0)", "s:3"},    {"getmap('sum', 'nomap', 0)", "i:0"},
        {"getmap('min', 'nomap', 0)", "i:0"},
    };
    runExprCases(t, cases);

    // A text holding a real adds as a real wherever it stands among the keys: the sum
    // does not depend on the order the map visits its entries in.
    for (const char* first : {"a", "z"}) {
        SCOPED_TRACE(first);
        TestTable u;
        std::string put = std::string("putmap('s', '") + first + "', '1.5')";
        evalExpr(u, put.c_str());
        evalExpr(u, "putmap('s', 'm', 2.0)");
        EXPECT_EQ(evalExpr(u, "getmap('sum', 's', 0)"), "r:3.5");
    }
}

TEST(MapBuiltins, ListAndClear)
{
    TestTable t;
    evalExpr(t, "putmap('m', 'b', 1) + putmap('m', 'A', 1) + putmap('m', 'c', 1)");
    EXPECT_EQ(evalExpr(t, "listmap('m', ', ')"), "s:A, b, c");
    EXPECT_EQ(evalExpr(t, "listmap('M', '')"), "s:Abc");
    EXPECT_EQ(evalExpr(t, "listmap('missing', ', ')"), "s:");
    EXPECT_EQ(evalExpr(t, "clearmap('m')"), "i:0");
    EXPECT_EQ(evalExpr(t, "getmap('count', 'm', 0)"), "i:0");
    EXPECT_EQ(evalExpr(t, "listmap('m', ', ')"), "s:");
    EXPECT_EQ(evalExpr(t, "clearmap('never')"), "i:0");
    // The map stays and takes keys again.
    EXPECT_EQ(evalExpr(t, "putmap('m', 'd', 4) + getmap('m', 'd')"), "i:4");
}

TEST(MapBuiltins, MapsBelongToTheirTable)
{
    TestTable a, b;
    evalExpr(a, "putmap('m', 'k', 'in a')");
    EXPECT_EQ(evalExpr(a, "getmap('m', 'k')"), "s:in a");
    EXPECT_EQ(evalExpr(b, "getmap('m', 'k')"), "i:0");
}

TEST(MapBuiltins, ManyKeys)
{
    TestTable t;
    defineFunction(t, "fill(n)",
                   "{ local i, r; i := 0; while (i < n) i := i + 1; r := putmap('big', concat('key', i), i); "
                   "endwhile return getmap('count', 'big', 0); }");
    EXPECT_EQ(evalExpr(t, "fill(20000)"), "i:20000");
    EXPECT_EQ(evalExpr(t, "getmap('big', 'KEY20000')"), "i:20000");
    EXPECT_EQ(evalExpr(t, "getmap('sum', 'big', 0)"), "i:200010000");
}

}   // namespace
