/*
 * Runs the string helpers over small tables of inputs and expected results. Where a helper has a
 * fixed-buffer form and a std::string form, both are usually run on the same row, so a difference
 * between them shows up beside its input. SCOPED_TRACE puts the row into the failure text, since
 * the assertion line is the same for the whole table. Helpers that show a message run under a
 * DialogSeam, which has to be told the message and the button before the call. The quick
 * comparison and the case folding have no tabled answers and are measured against the platform's
 * result at run time.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

#include "resources/resource.h"
#include "services/strutil.h"
#include "support/dialogseam.h"

namespace {

TEST(Trim, StringAndSpaces)
{
    struct Case {
        const char* in;
        const char* trimmed;
    } cases[] = {
        {"  abc  ", "abc"}, {"\t\r\n\v\fa b\f\v\n\r\t", "a b"}, {"abc", "abc"}, {"   ", ""}, {"", ""}, {" x y ", "x y"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.in);
        std::string s = c.in;
        trimString(s);
        EXPECT_EQ(s, c.trimmed);

        // trimSpaces works on writable characters, so the literal is copied first. Its result
        // points into that same buffer, perhaps past the leading blanks, so a caller has to go on
        // with the returned pointer and not with buf.
        char buf[64];
        strcpy(buf, c.in);
        char* first = trimSpaces(buf);
        EXPECT_STREQ(first, c.trimmed);
        EXPECT_GE(first, buf);
        EXPECT_LT(first, buf + sizeof buf);
    }
}

TEST(BoundedCopy, NeverPassesTheSizeAndAlwaysTerminates)
{
    struct Case {
        const char* start;
        const char* text;
        // The size counts the terminator: with 5, "ab" + "cdef" keeps four characters, "abcd". The
        // smallest size the checks below can take is 1, because they compute size - 1.
        int size;
        const char* copied;     // copyBounded(text)
        const char* appended;   // appendBounded(start + text)
    } cases[] = {
        {"ab", "cdef", 10, "cdef", "abcdef"},
        {"ab", "cdef", 5, "cdef", "abcd"},
        {"ab", "cdef", 3, "cd", "ab"},
        {"ab", "cdef", 1, "", ""},
        {"", "", 4, "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.start) + "+" + c.text + " in " + std::to_string(c.size));
        char buf[16];
        memset(buf, '#', sizeof buf);
        EXPECT_EQ(copyBounded(buf, c.text, c.size), buf);
        EXPECT_STREQ(buf, c.copied);
        EXPECT_EQ(buf[c.size], '#');   // nothing written past the size

        memset(buf, '#', sizeof buf);
        memcpy(buf, c.start, strlen(c.start));   // unterminated when the size cuts it
        // Puts the terminator inside the size even when the start text is longer. For "ab" and
        // size 1 it lands at index 0, so appendBounded begins with an empty string that has no
        // room left.
        buf[std::min<size_t>(strlen(c.start), c.size - 1)] = '\0';
        EXPECT_EQ(appendBounded(buf, c.text, c.size), buf);
        EXPECT_STREQ(buf, c.appended);
        // The memcpy above ignores the size, so with size 1 the 'b' stands at index 1 and the
        // first byte still untouched is at max(1, 2) = 2.
        EXPECT_EQ(buf[std::max<size_t>(c.size, strlen(c.start))], '#');
    }
}

TEST(CopyUntil, StopsAtADelimiterAndSkipsWhatDoesNotFit)
{
    struct Case {
        const char* text;
        const char* delimiters;
        int size;
        const char* token;
        // A token that is cut still moves the end to the delimiter: with size 4, "abcdef;x" yields
        // "abc" but offset 6, so "def" is not taken for the next token. Without a delimiter the
        // offset is that of the terminator.
        int stop;   // offset returned
    } cases[] = {
        {"abcdef;x", ";", 4, "abc", 6}, {"abcdef;x", ";", 20, "abcdef", 6},
        {"ab cd", " ;", 20, "ab", 2},   {"abc", ";", 20, "abc", 3},
        {";x", ";", 20, "", 0},         {"abc", "", 20, "abc", 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        char buf[32];
        const char* end = copyUntil(buf, c.size, c.text, c.delimiters);
        EXPECT_STREQ(buf, c.token);
        EXPECT_EQ(end - c.text, c.stop);

        std::string s = "old";
        end = copyUntilToString(s, c.text, c.delimiters);
        EXPECT_EQ(end - c.text, c.stop);
        // The string form has no size and so is never cut. It is compared with the whole stretch
        // up to the stop, "abcdef" in the first row, and not with the token column. The earlier
        // "old" has to be replaced, not appended to.
        EXPECT_EQ(s, std::string(c.text, c.stop));
    }
    // A long token goes into a string whole.
    std::string longText(300, 'q');
    std::string s;
    // The returned pointer refers to a temporary string that lives until the end of this full
    // expression, so it is dereferenced here and must not be kept for a later line.
    EXPECT_EQ(*copyUntilToString(s, (longText + ",z").c_str(), ","), ',');
    EXPECT_EQ(s, longText);
}

TEST(CopyQuoted, CopiesToTheMatchingQuote)
{
    struct Case {
        const char* text;
        const char* copied;
        // Offset just past the closing quote, 5 for 'abc', or that of the terminator when the
        // quote is missing, 4 for 'abc without its end. Only the kind of quote that opened the
        // text closes it.
        int after;
    } cases[] = {
        {"'abc' rest", "abc", 5},
        {"\"a'b\"x", "a'b", 5},
        {"'abc", "abc", 4},
        {"''", "", 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        std::string s;
        const char* end = copyQuoted(s, c.text);
        EXPECT_EQ(s, c.copied);
        EXPECT_EQ(end - c.text, c.after);
    }
    std::string s;
    std::string text = "x";
    assignChars(s, text.c_str(), 1);
    EXPECT_EQ(s, "x");
    assignChars(s, "abcdef", 3);
    EXPECT_EQ(s, "abc");
    // A count of 0 has to empty the string, which still holds "abc" from the call before.
    assignChars(s, "abc", 0);
    EXPECT_EQ(s, "");
}

TEST(CopyUntilUnescaped, BackslashEscapesOnlyDelimiters)
{
    struct Case {
        const char* text;
        const char* copied;
        // Counted in source characters, so dropped backslashes are included: a\;b;c copies the
        // three characters "a;b" but stops at 4. In a\\;b the first backslash stands before
        // another backslash and is kept, while the second escapes the semicolon and is dropped.
        int stop;
    } cases[] = {
        {"a\\;b;c", "a;b", 4},   {"a\\nb;c", "a\\nb", 4},
        {"a\\\\;b", "a\\;b", 5},   // a backslash before a backslash is copied
        {"end\\", "end\\", 4},   {"\\;\\;", ";;", 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        char buf[32];
        const char* end = copyUntilUnescaped(buf, sizeof buf, c.text, ";");
        EXPECT_STREQ(buf, c.copied);
        EXPECT_EQ(end - c.text, c.stop);

        std::string s = "old";
        end = copyUntilUnescapedToString(s, c.text, ";");
        EXPECT_EQ(s, c.copied);
        EXPECT_EQ(end - c.text, c.stop);
    }
}

TEST(CopyUntilUnescaped, FullBufferReportsAndStops)
{
    DialogSeam seam;
    seam.expectMessage("too small").press(IDOK);
    char buf[4];
    const char* text = "ab\\;def;x";
    const char* end = copyUntilUnescaped(buf, sizeof buf, text, ";");
    EXPECT_STREQ(buf, "ab;");
    // Four source characters gave three copied ones, as the backslash was dropped, and they fill
    // the buffer beside the terminator. Unlike copyUntil, which skips to the delimiter, the copy
    // stops at the first character that did not fit, the 'd'.
    EXPECT_EQ(end - text, 4);
    ASSERT_EQ(seam.messages().size(), 1u);
    EXPECT_EQ(seam.messages()[0].text, "The buffer receiving the text is too small (4, copying ab\\;def;x).");
    EXPECT_EQ(seam.messages()[0].title, "Error");
}

TEST(WholeToken, FindsOnlyWholeWords)
{
    struct Case {
        const char* text;
        const char* name;
        // Letters, digits, '_' and '@' next to a match make it part of a longer word; brackets,
        // operators and '.' do not. In "hphp+hp" both halves of the first word are refused and the
        // match is at 5. An empty name matches nothing.
        int at;   // -1: not found
    } cases[] = {
        {"(hp+1)", "hp", 1},   {"HP", "hp", 0},   {"hp2", "hp", -1}, {"_hp", "hp", -1},
        {"chp", "hp", -1},     {"hp@", "hp", -1}, {"@hp", "hp", -1}, {"hphp+hp", "hp", 5},
        {"maxhp*hp", "hp", 6}, {"x", "", -1},     {"", "x", -1},     {"a.b", "b", 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " / " + c.name);
        const char* p = findToken(c.text, c.name);
        EXPECT_EQ(p ? p - c.text : -1, c.at);
        EXPECT_EQ(findTokenOffset(c.text, 0, c.name), c.at);
    }
    EXPECT_EQ(findToken(static_cast<const char*>(nullptr), "x"), nullptr);
}

TEST(WholeToken, OffsetSearchStartsAtTheStartAndSeesTheCharacterBefore)
{
    std::string s = "hp + hp + xhp";
    EXPECT_EQ(findTokenOffset(s, 0, "hp"), 0);
    // Starting at 1 skips the first token, whose 'h' is at 0, and the next whole one is at 5.
    EXPECT_EQ(findTokenOffset(s, 1, "hp"), 5);
    EXPECT_EQ(findTokenOffset(s, 6, "hp"), -1);   // "p" and the "hp" of "xhp" are inside words
    // Starts outside the text are accepted: 100 is past its 13 characters and finds nothing, and
    // -3 counts as 0.
    EXPECT_EQ(findTokenOffset(s, 100, "hp"), -1);
    EXPECT_EQ(findTokenOffset(s, -3, "hp"), 0);
}

TEST(ReplaceToken, ReplacesEveryWholeToken)
{
    struct Case {
        const char* text;
        const char* name;
        const char* replacement;
        const char* result;
        // Number of tokens replaced. An empty replacement deletes the token and still counts,
        // while an empty name replaces nothing and gives 0.
        int count;
    } cases[] = {
        {"x+max(x,y)", "x", "10", "10+max(10,y)", 2},
        {"X*xx+x", "x", "(x+1)", "(x+1)*xx+(x+1)", 2},
        {"abc", "x", "1", "abc", 0},
        {"hp", "hp", "", "", 1},
        {"a", "", "b", "a", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        char buf[64];
        strcpy(buf, c.text);
        EXPECT_EQ(replaceToken(buf, sizeof buf, c.name, c.replacement), c.count);
        EXPECT_STREQ(buf, c.result);

        std::string s = c.text;
        EXPECT_EQ(replaceTokenInString(s, c.name, c.replacement), c.count);
        EXPECT_EQ(s, c.result);
    }
}

TEST(ReplaceToken, ResultThatDoesNotFitLeavesTheBufferAndReports)
{
    // "10+max(10,y)" is 12 characters: it fits in 13 bytes, not in 12.
    char buf[13] = "x+max(x,y)";
    EXPECT_EQ(replaceToken(buf, 13, "x", "10"), 2);
    EXPECT_STREQ(buf, "10+max(10,y)");

    // 12 is one byte short of the result with its terminator, and 3 is smaller than even the
    // source text. In each case the buffer must come back unchanged instead of half replaced.
    const int sizes[] = {12, 11, 3};
    for (int size : sizes) {
        SCOPED_TRACE(size);
        char small[16] = "x+max(x,y)";
        DialogSeam seam;
        seam.expectMessage("Error in replaceToken -- temporary string too small").press(IDOK);
        EXPECT_EQ(replaceToken(small, size, "x", "10"), -1);
        EXPECT_STREQ(small, "x+max(x,y)");
    }
}

TEST(ReplaceToken, ReplacementContainingTheNameIsNotReplacedAgain)
{
    std::string s = "x*2+x";
    // The search has to go on behind the inserted text. If it looked at "x+x" again, each
    // replacement would supply new names and the work would not end.
    EXPECT_EQ(replaceTokenInString(s, "x", "x+x"), 2);
    EXPECT_EQ(s, "x+x*2+x+x");
}

TEST(Compare, NullCountsAsEmpty)
{
    struct Case {
        const char* a;
        const char* b;
        int noCase;   // sign
        int exact;    // sign
    } cases[] = {
        {nullptr, nullptr, 0, 0}, {nullptr, "", 0, 0},  {"", nullptr, 0, 0},    {nullptr, "a", -1, -1},
        {"a", nullptr, 1, 1},     {"abc", "ABC", 0, 1}, {"abc", "abd", -1, -1},
    };
    // Only the sign of a comparison is compared, so the table holds -1, 0 and 1 whatever size the
    // returned number has.
    auto sign = [](int v) { return v < 0 ? -1 : v > 0 ? 1 : 0; };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.a ? c.a : "null") + " vs " + (c.b ? c.b : "null"));
        EXPECT_EQ(sign(compareStringsNoCase(c.a, c.b)), c.noCase);
        EXPECT_EQ(sign(compareStrings(c.a, c.b)), c.exact);
    }
}

// The quick equality answers as the platform's comparison does, for plain names and for
// texts with characters the platform weighs in its own ways.
TEST(Compare, QuickEqualityAgreesWithThePlatform)
{
    // Some literals are split after a hex escape because the escape takes all hex digits that
    // follow: without the split, the 'a' of "ar" would become part of \xAD.
    const char* texts[] = {
        nullptr,
        "",
        "var",
        "VAR",
        "Var1",
        "var2",
        "va",
        "vars",
        "dropdown",
        "DropDown",
        "drop-down",
        "drop down",
        "co-op",
        "coop",
        "\xC4rmel",
        "\xE4RMEL",
        "armel",
        "v\xAD"
        "ar",
        "v\x01"
        "ar",
        "a_b",
        "A_B",
        "ab",
        "9",
        "9 ",
        "Z",
        "[",
        "z{",
        "Z[",
    };
    // Pairs each text with all of them, itself and null included, so both argument orders are
    // tried.
    for (const char* a : texts)
        for (const char* b : texts) {
            SCOPED_TRACE(std::string(a ? a : "null") + " vs " + (b ? b : "null"));
            EXPECT_EQ(sameTextNoCase(a, b), compareStringsNoCase(a, b) == 0);
        }
}

// Folding in place gives what the platform's folding gives, ASCII or not.
TEST(Compare, LowerCaseInPlaceFoldsAsThePlatform)
{
    for (std::string text : {"", "Strength12", "MIXED case [x]",
                             "\xC4rmel GR\xD6\xDF"
                             "E",
                             "ab\xC9"
                             "CD"}) {
        std::string platform = text;
        // The empty text skips the platform call but not lowerCaseInPlace, which has to accept a
        // length of 0.
        if (!platform.empty())
            CharLowerBuffA(&platform[0], (DWORD)platform.size());
        lowerCaseInPlace(&text[0], text.size());
        EXPECT_EQ(text, platform);
    }
}

TEST(Paths, SlashesAndRelativePaths)
{
    char p[] = "a/b\\c/d";
    replaceSlashes(p, '\\');
    EXPECT_STREQ(p, "a\\b\\c\\d");
    replaceSlashes(p, '/');
    EXPECT_STREQ(p, "a/b/c/d");

    struct Case {
        const char* path;
        // A drive counts as absolute only with a slash after the colon, so "C:name" is relative,
        // and "1:\x" is too because a digit is no drive letter. The empty path is relative.
        int relative;
    } cases[] = {
        {"\\\\server\\share", 0}, {"\\data", 0}, {"/data", 0}, {"C:\\data", 0}, {"c:/data", 0}, {"C:name", 1},
        {"data\\x.chr", 1},       {"..\\x", 1},  {"", 1},      {"1:\\x", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(isRelativePath(c.path), c.relative);
    }
}

TEST(StringTable, LoadsCopiesAndReportsMissingTexts)
{
    char* s = loadStringCopy(IDS_NO_MEMORY);
    ASSERT_NE(s, nullptr);
    EXPECT_STREQ(s, "Insufficient memory.");
    // The copy belongs to the caller and is released with free.
    free(s);

    std::string into = "old";
    EXPECT_TRUE(loadStringInto(IDS_CLASS_NAME, into));
    EXPECT_EQ(into, "wright");

    DialogSeam seam;
    seam.expectMessage("Cannot load string 9999").press(IDOK);
    seam.expectMessage("Cannot load string 9998").press(IDOK);
    EXPECT_EQ(loadStringCopy(9999), nullptr);
    EXPECT_FALSE(loadStringInto(9998, into));
    // A failed load leaves the string as the last successful one set it.
    EXPECT_EQ(into, "wright");
}

}   // namespace
