// Text properties own their tab stops and vertical lines: copies are deep and a freed
// record is an empty one.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "model/textproperties.h"
#include "support/dialogseam.h"

namespace {

TextProperties withTabs(int count)
{
    TextProperties props{};
    strcpy(props.faceName, "Garamond");
    props.fontSize = 240;
    props.tabCount = (short)count;
    props.tabs = static_cast<TabStop*>(calloc((size_t)count, sizeof(TabStop)));
    for (int i = 0; i < count; i++)
        props.tabs[i] = TabStop{(short)(720 * (i + 1)), (short)(i % 4)};
    return props;
}

}   // namespace

TEST(TextProperties, CopiesOwnTheirArrays)
{
    TextProperties source = withTabs(3);
    TextProperties copy{};
    ASSERT_TRUE(copyTextProperties(&copy, &source));
    EXPECT_STREQ(copy.faceName, "Garamond");
    EXPECT_EQ(copy.fontSize, 240);
    ASSERT_EQ(copy.tabCount, 3);
    ASSERT_NE(copy.tabs, nullptr);
    EXPECT_NE(copy.tabs, source.tabs);
    EXPECT_EQ(copy.tabs[2].position, 2160);
    EXPECT_EQ(copy.tabs[2].kind, 2);
    EXPECT_EQ(copy.vlines, nullptr);
    EXPECT_EQ(copy.vlineCount, 0);

    freeTextProperties(&copy);
    EXPECT_EQ(copy.tabs, nullptr);
    EXPECT_EQ(copy.tabCount, 0);
    EXPECT_EQ(source.tabCount, 3);
    EXPECT_EQ(source.tabs[0].position, 720);

    // Copying over a record with arrays of its own replaces them.
    source.vlineCount = 2;
    source.vlines = static_cast<VerticalLine*>(calloc(2, sizeof(VerticalLine)));
    source.vlines[1] = VerticalLine{20, -1440};
    TextProperties target = withTabs(5);
    ASSERT_TRUE(copyTextProperties(&target, &source));
    EXPECT_EQ(target.tabCount, 3);
    ASSERT_EQ(target.vlineCount, 2);
    EXPECT_NE(target.vlines, source.vlines);
    EXPECT_EQ(target.vlines[1].position, -1440);
    freeTextProperties(&target);
    freeTextProperties(&source);
}

TEST(TextProperties, AFreedRecordCopiesAsAnEmptyOne)
{
    TextProperties source = withTabs(2);
    freeTextProperties(&source);
    EXPECT_EQ(source.tabCount, 0);
    EXPECT_EQ(source.vlineCount, 0);
    EXPECT_STREQ(source.faceName, "Garamond");   // only the arrays go

    // A count that outlived its array (a record freed elsewhere) is never read past.
    source.tabCount = 4;
    source.vlineCount = 3;
    TextProperties copy{};
    ASSERT_TRUE(copyTextProperties(&copy, &source));
    EXPECT_EQ(copy.tabs, nullptr);
    EXPECT_EQ(copy.tabCount, 0);
    EXPECT_EQ(copy.vlines, nullptr);
    EXPECT_EQ(copy.vlineCount, 0);

    freeTextProperties(nullptr);
    TextProperties self = withTabs(1);
    EXPECT_TRUE(copyTextProperties(&self, &self));
    EXPECT_EQ(self.tabCount, 1);
    ASSERT_NE(self.tabs, nullptr);
    EXPECT_EQ(self.tabs[0].position, 720);
    freeTextProperties(&self);
}

TEST(TextProperties, AFailedCopyReportsAndLeavesNoArray)
{
    // More vertical lines than memory holds: the copy is refused with the message.
    TextProperties source{};
    source.vlineCount = 0x3FFFFFFF;
    source.vlines = reinterpret_cast<VerticalLine*>(&source);   // never read: the allocation fails first
    TextProperties copy = withTabs(2);
    DialogSeam seam;
    seam.expectMessage("Insufficient memory.").press(IDOK);
    EXPECT_FALSE(copyTextProperties(&copy, &source));
    EXPECT_EQ(copy.vlines, nullptr);
    EXPECT_EQ(copy.vlineCount, 0);
    EXPECT_EQ(copy.tabs, nullptr);
    EXPECT_EQ(copy.tabCount, 0);
}
