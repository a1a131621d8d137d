// Lookups on a sheet: lists and dialogs by prefix, dialog fields, an item's shown name and
// named field texts.
#include <gtest/gtest.h>

#include <string>

#include "model/charsheettesting.h"
#include "model/item.h"
#include "model/itemfind.h"
#include "support/dialogseam.h"
#include "support/filetestutil.h"
#include "windows/frame/wiring.h"
#include "windows/printing/sheetlookup.h"

namespace {

// The sheet is read afresh for every test, so a changed list format or item stays with the test
// that changed it. The sandbox is declared before the holder, so it is built first and destroyed
// last.
class SheetLookup : public ::testing::Test {
protected:
    void SetUp() override
    {
        wireProgram();
        sheet_.sheet = readSheetBytes(readWholeFile(fixturePath("filters", "crew.chr")), "crew.chr");
        ASSERT_TRUE(sheet_);
    }
    Sheet* sheet() { return sheet_.get(); }
    SheetList* list(const char* name) { return findSheetList(sheet(), name); }
    // Looks by exact, case-sensitive name through the top items and one level of children; deeper
    // items are not found. The list has to exist, because the result is used without a check,
    // while a missing item comes back as null.
    Item* item(const char* list, const char* name)
    {
        for (Item* i = this->list(list)->items; i; i = i->next) {
            if (strcmp(i->name, name) == 0)
                return i;
            for (Item* c = i->firstChild; c; c = c->next)
                if (strcmp(c->name, name) == 0)
                    return c;
        }
        return nullptr;
    }
    // The text starts as "<unset>" so that a call which writes nothing can be told from one that
    // stores an empty string.
    std::string field(Item* item, const char* name, int expected = 1)
    {
        std::string text = "<unset>";
        EXPECT_EQ(getItemFieldText(item, name, text), expected) << name;
        return text;
    }

private:
    CharsheetSandbox box_;
    SheetHolder sheet_;
};

}   // namespace

TEST_F(SheetLookup, ListsByPrefixThenTheListsOfDialogFields)
{
    // "Skill" begins both "Skills" and "Skill Points" and gives the former; "skill p" fits the
    // latter alone and shows that case is ignored.
    EXPECT_STREQ(findSheetList(sheet(), "Skill")->name, "Skills");
    EXPECT_STREQ(findSheetList(sheet(), "skill p")->name, "Skill Points");
    EXPECT_STREQ(findSheetList(sheet(), "")->name, "Skills");
    DlgItem* field = nullptr;
    SheetDialog* dialog = nullptr;
    SheetList* satchel = findSheetList(sheet(), "sat", &field, &dialog);
    ASSERT_NE(satchel, nullptr);
    EXPECT_STREQ(satchel->name, "Satchel");
    ASSERT_NE(dialog, nullptr);
    EXPECT_STREQ(dialog->title, "Main");
    EXPECT_EQ(field->list, satchel);
    // Both pointers still hold the Satchel results here, so the nulls below prove that a list
    // found outside the dialogs clears them.
    findSheetList(sheet(), "Skills", &field, &dialog);
    EXPECT_EQ(field, nullptr);
    EXPECT_EQ(dialog, nullptr);
    EXPECT_EQ(findSheetList(sheet(), "Nope"), nullptr);
    EXPECT_EQ(findSheetList(nullptr, "Skills"), nullptr);
}

TEST_F(SheetLookup, DialogsAndFieldsByName)
{
    SheetDialog* dialog = nullptr;
    EXPECT_EQ(findSheetDialog(sheet(), "ma", &dialog), 1);
    EXPECT_STREQ(dialog->title, "Main");
    EXPECT_EQ(findSheetDialog(sheet(), "Other", &dialog), 0);
    int position = -1;
    DlgItem* item = nullptr;
    ASSERT_EQ(findDlgItemIndex(sheet(), "Main", "focus", &dialog, &position, &item), 1);
    EXPECT_EQ(position, 1);
    EXPECT_EQ(item->kind, 36);
    // A miss has to reset item to null; it still points at the field found just above.
    EXPECT_EQ(findDlgItemIndex(sheet(), "Main", "Nope", &dialog, &position, &item), 0);
    EXPECT_EQ(item, nullptr);
    EXPECT_EQ(findDlgItem(sheet(), "Main", "Mood")->kind, 54);
    EXPECT_EQ(findDlgItem(sheet(), "Nope", "Mood"), nullptr);
}

TEST_F(SheetLookup, TheNameShownForAnItem)
{
    // The base is cut off the front of the name and the rest goes behind the alias: "Sword +1"
    // less "Sword" leaves " +1", hence "Blade +1". "Swordfish" starts with the base too, but
    // "fish" is no separate word, so the name stays. Without a base the alias stands alone;
    // without an alias the name is shown unchanged.
    const struct {
        const char* name;
        const char* base;
        const char* alias;
        const char* shown;
    } cases[] = {
        {"Sword +1", "Sword", "Blade", "Blade +1"}, {"Sword +1", nullptr, "Blade", "Blade"},
        {"Sword", "Sword", "Blade", "Blade"},       {"Swordfish", "Sword", "Blade", "Swordfish"},
        {"Sword +1", "Sword", nullptr, "Sword +1"},
    };
    for (const auto& c : cases) {
        Item item{};
        item.name = const_cast<char*>(c.name);
        item.original = const_cast<char*>(c.base);
        item.alias = const_cast<char*>(c.alias);
        char buffer[64];
        EXPECT_STREQ(getItemDisplayName(&item, buffer, sizeof buffer), c.shown) << c.name;
    }
}

TEST_F(SheetLookup, FieldTextsOfAnItem)
{
    Item* sword = item("Skill Points", "Sword +1");
    Item* rope = item("Skill Points", "Rope");
    ASSERT_NE(sword, nullptr);
    ASSERT_NE(rope, nullptr);
    EXPECT_EQ(field(sword, "cost"), "5");
    EXPECT_EQ(field(sword, "basecost"), "5");
    EXPECT_EQ(field(sword, "level"), "1");
    EXPECT_EQ(field(sword, "name"), "Sword +1");
    EXPECT_EQ(field(sword, "parent"), "");
    EXPECT_EQ(field(rope, "parent"), "Pack");
    EXPECT_EQ(field(rope, "nancestors"), "1");
    EXPECT_EQ(field(sword, "basevalue"), "0");
    // Options by name, in backquotes with blanks, by prefix, and inherited.
    EXPECT_EQ(field(sword, "Edge"), "Keen");
    EXPECT_EQ(field(sword, "`Blade Oil`"), "Fresh");
    EXPECT_EQ(field(sword, "Gr"), "Leather");
    EXPECT_EQ(field(rope, "Owner"), "Oskar");
    // An unknown name gives 0 and empties the text instead of leaving it at "<unset>".
    EXPECT_EQ(field(sword, "Nothing", 0), "");
    // Outside an options block the option fields are empty or missing.
    EXPECT_EQ(field(sword, "optname"), "");
    EXPECT_EQ(field(sword, "optvalue", 0), "");
    EXPECT_EQ(field(sword, "optkeepvalue", 0), "");
    // The context lasts from call to call until it is reset: the option fields now have values,
    // and "name" gives the shown name instead of the stored one.
    setItemTextContext(sword->options, true);
    EXPECT_EQ(field(sword, "optname"), "Edge");
    EXPECT_EQ(field(sword, "optvalue"), "Keen");
    EXPECT_EQ(field(sword, "optkeepvalue"), "0");
    EXPECT_EQ(field(sword, "name"), "Blade +1");
    setItemTextContext(nullptr, false);
    EXPECT_EQ(field(sword, "name"), "Sword +1");
    std::string none;
    EXPECT_EQ(getItemFieldText(nullptr, "cost", none), 0);
}

TEST_F(SheetLookup, TheLineOfAnItemHasTabsBetweenItsColumns)
{
    char line[64];
    EXPECT_EQ(formatItemLine(item("Skills", "b"), line, sizeof line), 1);
    EXPECT_STREQ(line, "b\t2");
    Item* rope = item("Skill Points", "Rope");
    // The name in backquotes picks the option whose value ends the line, and the tab comes out
    // where the format has ^c.
    list("Skill Points")->format = strdup("%0ln^c%10lo`Knot`");
    formatItemLine(rope, line, sizeof line);
    EXPECT_STREQ(line, "Rope1\tBowline");
    EXPECT_EQ(field(rope, "format"), "Rope1\tBowline");
    // Six bytes hold five characters and the terminator, so the line stops after "Rope1".
    formatItemLine(rope, line, 6);
    EXPECT_STREQ(line, "Rope1");
}
