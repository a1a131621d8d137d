#include <gtest/gtest.h>

#include "itemfixture.h"
#include "items/catpattern.h"

namespace {

struct PatternCase {
    const char* categories;
    const char* pattern;
    bool expected;
};

TEST(CategoryPattern, ChoicesTermsAndNegation)
{
    const PatternCase cases[] = {
        {"Magic;Weapon", "Magic|!Weapon;Armor", true},   // first choice
        {"Armor", "Magic|!Weapon;Armor", true},          // second choice
        {"Weapon;Armor", "Magic|!Weapon;Armor", false},
        {"Magic", "*Magic", true},              // a leading '*' of a term is ignored
        {"*Magic", "Magic", true},              // and of a name
        {"magic;ARMOR", "Magic;armor", true},   // without regard to case
        {"Magical", "Magic", false},            // whole names only
        {"Magic", "", true},                    // no terms: holds
        {"", "", true},
        {"Magic", "Weapon", false},
        {"Magic", "!Weapon", true},
        {"Weapon", "!Weapon", false},
        {"Magic;Weapon", "Magic;Weapon", true},
        {"Magic", "Magic;Weapon", false},
        {"Magic", "||Weapon||Magic", true},   // runs of '|' count as one
        {"Magic", "Weapon|", false},          // a trailing '|' adds no empty choice
        {"Magic", "|Weapon", true},           // a leading '|' gives an empty first choice
        {"Magic;;Armor", "Armor", true},
    };
    for (const PatternCase& c : cases) {
        SCOPED_TRACE(std::string(c.categories) + " / " + c.pattern);
        EXPECT_EQ(matchCategoryPattern(c.categories, c.pattern), c.expected);
    }
}

TEST(CategoryPattern, ItemCategoriesAndOptionCategories)
{
    Item* item = newItem(ITEM_ORDINARY);
    // No category text anywhere: not even the empty pattern matches.
    EXPECT_FALSE(itemMatchesCategories(item, ""));
    OptionLeaf* option = TestSheet::addOption(item, OPT_TEXT, "Edge", "keen");
    EXPECT_FALSE(itemMatchesCategories(item, ""));
    setText(option->cat, "Magic");
    EXPECT_TRUE(itemMatchesCategories(item, ""));
    EXPECT_TRUE(itemMatchesCategories(item, "Magic"));
    setText(item->cat, "Weapon");
    // Own categories fail, the option's pass.
    EXPECT_TRUE(itemMatchesCategories(item, "Magic"));
    // Own and option categories are joined for one match.
    EXPECT_TRUE(itemMatchesCategories(item, "Weapon;Magic"));
    EXPECT_FALSE(itemMatchesCategories(item, "Magic;!Weapon"));
    EXPECT_TRUE(itemMatchesCategories(item, "Weapon"));
    freeItem(item, 1);
}

}   // namespace
