/*
 * Checks what a DiceTray reports about the dice it holds: whether they are all alike, how many
 * points the plain six-sided ones count, and what clearing leaves behind. Most tests push rows of
 * Die values into a new tray with fill, in the order written, and then query it. The last one
 * fills its tray by rolling a spec instead.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lang/dicespec.h"
#include "lang/dicetray.h"

namespace {

struct Die {
    int sides, offset, value, kind;
};

void fill(DiceTray& tray, const std::vector<Die>& dice)
{
    for (const Die& d : dice)
        tray.addDie(d.sides, d.offset, d.value, d.kind);
}

TEST(DiceTray, UniformDiceComparesSidesAndOffsetPastSeparators)
{
    const Die sep = {-1, 0, 0, dieNumbered};
    struct Case {
        const char* label;
        std::vector<Die> dice;
        bool alike;
        int sides, offset, kind;
    } cases[] = {
        {"empty", {}, true, 0, 0, 0},
        {"three d6", {{6, 0, 1, 0}, {6, 0, 4, 0}, {6, 0, 6, 0}}, true, 6, 0, dieNumbered},
        {"separators aside", {{6, 0, 1, 0}, sep, {6, 0, 2, 0}}, true, 6, 0, dieNumbered},
        {"a separator first", {sep, {20, 0, 7, 0}}, true, 20, 0, dieNumbered},
        {"cards", {{52, 0, 3, dieCard}, {52, 0, 40, dieCard}}, true, 52, 0, dieCard},
        {"coins", {{2, -1, 0, 0}, {2, -1, 1, 0}}, true, 2, -1, dieNumbered},
        {"d6 and d20", {{6, 0, 1, 0}, sep, {20, 0, 9, 0}}, false, 0, 0, dieNumbered},
        {"same sides, other offset", {{10, 0, 3, 0}, {10, -1, 0, 0}}, false, 0, 0, dieNumbered},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        DiceTray tray;
        fill(tray, c.dice);
        // Starting at -5, a value no case expects, shows that all three outputs are written even
        // for an empty tray or mixed dice.
        int sides = -5, offset = -5, kind = -5;
        EXPECT_EQ(tray.uniformDice(sides, offset, kind), c.alike);
        EXPECT_EQ(sides, c.sides);
        EXPECT_EQ(offset, c.offset);
        EXPECT_EQ(kind, c.kind);
    }
}

TEST(DiceTray, BodyTotalCountsOnlyPlainSixSidedDice)
{
    DiceTray tray;
    // Starts true so that the false below must have come from the call.
    bool any = true;
    EXPECT_EQ(tray.bodyTotal(&any), 0);
    EXPECT_FALSE(any);

    // 1 counts 0, 2 to 5 count 1, 6 counts 2; the d20 and the 0-5 die do not count.
    fill(tray, {{6, 0, 1, 0}, {6, 0, 2, 0}, {6, 0, 5, 0}, {6, 0, 6, 0}, {20, 0, 6, 0}, {6, -1, 5, 0}});
    EXPECT_EQ(tray.bodyTotal(&any), 4);
    EXPECT_TRUE(any);

    DiceTray other;
    fill(other, {{20, 0, 6, 0}});
    EXPECT_EQ(other.bodyTotal(&any), 0);
    EXPECT_FALSE(any);
    EXPECT_EQ(other.bodyTotal(nullptr), 0);
}

TEST(DiceTray, ClearingAsksForANewLayout)
{
    DiceTray tray;
    std::string result;
    ASSERT_TRUE(rollDieSpec("3d6", result, &tray));
    // Set by hand, so that the false after clear() comes from clearing and not from a tray that
    // was never laid out.
    tray.setLaidOut(true);
    tray.clear();
    EXPECT_EQ(tray.size(), 0u);
    EXPECT_FALSE(tray.laidOut());
}

}   // namespace
