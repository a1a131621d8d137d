/*
 * Checks the named maps of values kept in a symbol table: storing, reading, counting, summing,
 * smallest and largest value, listing keys and clearing. A test makes its own table through
 * TableOwner, stores mostly through put, and reads into an ExprValue that show turns into text
 * with its type, so that 9 and "9" stay distinct. Ownership runs through all of it: put frees the
 * value it was given after storing, and show frees the text it was given, so a result is shown
 * once and then read anew.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "lang/symtab.h"
#include "lang/valuearray.h"

namespace {

// A text value owning a heap copy.
ExprValue text(const char* s)
{
    char* copy = static_cast<char*>(std::malloc(std::strlen(s) + 1));
    std::strcpy(copy, s);
    return makeStringValue(copy);
}

// A value as "i:3", "r:6.5" or "s:abc"; frees a text value.
std::string show(ExprValue v)
{
    std::string s;
    switch (v.type) {
    case EXPR_INTEGER: return "i:" + std::to_string(v.integer);
    case EXPR_REAL: {
        char buf[64];
        std::snprintf(buf, sizeof buf, "r:%g", v.real);
        return buf;
    }
    case EXPR_STRING:
        // The characters must be copied before freeValue releases them. A null text prints as
        // <null>, which keeps it apart from an empty one.
        s = std::string("s:") + (v.text ? v.text : "<null>");
        // The caller's ExprValue still holds the old pointer after this, so it must not be shown
        // or freed again before it is refilled.
        freeValue(v);
        return s;
    default: return "type " + std::to_string(v.type);
    }
}

// Frees the table on every way out of a test, including the early return of a failed ASSERT.
struct TableOwner {
    SymbolTable* table = newSymbolTable();
    ~TableOwner() { freeSymbolTable(table); }
};

// Stores and frees the caller's value, as the interpreter would.
void put(SymbolTable* t, const char* name, const char* key, ExprValue v)
{
    EXPECT_TRUE(putMapValue(t, name, key, v));
    freeValue(v);
}

TEST(ValueArrayTest, HashIsTimesThirtyThreePlusLoweredCharacter)
{
    EXPECT_EQ(hashKeyNoCase(""), 0u);
    EXPECT_EQ(hashKeyNoCase("a"), 97u);
    // Both letters are lowered first, to 97 and 98, which gives 97 * 33 + 98 = 3299.
    EXPECT_EQ(hashKeyNoCase("AB"), 97u * 33 + 98);
    EXPECT_EQ(hashKeyNoCase("Sword"), hashKeyNoCase("sWORD"));
    // 32-bit unsigned arithmetic wraps.
    uint32_t h = 0;
    // The literal is in lower case already, so this loop needs no folding of its own.
    for (const char* s = "a long key that overflows"; *s; s++)
        h = h * 33 + (unsigned char)*s;
    EXPECT_EQ(hashKeyNoCase("A LONG KEY THAT OVERFLOWS"), h);
}

TEST(ValueArrayTest, NamesAndKeysIgnoreCase)
{
    TableOwner t;
    ExprValue out;
    put(t.table, "m", "A", makeIntegerValue(1));
    EXPECT_TRUE(getMapValue(t.table, "M", "a", out));
    EXPECT_EQ(show(out), "i:1");
    // The same key in other spelling replaces the value, here even with another type, so the count
    // below stays 1.
    put(t.table, "M", "a", text("two"));
    EXPECT_TRUE(getMapValue(t.table, "m", "A", out));
    EXPECT_EQ(show(out), "s:two");
    EXPECT_TRUE(getMapCount(t.table, "m", out));
    EXPECT_EQ(show(out), "i:1");
    // The key keeps the spelling it was first stored with.
    EXPECT_TRUE(listMapKeys(t.table, "m", ",", out));
    EXPECT_EQ(show(out), "s:A");
}

TEST(ValueArrayTest, IntegerZeroRemovesOtherZerosStay)
{
    TableOwner t;
    ExprValue out;
    put(t.table, "m", "a", makeIntegerValue(5));
    put(t.table, "m", "b", makeIntegerValue(6));
    put(t.table, "m", "a", makeIntegerValue(0));
    // A failed read still fills the result, with integer 0, so callers can use it without
    // checking.
    EXPECT_FALSE(getMapValue(t.table, "m", "a", out));
    EXPECT_EQ(show(out), "i:0");
    getMapCount(t.table, "m", out);
    EXPECT_EQ(show(out), "i:1");

    // A real 0 and an empty text are stored like other values: a comes back, c is added and b is
    // still there, which makes 3.
    put(t.table, "m", "a", makeRealValue(0.0));
    put(t.table, "m", "c", text(""));
    getMapCount(t.table, "m", out);
    EXPECT_EQ(show(out), "i:3");
    EXPECT_TRUE(getMapValue(t.table, "m", "a", out));
    EXPECT_EQ(show(out), "r:0");
    EXPECT_TRUE(getMapValue(t.table, "m", "c", out));
    EXPECT_EQ(show(out), "s:");

    // Removing the last key leaves an empty map in place.
    put(t.table, "solo", "k", makeIntegerValue(1));
    put(t.table, "solo", "k", makeIntegerValue(0));
    EXPECT_TRUE(getMapCount(t.table, "solo", out));
    EXPECT_EQ(show(out), "i:0");
}

TEST(ValueArrayTest, StoredValuesAreCopies)
{
    TableOwner t;
    ExprValue v = text("sword");
    EXPECT_TRUE(putMapValue(t.table, "m", "k", v));
    // Changing the caller's text after the store must not reach the stored value.
    v.text[0] = 'S';
    freeValue(v);
    ExprValue out;
    getMapValue(t.table, "m", "k", out);
    EXPECT_EQ(show(out), "s:sword");
    // Each read is a fresh copy too.
    getMapValue(t.table, "m", "k", out);
    out.text[0] = 'x';
    freeValue(out);
    getMapValue(t.table, "m", "k", out);
    EXPECT_EQ(show(out), "s:sword");
}

TEST(ValueArrayTest, SumsDoNotDependOnTheOrderOfKeys)
{
    struct Case {
        // Functions rather than finished values, because put frees what it gets; a fresh text is
        // made for each store.
        std::vector<std::pair<const char*, ExprValue (*)()>> values;
        const char* sum;
    };
    // Every order of the same values gives the same sum.
    auto one = [] { return makeIntegerValue(1); };
    auto twoAndHalf = [] { return makeRealValue(2.5); };
    auto three = [] { return text("3"); };
    auto oneAndHalf = [] { return text("1.5"); };
    auto word = [] { return text("abc"); };
    auto ten = [] { return makeIntegerValue(10); };
    // Without a real value the sum is an integer, and the text "1.5" adds 1: 1 + 10 = 11. With a
    // real value it adds its fraction too: 1.5 + 2.5 = 4. A text that is no number adds 1, so
    // "abc" and 2.5 give 3.5.
    const Case cases[] = {
        {{{"a", one}, {"b", twoAndHalf}, {"c", three}}, "r:6.5"},
        {{{"c", three}, {"b", twoAndHalf}, {"a", one}}, "r:6.5"},
        {{{"a", one}, {"c", three}, {"t", ten}}, "i:14"},
        {{{"x", oneAndHalf}, {"y", twoAndHalf}}, "r:4"},
        {{{"y", twoAndHalf}, {"x", oneAndHalf}}, "r:4"},
        {{{"x", oneAndHalf}, {"t", ten}}, "i:11"},
        {{{"w", word}, {"t", ten}}, "i:11"},
        {{{"w", word}, {"y", twoAndHalf}}, "r:3.5"},
    };
    for (const Case& c : cases) {
        TableOwner t;
        std::string keys;
        for (const auto& kv : c.values) {
            put(t.table, "m", kv.first, kv.second());
            keys += kv.first;
        }
        SCOPED_TRACE(keys);
        ExprValue out;
        EXPECT_TRUE(getMapSum(t.table, "m", out));
        EXPECT_EQ(show(out), c.sum);
    }
}

TEST(ValueArrayTest, MinimumMaximumAndTies)
{
    TableOwner t;
    ExprValue out;
    // A missing map gives false and integer 0.
    EXPECT_FALSE(getMapMin(t.table, "m", out));
    EXPECT_EQ(show(out), "i:0");
    put(t.table, "m", "a", makeIntegerValue(5));
    put(t.table, "m", "b", makeRealValue(2.5));
    put(t.table, "m", "c", makeIntegerValue(9));
    put(t.table, "m", "d", text("9"));
    EXPECT_TRUE(getMapMin(t.table, "m", out));
    EXPECT_EQ(show(out), "r:2.5");
    EXPECT_TRUE(getMapMax(t.table, "m", out));
    EXPECT_EQ(show(out), "i:9");   // 9 and "9" are equal: the first stored wins
    // Storing integer 0 removes the 9 under c, so the text "9" under d is now the largest and
    // comes back as text.
    put(t.table, "m", "c", makeIntegerValue(0));
    EXPECT_TRUE(getMapMax(t.table, "m", out));
    EXPECT_EQ(show(out), "s:9");
}

TEST(ValueArrayTest, KeysListedInOrderWithoutCase)
{
    TableOwner t;
    ExprValue out;
    put(t.table, "m", "b", makeIntegerValue(1));
    put(t.table, "m", "A", makeIntegerValue(1));
    put(t.table, "m", "c", makeIntegerValue(1));
    EXPECT_TRUE(listMapKeys(t.table, "m", ", ", out));
    EXPECT_EQ(show(out), "s:A, b, c");
    // A missing map and an empty one both list as empty text; the return value alone tells them
    // apart.
    EXPECT_FALSE(listMapKeys(t.table, "missing", ", ", out));
    EXPECT_EQ(show(out), "s:");

    clearMapValues(t.table, "m");
    EXPECT_TRUE(listMapKeys(t.table, "m", ", ", out));   // the map stays, empty
    EXPECT_EQ(show(out), "s:");
    clearMapValues(t.table, "nothing");   // a missing map: nothing happens
}

TEST(ValueArrayTest, ReadingCreatesNothing)
{
    TableOwner t;
    ExprValue out;
    EXPECT_FALSE(getMapValue(t.table, "m", "x", out));
    EXPECT_EQ(show(out), "i:0");
    EXPECT_FALSE(getMapSum(t.table, "m", out));
    EXPECT_EQ(show(out), "i:0");
    EXPECT_FALSE(getMapCount(t.table, "m", out));
    EXPECT_FALSE(listMapKeys(t.table, "m", ",", out));
    EXPECT_EQ(show(out), "s:");
    clearMapValues(t.table, "m");
    // The table of maps is made by the first store, so reads and a clear must leave the pointer
    // null.
    EXPECT_EQ(t.table->arrayTable, nullptr);

    put(t.table, "m", "x", makeIntegerValue(0));   // a store makes the table even when it removes
    ASSERT_NE(t.table->arrayTable, nullptr);
    EXPECT_NE(t.table->freeArrays, nullptr);
    EXPECT_FALSE(getMapValue(t.table, "other", "x", out));
    // Once the table exists, reading an unknown map must still add no entry for it.
    EXPECT_EQ(t.table->arrayTable->find("other"), nullptr);
}

TEST(ValueArrayTest, ManyKeysStayReachable)
{
    TableOwner t;
    // Values start at 1, since storing integer 0 would remove key0 instead of adding it.
    for (int i = 0; i < 20000; i++)
        put(t.table, "big", ("key" + std::to_string(i)).c_str(), makeIntegerValue(i + 1));
    ExprValue out;
    getMapCount(t.table, "big", out);
    EXPECT_EQ(show(out), "i:20000");
    EXPECT_TRUE(getMapValue(t.table, "BIG", "KEY12345", out));
    EXPECT_EQ(show(out), "i:12346");
    getMapSum(t.table, "big", out);
    // The sum of 1 to 20000 is 20000 * 20001 / 2 = 200010000.
    EXPECT_EQ(show(out), "i:200010000");
}

}   // namespace
