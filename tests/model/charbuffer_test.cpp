/*
 * Checks a growing text buffer: its contents, its length and the exact capacity after creation and
 * growth. Appends return 1 on success and 0 when refused, and a refused append must leave the
 * buffer as it was. The tests build the expected text alongside in a std::string and compare the
 * two.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "model/charbuffer.h"

namespace {

TEST(CharBuffer, StartsEmptyOrWithACopy)
{
    CharBuffer* empty = newCharBuffer(nullptr);
    ASSERT_NE(empty, nullptr);
    EXPECT_STREQ(getCharBufferText(empty), "");
    EXPECT_EQ(empty->length, 0);
    EXPECT_EQ(empty->capacity, 64);
    freeCharBuffer(empty);

    char source[] = "hello";
    CharBuffer* b = newCharBuffer(source);
    ASSERT_NE(b, nullptr);
    // Changing the source afterwards shows that the buffer holds its own copy.
    source[0] = 'j';
    EXPECT_STREQ(getCharBufferText(b), "hello");
    EXPECT_EQ(b->length, 5);
    EXPECT_EQ(b->capacity, 5 + 64);
    freeCharBuffer(b);
    freeCharBuffer(nullptr);
}

TEST(CharBuffer, HundredCharactersOneByOne)
{
    CharBuffer* b = newCharBuffer(nullptr);
    ASSERT_NE(b, nullptr);
    std::string expected;
    for (int i = 0; i < 100; i++) {
        // The letters change from one step to the next, so a lost or doubled character would show
        // in the comparison.
        char c = static_cast<char>('A' + i % 26);
        ASSERT_EQ(appendCharBufferChar(b, c), 1);
        expected += c;
    }
    EXPECT_EQ(b->length, 100);
    EXPECT_EQ(strlen(getCharBufferText(b)), 100u);
    EXPECT_EQ(getCharBufferText(b), expected);
    // 64 bytes, then at length 63 grown by 64 + 128.
    EXPECT_EQ(b->capacity, 64 + 64 + 128);
    freeCharBuffer(b);
}

TEST(CharBuffer, AppendsTextsAndBytes)
{
    CharBuffer* b = newCharBuffer("ab");
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(appendCharBufferText(b, "cd"), 1);
    // The count decides, not the terminator: just "ef" is taken.
    EXPECT_EQ(appendCharBufferBytes(b, "efgh", 2), 1);
    EXPECT_STREQ(getCharBufferText(b), "abcdef");

    // A count of 0 succeeds without a change, while a negative one is refused.
    struct Case {
        int count;
        int result;
    } cases[] = {{0, 1}, {-1, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.count);
        EXPECT_EQ(appendCharBufferBytes(b, "zz", c.count), c.result);
        EXPECT_STREQ(getCharBufferText(b), "abcdef");
        EXPECT_EQ(b->length, 6);
    }
    EXPECT_EQ(appendCharBufferText(b, nullptr), 1);
    EXPECT_EQ(appendCharBufferText(b, ""), 1);
    EXPECT_STREQ(getCharBufferText(b), "abcdef");

    // A piece larger than the spare room: grown by its count + 64 + 128.
    int capacity = b->capacity;
    std::string piece(200, 'p');
    EXPECT_EQ(appendCharBufferText(b, piece.c_str()), 1);
    EXPECT_EQ(b->capacity, capacity + 200 + 64 + 128);
    EXPECT_EQ(getCharBufferText(b), "abcdef" + piece);
    freeCharBuffer(b);
}

TEST(CharBuffer, RefusesToPass65000Bytes)
{
    CharBuffer* b = newCharBuffer(nullptr);
    ASSERT_NE(b, nullptr);
    std::string block(1000, 'b');
    std::string expected;
    int refused = 0;
    // A hundred blocks would be 100000 bytes, so the refusal must come before the loop runs out.
    for (int i = 0; i < 100 && !refused; i++) {
        int capacity = b->capacity;
        if (appendCharBufferText(b, block.c_str())) {
            expected += block;
            continue;
        }
        refused = 1;
        // Refused only because the grown buffer would pass 65000 bytes.
        EXPECT_LE(capacity, 65000);
        EXPECT_GT(capacity + 1000 + 64 + 128, 65000);
        // The refused append must not have changed the capacity either.
        EXPECT_EQ(b->capacity, capacity);
    }
    ASSERT_EQ(refused, 1);
    EXPECT_EQ(b->length, static_cast<int>(expected.size()));
    EXPECT_EQ(getCharBufferText(b), expected);
    // What still fits goes in.
    EXPECT_EQ(appendCharBufferChar(b, '!'), 1);
    EXPECT_EQ(getCharBufferText(b), expected + "!");
    freeCharBuffer(b);
}

}   // namespace
