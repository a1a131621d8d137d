/*
 * Builds texts by appending strings, characters and other builders, and checks that reading the
 * text closes the builder. The second test removes each "##" pair from a string in place.
 */
#include <gtest/gtest.h>

#include "items/textbuilder.h"

namespace {

TEST(TextBuilder, AppendsGrowsAndCloses)
{
    TextBuilder text;
    EXPECT_EQ(text.text(), "");
    text.append("abc");
    EXPECT_TRUE(text.isOpen());
    EXPECT_EQ(text.capacity(), 64u);   // an empty text opens with 64
    std::string big(100, 'x');
    text.append(big);
    // 3 + 100 characters are needed, and integer division makes half as much again 154.
    EXPECT_EQ(text.capacity(), (103u * 3) / 2);
    text.appendChar('!');
    EXPECT_EQ(text.length(), 104u);
    EXPECT_EQ(text.text(), "abc" + big + "!");
    EXPECT_FALSE(text.isOpen());

    TextBuilder other("12");
    other.append(text);
    EXPECT_EQ(other.text().substr(0, 5), "12abc");
    other.clear();
    EXPECT_EQ(other.text(), "");
    other = "new";
    // Source and target are one buffer here, which growth must not disturb.
    other.append(other);
    EXPECT_EQ(other.text(), "newnew");
}

TEST(TextBuilder, RemovesTokenPaste)
{
    const std::pair<const char*, const char*> cases[] = {
        {"A##B", "AB"}, {"##", ""}, {"a#b", "a#b"}, {"###", "#"}, {"x####y", "xy"}, {"", ""},
    };
    for (auto& c : cases) {
        std::string s = c.first;
        removeTokenPaste(s);
        EXPECT_EQ(s, c.second) << c.first;
    }
}

}   // namespace
