#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "lang/symtab.h"
#include "model/gamesystem.h"
#include "script/convertmarks.h"
#include "script/sheetcopy.h"
#include "scripttestutil.h"
#include "services/paths.h"
#include "support/dialogseam.h"

namespace {

Item* makeItem(const char* name, const char* level = nullptr)
{
    Item* item = newItem(ITEM_ORDINARY);
    dupOptionalText(&item->name, name);
    if (level)
        dupOptionalText(&item->level, level);
    item->row = -1;
    return item;
}

Item* append(Sheet* sheet, SheetList* list, Item* item)
{
    Item** tail = &list->items;
    int position = 0;
    while (*tail) {
        tail = &(*tail)->next;
        position++;
    }
    item->sheet = sheet;
    item->list = list;
    item->position = position;
    *tail = item;
    return item;
}

OptionLeaf* addOption(Item* item, const char* name, const char* value, int kind = OPT_TEXT)
{
    auto* option = static_cast<OptionLeaf*>(calloc(1, sizeof(OptionLeaf)));
    option->kind = kind;
    option->name = _strdup(name);
    option->value = _strdup(value);
    OptionLeaf** tail = &item->options;
    while (*tail)
        tail = &(*tail)->next;
    *tail = option;
    return option;
}

std::vector<std::string> names(Item* chain)
{
    std::vector<std::string> out;
    for (Item* item = chain; item; item = item->next)
        out.emplace_back(std::string(item->name) + "=" + (item->level ? item->level : ""));
    return out;
}

std::vector<std::string> optionValues(Item* item)
{
    std::vector<std::string> out;
    for (OptionLeaf* o = item->options; o; o = o->next)
        out.emplace_back(std::string(o->name) + ":" + o->value);
    return out;
}

DlgItem* addField(Sheet* sheet, const char* title, const char* name, int kind)
{
    SheetDialog* dialog = &sheet->dialogs[sheet->dialogCount++];
    snprintf(dialog->title, sizeof dialog->title, "%s", title);
    dialog->sheet = sheet;
    auto* field = static_cast<DlgItem*>(calloc(1, sizeof(DlgItem)));
    field->dialog = dialog;
    field->kind = kind;
    field->name = _strdup(name);
    dialog->items = field;
    return field;
}

TEST(SheetCopy, TemplateItemsAreReplacedNotDoubled)
{
    ScriptSheet oldSheet, newSheet;
    SheetList* from = oldSheet.addList("Skills");
    SheetList* to = newSheet.addList("Skills");
    append(newSheet, to, makeItem("Climb", "1"));
    append(newSheet, to, makeItem("Swim", "0"));
    Item* swim = append(oldSheet, from, makeItem("Swim", "3"));
    Item* ride = append(oldSheet, from, makeItem("My Ride", "2"));
    dupOptionalText(&ride->original, "Riding");
    append(newSheet, to, makeItem("Riding", "0"));   // named like the old item's data-sheet name

    ASSERT_EQ(copyItemChain(nullptr, newSheet, to, nullptr, &to->items, oldSheet, from->items, nullptr, 0), 1);
    EXPECT_EQ(names(to->items), (std::vector<std::string>{"Climb=1", "Swim=3", "My Ride=2"}));
    int position = 0;
    for (Item* item = to->items; item; item = item->next) {
        EXPECT_EQ(item->position, position++);
        EXPECT_EQ(item->sheet, newSheet.sheet);
    }
    EXPECT_TRUE(swim->flags1 & itemConvertedFlag);
    EXPECT_TRUE(ride->flags1 & itemConvertedFlag);
    EXPECT_EQ(scriptRun.lastItemAdded, to->items->next->next);
    scriptRun.lastItemAdded = nullptr;

    // A list copied onto itself gains copies and loses nothing.
    ASSERT_EQ(copyItemChain(nullptr, newSheet, to, nullptr, &to->items, newSheet, to->items, nullptr, 0), 1);
    EXPECT_EQ(names(to->items).size(), 6u);
    scriptRun.lastItemAdded = nullptr;
}

TEST(SheetCopy, OldItemsFindTheirDataSheetItem)
{
    ScriptSheet newSheet;
    GameSystem* gs = new GameSystem{};
    Category* weapons = static_cast<Category*>(calloc(1, sizeof(Category)));
    snprintf(weapons->name, sizeof weapons->name, "%s", "Weapons");
    Item* plain = makeItem("Sword");
    memcpy(plain->dsid, "XY99", 4);
    Item* coded = makeItem("Sword");
    memcpy(coded->dsid, "AB12", 4);
    plain->next = coded;
    weapons->items = plain;
    gs->categories = weapons;
    newSheet->gameSystem = gs;

    Item* old = makeItem("Grandfather's blade");
    dupOptionalText(&old->original, "Sword");
    memcpy(old->dsid, "AB12", 4);
    EXPECT_EQ(findDataSheetMatch(newSheet, weapons, old), coded);   // data-sheet name and code
    memset(old->dsid, 0, 4);
    EXPECT_EQ(findDataSheetMatch(newSheet, weapons, old), plain);   // data-sheet name
    old->flags1 |= ITEM_GENERIC;
    EXPECT_EQ(findDataSheetMatch(newSheet, weapons, old), old);   // a generic item stands for itself
    old->flags1 &= ~ITEM_GENERIC;
    EXPECT_EQ(findDataSheetMatch(newSheet, nullptr, old), nullptr);
    dupOptionalText(&old->origCat, "Weapons");   // its own category is looked up instead
    EXPECT_EQ(findDataSheetMatch(newSheet, nullptr, old), plain);

    newSheet->gameSystem = nullptr;
    freeItem(old, 1);
    freeItemList(weapons->items);
    free(weapons);
    delete gs;
}

TEST(SheetCopy, OptionsAreCarriedByTheirMarkers)
{
    ScriptSheet oldSheet, newSheet;
    Item* oldItem = makeItem("Riding", "1");
    Item* newItem = makeItem("Riding", "1");
    newItem->sheet = newSheet;
    struct Case {
        const char* name;
        const char* oldValue;
        const char* newValue;   // null: the new item has no such option
        const char* expected;
        int kind;
    } cases[] = {
        {"Mount", "?+1;mounted", "?+0;mounted", "?+1;mounted", OPT_TEXT},
        // Options of other kinds match by name; a choice onto a switch: the first is off.
        {"Saddle", "?:1;none;leather;silk", "?+1;saddled", "?+0;saddled", OPT_ADJ},
        {"Bridle", "?:3;none;leather;silk", "?+0;bridled", "?+1;bridled", OPT_ADJ},
        {"Size", "?:2;small;medium;large", "?:1;small;medium;large", "?:2;small;medium;large", OPT_TEXT},
        {"Colour", "grey", "", "grey", OPT_TEXT},    // an empty text option takes the old value
        {"Tack", "old", nullptr, "old", OPT_TEXT},   // a plain text option is copied as it stands
    };
    for (const Case& c : cases) {
        addOption(oldItem, c.name, c.oldValue, c.kind);
        if (c.newValue)
            addOption(newItem, c.name, c.newValue, c.kind);
    }
    for (OptionLeaf* o = oldItem->options; o; o = o->next) {
        SCOPED_TRACE(o->name);
        ASSERT_EQ(copyOptionToItem(oldSheet, newSheet, oldItem, newItem, o, false), 1);
    }
    std::vector<std::string> expected;
    for (const Case& c : cases)
        expected.emplace_back(std::string(c.name) + ":" + c.expected);
    EXPECT_EQ(optionValues(newItem), expected);
    for (OptionLeaf* o = newItem->options; o; o = o->next)
        EXPECT_TRUE(o->flags & optionSetByScriptFlag) << o->name;

    // Two text options of one name with different values both arrive.
    Item* twice = makeItem("Riding");
    addOption(twice, "Note", "first");
    addOption(twice, "Note", "second");
    Item* target = makeItem("Riding");
    target->sheet = newSheet;
    for (OptionLeaf* o = twice->options; o; o = o->next)
        ASSERT_EQ(copyOptionToItem(oldSheet, newSheet, twice, target, o, false), 1);
    EXPECT_EQ(optionValues(target), (std::vector<std::string>{"Note:first", "Note:second"}));
    for (Item* item : {oldItem, newItem, twice, target})
        freeItem(item, 1);
}

TEST(SheetCopy, AssignOptionValueBySyntax)
{
    ScriptSheet sheet;
    Item* item = makeItem("Riding");
    item->sheet = sheet;
    struct Case {
        const char* value;
        const char* shown;
        const char* stored;
        const char* expected;
    } cases[] = {
        {"?+1;on", "0", "", "?+0;on"},
        {"?+0;on", "yes", "", "?+1;on"},
        {"?*Colours;red", "Crimson", "red", "?*Colours;red,Crimson"},
        {"?*;red", "blue", "blue", "?*;blue"},
        {"?*none", "blue", "blue", "?*;blue"},
        {"?:1;Light,1;Heavy,3", "Heavy", "3", "?:2;Light,1;Heavy,3"},
        {"?:1;Light,1;Heavy,3", "Heavy", "x", "?:2;Light,1;Heavy,3"},   // by the text shown
        {"?:1;Light,1;Heavy,3", "Huge", "9", "?:1;Light,1;Heavy,3"},    // no such choice: kept
        {"plain", "shown", "stored", "stored"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        OptionLeaf* option = addOption(item, "X", c.value);
        ASSERT_EQ(assignOptionValue(sheet, item, option, c.shown, c.stored), 1);
        EXPECT_STREQ(option->value, c.expected);
    }
    freeItem(item, 1);
}

TEST(SheetCopy, ListsDefinesAndDialogsOfAWholeSheet)
{
    ScriptSheet oldSheet, newSheet;
    SheetList* skills = oldSheet.addList("Skills", {{"Swim", "2"}});
    SheetList* spells = oldSheet.addList("Spells", {{"Light", "1"}});
    SheetList* target = newSheet.addList("Skills");
    skills->location[0] = 30;
    (void)spells;
    {
        DialogSeam seam;
        seam.expectMessage("Can't find list named Spells in new character sheet.\r\nAdding items to Skills instead.")
            .press(IDOK);
        ASSERT_EQ(copyLists(newSheet, oldSheet), 1);
    }
    std::vector<std::string> expected{"Swim=2", "Light=1"};
    EXPECT_EQ(names(target->items), expected);
    EXPECT_EQ(target->location[0], 30);
    {
        ScriptSheet empty;
        DialogSeam seam;
        seam.expectMessage("No lists in destination character sheet.").press(IDOK);
        EXPECT_EQ(copyLists(empty, oldSheet), 0);
    }

    // Only defines a script added travel, and become variables of the new sheet.
    DefineValue* added = newDefineValue(DEFINE_VAR, "hp", "12", 0);
    added->flags |= DEFINE_SCRIPTADDED;
    DefineValue* fromTemplate = newDefineValue(DEFINE_VAR, "base", "5", 0);
    added->next = fromTemplate;
    oldSheet->defines = added;
    ASSERT_EQ(copyDefines(newSheet, oldSheet), 1);
    ASSERT_NE(findDefine(newSheet, "hp"), nullptr);
    EXPECT_EQ(findDefine(newSheet, "base"), nullptr);
    EXPECT_TRUE(findDefine(newSheet, "hp")->flags & DEFINE_SCRIPTADDED);
    Variable* hp = findVariable(newSheet->symbols, "hp");
    ASSERT_NE(hp, nullptr);
    EXPECT_EQ(valueToInt(hp->value), 12);
    EXPECT_EQ(findDefine(newSheet, "hp[3]"), findDefine(newSheet, "hp"));   // compared without the index

    // Dialog values: a check box by its state; a field of another kind stops the copy.
    DlgItem* oldBrave = addField(oldSheet, "Flags", "brave", 30);
    oldBrave->checkState = 1;
    DlgItem* newBrave = addField(newSheet, "Flags", "brave", 30);
    oldSheet->dialogs[0].x = 40;
    ASSERT_EQ(copyDialogs(newSheet, oldSheet), 1);
    EXPECT_EQ(newBrave->checkState, 1);
    EXPECT_EQ(newSheet->dialogs[0].x, 40);
    newBrave->kind = 31;
    DialogSeam seam;
    seam.expectMessage(
            "Old and new character sheets are not compatible: the type of 'brave' in dialog 'Flags' is different.")
        .press(IDOK);
    EXPECT_EQ(copyDialogs(newSheet, oldSheet), 0);
    scriptRun.lastItemAdded = nullptr;
}

TEST(SheetCopy, ConversionStatementsCopyBetweenGameSystems)
{
    std::string saved = sourceDirectory;
    std::string path = fixturePath("x");
    sourceDirectory = path.substr(0, path.size() - strlen("scripts\\x")) + "scriptlists";
    ScriptSheet source, destination;
    snprintf(source->gameSystemName, sizeof source->gameSystemName, "%s", "Alpha");
    snprintf(destination->gameSystemName, sizeof destination->gameSystemName, "%s", "Beta");
    source.addList("Skills", {{"Swim", "2"}, {"Climb", "1"}});
    SheetList* target = destination.addList("Skills", {{"Swim", "0"}});
    DlgItem* oldBrave = addField(source, "Stats", "brave", 30);
    oldBrave->checkState = 1;
    DlgItem* newBrave = addField(destination, "Stats", "brave", 30);
    DefineValue* added = newDefineValue(DEFINE_VAR, "hp", "7", 0);
    added->flags |= DEFINE_SCRIPTADDED;
    source->defines = added;
    snprintf(source->help, sizeof source->help, "%s", "alpha.hlp");

    ASSERT_EQ(runConvertScript(source, destination, "copies.cnv", 0, nullptr, 0), 1);
    EXPECT_EQ(names(target->items), (std::vector<std::string>{"Swim=2", "Climb=1"}));
    EXPECT_EQ(newBrave->checkState, 1);
    ASSERT_NE(findDefine(destination, "hp"), nullptr);
    EXPECT_EQ(destination->help[0], '\0');   // copies.cnv leaves the sheet information alone

    ASSERT_EQ(runConvertScript(source, destination, "copyall.cnv", 0, nullptr, 0), 1);
    EXPECT_STREQ(destination->help, "alpha.hlp");
    EXPECT_EQ(names(target->items), (std::vector<std::string>{"Swim=2", "Climb=1"}));   // not doubled
    sourceDirectory = saved;
    scriptRun.lastItemAdded = nullptr;
}

}   // namespace
