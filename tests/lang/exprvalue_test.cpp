/*
 * Pins down how expression values convert, compare, copy and get released, and how expression
 * errors turn into text. Most tests walk a table of labelled inputs, run one function on each and
 * check both the resulting type and the value, since a conversion changes the value in place.
 * String values own heap text, except when the text is the evaluator's registered result buffer,
 * which a value may point to but not release. Error state, the fraction preference and the result
 * buffer are global, so the tests that change them put them back or clear them. Where a message
 * box is expected, the dialog seam is scripted before the call that raises it.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include "lang/exprapi.h"
#include "lang/exprerror.h"
#include "lang/exprvalue.h"
#include "lang/symtab.h"
#include "services/appstate.h"
#include "support/dialogseam.h"

namespace {

// The text is a heap copy because freeValue releases what a string value holds; a literal must not
// be put there directly.
ExprValue text(const char* s) { return makeStringValue(strdup(s)); }

// The address is made up and stands for no object, so it suits only operations that treat the item
// as a number or compare it.
ExprValue itemRef(uintptr_t address)
{
    ExprValue v{};
    v.type = EXPR_ITEM;
    v.item = reinterpret_cast<Item*>(address);
    return v;
}

ExprValue arrayRef(Variable* var)
{
    ExprValue v{};
    v.type = EXPR_ARRAY;
    v.array = var;
    return v;
}

// Keeps the fraction preference as a test found it.
struct FractionsSetting {
    // The initializer runs before the constructor's body, so the old setting is read before it is
    // overwritten. The destructor restores it even when a failed ASSERT leaves the test early.
    int saved = appPreferences.useFractions;
    explicit FractionsSetting(int on) { appPreferences.useFractions = on; }
    ~FractionsSetting() { appPreferences.useFractions = saved; }
};

// Reals lose their fraction toward zero (-3.99 gives -3), saturate at the int32 limits, and NaN
// gives 0. A text gives its leading signed digits, so "-7x" is -7. With no leading digits a text
// that isn't empty counts as 1, hence " 5" and ".5" are 1, but an empty text and a lone minus give
// 0.
TEST(ExprValue, ForceIntegerTable)
{
    struct Case {
        const char* label;
        ExprValue in;
        int32_t expected;
    } cases[] = {
        {"int", makeIntegerValue(-17), -17},
        {"real 3.99", makeRealValue(3.99), 3},
        {"real -3.99", makeRealValue(-3.99), -3},
        {"real 1e12", makeRealValue(1e12), INT32_MAX},
        {"real -1e12", makeRealValue(-1e12), INT32_MIN},
        {"real 2147483647.5", makeRealValue(2147483647.5), INT32_MAX},
        {"real nan", makeRealValue(std::nan("")), 0},
        {"12abc", text("12abc"), 12},
        {"abc", text("abc"), 1},
        {"empty", text(""), 0},
        {"blank 5", text(" 5"), 1},
        {".5", text(".5"), 1},
        {"half", text("\xBD"), 1},
        {"-7x", text("-7x"), -7},
        {"+8", text("+8"), 8},
        {"lone minus", text("-"), 0},
        {"2147483647", text("2147483647"), INT32_MAX},
        {"2147483648", text("2147483648"), INT32_MAX},
        {"-2147483648", text("-2147483648"), INT32_MIN},
        {"long digits", text("123456789012345678901234567890"), INT32_MAX},
        {"long negative", text("-123456789012345678901234567890"), INT32_MIN},
        {"item", itemRef(0x1234), 0x1234},
        {"array", arrayRef(nullptr), 0},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.label);
        // This copies the struct and shares the text pointer with the case, so the case's text
        // must not be used again once the conversion has run.
        ExprValue v = c.in;
        forceInteger(v);
        EXPECT_EQ(v.type, EXPR_INTEGER);
        EXPECT_EQ(v.integer, c.expected);
    }
}

// The bytes BC, BD and BE stand for a quarter, a half and three quarters and add to the whole part
// before the sign applies: "-1\xBC" is -(1 + 0.25) = -1.25. Unlike forceInteger, a leading point
// or fraction sign is read as a number here, so ".5" is 0.5 and not 1.
TEST(ExprValue, ForceDoubleTable)
{
    struct Case {
        const char* label;
        ExprValue in;
        double expected;
    } cases[] = {
        {"int", makeIntegerValue(3), 3.0},
        {"real", makeRealValue(-2.25), -2.25},
        {"half", text("\xBD"), 0.5},
        {".5", text(".5"), 0.5},
        {"2 and a half", text("2\xBD"), 2.5},
        {"-1 and a quarter", text("-1\xBC"), -1.25},
        {"three quarters", text("\xBE"), 0.75},
        {"1 blank half", text("1 \xBD"), 1.5},
        {"1.5e2", text("1.5e2"), 150.0},
        {"-2.5", text("-2.5"), -2.5},
        {"abc", text("abc"), 1.0},
        {"empty", text(""), 0.0},
        {"item", itemRef(0x40), 64.0},
        {"array", arrayRef(nullptr), 0.0},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.label);
        ExprValue v = c.in;
        forceDouble(v);
        EXPECT_EQ(v.type, EXPR_REAL);
        EXPECT_DOUBLE_EQ(v.real, c.expected);
    }
}

// The value still becomes a real after the message, so a caller can go on computing with 0.0 and
// needn't check the type.
TEST(ExprValue, ForceDoubleOfBadFractionTextReportsAndGivesZero)
{
    DialogSeam seam;
    seam.expectMessage("Poorly formatted floating point value: 1x\xBD").press(IDOK);
    ExprValue v = text("1x\xBD");
    forceDouble(v);
    EXPECT_EQ(v.type, EXPR_REAL);
    EXPECT_EQ(v.real, 0.0);
}

// With fractions on, a real whose fraction is a quarter, half or three quarters is written with
// the sign character, and a zero whole part is left out: -0.5 is a minus and the half sign. Others
// stay decimal with limited precision, so 1.10000001 shows as "1.1". A number as large as 1e120
// gives an error text in place of its digits.
TEST(ExprValue, ForceStringTable)
{
    FractionsSetting fractions(1);
    Variable arr{};
    arr.kind = VAR_ARRAY;
    // The cast only satisfies the field's type; the literal must not be written to or freed
    // through this variable.
    arr.name = const_cast<char*>("Spells");
    struct Case {
        const char* label;
        ExprValue in;
        const char* expected;
    } cases[] = {
        {"int", makeIntegerValue(-5), "-5"},
        {"real whole", makeRealValue(7.0), "7"},
        {"real half", makeRealValue(2.5), "2\xBD"},
        {"real minus half", makeRealValue(-0.5), "-\xBD"},
        {"real -3.75", makeRealValue(-3.75), "-3\xBE"},
        {"real 2.4", makeRealValue(2.4), "2.4"},
        {"real 1.10000001", makeRealValue(1.10000001), "1.1"},
        {"real 123.456", makeRealValue(123.456), "123.456"},
        {"real huge", makeRealValue(1e120), "#Display Error"},
        {"array", arrayRef(&arr), "Spells"},
        {"item", itemRef(0xABC0), "*0xABC0"},
        {"text", text("as is"), "as is"},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.label);
        ExprValue v = c.in;
        EXPECT_EQ(forceString(v), 1);
        // ASSERT rather than EXPECT, because the next line reads the text pointer, which holds
        // nothing useful for another type.
        ASSERT_EQ(v.type, EXPR_STRING);
        EXPECT_STREQ(v.text, c.expected);
        freeValue(v);
    }
}

TEST(ExprValue, ForceStringOfRealWithoutFractions)
{
    FractionsSetting fractions(0);
    ExprValue v = makeRealValue(2.5);
    ASSERT_EQ(forceString(v), 1);
    EXPECT_STREQ(v.text, "2.5");
    freeValue(v);
}

// The 200 characters of the name come out as 127: a long name is shortened, and that still counts
// as success with result 1.
TEST(ExprValue, ForceStringOfLongArrayNameKeeps127Characters)
{
    std::string name(200, 'n');
    Variable arr{};
    arr.kind = VAR_ARRAY;
    arr.name = name.data();
    ExprValue v = arrayRef(&arr);
    ASSERT_EQ(forceString(v), 1);
    EXPECT_EQ(strlen(v.text), 127u);
    freeValue(v);
}

// EXPR_LOCAL has no text form. The failure is told by the result 0, and the value keeps its type
// and content, so the caller can still inspect it.
TEST(ExprValue, ForceStringOfUnknownTypeReportsAndKeepsValue)
{
    DialogSeam seam;
    seam.expectMessage("Error in forceString").press(IDOK);
    ExprValue v{};
    v.type = EXPR_LOCAL;
    v.integer = 3;
    EXPECT_EQ(forceString(v), 0);
    EXPECT_EQ(v.type, EXPR_LOCAL);
    EXPECT_EQ(v.integer, 3);
}

// The text decides the type: signed digits alone become an integer, a point or a fraction sign
// makes a real. "3\xBD" is therefore the real 3.5.
TEST(ExprValue, ForceNumberChoosesIntegerOrReal)
{
    struct Case {
        const char* in;
        int type;
        double expected;
    } cases[] = {
        {"42", EXPR_INTEGER, 42},
        {"-3", EXPR_INTEGER, -3},
        {"2.5", EXPR_REAL, 2.5},
        {"3\xBD", EXPR_REAL, 3.5},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.in);
        ExprValue v = text(c.in);
        forceNumber(v);
        ASSERT_EQ(v.type, c.type);
        EXPECT_DOUBLE_EQ(v.type == EXPR_INTEGER ? v.integer : v.real, c.expected);
    }
}

// Two texts that both start with a digit compare as integers, so "10" follows "9" and "2.5" equals
// "2.7" (2 and 2). Otherwise they compare as text without case, which puts "-5" after "-3".
// Against a number, a text counts by its leading decimal number: "  1e3x" is 1000 and beats 999.
// An array on the left gives 1 even against itself, so 0 can't be used to detect the same array.
TEST(ExprValue, CompareValuesTable)
{
    Variable a{}, b{};
    a.kind = b.kind = VAR_ARRAY;
    struct Case {
        const char* label;
        ExprValue left, right;
        int expected;
    } cases[] = {
        {"Apple apple", text("Apple"), text("apple"), 0},
        {"10 9 texts", text("10"), text("9"), 1},
        {"9 10 texts", text("9"), text("10"), -1},
        {"10a 10b", text("10a"), text("10b"), 0},
        {"2.5 2.7 texts", text("2.5"), text("2.7"), 0},
        {"b A", text("b"), text("A"), 1},
        {"-5 -3 texts: no digit first", text("-5"), text("-3"), 1},
        {"long digit texts saturate", text("99999999999999999999"), text("2147483647"), 0},
        {"int 2 real 2.0", makeIntegerValue(2), makeRealValue(2.0), 0},
        {"int 2 text 3", makeIntegerValue(2), text("3"), -1},
        {"text with blank and exponent", text("  1e3x"), makeIntegerValue(999), 1},
        {"text without number", text("abc"), makeRealValue(0.0), 0},
        {"hex text is not a number", text("0x10"), makeIntegerValue(0), 0},
        {"ints", makeIntegerValue(-4), makeIntegerValue(3), -1},
        {"reals", makeRealValue(1.5), makeRealValue(1.5), 0},
        {"items", itemRef(0x20), itemRef(0x10), 1},
        {"item vs int", itemRef(0x20), makeIntegerValue(0x20), 0},
        {"same array", arrayRef(&a), arrayRef(&a), 1},
        {"two arrays", arrayRef(&a), arrayRef(&b), 1},
        {"array after number", arrayRef(&a), makeIntegerValue(5), 1},
        {"number before array", text("x"), arrayRef(&a), -1},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(compareValues(c.left, c.right), c.expected);
        // compareValues leaves its operands to the caller, so the texts are released here. The
        // check of the type keeps the made-up items and the arrays out of freeValue.
        if (c.left.type == EXPR_STRING)
            freeValue(c.left);
        if (c.right.type == EXPR_STRING)
            freeValue(c.right);
    }
}

// Comparisons such as < and = are false when NaN takes part, so neither "equal" nor "less" can
// hold and the result is 1 in both orders.
TEST(ExprValue, CompareRealsWithNanIsNeverEqual)
{
    ExprValue nan = makeRealValue(std::nan(""));
    ExprValue one = makeRealValue(1.0);
    EXPECT_EQ(compareValues(nan, one), 1);
    EXPECT_EQ(compareValues(one, nan), 1);
}

// The predicates look at which characters occur, not at whether the number is well formed: "1.2.3"
// passes as a number and a lone sign passes both tests. A sign counts only in front, so "1-2"
// fails. The empty text is an integer text but not a number text.
TEST(ExprValue, NumberTextPredicates)
{
    struct Case {
        const char* in;
        bool number, integer;
    } cases[] = {
        {"", false, true},     {"-", true, true},      {"+", true, true},     {"12", true, true},
        {"-12", true, true},   {"1.2.3", true, false}, {".5", true, false},   {"3\xBD", true, false},
        {"\xBC", true, false}, {"1-2", false, false},  {"1e5", false, false}, {" 1", false, false},
        {"abc", false, false},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(isNumberText(c.in), c.number);
        EXPECT_EQ(isIntegerText(c.in), c.integer);
    }
    EXPECT_TRUE(isDigitLike('7'));
    EXPECT_TRUE(isDigitLike('.'));
    EXPECT_TRUE(isDigitLike(static_cast<char>(0xBE)));
    EXPECT_FALSE(isDigitLike('+'));
    // BB lies just below the quarter sign BC, which marks the lower edge of the accepted fraction
    // characters.
    EXPECT_FALSE(isDigitLike(static_cast<char>(0xBB)));
}

// Reading stops at the first character that can't continue a plain decimal. There is no exponent,
// so "1e5" is 1, whereas forceDouble reads "1.5e2" as 150; and "abc" is 0 here but 1 there.
TEST(ExprValue, ParseDecimalTable)
{
    struct Case {
        const char* in;
        double expected;
    } cases[] = {
        {"12.5", 12.5}, {"-0.25", -0.25}, {"+3", 3}, {"7.5x", 7.5}, {"1e5", 1},
        {"1.2.3", 1.2}, {"abc", 0},       {"", 0},   {".75", 0.75},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.in);
        EXPECT_DOUBLE_EQ(parseDecimal(c.in), c.expected);
    }
}

TEST(ExprValue, TextSearchAndCompare)
{
    EXPECT_EQ(compareTextNoCase("abc", "ABC", 3), 0);
    // Both texts end after three characters, before the limit of 5, and the result is then -1
    // although they match. For a result of 0 the limit must not reach past the end.
    EXPECT_EQ(compareTextNoCase("abc", "ABC", 5), -1);
    EXPECT_EQ(compareTextNoCase("abcd", "ABC", 4), 1);
    // At the first difference the result is the distance of the characters, here 99 - 120 = -21,
    // so callers should test the sign and not compare with -1.
    EXPECT_EQ(compareTextNoCase("abcd", "abxd", 4), 'c' - 'x');
    EXPECT_EQ(compareTextNoCase("abcd", "ABcz", 3), 0);

    const char* hay = "The Bard of BARDS";
    // The first of the two matches wins: position 4, not 12. Unlike strstr, an empty search text
    // finds nothing.
    EXPECT_EQ(findTextNoCase(hay, "bard"), hay + 4);
    EXPECT_EQ(findTextNoCase(hay, "DS"), hay + 15);
    EXPECT_EQ(findTextNoCase(hay, "bards x"), nullptr);
    EXPECT_EQ(findTextNoCase(hay, ""), nullptr);
    EXPECT_EQ(findTextNoCase("", "a"), nullptr);
}

// A word starts after a blank, a tab, a bracket or a hyphen, but not after an apostrophe, hence
// "O'neil". In "3rd" the digit already starts the word, so the r stays small. The text is changed
// in place and keeps its length.
TEST(ExprValue, CapitalizeWords)
{
    struct Case {
        const char* in;
        const char* expected;
    } cases[] = {
        {"o'neil (the bard)", "O'neil (The Bard)"},
        {"  two  words ", "  Two  Words "},
        {"3rd level", "3rd Level"},
        {"", ""},
        {"-x\ty", "-X\tY"},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.in);
        std::string s = c.in;
        capitalizeWords(s.data());
        EXPECT_EQ(s, c.expected);
    }
}

TEST(ExprValue, CopyValueIsDeepAndFreeLeavesIntegerZero)
{
    ExprValue source = text("sword");
    ExprValue copy{};
    ASSERT_EQ(copyValue(copy, source), 1);
    ASSERT_EQ(copy.type, EXPR_STRING);
    EXPECT_NE(copy.text, source.text);
    EXPECT_STREQ(copy.text, "sword");
    // Releasing the source first shows that the copy has its own text. The source turns into
    // integer 0, so it no longer holds a pointer to released memory.
    freeValue(source);
    EXPECT_EQ(source.type, EXPR_INTEGER);
    EXPECT_EQ(source.integer, 0);
    EXPECT_STREQ(copy.text, "sword");
    freeValue(copy);

    ExprValue real = makeRealValue(1.5), realCopy{};
    ASSERT_EQ(copyValue(realCopy, real), 1);
    EXPECT_EQ(realCopy.type, EXPR_REAL);
    EXPECT_EQ(realCopy.real, 1.5);
    freeValue(realCopy);   // not a text: untouched
    EXPECT_EQ(realCopy.type, EXPR_REAL);
}

// The value stays a string with a null text after the message; it isn't reset to integer 0 as in a
// normal release.
TEST(ExprValue, FreeOfTextWithoutTextReports)
{
    DialogSeam seam;
    seam.expectMessage("Tried to free NULL value").press(IDOK);
    ExprValue v{};
    v.type = EXPR_STRING;
    v.text = nullptr;
    freeValue(v);
    EXPECT_EQ(v.type, EXPR_STRING);
}

TEST(ExprValue, ResultBufferIsNeverReleasedByTheValue)
{
    // The evaluator's own buffer is given up first: it must not stay in use unregistered
    // after this test registers and drops one of its own.
    freeExprBuffers();
    char* buffer = static_cast<char*>(malloc(32));
    strcpy(buffer, "42 swords");
    // From here on the value functions recognise this pointer as the evaluator's buffer. Values
    // made from it borrow the text, so freeing or converting them resets the value but leaves the
    // memory alone.
    setExprResultBuffer(buffer);

    ExprValue v = makeStringValue(buffer);
    freeValue(v);
    EXPECT_EQ(v.type, EXPR_INTEGER);
    v = makeStringValue(buffer);
    forceInteger(v);
    EXPECT_EQ(v.integer, 42);
    v = makeStringValue(buffer);
    forceDouble(v);
    EXPECT_EQ(v.real, 42.0);
    // The buffer is still the evaluator's and still readable.
    EXPECT_STREQ(buffer, "42 swords");
    EXPECT_TRUE(isExprResultBuffer(buffer));

    // The buffer has to be unregistered before it is freed, or the evaluator would keep a pointer
    // to released memory.
    setExprResultBuffer(nullptr);
    free(buffer);
}

// Some codes put the name or the element number into their text, others ignore the name, as -4
// does with "x". A code without a text of its own is shown by its number, whatever its sign.
TEST(ExprError, TextsByCode)
{
    struct Case {
        int code;
        const char* name;
        int element;
        const char* expected;
    } cases[] = {
        {0, "", 0, "No error"},
        {-2, "str", 0, "Variable redefined str"},
        {-4, "x", 0, "Variable recursively defined"},
        {-31, "arr", 3, "Error in array arr, element 3"},
        {-33, "max", 0, "Name is a reserved word: max"},
        {-42, "", 0, "Array required"},
        {57, "", 0, "Unknown error 57"},
        {-43, "", 0, "Unknown error -43"},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.code);
        lastExprError = c.code;
        setExprError(c.code, c.name);
        // Set after setExprError, so that nothing done in that call can change the element before
        // the text is built.
        lastExprErrorElement = c.element;
        char buffer[256];
        getExprErrorText(buffer, sizeof buffer);
        EXPECT_STREQ(buffer, c.expected);
    }
    setExprError(-2, "a_rather_long_name");
    // Ten bytes hold nine characters and the terminator, so "Variable redefined ..." ends after
    // "Variable " and the buffer isn't overrun.
    char small[10];
    getExprErrorText(small, sizeof small);
    EXPECT_STREQ(small, "Variable ");
    setExprError(0, "");
}

// Longer names are stored cut, so lastExprErrorName may be only the start of the name that failed.
TEST(ExprError, NameIsCutTo64Characters)
{
    std::string name(70, 'q');
    setExprError(-1, name.c_str());
    EXPECT_EQ(strlen(lastExprErrorName), 64u);
    setExprError(0, "");
}

}   // namespace
