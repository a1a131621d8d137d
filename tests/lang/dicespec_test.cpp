/*
 * Rolls dice specifications given as text and checks the outcome against the dice themselves. A
 * roll is random, so most tests pass a DiceTray that collects each die and recompute from it the
 * sum, count or comparison that the result text should show. Seeds are set before the random
 * series, which makes their ranges and frequencies repeatable. A refused specification returns
 * false after one message, which has to be queued in a DialogSeam before the roll, and may leave
 * the results finished so far in the text. The last tests call the formatting of a die value and
 * the rolling of one set of dice directly.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "lang/dicespec.h"
#include "services/random.h"
#include "support/dialogseam.h"

namespace {

// Each separator found ends a part, so n separators give n + 1 parts, empty ones included, and an
// empty text gives one empty part. The separator must not be empty: the search position would
// never advance.
std::vector<std::string> splitText(const std::string& text, const std::string& by)
{
    std::vector<std::string> parts;
    size_t from = 0;
    for (;;) {
        size_t at = text.find(by, from);
        parts.push_back(text.substr(from, at == std::string::npos ? std::string::npos : at - from));
        if (at == std::string::npos)
            return parts;
        from = at + by.size();
    }
}

int toInt(const std::string& s)
{
    char* end = nullptr;
    long v = std::strtol(s.c_str(), &end, 10);
    // The whole text has to be a number, so a list such as 2,1 or an empty result is reported as a
    // failure. The function still returns what strtol read, and the caller continues.
    EXPECT_TRUE(!s.empty() && *end == '\0') << "not a number: \"" << s << "\"";
    return (int)v;
}

// Rolls a specification that must succeed without any message.
std::string roll(const char* spec, DiceTray* tray = nullptr)
{
    // Starts with a text that no roll produces, so a specification that left the result untouched
    // would be noticed, even where an empty result is expected.
    std::string result = "old";
    EXPECT_TRUE(rollDieSpec(spec, result, tray)) << spec;
    return result;
}

// Sums the dice from position from up to but not including to; an end past the tray is cut to its
// size, so the defaults take the whole tray.
int traySum(const DiceTray& tray, size_t from = 0, size_t to = SIZE_MAX)
{
    int sum = 0;
    for (size_t i = from; i < std::min(to, tray.size()); i++)
        sum += tray.at(i).value;
    return sum;
}

// Specifications whose result does not depend on the dice.
TEST(DieSpecTest, FixedResults)
{
    struct Case {
        const char* spec;
        const char* result;
    };
    // Groups separated by ; are shown with "; " and repetitions with ",". The repeat count covers
    // all groups after it, so 2*1;2 gives 1; 2,1; 2. A fraction divides the sides: 3/6d6 is three
    // dice of 6 / 6 = 1 side. For saturation, 32767 x 32767 = 1073676289 still fits an int, and
    // tripling it does not.
    const Case cases[] = {
        {"1+2x3", "9"},   // left to right, no precedence
        {"10-3-2", "5"},
        {"4X5", "20"},
        {"2>1", "1"},
        {"2>=3", "0"},
        {"3>=3", "1"},
        {"3<4", "1"},
        {"3<=2", "0"},
        {"5=5", "1"},
        {"3<>3", "0"},
        {"3#4", "1"},
        {" 3 + 4 ", "7"},
        {"7abc", "7"},   // text after the last term is ignored
        {"", "0"},
        {"1;2;3", "1; 2; 3"},
        {"3*2", "2,2,2"},
        {"2*1;2", "1; 2,1; 2"},
        {"0*3d6", ""},
        {"1/6d6", "1"},   // a die of one side
        {"3/6d6", "3"},
        {"32767", "32767"},
        {"32767x32767x3", "2147483647"},   // saturates instead of wrapping
        {"0-32767x32767x3", "-2147483648"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.spec);
        EXPECT_EQ(roll(c.spec), c.result);
    }
}

// One refused specification with the box it must raise. The texts are std::string because one of
// them is put together at run time. A null partial means the text left behind depends on the dice
// and is not compared.
struct ErrorCase {
    std::string spec;
    const char* title;
    std::string message;
    const char* partial;   // the result text left behind
};

TEST(DieSpecTest, RefusedSpecificationsShowTheirMessage)
{
    const std::string fraction = "Fractions in die specifications can only be used for dice: for example, 1/2d6.";
    const std::string tooLarge = "Die values cannot be greater than 32767.";
    // The size limit applies wherever a number stands, also after ! and ~. Leading zeros after d
    // raise the size tenfold each, so d00000 means 100000 sides. Groups finished before the bad
    // one stay in the result together with their separator, as 2; 3; shows. Nested repeat counts
    // multiply, which takes 32767*32767*1 far past its limit.
    const ErrorCase cases[] = {
        {"40000", "Number Too Large", tooLarge, ""},
        {"3d6!40000", "Number Too Large", tooLarge, ""},
        {"3d6~40000", "Number Too Large", tooLarge, ""},
        {"2d6+99999999999999999999", "Number Too Large", tooLarge, ""},
        {"d00000", "Number Too Large", tooLarge, ""},                     // 100000 sides
        {"d" + std::string(40, '0'), "Number Too Large", tooLarge, ""},   // would wrap to 0 sides
        {"7:6d6", "Illegal Die Specification", "Number of dice to total is greater than dice rolled.", ""},
        {"3:1001d6", "Too Many Dice", "More than 1000 dice may not be rolled.", ""},
        {"3:6", "Illegal Die Specification", "Die size missing after dice to total and dice to roll.", ""},
        {"1/2c6", "Illegal Die Specification", fraction, ""},
        {"6/2", "Illegal Die Specification", fraction, ""},
        {"3:4/2x6", "Illegal Die Specification", fraction, ""},
        {"s6=6x6", "Illegal Die Specification",
         "Stres operation must be + or *. Stress die must be in format: sN=V[+*]M.", ""},
        {"s6=6", "Illegal Die Specification", "Stress die must be in format: sN=V[+*]M.", ""},
        {"2;3;40000", "Number Too Large", tooLarge, "2; 3; "},
        {"2*5;7:6d6", "Illegal Die Specification", "Number of dice to total is greater than dice rolled.", "5; "},
        {"4*32767d6", "Too Many Dice", "More than 100000 dice may not be rolled in one specification.", nullptr},
        {"32767*32767*1", "Too Many Dice", "A die specification may not be repeated more than 100000 times.", nullptr},
    };
    for (const ErrorCase& c : cases) {
        // The trace is cut to 30 characters because one specification is a long run of zeros.
        SCOPED_TRACE(c.spec.substr(0, 30));
        DialogSeam seam;
        seam.expectMessage(c.message).press(IDOK);
        std::string result = "old";
        DiceTray tray;
        EXPECT_FALSE(rollDieSpec(c.spec.c_str(), result, &tray));
        // Stops this test if the count is wrong, since the next lines read the first message.
        ASSERT_EQ(seam.messages().size(), 1u);
        // Compared in full here, because the seam also accepts an expected text that is just a
        // part of the message, as the next test uses it.
        EXPECT_EQ(seam.messages()[0].text, c.message);
        EXPECT_EQ(seam.messages()[0].title, c.title);
        if (c.partial) {
            EXPECT_EQ(result, c.partial);
        }
    }
}

TEST(DieSpecTest, DiceLimitsCountWholeEvaluation)
{
    // Three repetitions fit in the budget; their results are kept when the fourth fails.
    DialogSeam seam;
    // Three repetitions roll 3 x 32767 = 98301 dice, and a fourth would bring the total to 131068.
    seam.expectMessage("More than 100000 dice may not be rolled").press(IDOK);
    std::string result;
    DiceTray tray;
    EXPECT_FALSE(rollDieSpec("4*32767d6", result, &tray));
    // Three parts also mean that no comma was left behind for the repetition that failed, as that
    // would add an empty fourth part.
    EXPECT_EQ(splitText(result, ",").size(), 3u);
    EXPECT_EQ(tray.size(), 3u * 32767u);

    // A new evaluation starts with a fresh budget.
    seedRandom(5);
    // Rolls 98301 dice again, which could not succeed if the count of the failed evaluation were
    // carried over.
    std::string again = roll("3*32767d2");
    EXPECT_EQ(splitText(again, ",").size(), 3u);
}

// A die shows offset + 1 to offset + sides. So d0 with 10 sides and offset -1 gives 0 to 9, and
// each die of 4dF, with 3 sides and offset -2, gives -1 to 1, which makes -4 to 4 for the four. A
// missing or zero count rolls one die, and a bare d has six sides.
TEST(DieSpecTest, PlainDiceStayInTheirRange)
{
    struct Case {
        const char* spec;
        int dice;   // dice in the tray
        int sides, offset;
        int low, high;   // every result
    };
    const Case cases[] = {
        {"3d6", 3, 6, 0, 3, 18},
        {"d", 1, 6, 0, 1, 6},
        {"0d6", 1, 6, 0, 1, 6},
        {"D20", 1, 20, 0, 1, 20},
        {"d0", 1, 10, -1, 0, 9},
        {"d00", 1, 100, -1, 0, 99},
        {"d1", 1, 2, -1, 0, 1},
        {"d05", 1, 5, -1, 0, 4},
        {"4dF", 4, 3, -2, -4, 4},
        {"1/2d6", 1, 3, 0, 1, 3},
        {"2d32767", 2, 32767, 0, 2, 65534},
    };
    seedRandom(99);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.spec);
        std::set<int> seen;
        for (int i = 0; i < 3000; i++) {
            DiceTray tray;
            int v = toInt(roll(c.spec, &tray));
            ASSERT_GE(v, c.low);
            ASSERT_LE(v, c.high);
            ASSERT_EQ(tray.size(), (size_t)c.dice);
            for (size_t d = 0; d < tray.size(); d++) {
                EXPECT_EQ(tray.at(d).sides, c.sides);
                EXPECT_EQ(tray.at(d).offset, c.offset);
                EXPECT_EQ(tray.at(d).kind, dieNumbered);
            }
            EXPECT_EQ(traySum(tray), v);
            seen.insert(v);
        }
        // Small ranges are covered end to end.
        if (c.high - c.low < 100) {
            // The set is sorted, so its first and last values are the extremes that came up. In
            // 3000 rolls even the rarest, a 3 or an 18 on 3d6 at 1 in 216, is expected about 14
            // times. The range of 2d32767 is far too wide for this and is left out.
            EXPECT_EQ(*seen.begin(), c.low);
            EXPECT_EQ(*seen.rbegin(), c.high);
        }
    }
}

TEST(DieSpecTest, DieFacesAreEvenlyLikely)
{
    seedRandom(2024);
    // With 6000 rolls each face is expected 1000 times. The standard deviation is about 29, so the
    // margin of 150 is roughly five of them: wide enough for chance, narrow enough to show a
    // biased die.
    int counts[6] = {};
    for (int i = 0; i < 6000; i++)
        counts[toInt(roll("d6")) - 1]++;
    for (int face = 0; face < 6; face++) {
        SCOPED_TRACE(face + 1);
        EXPECT_GT(counts[face], 850);
        EXPECT_LT(counts[face], 1150);
    }
    double total = 0;
    for (int i = 0; i < 2000; i++)
        total += toInt(roll("3d6"));
    // Three dice average 3 x 3.5 = 10.5. Over 2000 rolls the mean strays by about 0.07, well
    // inside the tolerance.
    EXPECT_NEAR(total / 2000, 10.5, 0.4);
}

TEST(DieSpecTest, BlanksAndTrailingTextChangeNothing)
{
    for (const char* other : {"3 d 6", "3d6abc", " 3d 6 "}) {
        SCOPED_TRACE(other);
        seedRandom(77);
        std::string plain = roll("3d6");
        // Seeding again with the same number repeats the same dice, so the two texts can differ
        // just through the way the specification is read.
        seedRandom(77);
        EXPECT_EQ(roll(other), plain);
    }
}

TEST(DieSpecTest, KeepHighestSumsTheBestDice)
{
    seedRandom(3);
    for (int i = 0; i < 500; i++) {
        DiceTray tray;
        int v = toInt(roll("4:6d6", &tray));
        ASSERT_EQ(tray.size(), 6u);
        // The tray must be in falling order, because the check below takes its first four dice to
        // be the ones that were kept.
        for (size_t d = 1; d < tray.size(); d++)
            ASSERT_GE(tray.at(d - 1).value, tray.at(d).value);
        EXPECT_EQ(v, traySum(tray, 0, 4));
    }
    DiceTray tray;
    // Keeping all dice at the limit of 1000 is allowed, and as each shows at least 1 the sum
    // cannot be lower than 1000.
    EXPECT_GE(toInt(roll("1000:1000d6", &tray)), 1000);
    EXPECT_EQ(tray.size(), 1000u);
    // The fraction gives three dice of 6 / 2 = 3 sides, and keeping the best one cannot give more
    // than 3.
    EXPECT_EQ(toInt(roll("1:3/2d6")) <= 3, true);
}

TEST(DieSpecTest, ComparisonsAndCountsFollowTheDice)
{
    seedRandom(11);
    // Indexed by the 0 or 1 of the comparison; without it the test would also pass if one of the
    // outcomes never came up.
    bool sawBoth[2] = {};
    for (int i = 0; i < 400; i++) {
        DiceTray tray;
        // Comparisons work on the total of the dice, whereas the counts further down look at each
        // die on its own.
        int v = toInt(roll("2d6>=7", &tray));
        EXPECT_EQ(v, traySum(tray) >= 7 ? 1 : 0);
        sawBoth[v] = true;

        DiceTray t2;
        int unequal = toInt(roll("3d6#10", &t2));
        EXPECT_EQ(unequal, traySum(t2) != 10 ? 1 : 0);

        DiceTray t3;
        // Each ! adds one for every die that reaches its number, so with 7 and 10 an 8 counts once
        // and a 10 twice. Dice of 8, 10 and 3 would give 3.
        int sevens = toInt(roll("2d10!7!10", &t3));
        int expected = 0;
        for (size_t d = 0; d < t3.size(); d++)
            expected += (t3.at(d).value >= 7) + (t3.at(d).value >= 10);
        EXPECT_EQ(sevens, expected);

        DiceTray t4;
        // ~ counts the dice that show exactly the given number.
        int sixes = toInt(roll("3d6~6", &t4));
        expected = 0;
        for (size_t d = 0; d < t4.size(); d++)
            expected += t4.at(d).value == 6;
        EXPECT_EQ(sixes, expected);
    }
    EXPECT_TRUE(sawBoth[0] && sawBoth[1]);
    // A ten counts twice.
    int twice = 0;
    // Ends at the first roll that counts two. A ten comes up once in ten rolls, so 200 misses in a
    // row are practically impossible.
    for (int i = 0; i < 200 && twice == 0; i++)
        twice = toInt(roll("1d10!7!10")) == 2;
    EXPECT_TRUE(twice);
}

TEST(DieSpecTest, GroupsAndRepeatsSeparateTheirResults)
{
    seedRandom(8);
    DiceTray tray;
    std::string result = roll("3d6;1d20", &tray);
    std::vector<std::string> parts = splitText(result, "; ");
    ASSERT_EQ(parts.size(), 2u);
    // Three dice, one entry that marks the border between the groups, and one die. The marker has
    // -1 sides, so code that walks a tray must not treat each entry as a die.
    ASSERT_EQ(tray.size(), 5u);
    EXPECT_EQ(toInt(parts[0]), traySum(tray, 0, 3));
    EXPECT_EQ(tray.at(3).sides, -1);
    EXPECT_EQ(tray.at(4).sides, 20);
    EXPECT_EQ(toInt(parts[1]), tray.at(4).value);

    DiceTray six;
    std::vector<std::string> sums = splitText(roll("6*3d6", &six), ",");
    ASSERT_EQ(sums.size(), 6u);
    // Repetitions leave no marker in the tray, so the dice of result i are the three from i * 3
    // onwards.
    ASSERT_EQ(six.size(), 18u);
    for (size_t i = 0; i < 6; i++)
        EXPECT_EQ(toInt(sums[i]), traySum(six, i * 3, i * 3 + 3));
}

// All three letters draw without repeating a value: p lists cards, u lists numbers and c adds the
// drawn values up.
TEST(DieSpecTest, DistinctValuesAndCards)
{
    seedRandom(21);
    for (int i = 0; i < 200; i++) {
        DiceTray tray;
        std::vector<std::string> cards = splitText(roll("5p52", &tray), ",");
        ASSERT_EQ(cards.size(), 5u);
        ASSERT_EQ(tray.size(), 5u);
        std::set<int> values;
        for (size_t d = 0; d < 5; d++) {
            const RolledDie& die = tray.at(d);
            EXPECT_EQ(die.kind, dieCard);
            EXPECT_EQ(die.sides, 52);
            EXPECT_GE(die.value, 1);
            EXPECT_LE(die.value, 52);
            // The cards in the text have the same order as the dice in the tray.
            EXPECT_EQ(cards[d], formatDieValue(52, 0, die.value, true));
            values.insert(die.value);
        }
        // A set drops duplicates, so five values mean that no card was drawn twice.
        EXPECT_EQ(values.size(), 5u);

        std::vector<std::string> numbers = splitText(roll("3u10"), ",");
        ASSERT_EQ(numbers.size(), 3u);
        std::set<int> distinct;
        for (const std::string& n : numbers) {
            EXPECT_GE(toInt(n), 1);
            EXPECT_LE(toInt(n), 10);
            distinct.insert(toInt(n));
        }
        EXPECT_EQ(distinct.size(), 3u);

        DiceTray sumTray;
        int sum = toInt(roll("2c6", &sumTray));
        ASSERT_EQ(sumTray.size(), 2u);
        EXPECT_NE(sumTray.at(0).value, sumTray.at(1).value);
        EXPECT_EQ(sum, traySum(sumTray));
    }
    // Every card of a deck comes out once when the whole deck is drawn.
    DiceTray deck;
    std::vector<std::string> all = splitText(roll("54p54", &deck), ",");
    std::set<std::string> names(all.begin(), all.end());
    EXPECT_EQ(names.size(), 54u);
    // A deck of 54 holds the 52 suited cards and two jokers, which are numbered to keep their
    // names distinct.
    EXPECT_TRUE(names.count("J1") && names.count("J2") && names.count("10H") && names.count("AS"));
    // A list followed by more text starts a new group.
    EXPECT_EQ(splitText(roll("2u5;7"), "; ").back(), "7");
}

// Unlike the refusals above, an impossible draw shows its message and the evaluation still
// succeeds. The draw adds nothing: a list stays empty while the groups after it go on, and a sum
// counts as 0, so 7c6+1 gives 1. The message writes the draw with a c, also when the specification
// used u.
TEST(DieSpecTest, IllegalDistinctDrawsWarnButGoOn)
{
    struct Case {
        const char* spec;
        const char* title;
        const char* message;
        const char* result;
    };
    const Case cases[] = {
        {"3u1001", "Range Too Large", "The choose specification 3c1001 is illegal. The limit on the range is 1000.",
         ""},
        {"11u10", "Inconsistent Values",
         "The choose specification 11c10 is illegal. The number to choose is greater than the range.", ""},
        {"3u1001;2", "Range Too Large", "The choose specification 3c1001 is illegal. The limit on the range is 1000.",
         "; 2"},
        {"7c6+1", "Inconsistent Values",
         "The choose specification 7c6 is illegal. The number to choose is greater than the range.", "1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.spec);
        DialogSeam seam;
        seam.expectMessage(c.message).press(IDOK);
        std::string result;
        DiceTray tray;
        EXPECT_TRUE(rollDieSpec(c.spec, result, &tray));
        EXPECT_EQ(result, c.result);
        ASSERT_EQ(seam.messages().size(), 1u);
        EXPECT_EQ(seam.messages()[0].title, c.title);
    }
}

TEST(DieSpecTest, StressDiceExplodeAndMultiply)
{
    seedRandom(31);
    int exploded = 0;
    // A 6 on this die is added and rolled again until another face comes up. All entries but the
    // last are therefore 6, and 6, 6, 2 makes 6 x 2 + 2 = 14.
    for (int i = 0; i < 600; i++) {
        DiceTray tray;
        int v = toInt(roll("s6", &tray));
        ASSERT_GE(tray.size(), 1u);
        for (size_t d = 0; d + 1 < tray.size(); d++)
            ASSERT_EQ(tray.at(d).value, 6);
        int last = tray.at(tray.size() - 1).value;
        ASSERT_NE(last, 6);
        EXPECT_EQ(v, 6 * (int)(tray.size() - 1) + last);
        exploded += tray.size() > 1;
    }
    // Makes sure the series contained at least one repeated roll, as the checks above also hold
    // for single dice.
    EXPECT_GT(exploded, 0);

    int multiplied = 0;
    for (int i = 0; i < 2000; i++) {
        DiceTray tray;
        int v = toInt(roll("s0", &tray));
        int multiplier = 1;
        // On s0 a 1 is not added but doubles the multiplier and rolls again, so 1, 1, 4 gives 4 x
        // 4 = 16.
        for (size_t d = 0; d + 1 < tray.size(); d++) {
            ASSERT_EQ(tray.at(d).value, 1);
            multiplier *= 2;
        }
        int last = tray.at(tray.size() - 1).value;
        // A 0 counts as 10 once the multiplier has grown: 1, 0 gives 2 x 10 = 20. A 0 on the first
        // roll stays 0.
        if (last == 0 && multiplier > 1)
            last = 10;
        EXPECT_EQ(v, multiplier * last);
        EXPECT_EQ(tray.at(0).sides, 10);
        EXPECT_EQ(tray.at(0).offset, -1);
        multiplied += multiplier > 1;
    }
    EXPECT_GT(multiplied, 0);

    // An explicit trigger, operator and amount; several dice add up.
    for (int i = 0; i < 300; i++) {
        DiceTray tray;
        // Two four-sided stress dice on which a 1 counts as 3. The tray mixes the rolls of both,
        // which does no harm because the amounts are just added.
        int v = toInt(roll("2s4=1+3", &tray));
        int expected = 0;
        for (size_t d = 0; d < tray.size(); d++)
            expected += tray.at(d).value == 1 ? 3 : tray.at(d).value;
        EXPECT_EQ(v, expected);
    }
}

TEST(DieSpecTest, FormatDieValue)
{
    struct Case {
        int sides, offset, value;
        bool card;
        const char* text;
    };
    // Cards run through spades, clubs, hearts and diamonds, 13 each from 2 to ace. Number 35 is
    // the ninth heart, since 35 - 26 = 9, and so the ten. A range of 32 starts each suit at 7 and
    // has eight cards in it. Larger ranges wrap after 54: 1000 - 18 x 54 = 28, the second heart,
    // shown as 3H.
    const Case cases[] = {
        {6, 0, 4, false, "4"},
        {100, -1, 0, false, "0"},
        {3, -2, -1, false, "-"},
        {3, -2, 1, false, "+"},
        {52, 0, 1, true, "2S"},
        {52, 0, 13, true, "AS"},
        {52, 0, 14, true, "2C"},
        {52, 0, 35, true, "10H"},
        {52, 0, 40, true, "2D"},
        {52, 0, 52, true, "AD"},
        {53, 0, 53, true, "J"},
        {54, 0, 53, true, "J1"},
        {54, 0, 54, true, "J2"},
        {32, 0, 1, true, "7S"},
        {32, 0, 8, true, "AS"},
        {32, 0, 32, true, "AD"},
        // Ranges past 54 cards wrap into the deck and stay inside the rank table.
        {108, 0, 108, true, "J2"},
        {108, 0, 55, true, "2S"},
        {162, 0, 162, true, "J2"},
        {1000, 0, 1000, true, "3H"},
        {3, 0, 2, true, "J2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.sides) + "/" + std::to_string(c.value));
        EXPECT_EQ(formatDieValue(c.sides, c.offset, c.value, c.card), c.text);
    }
    // This global decides how the middle face of the die with offset -2 is written, as 0 or as a
    // blank face. Both settings are tried and the user's own is put back.
    bool saved = dieRollerDrawDice;
    dieRollerDrawDice = false;
    EXPECT_EQ(formatDieValue(3, -2, 0, false), "0");
    dieRollerDrawDice = true;
    EXPECT_EQ(formatDieValue(3, -2, 0, false), " ");
    dieRollerDrawDice = saved;
}

TEST(DieSpecTest, RollDiceKeepsTheHighestInFallingOrder)
{
    seedRandom(4);
    for (int i = 0; i < 300; i++) {
        DiceTray tray;
        // Keeps the best three of four six-sided dice. All four go into the tray in falling order,
        // so the first three make up the result.
        int v = rollDice(3, 4, 6, 0, &tray);
        ASSERT_EQ(tray.size(), 4u);
        for (size_t d = 1; d < 4; d++)
            ASSERT_GE(tray.at(d - 1).value, tray.at(d).value);
        EXPECT_EQ(v, traySum(tray, 0, 3));
        EXPECT_GE(v, 3);
        EXPECT_LE(v, 18);
    }
    DiceTray tray;
    // Nothing to roll, a die without sides and nothing to keep each total 0 instead of failing.
    EXPECT_EQ(rollDice(3, 0, 6, 0, &tray), 0);
    EXPECT_EQ(rollDice(3, 4, 0, 0, &tray), 0);
    EXPECT_EQ(rollDice(0, 4, 6, 0, &tray), 0);
    EXPECT_EQ(tray.size(), 4u);                    // dice rolled for a keep of 0 are still shown
    // Both dice have one side, so the total of 2 shows that two were added, not nine. The tray may
    // be null when the single dice are not wanted.
    EXPECT_EQ(rollDice(9, 2, 1, 0, nullptr), 2);   // keep lowered to the dice rolled
}

}   // namespace
