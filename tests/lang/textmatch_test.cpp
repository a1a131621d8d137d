/*
 * Checks matchText and replaceText in plain and regular expression mode. Tables of cases pin down
 * the ordinary results, each row run under a trace that names it, and single tests cover a pattern
 * compiled by the caller and an expression that does not compile. Outputs start at values no case
 * expects, so a call that leaves them untouched fails the comparison.
 */
#include "lang/textmatch.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lang/regex.h"
#include "support/dialogseam.h"

namespace {

struct MatchCase {
    const char* pattern;
    const char* text;
    bool ignoreCase;
    bool regex;
    int position;   // -1: no match
    int length;
};

TEST(MatchText, FindsTheFirstMatch)
{
    // An empty plain pattern matches an empty text and nothing else, while the expression x* finds
    // an empty match at 0 in "abc". Case folding also covers bytes above 127: \xE4 finds \xC4.
    const std::vector<MatchCase> cases = {
        {"AB", "xaby", true, false, 1, 2},    {"AB", "xaby", false, false, -1, 0}, {"ab", "xaby", false, false, 1, 2},
        {"b", "abcb", false, false, 1, 1},    {"abc", "ab", false, false, -1, 0},  {"", "", false, false, 0, 0},
        {"", "x", false, false, -1, 0},       {"", "x", true, false, -1, 0},       {"Z", "\xC4z", true, false, 1, 1},
        {"\xE4", "x\xC4", true, false, 1, 1},   // a-umlaut folds like a letter
        {"b+", "abbbc", false, true, 1, 3},   {"^b", "ab", false, true, -1, 0},    {"x*", "abc", false, true, 0, 0},
    };
    for (const MatchCase& c : cases) {
        SCOPED_TRACE(std::string(c.pattern) + " in " + c.text);
        int position = -7, length = -7;
        bool error = true;
        bool found = matchText(c.pattern, c.text, &position, &length, c.ignoreCase, c.regex, nullptr, &error);
        EXPECT_FALSE(error);
        EXPECT_EQ(found, c.position >= 0);
        // On a miss just the false result is checked; what position and length then hold is left
        // open.
        if (c.position >= 0) {
            EXPECT_EQ(position, c.position);
            EXPECT_EQ(length, c.length);
        }
    }
}

TEST(MatchText, UsesAGivenCompiledPattern)
{
    Regex regex("[0-9]+");
    int position = 0, length = 0;
    // The text "ignored" does not occur in "ab123c", so a match at 2 of length 3 can only come
    // from the compiled pattern. The null last argument shows that the error flag is optional.
    EXPECT_TRUE(matchText("ignored", "ab123c", &position, &length, false, true, &regex, nullptr));
    EXPECT_EQ(position, 2);
    EXPECT_EQ(length, 3);
}

TEST(MatchText, ABrokenExpressionIsReportedAndIsNoMatch)
{
    DialogSeam seam;
    // The expected message and its answer are set up before the call, because matchText reports
    // the error while it runs.
    seam.expectMessage("Regular expression error: unmatched ()").press(IDOK);
    int position = 0, length = 0;
    bool error = false;
    EXPECT_FALSE(matchText("(ab", "ab", &position, &length, false, true, nullptr, &error));
    EXPECT_TRUE(error);
    EXPECT_EQ(seam.messages().size(), 1u);
}

struct ReplaceCase {
    const char* text;
    const char* pattern;
    const char* replacement;
    bool ignoreCase;
    bool regex;
    const char* result;
    int count;
};

TEST(ReplaceText, ReplacesEveryMatch)
{
    // In expression mode \0 is the whole match and \1 the first group, empty if the group took no
    // part. A backslash before another character, or at the end, is dropped: \x gives x. Empty
    // matches are not replaced, so x* leaves "abc" alone. In plain mode \0 is ordinary text.
    // Inserted text is not searched again: "aaa" with a to aa gives six letters and a count of 3.
    const std::vector<ReplaceCase> cases = {
        {"ab", "a(b)", "\\1\\1", false, true, "bb", 1},     {"xaby", "ab", "[\\0]", false, true, "x[ab]y", 1},
        {"ab", "a", "\\x", false, true, "xb", 1},           {"ab", "a", "q\\", false, true, "qb", 1},
        {"ab", "a(z)?", "<\\1>", false, true, "<1>b", 1},   {"abc", "x*", "Q", false, true, "abc", 0},
        {"a1b22c", "[0-9]+", "#", false, true, "a#b#c", 2}, {"xABy AB", "ab", "-", true, false, "x-y -", 2},
        {"xABy", "ab", "-", false, false, "xABy", 0},       {"aaa", "a", "aa", false, false, "aaaaaa", 3},
        {"a\\1", "a", "\\0", false, false, "\\0\\1", 1},    {"", "", "new", false, false, "new", 1},
        {"old", "", "new", false, false, "old", 0},         {"", "", "new", true, false, "new", 1},
    };
    for (const ReplaceCase& c : cases) {
        SCOPED_TRACE(std::string(c.pattern) + " in " + c.text + " by " + c.replacement);
        std::string out = "unset";
        int count = -1;
        ASSERT_TRUE(replaceText(c.text, c.pattern, c.replacement, c.ignoreCase, c.regex, out, &count));
        EXPECT_EQ(out, c.result);
        EXPECT_EQ(count, c.count);
        if (!c.regex)
            continue;
        // Compiled once by the caller: the pattern text is then not looked at.
        Regex compiled(c.pattern);
        // Reset, or the results of the first call could pass for those of the second.
        out = "unset";
        count = -1;
        // A lone "(" would not compile, so success here proves that the given expression is used.
        ASSERT_TRUE(replaceText(c.text, "(", c.replacement, c.ignoreCase, true, out, &count, &compiled));
        EXPECT_EQ(out, c.result);
        EXPECT_EQ(count, c.count);
    }
}

TEST(ReplaceText, ABrokenExpressionChangesNothing)
{
    DialogSeam seam;
    seam.expectMessage("Regular expression error: unmatched ()").press(IDOK);
    // Both start with recognisable values, as the failed call must leave text and count as they
    // were.
    std::string out = "kept";
    int count = 5;
    EXPECT_FALSE(replaceText("ab", "(a", "x", false, true, out, &count));
    EXPECT_EQ(out, "kept");
    EXPECT_EQ(count, 5);
}

}   // namespace
