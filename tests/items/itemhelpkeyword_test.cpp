// The help keyword of an item, looked up in a help description in the source folder.
#include <gtest/gtest.h>

#include <string>

#include "itemfixture.h"
#include "items/itemhelpkeyword.h"
#include "support/dialogseam.h"
#include "support/filetestutil.h"

namespace {

TEST(ItemHelpKeyword, TheMostSpecificListedKeyIsChosen)
{
    // Declared before the sheet and so destroyed after it: the TestSheet destructor still opens
    // the settings key.
    SettingsSandbox sandbox;
    sandbox.folder().write("crew.help", readWholeFile(fixturePath("itemdialogs", "crew.help")));
    TestSheet t;
    strcpy(t.sheet()->sheetType, "River crew");
    struct Case {
        const char* text;
        const char* keyword;   // null: none listed
    };
    // The expected keywords go from narrow to wide: section, sheet type and item; then section and
    // item; then the item alone. The sheet type set above supplies the middle part of the first
    // one.
    const Case cases[] = {
        {"Pole Hook", "Gear: River crew: Pole Hook"},
        {"Cork Vest", "Gear: Cork Vest"},
        {"Mooring Line", "Mooring Line"},
        {"Lantern", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::string keyword;
        int found = findItemHelpKeyword(nullptr, t.sheet(), "crew.help", "Gear", c.text, keyword, false);
        EXPECT_EQ(found, c.keyword ? 1 : 0);
        if (c.keyword) {
            EXPECT_EQ(keyword, c.keyword);
        }
    }
}

TEST(ItemHelpKeyword, AnUnlistedItemAsksWhetherToSearchTheIndexAnyway)
{
    SettingsSandbox sandbox;
    sandbox.folder().write("crew.help", readWholeFile(fixturePath("itemdialogs", "crew.help")));
    std::string keyword;
    DialogSeam seam;
    // The answer is prepared before the call that shows the message. OK makes the lookup return 1
    // although nothing is listed, and Cancel makes it return 0.
    seam.expectMessage("There is no information available in the help file for \"Lantern.\"").press(IDOK);
    EXPECT_EQ(findItemHelpKeyword(nullptr, nullptr, "crew.help", "Gear", "Lantern", keyword, true), 1);
    seam.expectMessage("Lantern").press(IDCANCEL);
    EXPECT_EQ(findItemHelpKeyword(nullptr, nullptr, "crew.help", "Gear", "Lantern", keyword, true), 0);
    EXPECT_EQ(seam.messages()[0].title, "No Information Available");
    // The keyword is still empty after both answers, so a result of 1 does not by itself mean that
    // a keyword was found; callers have to look at the string too.
    EXPECT_TRUE(keyword.empty());
    // No help file named: no help; one that cannot be found: the caller shows its index.
    EXPECT_EQ(findItemHelpKeyword(nullptr, nullptr, "", "Gear", "Lantern", keyword, true), 0);
    EXPECT_EQ(findItemHelpKeyword(nullptr, nullptr, "missing.help", "Gear", "Lantern", keyword, true), 1);
}

}   // namespace
