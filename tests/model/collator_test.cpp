/*
 * Pins how names compare and sort when an initial word such as "the" may be skipped, and how the
 * word list gets into the collator. The collator takes its state from the stored settings when it
 * is built, or later from setWords or loadSettings; compare and skipInitialWord then work from
 * that state. Tests that depend on stored settings create a SettingsSandbox before the collator.
 * Other comparison tests call setWords first, which replaces whatever was loaded.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

#include "services/collator.h"
#include "services/settings.h"
#include "support/filetestutil.h"

namespace {

// The names sorted by the collator.
std::vector<std::string> sorted(const IgnoreInitialCollator& c, std::vector<std::string> names)
{
    // Stable, so names that compare equal, such as "The Sword" and "Sword", would keep the order
    // they were given in.
    std::stable_sort(names.begin(), names.end(),
                     [&](const std::string& a, const std::string& b) { return c.compare(a.c_str(), b.c_str()) < 0; });
    return names;
}

// Cases state only the direction of a comparison, so the size of compare's result does not matter.
int sign(int n) { return n < 0 ? -1 : n > 0 ? 1 : 0; }

}   // namespace

TEST(IgnoreInitialCollator, DefaultsSortPastLeadingArticles)
{
    SettingsSandbox sandbox;   // no settings stored: the defaults
    IgnoreInitialCollator c;
    EXPECT_EQ(c.enabled(), 1);
    EXPECT_EQ(c.words(), (std::vector<std::string>{"the ", "a ", "an "}));
    // "The Sword" sorts as "Sword", after "Shield" and before "Tent", while "Theory" keeps its
    // full text because "the " does not match it.
    EXPECT_EQ(sorted(c, {"Torch", "The Sword", "Shield", "Lance", "A Horse", "Theory", "An Axe", "Tent"}),
              (std::vector<std::string>{"An Axe", "A Horse", "Lance", "Shield", "The Sword", "Tent", "Theory",
                                        "Torch"}));
}

TEST(IgnoreInitialCollator, CompareAndSkipCases)
{
    IgnoreInitialCollator c;
    c.setWords(1, "the;a;an");
    struct Case {
        const char* a;
        const char* b;
        int expected;   // sign of compare
    } cases[] = {
        {"The Sword", "Sword", 0},  {"the sword", "SWORD", 0},
        {"THE Sword", "Shield", 1}, {"The Sword", "Torch", -1},
        {"A Horse", "Lance", -1},   {"Theory", "Sword", 1},            // the word needs its blank
        {"The", "Sword", 1},                                           // only the word: not shortened
        {"The", "the", 0},          {"The ", "", 0},                   // the word and its blank: nothing left
        {"An Axe", "Axe", 0},       {"A The Sword", "The Sword", 1},   // one word at most is skipped
        {nullptr, "", 0},           {"", nullptr, 0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << (k.a ? k.a : "null") << " / " << (k.b ? k.b : "null"));
        EXPECT_EQ(sign(c.compare(k.a, k.b)), k.expected);
        // Swapping the arguments must flip the sign, since sorting relies on a consistent order;
        // an expected 0 stays 0.
        EXPECT_EQ(sign(c.compare(k.b, k.a)), -k.expected);
    }
    const char* name = "The Sword";
    // The result points into the caller's string: "The " is four bytes, so it is the address of
    // "Sword". With nothing to skip, the same pointer comes back.
    EXPECT_EQ(c.skipInitialWord(name), name + 4);
    const char* theory = "Theory";
    EXPECT_EQ(c.skipInitialWord(theory), theory);
    const char* bare = "The";
    EXPECT_EQ(c.skipInitialWord(bare), bare);
}

TEST(IgnoreInitialCollator, PlainComparisonWhenOffOrWithoutWords)
{
    IgnoreInitialCollator c;
    for (const auto& [enabled, list] : {std::pair<int, const char*>{0, "the;a;an"}, {1, ""}, {1, nullptr}}) {
        SCOPED_TRACE(testing::Message() << enabled << " [" << (list ? list : "null") << "]");
        c.setWords(enabled, list);
        EXPECT_TRUE(c.words().empty());
        // Unskipped, the T of "The Sword" decides against the S of "Sword".
        EXPECT_GT(c.compare("The Sword", "Sword"), 0);
        EXPECT_EQ(sorted(c, {"Torch", "The Sword", "Shield"}),
                  (std::vector<std::string>{"Shield", "The Sword", "Torch"}));
    }
}

TEST(IgnoreInitialCollator, WordsAreTrimmedAndGetOneBlank)
{
    IgnoreInitialCollator c;
    c.setWords(1, "  the ;\ta  ; Der");
    EXPECT_EQ(c.words(), (std::vector<std::string>{"the ", "a ", "Der "}));
    EXPECT_EQ(c.compare("der Ritter", "Ritter"), 0);
    EXPECT_EQ(c.compare("The Sword", "Sword"), 0);
    // Applying a new state replaces the old words.
    c.setWords(1, "le");
    EXPECT_EQ(c.words(), (std::vector<std::string>{"le "}));
    EXPECT_NE(c.compare("The Sword", "Sword"), 0);
}

TEST(IgnoreInitialCollator, SettingsAreSavedAndLoaded)
{
    SettingsSandbox sandbox;
    IgnoreInitialCollator c;
    c.saveSettings(0, "le;la");
    HKEY key = openSettingsKey();
    char words[512];
    readSettingString(key, mainSettingsSection, "IgnoreInitial\\Words", "", words, sizeof words);
    // The fallback 99 differs from the saved 0, so a value that was never written cannot pass.
    long enabled = readSettingInt(key, mainSettingsSection, "IgnoreInitial", 99);
    closeSettingsKey(key);
    EXPECT_STREQ(words, "le;la");
    EXPECT_EQ(enabled, 0);
    // Saving does not apply.
    EXPECT_EQ(c.enabled(), 1);

    // With the stored switch at 0 the words stay empty, although "le;la" is stored as well.
    c.loadSettings();
    EXPECT_EQ(c.enabled(), 0);
    EXPECT_TRUE(c.words().empty());

    c.saveSettings(1, "le;la");
    IgnoreInitialCollator fresh;   // a new collator loads what is stored
    EXPECT_EQ(fresh.enabled(), 1);
    EXPECT_EQ(fresh.words(), (std::vector<std::string>{"le ", "la "}));
    EXPECT_EQ(fresh.compare("La Plume", "Plume"), 0);
}

TEST(IgnoreInitialCollator, ProgramWideCollatorIsOneInstance)
{
    EXPECT_EQ(&ignoreInitialCollator(), &ignoreInitialCollator());
}

// The word matching lowers bytes through a table: it must give what tolower gives for
// every byte, and match a word whatever the case of either side.
TEST(IgnoreInitialCollator, WordMatchingLowersEveryByteAsTheLibrary)
{
    // An int counter, since an unsigned char would wrap after 255 and the loop would not end.
    for (int c = 0; c < 256; c++) {
        SCOPED_TRACE(c);
        EXPECT_EQ(collatorLowerByte((unsigned char)c), tolower(c));
    }
    IgnoreInitialCollator collator;
    collator.setWords(1, "the;\xC9t\xE9");
    const struct {
        const char* name;
        // Bytes skipped: a three-byte word and its blank make 4. Whether 0xC9 lowers to 0xE9
        // depends on the C locale, so the last case asks tolower for its expected value.
        int skipped;
    } cases[] = {
        {"THE Sword", 4}, {"tHe sword", 4},      {"Theory", 0},
        {"The", 0},       {"\xC9t\xE9 long", 4}, {"\xE9t\xE9 long", tolower(0xC9) == tolower(0xE9) ? 4 : 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(collator.skipInitialWord(c.name) - c.name, c.skipped);
    }
}
