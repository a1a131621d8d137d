#include <gtest/gtest.h>

#include <string>

#include "charsheettesting.h"
#include "items/itemvalue.h"
#include "items/listinsert.h"
#include "items/numtext.h"
#include "items/recalc.h"
#include "lang/symtab.h"
#include "model/item.h"
#include "model/itemcopy.h"
#include "support/dialogseam.h"

namespace {

// What the sheet shows for a variable (as an item bound to it does): its value plus the
// adjustments made to it.
double shown(Sheet* sheet, const char* name)
{
    Variable* v = findVariable(sheet->symbols, name);
    return v ? valueAsDouble(v->value) + v->adjustment : -1000;
}

Item* itemNamed(SheetList& list, const char* name)
{
    for (Item* item = list.items; item; item = item->next)
        if (item->name && std::string(item->name) == name)
            return item;
    return nullptr;
}

// Takes an item without variables out of its list the way removal does: its
// adjustments undone with its current value and total cost, then unlinked and freed.
void removeFromList(Sheet* sheet, SheetList& list, Item* item)
{
    adjustItem(sheet, &list, item, 0, &item->levelResult, item->totalCost, 0);
    for (Item** link = &list.items; *link; link = &(*link)->next)
        if (*link == item) {
            *link = item->next;
            break;
        }
    item->next = nullptr;
    freeItem(item, 1);
}

}   // namespace

// Reading applies each item's adjustments once; opening what was saved gives the same
// values again, in both forms.
TEST(CharsheetAdjustments, AppliedOnceWhenReadAndAfterSaving)
{
    CharsheetSandbox box;
    SheetHolder sheet(readSheetBytes(charsheetFixture("adjusted.chr"), "adjusted.chr"));
    ASSERT_TRUE(sheet);
    EXPECT_DOUBLE_EQ(shown(sheet.get(), "str"), 12);
    EXPECT_DOUBLE_EQ(shown(sheet.get(), "dex"), 8);

    for (bool binary : {false, true}) {
        SCOPED_TRACE(binary ? "binary" : "text");
        int r = -1;
        std::string saved = writeSheetBytes(sheet.get(), binary, &r);
        ASSERT_EQ(r, 0);
        SheetHolder again(readSheetBytes(saved, "adjusted.chr"));
        ASSERT_TRUE(again);
        EXPECT_DOUBLE_EQ(shown(again.get(), "str"), 12);
        EXPECT_DOUBLE_EQ(shown(again.get(), "dex"), 8);
        EXPECT_DOUBLE_EQ(again->lists[0].total, 4.0);
        // Saving the reopened sheet writes what the first one wrote.
        EXPECT_EQ(writeSheetBytes(again.get(), binary), saved);
    }
}

// After reading, setting values again (Recalculate, a changed level) keeps each
// adjustment on once, and removing the item takes it off.
TEST(CharsheetAdjustments, SetAgainAndRemovedAfterReading)
{
    CharsheetSandbox box;
    SheetHolder sheet(readSheetBytes(charsheetFixture("adjusted.chr"), "adjusted.chr"));
    ASSERT_TRUE(sheet);
    SheetList& gear = sheet->lists[0];

    recalcCharsheet(sheet.get());
    EXPECT_DOUBLE_EQ(shown(sheet.get(), "str"), 12);
    EXPECT_DOUBLE_EQ(shown(sheet.get(), "dex"), 8);

    Item* ring = itemNamed(gear, "Ring of Grace");
    ASSERT_NE(ring, nullptr);
    ASSERT_EQ(setItemValue(sheet.get(), &gear, ring, "4", 1, 0), 1);
    EXPECT_DOUBLE_EQ(shown(sheet.get(), "dex"), 9);

    Item* belt = itemNamed(gear, "Belt of Might");
    ASSERT_NE(belt, nullptr);
    removeFromList(sheet.get(), gear, belt);
    EXPECT_DOUBLE_EQ(shown(sheet.get(), "str"), 10);
    EXPECT_DOUBLE_EQ(shown(sheet.get(), "dex"), 9);
}

// An item whose automatic item was read inside a sublist takes it along when deleted:
// children read from a file belong to their sublist's chain, not to the list.
TEST(CharsheetAdjustments, DeletingAnItemReadFromAFileTakesItsAutomaticItemOutOfASublist)
{
    CharsheetSandbox box;
    const std::string text =
        "\"Character Sheet file v. 1\"\n"
        "gamesystem Cascadia\nversion 273 level 1 autoid 1\n"
        "list Skills var SkillPoints 0\n"
        "item Archery level 1 cost 4 totalcost 4 autoid 1 deleteauto\n"
        "end\n"
        "list Gear var GearTotal 0\n"
        "sublist Kit memlist\n"
        "  item Rope level 1 cost 1 totalcost 1\n"
        "  item Bow level 1 cost 5 totalcost 5 autoparent 1\n"
        "end cost 6 totalcost 6\n"
        "end\n";
    for (bool binary : {false, true}) {
        SCOPED_TRACE(binary ? "binary" : "text");
        SheetHolder read(readSheetBytes(text));
        ASSERT_TRUE(read);
        int r = -1;
        std::string bytes = writeSheetBytes(read.get(), binary, &r);
        ASSERT_EQ(r, 0);
        SheetHolder sheet(readSheetBytes(bytes));
        ASSERT_TRUE(sheet);
        ASSERT_EQ(sheet->listCount, 2);
        SheetList& skills = sheet->lists[0];
        SheetList& gear = sheet->lists[1];
        Item* kit = gear.items;
        ASSERT_NE(kit, nullptr);
        for (Item* child = kit->firstChild; child; child = child->next) {
            EXPECT_EQ(child->list, nullptr);
            EXPECT_EQ(child->parent, kit);
        }
        DialogSeam seam;
        ASSERT_EQ(deleteListItem(sheet.get(), &skills, nullptr, -1, itemNamed(skills, "Archery"), nullptr, 1, 1), 1);
        EXPECT_TRUE(seam.messages().empty());
        EXPECT_EQ(skills.items, nullptr);
        ASSERT_NE(kit->firstChild, nullptr);
        EXPECT_STREQ(kit->firstChild->name, "Rope");
        EXPECT_EQ(kit->firstChild->next, nullptr);
    }
}
