/*
 * Sets up a small game system and sheet in memory and runs value lists, trial costs and the cancel
 * check against them. The fixture gives each of its tests a category of four items and a list of
 * one, then frees both. Where a call opens a window, a DialogSeam must be told first what to
 * expect and press, because the call returns only once the window has closed.
 */
#include "windows/itemdialogs/autoitemdialogs.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "items/itemvalue.h"
#include "items/listinsert.h"
#include "lang/symtab.h"
#include "model/gamesystem.h"
#include "model/itemcopy.h"
#include "model/ownedtext.h"
#include "resources/resource.h"
#include "support/dialogseam.h"

namespace {

// Appends at the tail, so the chain keeps the order of the calls and the row orders expected below
// follow from SetUp. Takes the address of the head pointer, so an empty chain works too.
Item* addItem(Item** chain, const char* name, const char* cat, double cost)
{
    Item* item = newItem(ITEM_ORDINARY);
    replaceText(item->name, name);
    replaceText(item->cat, cat);
    replaceText(item->level, "1");
    item->cost = cost;
    item->row = -1;
    while (*chain)
        chain = &(*chain)->next;
    *chain = item;
    return item;
}

// A game system of one category and a sheet with one list, made here.
class ValueLists : public testing::Test {
protected:
    void SetUp() override
    {
        gs = static_cast<GameSystem*>(calloc(1, sizeof(GameSystem)));
        strcpy(gs->name, "Valueland");
        category = static_cast<Category*>(calloc(1, sizeof(Category)));
        strcpy(category->name, "Gear");
        gs->categories = category;
        addItem(&category->items, "Sword", "Weapon", 5);
        addItem(&category->items, "Wand", "Magic", 9);
        addItem(&category->items, "Orb", "Magic;Light", 8);
        // A see item: its prereq names the item it refers to, so its choice reads "Blade->Sword"
        // in the expected rows.
        Item* see = addItem(&category->items, "Blade", "Magic", 0);
        see->flags2 |= ITEM2_SEE;
        replaceText(see->prereq, "Sword");
        sheet = static_cast<Sheet*>(calloc(1, sizeof(Sheet)));
        initNewSheet(sheet);
        sheet->gameSystem = gs;
        sheet->listCount = 1;
        list = &sheet->lists[0];
        list->sheet = sheet;
        strcpy(list->name, "Equipment");
        strcpy(list->categoryName, "Gear");
        Item* rope = addItem(&list->items, "Rope", "Tool", 1);
        rope->list = list;
        rope->sheet = sheet;
    }
    void TearDown() override
    {
        freeSheet(sheet);
        freeGameSystem(gs);
        // The struct came from calloc in SetUp and is released here, after freeGameSystem has
        // dealt with its contents.
        free(gs);
    }

    std::vector<std::string> texts(const std::vector<ValueChoice>& choices)
    {
        std::vector<std::string> out;
        for (const ValueChoice& c : choices)
            out.push_back(c.referred.empty() ? c.text : c.text + "->" + c.referred);
        return out;
    }

    GameSystem* gs = nullptr;
    Category* category = nullptr;
    Sheet* sheet = nullptr;
    SheetList* list = nullptr;
};

// An empty token and a bare "*" add no row, and "\," keeps a comma inside a literal.
// "*Gear:Magic;Light" yields only Orb, as Wand and Blade carry Magic alone; "*gear:*" then adds
// the rest in chain order without repeating Orb, whatever the case of the name. "Equip:" finds the
// list Equipment by the start of its name, while an unmatched "Nowhere:x" stays a literal.
TEST_F(ValueLists, TokensGiveLiteralsCategoryItemsAndListItems)
{
    struct Case {
        const char* tokens;
        std::vector<std::string> rows;
        const char* source;
    } cases[] = {
        {"Red,Green,,*", {"Red", "Green"}, ""},
        {"Red\\,ish,Blue", {"Red,ish", "Blue"}, ""},
        {"*Gear:Magic", {"Wand", "Orb", "Blade->Sword"}, "Gear"},
        {"*Gear:Magic;Light,*gear:*", {"Orb", "Sword", "Wand", "Blade->Sword"}, "Gear"},
        {"Equip:", {"Rope"}, "Equipment"},
        {"Nowhere:x", {"Nowhere:x"}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tokens);
        std::vector<ValueChoice> choices;
        std::string source;
        ASSERT_TRUE(fillValueChoices(sheet, c.tokens, choices, &source));
        EXPECT_EQ(texts(choices), c.rows);
        EXPECT_EQ(source, c.source);
    }
}

// One missing category fails the whole call, even though the literal "Red" before it is valid. The
// source pointer may be null.
TEST_F(ValueLists, AMissingCategoryIsReported)
{
    DialogSeam seam;
    seam.expectMessage("No data can be found for list NoSuchCategory.").press(IDOK);
    std::vector<ValueChoice> choices;
    EXPECT_FALSE(fillValueChoices(sheet, "Red,*NoSuchCategory", choices, nullptr));
    EXPECT_EQ(seam.messages()[0].title, "Cannot Find Data");
}

// The specification holds a quoted separator, the title and then the values. With ", " as
// separator, "a, b" splits into two preselected rows, and the typed "x" is joined in front of
// them.
TEST_F(ValueLists, SeveralValuesArePreselectedAndJoined)
{
    DialogSeam seam;
    seam.expect("GetOptValList")
        .inspect([](HWND dlg) {
            char title[64];
            GetWindowTextA(dlg, title, sizeof title);
            EXPECT_STREQ(title, "Colours");
            HWND box = GetDlgItem(dlg, IDC_SELOPTVAL_LIST);
            EXPECT_EQ(SendMessageA(box, LB_GETCOUNT, 0, 0), 3);
            EXPECT_EQ(SendMessageA(box, LB_GETSELCOUNT, 0, 0), 2);
            EXPECT_GT(SendMessageA(box, LB_GETSEL, 0, 0), 0) << "a";
            EXPECT_GT(SendMessageA(box, LB_GETSEL, 1, 0), 0) << "b";
            // A plain click adds a value to those chosen.
            RECT r{};
            // The rectangle is in the list box's client coordinates, as mouse messages expect. Row
            // 2 is "c"; the second click there deselects it again, so it is absent from the
            // result.
            SendMessageA(box, LB_GETITEMRECT, 2, (LPARAM)&r);
            LPARAM at = MAKELPARAM(r.left + 2, (r.top + r.bottom) / 2);
            SendMessageA(box, WM_LBUTTONDOWN, MK_LBUTTON, at);
            SendMessageA(box, WM_LBUTTONUP, 0, at);
            EXPECT_EQ(SendMessageA(box, LB_GETSELCOUNT, 0, 0), 3);
            SendMessageA(box, WM_LBUTTONDOWN, MK_LBUTTON, at);
            SendMessageA(box, WM_LBUTTONUP, 0, at);
            EXPECT_EQ(SendMessageA(box, LB_GETSELCOUNT, 0, 0), 2);
        })
        .setText(IDC_SELOPTVAL_EDIT, "x")
        .press(IDOK);
    std::string result = "a, b";
    ASSERT_EQ(runGetOptValList(sheet, result, "\", \" ;Colours;a;b;c"), IDOK);
    EXPECT_EQ(result, "x, a, b");
}

// The trial cost binds no variable: an item of the sheet with the same variable name
// keeps its own.
TEST_F(ValueLists, TrialCostsLeaveTheSheetsVariablesAlone)
{
    Item* mine = newItem(ITEM_ORDINARY);
    replaceText(mine->name, "Sword");
    replaceText(mine->varName, "Sword");
    replaceText(mine->level, "4");
    ASSERT_EQ(addItemToList(sheet, list, nullptr, mine, nullptr, nullptr, 0), 1);
    ASSERT_EQ(setItemValue(sheet, list, mine, "4", 1, 0), 1);
    Item* data = category->items;
    replaceText(data->varName, "Sword");
    replaceText(data->formula, "x*3");
    double cost = 0;
    // The level text "2" is the x of the formula, giving 2*3 = 6, while the sheet's own Sword
    // stays at level 4.
    ASSERT_TRUE(computeTrialCost(sheet, list, data, "2", &cost));
    EXPECT_DOUBLE_EQ(cost, 6);
    Variable* v = findVariable(sheet->symbols, "Sword");
    ASSERT_NE(v, nullptr);
    // Comparing pointers shows that the name still leads to the same variable, not to a new one of
    // equal value.
    EXPECT_EQ(v, mine->levelVariable);
    EXPECT_DOUBLE_EQ(v->value.type == EXPR_INTEGER ? v->value.integer : v->value.real, 4);
}

TEST(ConfirmScriptCancel, ClosesAtOnceWithoutARunningScript) { EXPECT_TRUE(confirmScriptCancel(nullptr)); }

}   // namespace
