/*
 * Exercises a regular expression engine at two levels: the functions regcomp and regexec, and the
 * classes Regex and RegexMatch on top. regcomp turns a pattern into one heap block holding the
 * byte program and its search hints; regexec runs that block over a text and leaves the group
 * bounds in the same block, as pointers into the text. Results therefore last only until the next
 * run and only while the text lives. Errors show a message box, so a DialogSeam with the expected
 * text and button has to stand before the failing call. Further tests pin the byte layout, damage
 * it on purpose, and run texts of tens of thousands of characters.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "lang/regex.h"
#include "support/dialogseam.h"

namespace {

// regcomp hands its caller a block to be released with free, which the default delete of
// unique_ptr would not match.
struct ProgramDeleter {
    void operator()(regexp* p) const { std::free(p); }
};
using Program = std::unique_ptr<regexp, ProgramDeleter>;

// The text of group n of the last match, or "<unset>".
std::string groupText(const regexp* r, int n)
{
    // Either pointer being null counts as unset, which keeps a group that took no part apart from
    // one that matched the empty string: "(ab)?c" on "c" gives "<unset>", "x(a*)y" on "xy" gives
    // "".
    if (r->startp[n] == nullptr || r->endp[n] == nullptr)
        return "<unset>";
    return std::string(r->startp[n], r->endp[n]);
}

// With start at -1 the check stops after the return value, so groups stays empty for those cases.
struct MatchCase {
    const char* pattern;
    const char* subject;
    int start;                         // offset of the whole match; -1: no match
    std::vector<const char*> groups;   // expected texts of entries 0.., "<unset>" for null
};

// Several rows fix choices that are easy to change by accident. The first alternative that lets
// the whole pattern succeed wins, not the longest: "a|ab" on "ab" gives "a", while "(foo|foobar)x"
// falls back to "foobar" because "foo" is not followed by x. A group in a loop reports its last
// pass, so "(a|aa)*b" on "aaab" gives "a". A group skipped in a later pass keeps its earlier text:
// in "(a(b)?)+" on "aba" the second pass takes only "a", yet group 2 is still "b".
const std::vector<MatchCase> matchCases = {
    // repetition
    {"a*", "bbb", 0, {""}},
    {"a*", "aab", 0, {"aa"}},
    {"abc+", "abccc", 0, {"abccc"}},
    {"abc+", "ababcabc", 2, {"abc"}},
    {"abc+", "abab", -1, {}},
    {"ab+c", "ac", -1, {}},
    {"a?b", "b", 0, {"b"}},
    {"a?b", "xab", 1, {"ab"}},
    {"a*a", "aaa", 0, {"aaa"}},
    {"(a*)(a)", "aaa", 0, {"aaa", "aa", "a"}},
    {"a+b", "caaab", 1, {"aaab"}},
    {"x[0-9]*y", "x12y", 0, {"x12y"}},
    {"(ab)*c", "xababc", 1, {"ababc", "ab"}},
    {"(ab)+", "abab", 0, {"abab", "ab"}},
    {"(a|aa)*b", "aaab", 0, {"aaab", "a"}},
    {"(a(b)?)+", "aba", 0, {"aba", "a", "b"}},
    {"x(a*)y", "xy", 0, {"xy", ""}},
    {"(ab)?c", "c", 0, {"c", "<unset>"}},
    // anchors
    {"^ab", "ab", 0, {"ab"}},
    {"^ab", "cab", -1, {}},
    {"b$", "abb", 2, {"b"}},
    {"b$", "ba", -1, {}},
    {"$", "abc", 3, {""}},
    {".*", "", 0, {""}},
    {"^$", "", 0, {""}},
    // any, sets, escapes
    {"a.c", "abc", 0, {"abc"}},
    {"a.c", "ac", -1, {}},
    {"[]a]", "x]", 1, {"]"}},
    {"[]a]", "xa", 1, {"a"}},
    {"[]a]", "xb", -1, {}},
    {"[a-]", "b-", 1, {"-"}},
    {"[a-]", "bb", -1, {}},
    {"[^a-c]+", "abcdefa", 3, {"def"}},
    {"[^]]", "]]x", 2, {"x"}},
    {"[a-cx-z]+", "qbzcq", 1, {"bzc"}},
    {"[.]", "a.", 1, {"."}},
    {"\\.", "a.b", 1, {"."}},
    {"a\\*", "aa*", 1, {"a*"}},
    {"\\(x\\)", "(x)", 0, {"(x)"}},
    {"[\xe0-\xff]+", "abc\xe9\xe8z", 3, {"\xe9\xe8"}},
    {"A", "a", -1, {}},
    // alternatives and groups
    {"a|ab", "ab", 0, {"a"}},
    {"(a)|b", "b", 0, {"b", "<unset>"}},
    {"a|b|c", "xyc", 2, {"c"}},
    {"(foo|foobar)x", "foobarx", 0, {"foobarx", "foobar"}},
    {"()", "abc", 0, {"", ""}},
    {"((a)(b))", "ab", 0, {"ab", "ab", "a", "b"}},
    {"(a)(b)(c)(d)(e)(f)(g)(h)(i)", "xabcdefghi", 1, {"abcdefghi", "a", "b", "c", "d", "e", "f", "g", "h", "i"}},
};

TEST(RegexMatchTest, TableOfPatternsSubjectsAndGroups)
{
    for (const MatchCase& c : matchCases) {
        // Names the row in failure output, since all rows share the same assertions.
        SCOPED_TRACE(std::string("pattern ") + c.pattern + " on \"" + c.subject + "\"");
        Program r(regcomp(c.pattern));
        ASSERT_NE(r, nullptr);
        int found = regexec(r.get(), c.subject);
        // A failed ASSERT leaves the whole test, so the rows after it are not run.
        ASSERT_EQ(found, c.start >= 0 ? 1 : 0);
        if (!found)
            continue;
        // startp points into the subject, so subtracting its beginning gives the offset; "$" on
        // "abc" gives 3, the position of the terminating zero.
        EXPECT_EQ(r->startp[0] - c.subject, c.start);
        for (size_t n = 0; n < c.groups.size(); n++) {
            SCOPED_TRACE("group " + std::to_string(n));
            EXPECT_EQ(groupText(r.get(), (int)n), c.groups[n]);
        }
        // Entries past the pattern's groups stay null.
        for (size_t n = std::max<size_t>(c.groups.size(), 1); n < regexGroupCount; n++) {
            EXPECT_EQ(r->startp[n], nullptr);
            EXPECT_EQ(r->endp[n], nullptr);
        }
    }
}

// The second text fails between two that match, which shows that a failed run does not spoil the
// program for the next one. In "xyxxy" the leftmost match wins, so group 1 is "x" and not the
// longer "xx".
TEST(RegexMatchTest, ProgramCanBeRunAgainstManyTexts)
{
    Program r(regcomp("(x+)y"));
    ASSERT_NE(r, nullptr);
    const char* texts[] = {"axxy", "y", "xy", "xyxxy"};
    const char* expected[] = {"xx", "<unset>", "x", "x"};
    for (int i = 0; i < 4; i++) {
        SCOPED_TRACE(texts[i]);
        int found = regexec(r.get(), texts[i]);
        EXPECT_EQ(found, i == 1 ? 0 : 1);
        // The "<unset>" entry for "y" is a placeholder that is not compared, because groups are
        // read only after a match.
        if (found) {
            EXPECT_EQ(groupText(r.get(), 1), expected[i]);
        }
    }
}

// The pattern is a std::string so that a row can build its text, as the one with 40000 letters
// does.
struct CompileError {
    std::string pattern;
    const char* message;
};

TEST(RegexErrorTest, BadPatternsAreRefusedWithTheirMessage)
{
    const std::vector<CompileError> cases = {
        {"*a", "?+* follows nothing"},
        {"a|+b", "?+* follows nothing"},
        {"(?)", "?+* follows nothing"},
        {"(a*)*", "*+ operand could be empty"},
        {"(a?)+", "*+ operand could be empty"},
        {"x(|a)*", "*+ operand could be empty"},
        {"^*", "*+ operand could be empty"},
        {"a**", "nested *?+"},
        {"a+?", "nested *?+"},
        {"(a)(b)(c)(d)(e)(f)(g)(h)(i)(j)", "too many ()"},
        {"[z-a]", "invalid [] range"},
        {"[b-a]", "invalid [] range"},
        {"[ab", "unmatched []"},
        {"[", "unmatched []"},
        {"(ab", "unmatched ()"},
        {"ab)", "unmatched ()"},
        {"abc\\", "trailing \\"},
        {std::string(40000, 'a'), "regexp too big"},
    };
    for (const CompileError& c : cases) {
        // Cut to 40 characters so the oversized pattern does not flood the failure output.
        SCOPED_TRACE("pattern " + c.pattern.substr(0, 40));
        // A new seam for each row keeps its message list to this one compile, which the count of 1
        // below relies on.
        DialogSeam seam;
        seam.expectMessage(std::string("Regular expression error: ") + c.message).press(IDOK);
        EXPECT_EQ(regcomp(c.pattern.c_str()), nullptr);
        EXPECT_STREQ(lastRegexError(), c.message);
        // Has to be an ASSERT, since the next line indexes the first message.
        ASSERT_EQ(seam.messages().size(), 1u);
        EXPECT_EQ(seam.messages()[0].text, std::string("Regular expression error: ") + c.message);
    }
}

TEST(RegexErrorTest, NullPatternAndNullParameters)
{
    DialogSeam seam;
    // The three expectations follow the order of the failing calls below: compiling null, running
    // a null program, running over a null text. Compiling "a" in between adds no message.
    seam.expectMessage("Regular expression error: NULL argument").press(IDOK);
    seam.expectMessage("Regular expression error: NULL parameter").press(IDOK);
    seam.expectMessage("Regular expression error: NULL parameter").press(IDOK);
    EXPECT_EQ(regcomp(nullptr), nullptr);
    EXPECT_EQ(regexec(nullptr, "abc"), 0);
    Program r(regcomp("a"));
    EXPECT_EQ(regexec(r.get(), nullptr), 0);
}

TEST(RegexErrorTest, LimitsOfProgramSizeAndGroups)
{
    // Nine groups and a program just below the size limit compile.
    Program nine(regcomp("(a)(b)(c)(d)(e)(f)(g)(h)(i)"));
    EXPECT_NE(nine, nullptr);
    // Together with the refused 40000 letters in the table above, this places the size limit
    // between the two lengths.
    Program big(regcomp(std::string(32000, 'a').c_str()));
    ASSERT_NE(big, nullptr);
    EXPECT_LT(big->programSize, regexMaxProgram);
}

// The byte program of "ab*": every node's opcode, next offset and operand.
TEST(RegexProgramTest, CompiledFormOfASimplePattern)
{
    Program r(regcomp("ab*"));
    ASSERT_NE(r, nullptr);
    // A node is an opcode, a two-byte offset with the high byte first, then its operand. The
    // offset counts from the node's own first byte: BRANCH at 1 plus 16 gives END at 17. Zero
    // means no next node, as in STAR's operand. The star binds only to "b", so "ab" is split into
    // two EXACTLY nodes.
    const unsigned char expected[] = {
        0x9C,       regBranch, 0, 16,       // @1: the only alternative, next: END
        regExactly, 0,         5, 'a', 0,   // @4: "a", next: STAR
        regStar,    0,         8,           // @9: next: END
        regExactly, 0,         0, 'b', 0,   // @12: STAR's operand
        regEnd,     0,         0,           // @17
    };
    // Stops here on a different size, so the loop does not read past the end of the program.
    ASSERT_EQ(r->programSize, (int)sizeof(expected));
    for (size_t i = 0; i < sizeof(expected); i++) {
        SCOPED_TRACE("byte " + std::to_string(i));
        EXPECT_EQ(r->program[i], expected[i]);
    }
    // Every match has to begin with 'a', which regstart records; no required literal is kept in
    // regmust for this pattern.
    EXPECT_EQ(r->regstart, 'a');
    EXPECT_EQ(r->reganch, 0);
    EXPECT_EQ(r->regmust, nullptr);
}

TEST(RegexProgramTest, LoopsUseBackwardJumpsAndGroupsOpenAndClose)
{
    Program r(regcomp("(ab)*"));
    ASSERT_NE(r, nullptr);
    // Follows a node's link as the engine's layout defines it: offsets are stored unsigned, so the
    // opcode regBack alone tells that the jump goes backwards.
    auto next = [](const unsigned char* n) {
        int offset = (n[1] << 8) | n[2];
        return n[0] == regBack ? n - offset : n + offset;
    };
    // BRANCH( BRANCH(OPEN1 BRANCH(EXACTLY "ab") CLOSE1 BACK) BRANCH NOTHING ) END
    const unsigned char* top = r->program + 1;
    EXPECT_EQ(top[0], regBranch);
    // A BRANCH has its body right behind its three header bytes, while its next link leads to the
    // following alternative. Hence +3 steps into a branch and next() steps past it.
    const unsigned char* loop = top + 3;
    ASSERT_EQ(loop[0], regBranch);
    const unsigned char* open = loop + 3;
    EXPECT_EQ(open[0], regOpen + 1);
    const unsigned char* inner = next(open);
    ASSERT_EQ(inner[0], regBranch);
    const unsigned char* exact = inner + 3;
    ASSERT_EQ(exact[0], regExactly);
    EXPECT_STREQ(reinterpret_cast<const char*>(exact + 3), "ab");
    const unsigned char* close = next(exact);
    // The end of the literal and the end of its branch meet at CLOSE1; as that is no BRANCH, the
    // group has no second alternative.
    EXPECT_EQ(close, next(inner));
    ASSERT_EQ(close[0], regClose + 1);
    const unsigned char* back = next(close);
    ASSERT_EQ(back[0], regBack);
    EXPECT_EQ(next(back), loop);
    // The loop is a choice of two branches: the first runs the body and jumps back, the second
    // holds only NOTHING and leaves. With the body tried first, the star takes as much as it can.
    const unsigned char* skip = next(loop);
    ASSERT_EQ(skip[0], regBranch);
    const unsigned char* nothing = skip + 3;
    EXPECT_EQ(nothing[0], regNothing);
    EXPECT_EQ(next(skip), nothing);   // the way out of the loop continues after it
    EXPECT_EQ(next(nothing)[0], regEnd);
}

TEST(RegexProgramTest, SpeedUpsFound)
{
    Program anchored(regcomp("^ab"));
    EXPECT_EQ(anchored->reganch, 1);
    // The set [x] splits the fixed text into "bcd" and "ef", and the longer run is the one kept.
    // Its length comes from regmlen.
    Program must(regcomp("a*bcd[x]ef"));
    ASSERT_NE(must->regmust, nullptr);
    EXPECT_EQ(std::string(must->regmust, (size_t)must->regmlen), "bcd");
    // A match may begin with 'a' or 'c' and neither literal is required, so no hint can be given.
    Program choice(regcomp("ab|cd"));
    EXPECT_EQ(choice->regstart, 0);
    EXPECT_EQ(choice->reganch, 0);
    EXPECT_EQ(choice->regmust, nullptr);

    // A required literal that is missing fails at once; present, the match is found.
    EXPECT_EQ(regexec(must.get(), "aaaabcefx"), 0);
    // The match starts at offset 1: a* takes "aa", then come "bcd", "x" and "ef".
    EXPECT_EQ(regexec(must.get(), "zaabcdxef"), 1);
    EXPECT_EQ(groupText(must.get(), 0), "aabcdxef");
}

TEST(RegexErrorTest, BrokenProgramsAreReportedNotRun)
{
    struct Damage {
        const char* pattern;
        int offset;
        unsigned char byte;
        const char* message;
    };
    // Offsets follow the node layout. In "a", byte 0 is the leading mark, 4 the opcode of EXACTLY
    // and 5 to 6 its next offset; in "a*", STAR sits at 4 and its operand's opcode at 7. A change
    // to the layout means new offsets here.
    const Damage cases[] = {
        {"a", 0, 0x00, "corrupted program"},
        {"a", 4, 99, "memory corruption"},
        {"a", 6, 0, "corrupted pointers"},      // EXACTLY "a" leads nowhere
        {"a*", 7, regBol, "internal foulup"},   // STAR over a node that is no character
    };
    for (const Damage& d : cases) {
        SCOPED_TRACE(d.message);
        Program r(regcomp(d.pattern));
        ASSERT_NE(r, nullptr);
        r->program[d.offset] = d.byte;
        // The next offset spans bytes 5 and 6, and only both at zero mean that there is no next
        // node.
        if (d.offset == 6)
            r->program[5] = 0;
        DialogSeam seam;
        seam.expectMessage(std::string("Regular expression error: ") + d.message).press(IDOK);
        EXPECT_EQ(regexec(r.get(), "a"), 0);
    }
}

// Texts as long as the program allows must not exhaust the stack.
TEST(RegexLongTextTest, LongSubjectsMatchWithoutCrashing)
{
    std::string pairs;
    for (int i = 0; i < 32500; i++)
        pairs += "ab";
    std::string loopText = pairs + "c";
    Program loop(regcomp("(ab)*c"));
    ASSERT_EQ(regexec(loop.get(), loopText.c_str()), 1);
    EXPECT_EQ(loop->startp[0], loopText.c_str());
    EXPECT_EQ(loop->endp[0], loopText.c_str() + loopText.size());
    // The last pass starts three characters before the end, at the final "abc": 65001 - 3 = 64998.
    EXPECT_EQ(loop->startp[1] - loopText.c_str(), (long)loopText.size() - 3);

    std::string mixed;
    // 7919 leaves remainder 2 when divided by 3, so 'b' falls on every index divisible by 3 and
    // the text runs "baabaa...".
    for (int i = 0; i < 65000; i++)
        mixed += (i * 7919 % 3) ? 'a' : 'b';
    Program alternatives(regcomp("^(a|b)+$"));
    ASSERT_EQ(regexec(alternatives.get(), mixed.c_str()), 1);
    EXPECT_EQ(alternatives->endp[0] - alternatives->startp[0], 65000);
    EXPECT_EQ(alternatives->startp[1] - mixed.c_str(), 64999);

    // Failing late after a long loop backtracks through every pass.
    Program late(regcomp("^(a|b)*x"));
    // The joined text is a temporary that ends with this statement, so the program's group
    // pointers must not be read afterwards.
    EXPECT_EQ(regexec(late.get(), (mixed + "y").c_str()), 0);

    std::string many(65000, 'a');
    // The first alternative takes all the letters, finds no 'b' at any shorter length either, and
    // only then does the second match the whole text.
    Program star(regcomp("a*b|a+$"));
    ASSERT_EQ(regexec(star.get(), many.c_str()), 1);
    EXPECT_EQ(groupText(star.get(), 0).size(), 65000u);
}

// Alternatives inside a loop can split a text in exponentially many ways; each way out
// of a choice at a position is explored once.
TEST(RegexLongTextTest, NestedChoicesFailInReasonableTime)
{
    // The 'c' stops every start among the letters, so the match is the lone 'b' at offset 20001
    // with zero passes and group 1 unset. Four letters already split into ones and twos in 5 ways,
    // and the number grows exponentially with the length.
    std::string text = std::string(20000, 'a') + "cb";
    Program r(regcomp("(a|aa)*b"));
    ASSERT_EQ(regexec(r.get(), text.c_str()), 1);
    EXPECT_EQ(r->startp[0] - text.c_str(), 20001);
    EXPECT_EQ(groupText(r.get(), 0), "b");
    EXPECT_EQ(r->startp[1], nullptr);

    // The first alternative runs group 2 over all 3000 letters before failing on 'y'. Group 2 must
    // be null again afterwards, since it belongs to an abandoned path; only group 3 took part in
    // the match.
    Program nested(regcomp("^((a|aa)+x|(a|aa)+y)"));
    std::string ys = std::string(3000, 'a') + "y";
    ASSERT_EQ(regexec(nested.get(), ys.c_str()), 1);
    EXPECT_EQ(groupText(nested.get(), 0), ys);
    EXPECT_EQ(groupText(nested.get(), 1), ys);
    EXPECT_EQ(nested->startp[2], nullptr);
    EXPECT_EQ(groupText(nested.get(), 3).back(), 'a');
}

TEST(RegexClassTest, CompileOnceSearchManyTimes)
{
    Regex digits("([0-9]+)");
    ASSERT_TRUE(digits.valid());
    const char* text = "a1b22c333";
    std::vector<std::string> found;
    RegexMatch m;
    int from = 0;
    while (digits.searchFrom(text, from, m)) {
        found.push_back(m.text(text, 1));
        EXPECT_EQ(m.length(0), m.length(1));
        // Offsets count from the start of text, not from the search position, so the end can be
        // passed straight back: 2, 5, then 9. The loop advances because the pattern needs at least
        // one digit; one that can match nothing would find the same place again and again.
        from = m.end[0];
    }
    EXPECT_EQ(found, (std::vector<std::string>{"1", "22", "333"}));
    EXPECT_FALSE(m.has(0));

    // '^' means the place the search starts from.
    Regex start("^b");
    EXPECT_FALSE(start.search("ab", m));
    ASSERT_TRUE(start.searchFrom("ab", 1, m));
    EXPECT_EQ(m.start[0], 1);
    EXPECT_EQ(m.end[0], 2);
    // The pattern has no group 1; asking for it gives false and an empty text.
    EXPECT_FALSE(m.has(1));
    EXPECT_EQ(m.text("ab", 1), "");
}

TEST(RegexClassTest, FailedCompileKeepsTheMessage)
{
    // Comes before the Regex object because its constructor already compiles and shows the
    // message.
    DialogSeam seam;
    seam.expectMessage("Regular expression error: unmatched []").press(IDOK);
    Regex bad("[abc");
    EXPECT_FALSE(bad.valid());
    EXPECT_EQ(bad.error(), "unmatched []");
    RegexMatch m;
    EXPECT_FALSE(bad.search("abc", m));
    // The same object can be compiled again after a failure; success clears the old message and
    // makes searching possible.
    EXPECT_TRUE(bad.compile("b"));
    EXPECT_EQ(bad.error(), "");
    ASSERT_TRUE(bad.search("abc", m));
    EXPECT_EQ(m.start[0], 1);
}

}   // namespace
