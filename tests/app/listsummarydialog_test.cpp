/*
 * Checks the dialog that sums up a list by category, showing for each category how many items it
 * has and what they cost together. The fixture builds a sheet by hand with two lists of its own
 * and a third that hangs on a dialog field, so the dialog's list chooser has to collect from both
 * places. The tests run the dialog through a DialogSeam script and compare its title, rows and
 * counts, once while switching lists and once starting from the field's list.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "model/item.h"
#include "model/sheet.h"
#include "resources/resource.h"
#include "services/help.h"
#include "support/dialogseam.h"
#include "support/windowdriver.h"
#include "windows/lists/listsummarydialog.h"

namespace {

// A sheet with the lists Gear and Skills and a dialog whose list field holds Spells.
class ListSummaryDialog : public testing::Test {
protected:
    void SetUp() override
    {
        // The sheet is zeroed heap memory because TearDown hands it to freeSheet. The lists, items
        // and strings hung on it are allocated one by one and are not freed by the fixture itself.
        sheet = static_cast<Sheet*>(calloc(1, sizeof(Sheet)));
        ASSERT_EQ(initNewSheet(sheet), 1);
        sheet->tag = liveSheetTag;
        gear = addList(&sheet->lists[sheet->listCount++], "Gear");
        addItem(gear, "Sword", "Weapon;Melee", 10);
        addItem(gear, "Bow", "Weapon", 5);
        addItem(gear, "Rope", nullptr, 1);
        addList(&sheet->lists[sheet->listCount++], "Skills");

        SheetDialog& dialog = sheet->dialogs[0];
        sheet->dialogCount = 1;
        dialog.sheet = sheet;
        auto* field = static_cast<DlgItem*>(calloc(1, sizeof(DlgItem)));
        field->kind = 13;
        field->dialog = &dialog;
        // This list lies outside sheet->lists and is reached through the dialog's item chain.
        spells = addList(static_cast<SheetList*>(calloc(1, sizeof(SheetList))), "Spells");
        field->list = spells;
        dialog.items = field;
        addItem(spells, "Fireball", "Fire", 3);
    }
    void TearDown() override { freeSheet(sheet); }

    // Fills in a list that the caller supplies; counting it or attaching it to a field is left to
    // the caller.
    SheetList* addList(SheetList* list, const char* name)
    {
        list->sheet = sheet;
        strcpy(list->name, name);
        return list;
    }
    // Appends at the end of the chain, so items keep the order of the calls. A null cat puts the
    // item in no category, and several categories are separated by semicolons.
    void addItem(SheetList* list, const char* name, const char* cat, double totalCost)
    {
        Item* item = newItem(ITEM_ORDINARY);
        item->name = _strdup(name);
        item->cat = cat ? _strdup(cat) : nullptr;
        item->totalCost = totalCost;
        item->list = list;
        item->sheet = sheet;
        item->row = -1;
        // Follows the address of each link instead of the item, so an empty list needs no special
        // case.
        Item** chain = &list->items;
        while (*chain)
            chain = &(*chain)->next;
        *chain = item;
    }

    Sheet* sheet = nullptr;
    SheetList* gear = nullptr;
    SheetList* spells = nullptr;
};

std::vector<std::string> comboRows(HWND combo)
{
    std::vector<std::string> rows;
    int n = (int)SendMessageA(combo, CB_GETCOUNT, 0, 0);
    for (int i = 0; i < n; i++) {
        char text[64] = "";
        SendMessageA(combo, CB_GETLBTEXT, i, (LPARAM)text);
        rows.push_back(text);
    }
    return rows;
}

std::string windowTitle(HWND window)
{
    char text[64] = "";
    GetWindowTextA(window, text, sizeof text);
    return text;
}

TEST_F(ListSummaryDialog, ShowsTheListAndAnotherChosenOneUntilOk)
{
    DialogSeam seam;
    seam.expect("listSummaryDlg")
        .inspect([&](HWND h) {
            EXPECT_EQ(windowTitle(h), "Gear");
            HWND rows = findControl(h, IDC_LISTSUMMARY_ROWS);
            // Sword belongs to both categories and counts in each: Weapon has 10 + 5 = 15 and
            // Melee has 10. Rope gets the last row, which shows no cost and is not counted among
            // the 2 categories.
            EXPECT_EQ(listRows(rows),
                      (std::vector<std::string>{"1\tMelee (10)", "2\tWeapon (15)", "1\t(In no category)"}));
            EXPECT_EQ(SendMessageA(rows, LB_GETCURSEL, 0, 0), LB_ERR);   // rows are not selected
            EXPECT_EQ(controlText(h, IDC_LISTSUMMARY_COUNTS), "3 items in 2 categories");
            HWND lists = findControl(h, IDC_LISTSUMMARY_LISTS);
            // The sheet's own lists come first and the dialog's after them, which puts Spells at
            // index 2.
            EXPECT_EQ(comboRows(lists), (std::vector<std::string>{"Gear", "Skills", "Spells"}));
            EXPECT_EQ(SendMessageA(lists, CB_GETCURSEL, 0, 0), 0);
        })
        .selectCombo(IDC_LISTSUMMARY_LISTS, "Spells")
        .inspect([&](HWND h) {
            EXPECT_EQ(windowTitle(h), "Spells");
            EXPECT_EQ(listRows(findControl(h, IDC_LISTSUMMARY_ROWS)), (std::vector<std::string>{"1\tFire (3)"}));
            EXPECT_EQ(controlText(h, IDC_LISTSUMMARY_COUNTS), "1 items in 1 categories");
        })
        .selectCombo(IDC_LISTSUMMARY_LISTS, "Skills")
        .inspect([&](HWND h) {
            // A list without items gives no rows at all, not even the one for items in no
            // category.
            EXPECT_TRUE(listRows(findControl(h, IDC_LISTSUMMARY_ROWS)).empty());
            EXPECT_EQ(controlText(h, IDC_LISTSUMMARY_COUNTS), "0 items in 0 categories");
        })
        .press(IDOK);
    EXPECT_EQ(showListSummary(nullptr, gear), IDOK);
}

TEST_F(ListSummaryDialog, ADialogsListIsChosenAtStartAndCloseEndsIt)
{
    // Static because the hook is a plain function pointer, so the lambda cannot capture a local.
    // It is cleared in case the test is repeated in the same process.
    static std::vector<ULONG_PTR> helpTopics;
    helpTopics.clear();
    WinHelpHook saved = winHelpHook;
    winHelpHook = [](HWND, const char*, UINT command, ULONG_PTR data) -> BOOL {
        if (command == HELP_CONTEXT)
            helpTopics.push_back(data);
        return TRUE;
    };
    DialogSeam seam;
    seam.expect("listSummaryDlg")
        .inspect([&](HWND h) {
            EXPECT_EQ(windowTitle(h), "Spells");
            EXPECT_EQ(SendMessageA(findControl(h, IDC_LISTSUMMARY_LISTS), CB_GETCURSEL, 0, 0), 2);
            clickButton(h, IDC_HELP_BUTTON);
        })
        .press(IDCANCEL);
    ListSummaryDlg dialog(spells, nullptr);
    EXPECT_EQ(dialog.doModal(), IDCANCEL);
    EXPECT_EQ(dialog.list(), spells);
    EXPECT_EQ(helpTopics, std::vector<ULONG_PTR>{158});
    // The hook is global, so the previous one is put back for the tests that follow.
    winHelpHook = saved;
}

}   // namespace
