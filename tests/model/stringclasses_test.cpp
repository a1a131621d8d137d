/*
 * Pins down the text helpers: a tokenizer, a case-blind set, a growing list, a string builder and
 * two kinds of growing character buffer. The tests feed each helper small inputs and then step
 * over its capacity limits, checking exact sizes as well as content. Growth must keep the text
 * already held, and a refused or failed growth must leave it usable.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "services/exceptions.h"
#include "services/stringclasses.h"
#include "support/dialogseam.h"

namespace {

// Drains a tokenizer until next reports the end, so a test can compare the whole sequence at once.
std::vector<std::string> tokens(const char* text, const char* delimiters, char escape)
{
    StringTokenizer t(text, delimiters, escape);
    std::vector<std::string> out;
    std::string tok;
    while (t.next(tok))
        out.push_back(tok);
    return out;
}

TEST(StringTokenizer, SplitsAtDelimiterRuns)
{
    using V = std::vector<std::string>;
    // A token ends at a delimiter and the whole run after it is skipped, so "a;;b" gives two
    // tokens and "a;" no empty last one. A delimiter at the very start still ends an empty token:
    // ";a;;b;" gives "", "a", "b". With an escape character, an escaped delimiter is plain text, n
    // and r become line feed and carriage return, other characters stand for themselves, and a
    // lone escape at the end is dropped. Escape 0 turns this off.
    struct Case {
        const char* text;
        const char* delimiters;
        char escape;
        V expected;
    } cases[] = {
        {"a;;b", ";", 0, {"a", "b"}},
        {";a", ";", 0, {"", "a"}},
        {"a;", ";", 0, {"a"}},
        {"", ";", 0, {}},
        {";;;", ";", 0, {""}},
        {"a b,c", " ,", 0, {"a", "b", "c"}},
        {"a\\;b;c", ";", '\\', {"a;b", "c"}},
        {"x\\ny", ";", '\\', {"x\ny"}},
        {"x\\ry\\q", ";", '\\', {"x\ryq"}},
        {"ab\\", ";", '\\', {"ab"}},
        {"a\\\\;b", ";", '\\', {"a\\", "b"}},
        {";a;;b;", ";", '\\', {"", "a", "b"}},
        {"a\\;b;c", ";", 0, {"a\\", "b", "c"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.text) + (c.escape ? " escaped" : ""));
        EXPECT_EQ(tokens(c.text, c.delimiters, c.escape), c.expected);
    }
}

TEST(StringTokenizer, CopiesItsTexts)
{
    char text[] = "one,two";
    StringTokenizer t(text, ",", 0);
    // Overwrites the caller's buffer before the first token is read; a tokenizer that kept the
    // pointer would return "xxx".
    strcpy(text, "xxx,yyy");
    std::string tok;
    ASSERT_TRUE(t.next(tok));
    EXPECT_EQ(tok, "one");
    ASSERT_TRUE(t.next(tok));
    EXPECT_EQ(tok, "two");
    EXPECT_FALSE(t.next(tok));
    // Asking again after the end must stay false.
    EXPECT_FALSE(t.next(tok));
}

TEST(StringSet, MembersIgnoreCase)
{
    StringSet set;
    EXPECT_TRUE(set.isEmpty());
    EXPECT_EQ(set.startPosition(), nullptr);
    set.add("C:\\Sheets\\Hero.chr");
    set.add("c:\\sheets\\HERO.CHR");
    set.add("Other");
    EXPECT_EQ(set.count(), 2);
    EXPECT_FALSE(set.isEmpty());
    EXPECT_TRUE(set.contains("c:\\SHEETS\\hero.chr"));
    EXPECT_TRUE(set.contains("OTHER"));
    EXPECT_FALSE(set.contains("Another"));

    std::set<std::string> seen;
    std::string member;
    // nextMember hands out the member and moves pos on, setting it to null after the last one,
    // which ends the loop. The members are gathered in a std::set so that their order doesn't
    // matter.
    for (StringSet::Position pos = set.startPosition(); pos;) {
        set.nextMember(pos, member);
        seen.insert(member);
    }
    // Members come back in lower case, whatever spelling was added.
    EXPECT_EQ(seen, (std::set<std::string>{"c:\\sheets\\hero.chr", "other"}));

    set.remove("OtHeR");
    EXPECT_FALSE(set.contains("other"));
    EXPECT_EQ(set.count(), 1);
    set.clear();
    EXPECT_TRUE(set.isEmpty());
}

TEST(StringList, UniqueListKeepsOneCopyOfCaseVariants)
{
    // The second argument switches on the dropping of duplicates; the first is the starting
    // capacity.
    StringList unique(10, 1);
    unique.add("Abc");
    unique.add("abc");
    unique.add("ABC");
    unique.add("abd");
    ASSERT_EQ(unique.count(), 2);
    // The first spelling added wins; later variants don't replace it.
    EXPECT_STREQ(unique.at(0), "Abc");
    EXPECT_STREQ(unique.at(1), "abd");

    StringList plain(10, 0);
    plain.add("Abc");
    plain.add("abc");
    EXPECT_EQ(plain.count(), 2);
}

TEST(StringList, GrowsByAQuarterAndOwnsCopies)
{
    StringList list(10, 0);
    char text[8];
    for (int i = 0; i < 11; i++) {
        snprintf(text, sizeof text, "t%d", i);
        ASSERT_TRUE(list.add(text));
    }
    EXPECT_EQ(list.count(), 11);
    // The eleventh item overflows 10 places, and a quarter of 10 in whole numbers is 2, giving 12.
    EXPECT_EQ(list.capacity(), 12);
    EXPECT_STREQ(list.at(10), "t10");
    EXPECT_STREQ(list.at(3), "t3");   // copies, not the caller's buffer
    // Bounded by the count, not the capacity: place 11 exists but is unused, so it reads as null.
    EXPECT_EQ(list.at(11), nullptr);
    EXPECT_EQ(list.at(-1), nullptr);
    list.add("x");
    list.add("y");
    // "x" fills the twelfth place and "y" forces the next step, 12 + 3 = 15.
    EXPECT_EQ(list.capacity(), 15);

    StringList tiny(1, 0);
    tiny.add("a");
    tiny.add("b");
    // A quarter of 1 rounds down to 0, so growth has to add at least one place.
    EXPECT_EQ(tiny.capacity(), 2);
    tiny.clear();
    EXPECT_EQ(tiny.count(), 0);
    tiny.add("c");
    EXPECT_STREQ(tiny.at(0), "c");
}

TEST(StringList, SortsWithoutRegardToCase)
{
    const char* input[] = {"delta", "Alpha", "charlie", "Bravo"};
    struct Case {
        int ascending, variant;
        std::vector<std::string> order;
    } cases[] = {
        {1, 1, {"Alpha", "Bravo", "charlie", "delta"}},
        {1, 0, {"Alpha", "Bravo", "charlie", "delta"}},
        {0, 1, {"delta", "charlie", "Bravo", "Alpha"}},
    };
    for (const auto& c : cases) {
        // Labels a failure with both arguments in one number: 11, 10 or 1.
        SCOPED_TRACE(c.ascending * 10 + c.variant);
        StringList list(10, 0);
        for (const char* s : input)
            list.add(s);
        list.sort(c.ascending, c.variant);
        std::vector<std::string> got;
        for (int i = 0; i < list.count(); i++)
            got.push_back(list.at(i));
        EXPECT_EQ(got, c.order);
    }
}

TEST(StringBuilder, AppendsPiecesAndFinishes)
{
    StringBuilder b;
    EXPECT_EQ(b.str(), "");
    // Empty and null pieces add nothing and don't break the chain.
    b.append("abc").append("").append(nullptr).append("def");
    b.appendChar('!');
    std::string expected = "abcdef!";
    // Many small pieces cross the held buffer's capacity several times.
    for (int i = 0; i < 500; i++) {
        b.appendChar(static_cast<char>('a' + i % 26));
        expected += static_cast<char>('a' + i % 26);
        if (i % 50 == 0) {
            b.append("<long piece of text, longer than the spare room of sixty-four characters!>");
            expected += "<long piece of text, longer than the spare room of sixty-four characters!>";
        }
    }
    b.finish();
    EXPECT_EQ(b.str(), expected);
    EXPECT_EQ(b.str().size(), expected.size());

    // Appending after finish goes on from the built text.
    b.append("+");
    // No second finish here: str also delivers text appended since the last one.
    EXPECT_EQ(b.str(), expected + "+");

    b.clear();
    b.appendChar('z');
    EXPECT_EQ(b.str(), "z");
    b.clear();
    EXPECT_EQ(b.str(), "");

    b.fromText("start");
    b.append(" end");
    EXPECT_EQ(b.str(), "start end");
}

// A 32-bit process cannot hold more than its address space: appending large pieces
// must end in IOException 2 with the text built so far intact.
TEST(StringBuilder, ThrowsIOExceptionWhenItCannotGrow)
{
    // 128 MB a piece, so 40 pieces make 5 GB, more than a 32-bit address space, and the loop must
    // end by the exception.
    const size_t chunk = 128u << 20;
    std::string piece(chunk, 'k');
    StringBuilder b;
    int appended = 0;
    bool thrown = false;
    for (int i = 0; i < 40 && !thrown; i++) {
        try {
            b.append(piece.c_str());
            // Reached only when append returned, so the piece that threw isn't counted.
            appended++;
        } catch (IOException e) {
            thrown = true;
            EXPECT_EQ(e, 2);
        }
    }
    // Gives the 128 MB piece back before the checks, while the builder still holds its large text.
    piece = std::string();
    ASSERT_TRUE(thrown);
    const std::string& text = b.str();
    // A whole multiple of the piece size shows that the failed append left no partial piece
    // behind.
    EXPECT_EQ(text.size(), appended * chunk);
    EXPECT_EQ(text.find_first_not_of('k'), std::string::npos);
    b.clear();
    b.append("small");
    EXPECT_EQ(b.str(), "small");
}

TEST(GlobalTextBuffer, GrowsBy256AndStaysTerminated)
{
    GlobalTextBuffer* g = newGlobalTextBuffer();
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->capacity, 512);
    EXPECT_EQ(g->length, 0);
    // GlobalAlloc may round a block up, so its size is only bounded from below.
    EXPECT_GE(GlobalSize(g->handle), 512u);
    for (int i = 0; i < 512; i++)
        EXPECT_EQ(g->text[i], 0) << i;

    std::string expected;
    // 511 characters and the terminator use exactly 512 bytes; the next character is the one that
    // needs another 256.
    for (int i = 0; i < 511; i++) {
        ASSERT_TRUE(appendGlobalTextChar(g, 'a'));
        expected += 'a';
    }
    EXPECT_EQ(g->capacity, 512);   // the last character and the terminator fill it
    ASSERT_TRUE(appendGlobalTextChar(g, 'b'));
    expected += 'b';
    EXPECT_EQ(g->capacity, 768);
    EXPECT_EQ(g->length, 512);
    EXPECT_STREQ(g->text, expected.c_str());
    EXPECT_EQ(g->text[767], 0);   // the added room is zeroed

    std::string big(600, 'x');
    ASSERT_TRUE(appendGlobalText(g, big.c_str()));
    expected += big;
    // 512 + 600 characters and the terminator need 1113 bytes; 1024 is too small, so capacity goes
    // from 768 to 1280.
    EXPECT_EQ(g->capacity, 512 + 256 * 3);
    EXPECT_EQ(g->length, 1112);
    EXPECT_STREQ(g->text, expected.c_str());

    resetGlobalTextBuffer(g);
    EXPECT_EQ(g->length, 0);
    // Reset clears the whole block, not just the first byte, and keeps the capacity.
    for (int i = 0; i < g->capacity; i++)
        ASSERT_EQ(g->text[i], 0) << i;
    ASSERT_TRUE(appendGlobalText(g, "again"));
    EXPECT_STREQ(g->text, "again");
    freeGlobalTextBuffer(g);
    freeGlobalTextBuffer(nullptr);
}

TEST(GlobalTextBuffer, PrintKeepsTheWholeFormattedText)
{
    GlobalTextBuffer* g = newGlobalTextBuffer();
    ASSERT_NE(g, nullptr);
    ASSERT_TRUE(printGlobalTextBuffer(g, "%s=%d;", "level", 7));
    EXPECT_STREQ(g->text, "level=7;");
    EXPECT_EQ(g->length, 8);

    // Longer than the free space and than one growth step: nothing is cut off.
    std::string name(1000, 'n');
    // The 1002 new characters follow the 8 already there: printing appends, and with the
    // terminator needs 1011 bytes.
    ASSERT_TRUE(printGlobalTextBuffer(g, "[%s]", name.c_str()));
    std::string expected = "level=7;[" + name + "]";
    EXPECT_EQ(g->length, static_cast<int>(expected.size()));
    EXPECT_STREQ(g->text, expected.c_str());
    EXPECT_LT(g->length, g->capacity);
    freeGlobalTextBuffer(g);
}

TEST(GrowTextBuffer, AllocatesGrowsAndRefusesPast65000)
{
    char* buf = nullptr;
    int size = 0;
    // The last two arguments are the bytes in use and the bytes wanted on top. A null buffer is
    // allocated at exactly the wanted size, without spare room.
    ASSERT_NE(growTextBuffer(&buf, &size, 0, 100), nullptr);
    EXPECT_EQ(size, 100);
    for (int i = 0; i < size; i++)
        ASSERT_EQ(buf[i], 0);
    strcpy(buf, "kept");

    // Room enough: nothing changes.
    char* same = buf;
    // 50 + 50 just fits in 100, so the same pointer comes back.
    EXPECT_EQ(growTextBuffer(&buf, &size, 50, 50), same);
    EXPECT_EQ(size, 100);

    // 60 + 50 exceeds 100, so the old size grows by the 50 wanted and 128 spare, giving 278.
    ASSERT_NE(growTextBuffer(&buf, &size, 60, 50), nullptr);
    EXPECT_EQ(size, 100 + 50 + 128);
    EXPECT_STREQ(buf, "kept");

    // Chosen to land on a round size: 278 + 63594 + 128 = 64000.
    ASSERT_NE(growTextBuffer(&buf, &size, size, 64000 - 128 - size), nullptr);
    EXPECT_EQ(size, 64000);
    char* before = buf;
    // Growing would take 64000 + 1000 + 128 = 65128 bytes. The refusal returns null but leaves
    // pointer, size and text alone, so the caller still owns the old buffer and must free it.
    EXPECT_EQ(growTextBuffer(&buf, &size, 64000, 1000), nullptr);
    EXPECT_EQ(buf, before);
    EXPECT_EQ(size, 64000);
    EXPECT_STREQ(buf, "kept");
    free(buf);
}

}   // namespace
