/*
 * Tests how numbers turn into text and back, and the lookup texts built on that. Most tests are
 * tables of cases run in a loop, with a trace naming the case that failed. Formatting goes through
 * small helpers that return a string, and a scope object sets the global fractions preference and
 * puts it back. Parsing tests place a DialogSeam around the call, because bad input may open a
 * message. Lookup tests share a fixture with one item and one symbol table, and the last test
 * changes the user's separator settings for a moment.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdlib>
#include <string>

#include "items/levellookup.h"
#include "lang/symtab.h"
#include "lang/valuetext.h"
#include "model/itemcopy.h"
#include "model/sheet.h"
#include "modeltesting.h"
#include "services/appstate.h"
#include "services/numformat.h"
#include "support/dialogseam.h"

namespace {

// The "UseFractions" preference set for one test and put back.
struct FractionsScope {
    // Read before the constructor body changes the preference, because member initialisers run
    // first; the destructor can thus restore it even after a failed assertion.
    int saved = appPreferences.useFractions;
    explicit FractionsScope(bool on) { appPreferences.useFractions = on ? 1 : 0; }
    ~FractionsScope() { appPreferences.useFractions = saved; }
};

// The form shown to the user, which follows the fractions preference. The buffer has the size that
// formatNumber expects of its callers.
std::string display(double x)
{
    char buffer[kNumberTextSize];
    formatNumber(buffer, x);
    return buffer;
}

// The form used for editing, which ignores the fractions preference.
std::string plain(double x)
{
    char buffer[kNumberTextSize];
    formatPlainNumber(buffer, x);
    return buffer;
}

// A sheet with an empty symbol table and one item of it whose level is given.
struct LookupFixture {
    Sheet sheet{};
    Item* item = makeItem("Rank");

    // A lookup needs both links: from the item to its sheet, and from the sheet to a symbol table
    // for names and expressions.
    LookupFixture()
    {
        sheet.symbols = newSymbolTable();
        item->sheet = &sheet;
    }
    ~LookupFixture()
    {
        // The level result is released while the item holding it still exists, and the symbol
        // table goes last.
        freeValue(item->levelResult);
        freeItem(item, 1);
        freeSymbolTable(sheet.symbols);
    }
    // Replaces the item's lookup array and level, then asks for the text. The level passes to the
    // item: the next call or the destructor frees it, so a caller must not free it as well.
    const char* lookup(const char* lookupArray, ExprValue level)
    {
        free(item->lookupArray);
        item->lookupArray = own(lookupArray);
        freeValue(item->levelResult);
        item->levelResult = level;
        return getLookupText(item);
    }
};

// Keeps a missing text apart from an empty one, which is a valid result.
std::string orNone(const char* text) { return text ? text : "(none)"; }

}   // namespace

TEST(FormatNumber, DisplayFormWithAndWithoutFractions)
{
    // The characters BC, BD and BE are one quarter, one half and three quarters. A whole part of 0
    // is left out, so -0.5 is a sign and the half. Decimals are rounded to seven places and lose
    // their trailing zeros: 1.10000001 gives 1.1000000 and then 1.1, while 1.0000001 needs all
    // seven. Negative zero loses its sign. Magnitudes above 1e100, or below 1e-100 but not zero,
    // give the error text.
    struct Case {
        double x;
        bool fractions;
        std::string expected;
    } cases[] = {
        {2.5, true, "2\xBD"},
        {-0.5, true, "-\xBD"},
        {0.25, true, "\xBC"},
        {-3.75, true, "-3\xBE"},
        {0.75, true, "\xBE"},
        {2.5 + 1e-14, true, "2\xBD"},   // within the tolerance
        {2.4, true, "2.4"},
        {7, true, "7"},
        {-7, true, "-7"},
        {2.5, false, "2.5"},
        {-0.5, false, "-0.5"},
        {-3.75, false, "-3.75"},
        {0, true, "0"},
        {-0.0, false, "0"},
        {1.10000001, false, "1.1"},
        {123.456, false, "123.456"},
        {1.0000001, false, "1.0000001"},
        {-0.125, true, "-0.125"},
        {100.1, true, "100.1"},
        {3 + 1e-14, false, "3"},
        {1e-101, false, "#Display Error"},
        {-1e-101, true, "#Display Error"},
        {1e101, false, "#Display Error"},
        {INFINITY, false, "#Display Error"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << (c.fractions ? " fractions" : " decimals"));
        FractionsScope scope(c.fractions);
        EXPECT_EQ(display(c.x), c.expected);
    }
}

TEST(FormatNumber, LargestShownNumbersKeepEveryDigit)
{
    FractionsScope scope(false);
    std::string big = display(1e100);
    EXPECT_EQ(big.size(), 101u);
    // 1e100 has no exact binary form; the digits after the first 17 are those of the nearest
    // double, so they show that nothing was cut or padded with zeros.
    EXPECT_EQ(big.substr(0, 20), "10000000000000000159");
    EXPECT_EQ(atof(big.c_str()), 1e100);
    std::string negative = display(-1e100);
    EXPECT_EQ(negative, "-" + big);
    // The smallest shown magnitude rounds to the seven decimals of the display form.
    EXPECT_EQ(display(1e-100), "0");
}

TEST(FormatPlainNumber, EditingForm)
{
    // Whole numbers within plus or minus 2147483647 are written without a point; 2147483648 is
    // past that range and ends in one. 1.123456789 is rounded to nine significant digits. Below
    // 0.00001 the form changes: 0.000001 is written with 16 decimals and keeps its zeros.
    struct Case {
        double x;
        std::string expected;
    } cases[] = {
        {0, "0"},
        {3, "3"},
        {-3, "-3"},
        {2.5, "2.5"},
        {-2.5, "-2.5"},
        {0.1, "0.1"},
        {2147483647.0, "2147483647"},
        {-2147483647.0, "-2147483647"},
        {2147483648.0, "2147483648."},
        {30000000000.0, "30000000000."},
        {0.00001, "0.00001"},
        {0.000001, "0.0000010000000000"},
        {-0.000001, "-0.0000010000000000"},
        {1.123456789, "1.12345679"},
    };
    FractionsScope scope(true);   // never fraction characters
    for (const Case& c : cases) {
        SCOPED_TRACE(c.x);
        EXPECT_EQ(plain(c.x), c.expected);
    }
}

TEST(FormatPlainNumber, HugeNumbersFitTheBufferAndReadBack)
{
    for (double x : {1e117, 1e200, -1.7976931348623157e308}) {
        SCOPED_TRACE(x);
        // The 16 extra bytes are a guard zone filled with '#', so a write one past the official
        // size is caught at index kNumberTextSize and does no damage.
        char buffer[kNumberTextSize + 16];
        memset(buffer, '#', sizeof buffer);
        formatPlainNumber(buffer, x);
        EXPECT_LT(strlen(buffer), static_cast<size_t>(kNumberTextSize));
        EXPECT_EQ(buffer[kNumberTextSize], '#') << "wrote past the buffer";
        // Fitting is not enough: the text must read back as the same double, so the shortening may
        // not lose digits.
        EXPECT_EQ(atof(buffer), x);
    }
}

TEST(FormatValue, EveryTypeAndTheSizeLimit)
{
    FractionsScope scope(true);
    SymbolTable* table = newSymbolTable();
    Variable* array = defineArray(table, "ranks[2]", "1, 2");
    ASSERT_NE(array, nullptr);
    Item* item = makeItem("Sword");
    char itemText[32];
    // An item is shown as its address in upper case hexadecimal after a star, so the expected text
    // has to be built at run time.
    snprintf(itemText, sizeof itemText, "*0x%X", static_cast<unsigned>(reinterpret_cast<uintptr_t>(item)));
    char text[] = "Long Sword";

    ExprValue arrayRef{};
    arrayRef.type = EXPR_ARRAY;
    arrayRef.array = array;
    ExprValue itemRef{};
    itemRef.type = EXPR_ITEM;
    itemRef.item = item;
    ExprValue unknown{};
    // A type that has no text form: the integer stored with it must not appear, and the result is
    // empty.
    unknown.type = EXPR_LOCAL;
    unknown.integer = 3;
    // Zeroed first, so the string type comes with a null text, which has to format as an empty
    // string.
    ExprValue nullText{};
    nullText.type = EXPR_STRING;

    struct Case {
        const char* what;
        ExprValue value;
        std::string expected;
    } cases[] = {
        {"integer", makeIntegerValue(-42), "-42"},
        {"real", makeRealValue(2.5), "2\xBD"},
        {"text", makeStringValue(text), "Long Sword"},
        {"text without text", nullText, ""},
        {"array", arrayRef, "ranks"},
        {"item", itemRef, itemText},
        {"other type", unknown, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Old contents show that the result replaces the string and is not added to it.
        std::string s = "old";
        formatValueString(c.value, s);
        EXPECT_EQ(s, c.expected);
        char buffer[64];
        // Filled with 'x' so that a missing terminator would show up as extra characters.
        memset(buffer, 'x', sizeof buffer);
        formatValue(c.value, buffer, sizeof buffer);
        EXPECT_EQ(std::string(buffer), c.expected);
        // Cut to size - 1 and terminated.
        char small[5];
        memset(small, 'x', sizeof small);
        formatValue(c.value, small, sizeof small);
        EXPECT_EQ(std::string(small), c.expected.substr(0, 4));
    }
    // With room for one byte only the terminator fits; the digit 5 must be dropped.
    char one[1] = {'x'};
    formatValue(makeIntegerValue(5), one, 1);
    EXPECT_EQ(one[0], '\0');

    // No length limit in the string form.
    std::string longText(5000, 'q');
    std::string s;
    formatValueString(makeStringValue(&longText[0]), s);
    EXPECT_EQ(s, longText);

    // Item and table are freed last because the values above point into them.
    freeItem(item, 1);
    freeSymbolTable(table);
}

TEST(ValueConversions, ToDoubleAndToInt)
{
    char t12abc[] = "12abc", tMinus3[] = "-3", tAbc[] = "abc", tEmpty[] = "", tPlus5[] = "+5", tBlank5[] = " 5",
         tHuge[] = "99999999999", tHugeNeg[] = "-99999999999", tReal[] = "2.75x", tHalf[] = "2\xBD";
    // The two conversions differ on odd text. As an integer, "abc" and " 5" both give 1: they are
    // not empty, but do not begin with a sign or digit. As a double they give 0 and 5. Reals are
    // cut towards zero, so -2.9 becomes -2. Values beyond the int range stop at INT_MAX or
    // INT_MIN, and NaN becomes 0.
    struct Case {
        const char* what;
        ExprValue value;
        int asInt;
        double asDouble;
    } cases[] = {
        {"12abc", makeStringValue(t12abc), 12, 12},
        {"-3", makeStringValue(tMinus3), -3, -3},
        {"abc", makeStringValue(tAbc), 1, 0},
        {"empty", makeStringValue(tEmpty), 0, 0},
        {"+5", makeStringValue(tPlus5), 5, 5},
        {"blank first", makeStringValue(tBlank5), 1, 5},
        {"long digit run", makeStringValue(tHuge), INT_MAX, 99999999999.0},
        {"long negative run", makeStringValue(tHugeNeg), INT_MIN, -99999999999.0},
        {"2.75x", makeStringValue(tReal), 2, 2.75},
        {"fraction character", makeStringValue(tHalf), 2, 2},
        {"real -2.9", makeRealValue(-2.9), -2, -2.9},
        {"real 2.9", makeRealValue(2.9), 2, 2.9},
        {"real 1e20", makeRealValue(1e20), INT_MAX, 1e20},
        {"real -1e20", makeRealValue(-1e20), INT_MIN, -1e20},
        {"real NaN", makeRealValue(NAN), 0, NAN},
        {"integer", makeIntegerValue(-17), -17, -17},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(valueToInt(c.value), c.asInt);
        // NaN is unequal even to itself, so it needs a check of its own.
        if (std::isnan(c.asDouble))
            EXPECT_TRUE(std::isnan(valueToDouble(c.value)));
        else
            EXPECT_EQ(valueToDouble(c.value), c.asDouble);
    }
}

TEST(ParseFractionNumber, QuartersSignsBlanksAndPlainNumbers)
{
    // Digits before the fraction character are gathered with blanks skipped, so "1 2" and a
    // quarter gives 12.25, and text after the fraction is ignored. Without such a character the
    // text is read as a plain number, which is why "1e3" gives 1000 and "abc" gives 0.
    struct Case {
        const char* text;
        double expected;
    } cases[] = {
        {"2\xBD", 2.5},     {"-1\xBC", -1.25}, {"\xBE", 0.75}, {"1 \xBD", 1.5}, {"+2\xBD", 2.5}, {"-\xBD", -0.5},
        {"1 2\xBC", 12.25}, {"3\xBDxyz", 3.5}, {"3.25", 3.25}, {"-7", -7},      {"1e3", 1000},   {"", 0},
        {"abc", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        DialogSeam seam;   // none of these may show a message
        EXPECT_EQ(parseFractionNumber(c.text), c.expected);
    }
}

TEST(ParseFractionNumber, BadCharacterBeforeTheFractionIsReportedAndGivesZero)
{
    // Once a fraction character is present, only digits and blanks may stand between the sign and
    // it, so even the point in "-2.5" is an error. The sign is already consumed when the message
    // is built, and the last case shows that the text is not used as a format.
    struct Case {
        const char* text;
        const char* shown;   // the text after the sign
    } cases[] = {
        {"1x\xBD", "Poorly formatted floating point value: 1x\xBD"},
        {"-2.5\xBD", "Poorly formatted floating point value: 2.5\xBD"},
        {"%s%n\xBC", "Poorly formatted floating point value: %s%n\xBC"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        DialogSeam seam;
        seam.expectMessage("Poorly formatted floating point value").press(IDOK);
        EXPECT_EQ(parseFractionNumber(c.text), 0.0);
        ASSERT_EQ(seam.messages().size(), 1u);
        EXPECT_EQ(seam.messages()[0].text, c.shown);
    }
}

TEST(NumberCharacters, FractionAndNumberEntryCharacters)
{
    // Characters arrive as signed or unsigned values, so both ranges are tried: -68 and 188 are
    // the same byte and must get the same answer.
    for (int c = -128; c < 256; ++c) {
        unsigned char u = static_cast<unsigned char>(c);
        bool fraction = u == 188 || u == 189 || u == 190;
        bool number = fraction || (u >= '0' && u <= '9') || u == '+' || u == '-' || u == '.';
        SCOPED_TRACE(c);
        EXPECT_EQ(isFractionChar(c), fraction);
        EXPECT_EQ(isNumberChar(c), number);
    }
}

TEST(ParseSignedInt, SignDigitsAndWhatFollows)
{
    // Leading blanks and tabs are skipped, but the digits must follow the sign directly, so "- 5"
    // is no number. Long runs stop at INT_MAX or INT_MIN, while the rest pointer still moves past
    // all the digits.
    struct Case {
        const char* text;
        bool found;
        int value;
        const char* rest;
    } cases[] = {
        {"42", true, 42, ""},
        {"  -42abc", true, -42, "abc"},
        {"\t+7 x", true, 7, " x"},
        {"007", true, 7, ""},
        {"99999999999", true, INT_MAX, ""},
        {"-99999999999", true, INT_MIN, ""},
        {"-2147483648", true, INT_MIN, ""},
        {"abc", false, 0, nullptr},
        {"-", false, 0, nullptr},
        {"- 5", false, 0, nullptr},
        {"", false, 0, nullptr},
    };
    // Both functions keep the same contract, so one table serves them.
    for (auto parse : {parseSignedInt, parseIntegerLiteral}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.text);
            // A value no case expects, which shows that a failed parse leaves the target alone.
            int value = 12345;
            const char* end = parse(c.text, &value);
            if (!c.found) {
                EXPECT_EQ(end, nullptr);
                EXPECT_EQ(value, 12345) << "nothing stored";
            } else {
                ASSERT_NE(end, nullptr);
                EXPECT_EQ(value, c.value);
                EXPECT_STREQ(end, c.rest);
            }
        }
    }
}

TEST(LookupText, InlineListOfTextsAndValues)
{
    LookupFixture f;
    // A leading '$' marks an inline list of text;value pairs, and the first pair whose value
    // equals the level gives its text. In "$$2*3;1" the first '$' opens the list and the second
    // belongs to the text, so 2*3 is calculated and shown as 6. "$;1" holds an empty text for
    // level 1, whereas "$" holds no pair at all.
    struct Case {
        const char* lookupArray;
        int level;
        std::string expected;
    } cases[] = {
        {"$Low;1;High;2", 1, "Low"},
        {"$Low;1;High;2", 2, "High"},
        {"$Low;1;High;2", 3, "(none)"},
        {"$Low;1;High;1+1", 2, "High"},   // values are expressions
        {"$Low;1;Middle;2;High", 2, "Middle"},
        {"$Low;1;Middle;2;High", 3, "(none)"},   // a last text without a value
        {"$$2*3;1;Other;2", 1, "6"},             // a text beginning with '$' is evaluated
        {"$;1", 1, ""},
        {"$", 1, "(none)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.lookupArray << " at " << c.level);
        EXPECT_EQ(orNone(f.lookup(c.lookupArray, makeIntegerValue(c.level))), c.expected);
    }
    // The level compares as a value: a real level finds the integer value.
    EXPECT_EQ(orNone(f.lookup("$Low;1;High;2", makeRealValue(2.0))), "High");
}

TEST(LookupText, ExpressionErrorsAreShownAndGiveNoText)
{
    LookupFixture f;
    // The level is 1 in both cases. In the first, the value "1+" fails while looking for a match.
    // In the second, value 2 does not match, value 1 does, and only then is the text "2*"
    // evaluated.
    struct Case {
        const char* lookupArray;
        const char* expression;   // the one named in the message
    } cases[] = {
        {"$Low;1+;High;2", "1+"}, {"$Low;2;$2*;1", "2*"},   // the text evaluated after its match
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lookupArray);
        DialogSeam seam;
        seam.expectMessage("Expression error").press(IDOK);
        EXPECT_EQ(f.lookup(c.lookupArray, makeIntegerValue(1)), nullptr);
        // One message per lookup: the search ends at the first error.
        ASSERT_EQ(seam.messages().size(), 1u);
        EXPECT_NE(seam.messages()[0].text.find(c.expression), std::string::npos) << seam.messages()[0].text;
    }
}

TEST(LookupText, ArrayVariableOfTextsAndValues)
{
    LookupFixture f;
    ASSERT_NE(defineArray(f.sheet.symbols, "ranks[4]", "'Low', 1, 'High', 2"), nullptr);
    ASSERT_NE(defineArray(f.sheet.symbols, "odd[3]", "'Low', 1, 'High'"), nullptr);
    ASSERT_NE(defineArray(f.sheet.symbols, "numbers[4]", "'Low', 1, 5, 2"), nullptr);
    ASSERT_NE(defineVariable(f.sheet.symbols, "scalar", "1", nullptr, nullptr, nullptr), nullptr);
    // Elements alternate between text and value, and names ignore case. An odd count rejects the
    // whole array, even for level 1, which its first pair would match. In numbers, level 1 is
    // found in the first pair, but level 2 has to pass the 5 standing where a text belongs, and
    // ends there.
    struct Case {
        const char* name;
        int level;
        std::string expected;
    } cases[] = {
        {"ranks", 1, "Low"},      {"ranks", 2, "High"},    {"RANKS", 2, "High"},
        {"ranks", 9, "(none)"},   {"odd", 1, "(none)"},   // an odd number of elements
        {"numbers", 2, "(none)"},                         // a text slot that holds no text ends the search
        {"numbers", 1, "Low"},    {"scalar", 1, "(none)"}, {"missing", 1, "(none)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.name << " at " << c.level);
        EXPECT_EQ(orNone(f.lookup(c.name, makeIntegerValue(c.level))), c.expected);
    }
}

TEST(LookupText, NothingWithoutSheetTableOrLookupArray)
{
    LookupFixture f;
    EXPECT_EQ(getLookupText(nullptr), nullptr);
    EXPECT_EQ(f.lookup(nullptr, makeIntegerValue(1)), nullptr);
    f.item->sheet = nullptr;
    EXPECT_EQ(f.lookup("$Low;1", makeIntegerValue(1)), nullptr);
    // Zeroed, so it has no symbol table. It is a local, and the item must not go on pointing at
    // it.
    Sheet noTable{};
    f.item->sheet = &noTable;
    EXPECT_EQ(f.lookup("$Low;1", makeIntegerValue(1)), nullptr);
    // With the real sheet back the same input gives "Low", so the nulls above came from the
    // missing sheet and table and not from the list.
    f.item->sheet = &f.sheet;
    EXPECT_EQ(orNone(f.lookup("$Low;1", makeIntegerValue(1))), "Low");
}

TEST(IntlSeparators, ReadFromWinIniWithDefaults)
{
    char savedThousand[256], savedDecimal[256];
    // A default that no real setting would equal, used to tell a missing entry from any stored
    // text. The literal is split because a hexadecimal escape would otherwise swallow the "a" and
    // "b" as further digits.
    const char* absent =
        "\x01"
        "absent";
    GetProfileStringA("intl", "sThousand", absent, savedThousand, sizeof savedThousand);
    GetProfileStringA("intl", "sDecimal", absent, savedDecimal, sizeof savedDecimal);
    // Writing a null text deletes the entry, so a setting that was absent becomes absent again and
    // does not end up as the marker.
    auto restore = [&] {
        WriteProfileStringA("intl", "sThousand", strcmp(savedThousand, absent) ? savedThousand : nullptr);
        WriteProfileStringA("intl", "sDecimal", strcmp(savedDecimal, absent) ? savedDecimal : nullptr);
    };

    WriteProfileStringA("intl", "sThousand", ".");
    WriteProfileStringA("intl", "sDecimal", ",");
    readIntlSeparators();
    ASSERT_NE(thousandsSeparator, nullptr);
    ASSERT_NE(decimalSeparator, nullptr);
    EXPECT_STREQ(thousandsSeparator, ".");
    EXPECT_STREQ(decimalSeparator, ",");

    // With both entries deleted, the next read has to fall back to the comma for thousands and the
    // point for decimals.
    WriteProfileStringA("intl", "sThousand", nullptr);
    WriteProfileStringA("intl", "sDecimal", nullptr);
    readIntlSeparators();   // read again: the old texts replaced
    EXPECT_STREQ(thousandsSeparator, ",");
    EXPECT_STREQ(decimalSeparator, ".");
    // The user's settings are restored before the last checks, which concern only the program's
    // own copies.
    restore();

    freeIntlSeparators();
    EXPECT_EQ(thousandsSeparator, nullptr);
    EXPECT_EQ(decimalSeparator, nullptr);
    freeIntlSeparators();   // twice is harmless
}
