// The text reader's keyword lookup: the hashed table finds what the sorted table's
// search finds.
#include <gtest/gtest.h>

#include <cctype>
#include <string>

#include "model/keywords.h"
#include "model/tokenfile.h"
#include "services/random.h"

namespace {

TEST(TextKeywords, HashedLookupEqualsTheSearchOfTheSortedTable)
{
    // Each table entry is tried as spelled, in both single cases and in a mix, so agreement never
    // rests on the case the table itself uses.
    for (const KeywordEntry& k : fileKeywords) {
        SCOPED_TRACE(k.name);
        std::string lower = k.name, upper = k.name, mixed = k.name;
        for (size_t i = 0; i < lower.size(); i++) {
            lower[i] = (char)tolower((unsigned char)lower[i]);
            upper[i] = (char)toupper((unsigned char)upper[i]);
            // Odd positions take the upper-case letter: a name spelled "item" is also tried as
            // "iTeM".
            if (i % 2)
                mixed[i] = upper[i];
        }
        for (const std::string& w : {std::string(k.name), lower, upper, mixed}) {
            EXPECT_EQ(findTextKeyword(w.c_str()), k.id);
            EXPECT_EQ(findTextKeyword(w.c_str()), lookupFileKeyword(w.c_str()));
        }
        // Near misses: one letter more or less, another last letter.
        std::string longer = std::string(k.name) + "s", shorter = std::string(k.name).substr(0, strlen(k.name) - 1);
        std::string changed = k.name;
        // Swapping to 'y' when the last letter is already 'x' makes the word differ from the
        // keyword; back() needs a name that is not empty.
        changed.back() = changed.back() == 'x' ? 'y' : 'x';
        // The two lookups are only compared with each other, since a near miss may be a keyword in
        // its own right.
        for (const std::string& w : {longer, shorter, changed})
            EXPECT_EQ(findTextKeyword(w.c_str()), lookupFileKeyword(w.c_str())) << w;
    }
    const char* const others[] = {"", " ", "item ", "\xc9tem", "it\xe9m", "#", "\"item\"", "ITEM\t", "12"};
    for (const char* w : others)
        EXPECT_EQ(findTextKeyword(w), lookupFileKeyword(w)) << w;
    // Null has a fixed expected result and is not passed to lookupFileKeyword.
    EXPECT_EQ(findTextKeyword(nullptr), -6);
    // Random words of the keywords' letters.
    const char letters[] = "abcdefgilmnoprstuvxyzABCDEIMNOST_";
    for (int n = 0; n < 3000; n++) {
        std::string w;
        int length = 1 + randomBelow(9);
        // The - 1 keeps the array's terminating zero out of the draw.
        for (int i = 0; i < length; i++)
            w += letters[randomBelow((int)sizeof letters - 1)];
        ASSERT_EQ(findTextKeyword(w.c_str()), lookupFileKeyword(w.c_str())) << w;
    }
}

}   // namespace
