/*
 * Drives the select-item window of the running program by sending window messages, then checks
 * what its rows, the list windows and the character sheet hold afterwards. The fixture starts the
 * application over the sample data, opens a copy of a character, and offers helpers that open a
 * list, send its menu command and pick a row by name. Dialogs and message boxes come up inside
 * those calls, so a test queues its answers on a DialogSeam before it triggers them. The tests
 * share the global preferences and application state, which the fixture saves before a test and
 * restores after it. Changes made to data sheet items or rules are undone by the tests themselves.
 */
#include <gtest/gtest.h>
#include <windows.h>

#include <commctrl.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "items/selectionrules.h"
#include "items/selectitemwindow.h"
#include "model/gamesystem.h"
#include "model/item.h"
#include "model/itemfind.h"
#include "model/sheet.h"
#include "resources/resource.h"
#include "services/appmessages.h"
#include "services/appstate.h"
#include "services/controls.h"
#include "services/paths.h"
#include "services/random.h"
#include "services/settings.h"
#include "support/dialogseam.h"
#include "support/filetestutil.h"
#include "support/windowdriver.h"
#include "windows/frame/openfile.h"
#include "windows/frame/startup.h"
#include "windows/lists/listwindow.h"
#include "windows/selectitem/selectitemcommand.h"
#include "windows/selectitem/selectitemdialog.h"
#include "windows/sheets/charsheetwindow.h"
#include "windows/sheets/dialogfieldvalues.h"
#include "windows/sheets/noteswindow.h"

namespace {

// Without RW_SOURCE_DIR the path is relative, so the samples are found only when the tests run
// from the directory that holds them.
std::string samplesPath()
{
    const char* root = getenv("RW_SOURCE_DIR");
    return joinPath(root ? root : ".", "samples");
}

// Opens and closes the settings key on each call, so no handle is held while the application runs.
void writeSetting(const char* section, const char* name, const char* value)
{
    HKEY key = openSettingsKey();
    writeSettingString(key, section, name, value);
    closeSettingsKey(key);
}

// The names the rows of an owner-drawn item list box show, in order.
std::vector<std::string> rowNames(HWND listBox)
{
    std::vector<std::string> names;
    int count = (int)SendMessageA(listBox, LB_GETCOUNT, 0, 0);
    for (int row = 0; row < count; row++) {
        // The item data of a row is taken as an Item pointer. A row with no item or no name still
        // adds "?", so an index in the result is also the row number in the list box.
        auto* item = reinterpret_cast<Item*>(SendMessageA(listBox, LB_GETITEMDATA, row, 0));
        names.push_back(item && item->name ? item->name : "?");
    }
    return names;
}

// Gives the first row whose name matches exactly, or -1 when there is none. Tests use -1 as proof
// that an item is not shown, and after a duplicate has been inserted the earlier row is the one
// found.
int rowNamed(HWND listBox, const char* name)
{
    std::vector<std::string> names = rowNames(listBox);
    for (size_t i = 0; i < names.size(); i++)
        if (names[i] == name)
            return (int)i;
    return -1;
}

// Whether the dialog shows the control: its own visible style, whether or not the
// dialog itself is on the screen yet.
bool shownInDialog(HWND dlg, int id) { return (GetWindowLongA(GetDlgItem(dlg, id), GWL_STYLE) & WS_VISIBLE) != 0; }

// CB_GETLBTEXT is given no buffer size, so the entries read here have to fit in 63 characters and
// the terminator.
std::vector<std::string> comboEntries(HWND combo)
{
    std::vector<std::string> entries;
    int count = (int)SendMessageA(combo, CB_GETCOUNT, 0, 0);
    for (int i = 0; i < count; i++) {
        char text[64] = "";
        SendMessageA(combo, CB_GETLBTEXT, i, (LPARAM)text);
        entries.push_back(text);
    }
    return entries;
}

// GetWindowTextA cuts the text to 127 characters, and a window without a title gives an empty
// string.
std::string windowText(HWND window)
{
    char text[128] = "";
    GetWindowTextA(window, text, sizeof text);
    return text;
}

// The running program with a copy of the sample character open, in a settings store of
// the test's own.
class SelectItem : public testing::Test {
protected:
    void SetUp() override
    {
        // Saved before anything is changed, because the preferences and this rectangle are globals
        // that outlive the fixture.
        savedPrefs = appPreferences;
        savedRect = appState.selectItemRect;
        // Cleared so that a rectangle left by an earlier test cannot reach this one.
        appState.selectItemRect = RECT{};
        // The settings have to be in the store before startApplication runs, since they name the
        // sample directory, the data sheet and the frame position the program is to start with.
        writeSetting("wright", "Source Directory", samplesPath().c_str());
        writeSetting("Data Sheets", "datasheet0", "Glasswater\\glasswater.cds");
        writeSetting("Preferences", "showTipWindow", "0");
        writeSetting("Shortcuts", "Show", "0");
        writeSetting("wright", "screenPos", "10 20 900 700");
        frame = startApplication(appInstance(), "", SW_SHOWNORMAL);
        pumpMessages();
        ASSERT_NE(frame, nullptr);
        // Set after startup, so these values replace whatever startup left there. Tests count on
        // requirements being checked, rules not being applied and the items being shown as a tree
        // unless they change it themselves.
        appState.applicationActive = 1;
        appPreferences.checkReq = 1;
        appPreferences.applyRules = 0;
        appPreferences.showNamesOnly = 0;
        // The character is copied into the sandbox folder and opened from there, so nothing a test
        // does to the sheet can touch the sample file.
        std::string bytes = readWholeFile(joinPath(samplesPath(), "Glasswater\\oskar-reedmarsh.chr"));
        sandbox.folder().write("oskar.chr", bytes);
        std::string path = sandbox.folder().file("oskar.chr");
        openFileByType(appState.frameWindow, path, nullptr, &sheetWindow, false);
        pumpMessages();
        ASSERT_NE(sheetWindow, nullptr);
        sheet = getWindowSheet(sheetWindow);
        ASSERT_NE(sheet, nullptr);
        // The tests name three lists: Gear, Callings and Charms. Stopping here when the sample
        // holds another number is clearer than a failure in a later lookup.
        ASSERT_EQ(sheet->listCount, 3);
        // Clears the changed mark after loading, so that SHEET_CHANGED in a test tells of that
        // test's own edits.
        markSheetModified(sheet, 0);
    }
    void TearDown() override
    {
        // Goes first, while the list window and the sheet it was opened for still exist.
        closeSelectItemWindow();
        // Asks for the first child again on each pass, because destroying a window changes the
        // chain of its siblings. The loop ends when the MDI client has no child left.
        while (appState.mdiClient && IsWindow(appState.mdiClient)) {
            HWND child = GetWindow(appState.mdiClient, GW_CHILD);
            if (!child)
                break;
            SendMessageA(appState.mdiClient, WM_MDIDESTROY, (WPARAM)child, 0);
        }
        if (appState.frameWindow && IsWindow(appState.frameWindow))
            DestroyWindow(appState.frameWindow);
        MSG msg;
        // Takes any WM_QUIT out of the queue, so that message loops in the next test of the same
        // process do not end at once.
        while (PeekMessageA(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) {
        }
        pumpMessages();
        // Restored after the windows are gone, so that a preference changed while they close does
        // not carry over either.
        appPreferences = savedPrefs;
        appState.selectItemRect = savedRect;
    }

    // Gives a pointer into the sheet's own array, so a change made through it changes the sheet,
    // and subtracting the start of the array gives the list's index. The result is nullptr for an
    // unknown name, which most callers do not check, so a test has to use a name the sample has.
    SheetList* list(const char* name)
    {
        for (int i = 0; i < sheet->listCount; i++)
            if (strcmp(sheet->lists[i].name, name) == 0)
                return &sheet->lists[i];
        return nullptr;
    }
    // Opens the list's window; its list box.
    HWND openList(const char* name)
    {
        SheetList* l = list(name);
        EXPECT_NE(l, nullptr) << name;
        if (!l)
            return nullptr;
        // The window is opened by index: for the second list, l is sheet->lists + 1 and the
        // difference is 1.
        EXPECT_TRUE(openListWindow(sheet, (int)(l - sheet->lists)));
        pumpMessages();
        return GetDlgItem(l->window, IDC_LIST_ROWS);
    }
    // Chooses Select Item (or Insert Sublist) in the list's window, as the menu does.
    void command(const char* name, UINT id = IDM_SELECT_ITEM)
    {
        // A menu command arrives with the id in the low word and 0 in the high word, so the plain
        // id serves as wParam.
        SendMessageA(list(name)->window, WM_COMMAND, id, 0);
        pumpMessages();
    }
    // The handle is asked for again on each use, because the window can be closed or replaced
    // between two steps of a test.
    HWND selectWindow() { return selectItemWindowHandle(); }
    HWND selectRows() { return GetDlgItem(selectWindow(), IDC_SELITEM_LIST); }
    // Picks the row of that name in the select-item window and presses the button.
    void choose(const char* name, int button = IDOK)
    {
        // A missing row ends this helper but not the calling test, as an ASSERT only returns from
        // the function it stands in. The later checks of that test then fail as well.
        int row = rowNamed(selectRows(), name);
        ASSERT_GE(row, 0) << name;
        pickListRow(selectRows(), row);
        clickButton(selectWindow(), button);
        pumpMessages();
    }
    // Gives the data sheet's category, not the sheet's list. Its items are the originals from
    // which inserted items are copied, so a test that alters them has to put them back.
    Category* category(const char* name) { return findCategory(sheet->gameSystem, name, 1); }

    // Being a member, it exists before SetUp writes its first setting and lasts until after
    // TearDown, so startup and shutdown both fall within its life.
    SettingsSandbox sandbox;
    AppPreferences savedPrefs;
    RECT savedRect{};
    HWND frame = nullptr;
    HWND sheetWindow = nullptr;
    Sheet* sheet = nullptr;
};

// Select and Open act on a sublist by opening or closing it, and on a plain item by inserting it.
// This test covers the sublist side, so no edit dialog is expected.
TEST_F(SelectItem, OpensOverTheListsCategoryAsATreeWithSublistsClosed)
{
    openList("Gear");
    command("Gear");
    ASSERT_NE(selectWindow(), nullptr);
    EXPECT_EQ(windowText(selectWindow()), "Available Gear");
    // These are the five top-level items. The contents of the Glass Case are missing because it
    // starts closed.
    EXPECT_EQ(rowNames(selectRows()),
              (std::vector<std::string>{"Cork Vest", "Glass Case", "Mooring Line", "Pole Hook", "Tide Lamp"}));
    EXPECT_EQ(getListCurrent(selectRows()), 0);
    EXPECT_EQ(controlText(selectWindow(), IDCANCEL), "Close");
    EXPECT_TRUE(isChecked(selectWindow(), IDC_SELITEM_CHECK_REQ));
    EXPECT_FALSE(isChecked(selectWindow(), IDC_SELITEM_APPLY_RULES));
    HWND combo = GetDlgItem(selectWindow(), IDC_SELITEM_CATEGORY);
    EXPECT_EQ(controlText(selectWindow(), IDC_SELITEM_CATEGORY), "(All)");
    SetFocus(combo);   // the names are collected when the box is first used
    EXPECT_EQ(comboEntries(combo),
              (std::vector<std::string>{"(All)", "Armor", "Container", "Glass", "Light", "Reach", "Tool"}));
    EXPECT_EQ(controlText(selectWindow(), IDC_SELITEM_CATEGORY), "(All)");

    // Select on a closed sublist opens it; again closes it. Open does the same.
    choose("Glass Case");
    // The two items of the Glass Case come straight after its own row, making 5 + 2 = 7 rows.
    EXPECT_EQ(rowNames(selectRows()),
              (std::vector<std::string>{"Cork Vest", "Glass Case", "Listening Horn", "Padded Box", "Mooring Line",
                                        "Pole Hook", "Tide Lamp"}));
    EXPECT_TRUE(isEnabled(selectWindow(), IDC_SELITEM_OPEN));
    choose("Glass Case", IDC_SELITEM_OPEN);
    // The second press closes the sublist again, which takes its two rows away and leaves 5.
    EXPECT_EQ(rowNames(selectRows()).size(), 5u);
    // The Gear list starts with two items, the Glass Case and the Tide Lamp, so the second one
    // must still be the last.
    EXPECT_EQ(list("Gear")->items->next->next, nullptr) << "nothing was inserted";
}

TEST_F(SelectItem, ChosenItemsAreCopiedIntoTheListAfterTheCurrentRowAndTheWindowStays)
{
    HWND gear = openList("Gear");
    // The new item is placed after the current row, so the test sets that row itself instead of
    // relying on the one the window starts with.
    setListCurrent(gear, rowNamed(gear, "Tide Lamp"));
    appPreferences.checkReq = 0;   // the Pole Hook needs more Strength than Oskar has
    command("Gear");
    EXPECT_FALSE(isChecked(selectWindow(), IDC_SELITEM_CHECK_REQ));
    DialogSeam seam;
    // The edit dialog runs inside the button click, so its answer has to be queued before choose
    // is called. One expectation answers one dialog, and pending() counts those not yet used.
    seam.expect("UnivarDlg").press(IDOK);
    choose("Cork Vest");
    seam.expect("UnivarDlg").press(IDOK);
    choose("Pole Hook");
    EXPECT_EQ(seam.pending(), 0u);
    // The Pole Hook follows the Cork Vest, not the Tide Lamp that was current at first, so the
    // second insertion goes on from where the first one ended.
    EXPECT_EQ(rowNames(gear), (std::vector<std::string>{"Glass Case", "Tide Lamp", "Cork Vest", "Pole Hook"}));
    Item* vest = findItem(list("Gear")->items, "Cork Vest", 0);
    ASSERT_NE(vest, nullptr);
    // The Cork Vest is the first item of the data sheet's category, so comparing with the head of
    // that chain is enough to tell the copy from the original.
    EXPECT_NE(vest, category("Gear")->items) << "a copy, not the data sheet's item";
    EXPECT_EQ(vest->origCat, nullptr);
    EXPECT_EQ(vest->sheet, sheet);
    EXPECT_TRUE(sheet->flags & SHEET_CHANGED);
    EXPECT_NE(selectWindow(), nullptr);
}

TEST_F(SelectItem, ADuplicateIsAskedAboutAndCancelInsertsNothing)
{
    HWND gear = openList("Gear");
    command("Gear");
    DialogSeam seam;
    // With Cancel no edit dialog is queued, because the question about the duplicate comes before
    // editing and ends the insertion there.
    seam.expectMessage("Tide Lamp is already listed").press(IDCANCEL);
    choose("Tide Lamp");
    EXPECT_EQ(rowNames(gear).size(), 2u);
    EXPECT_EQ(seam.messages().at(0).title, "Note");
    EXPECT_FALSE(sheet->flags & SHEET_CHANGED);

    seam.expectMessage("Tide Lamp is already listed").press(IDOK);
    seam.expect("UnivarDlg").press(IDOK);
    choose("Tide Lamp");
    EXPECT_EQ(rowNames(gear).size(), 3u);

    // An item expected to be duplicated is not asked about.
    Item* vest = findItem(category("Gear")->items, "Cork Vest", 0);
    // The first Cork Vest is no duplicate yet. It is inserted so that the next choice would raise
    // the question if the flag were not set.
    seam.expect("UnivarDlg").press(IDOK);
    choose("Cork Vest");
    // The flag is set on the data sheet's item, after the copy in the list was made, so it is the
    // chosen original that decides whether to ask.
    vest->flags2 |= ITEM2_DUPEXPECTED;
    seam.expect("UnivarDlg").press(IDOK);
    choose("Cork Vest");
    vest->flags2 &= ~ITEM2_DUPEXPECTED;
    // Both messages are about the Tide Lamp. The list went from 2 rows to 3 with the accepted lamp
    // and to 5 with the two vests.
    EXPECT_EQ(seam.messages().size(), 2u);
    EXPECT_EQ(rowNames(gear).size(), 5u);
}

TEST_F(SelectItem, AnItemFailingItsRequirementsShowsThemAndRefusalInsertsNothing)
{
    HWND callings = openList("Callings");
    command("Callings");
    DialogSeam seam;
    std::vector<std::string> rows;
    // The inspector runs while the dialog is up and copies its rows out, as the list box no longer
    // exists once choose returns.
    seam.expect("showPrereqDlg")
        .inspect([&](HWND dlg) {
            rows = listRows(GetDlgItem(dlg, IDC_PREREQ_ROWS));
            EXPECT_TRUE(shownInDialog(dlg, IDC_PREREQ_UNSATISFIED));
        })
        .press(IDCANCEL);
    choose("Ferrier");   // Oskar's Strength is 1
    EXPECT_EQ(seam.pending(), 0u);
    // The star in the first column marks a requirement that is not met. A met one has the same
    // text with nothing before the tab.
    EXPECT_EQ(rows, (std::vector<std::string>{"*\tStrength >= 2"}));
    EXPECT_EQ(rowNames(callings), (std::vector<std::string>{"Glassreader"}));
    EXPECT_FALSE(sheet->flags & SHEET_CHANGED);

    // OK takes the item all the same.
    seam.expect("showPrereqDlg").press(IDOK);
    seam.expect("UnivarDlg").press(IDOK);
    choose("Ferrier");
    EXPECT_EQ(rowNames(callings).size(), 2u);

    // With Check Req. off nothing is checked.
    clickButton(selectWindow(), IDC_SELITEM_CHECK_REQ);
    EXPECT_EQ(appPreferences.checkReq, 0);
    seam.expectMessage("Ferrier is already listed").press(IDOK);
    seam.expect("UnivarDlg").press(IDOK);
    choose("Ferrier");
    EXPECT_EQ(seam.pending(), 0u);
    EXPECT_EQ(rowNames(callings).size(), 3u);

    // Req. shows the selected item's requirements without inserting anything.
    pickListRow(selectRows(), rowNamed(selectRows(), "Ferrier"));
    EXPECT_TRUE(isEnabled(selectWindow(), IDC_SELITEM_REQ));
    // The requirements can be looked at even with the check turned off, and OK in this case closes
    // the dialog without inserting, so the count stays at 3.
    seam.expect("showPrereqDlg").press(IDOK);
    clickButton(selectWindow(), IDC_SELITEM_REQ);
    EXPECT_EQ(seam.pending(), 0u);
    EXPECT_EQ(rowNames(callings).size(), 3u);
}

TEST_F(SelectItem, AnItemWhoseRequirementsHoldIsTakenWithoutShowingThem)
{
    // Oskar's strength raised to 3, as typed into his Attributes dialog.
    DlgItem* strength = findDlgItemByName(&sheet->dialogs[1], "Strength");
    ASSERT_NE(strength, nullptr);
    int rejected = 0;
    ASSERT_EQ(setDlgItemValue(sheet, strength, "3", true, false, &rejected), 1);
    HWND callings = openList("Callings");
    command("Callings");
    DialogSeam seam;
    // No requirements dialog is queued, so one that appeared would have no answer waiting for it.
    seam.expect("UnivarDlg").press(IDOK);
    choose("Ferrier");
    EXPECT_EQ(seam.pending(), 0u);
    EXPECT_EQ(rowNames(callings), (std::vector<std::string>{"Glassreader", "Ferrier"}));

    // Req. lists the requirement as met.
    std::vector<std::string> rows;
    pickListRow(selectRows(), rowNamed(selectRows(), "Ferrier"));
    seam.expect("showPrereqDlg")
        .inspect([&](HWND dlg) {
            rows = listRows(GetDlgItem(dlg, IDC_PREREQ_ROWS));
            EXPECT_FALSE(shownInDialog(dlg, IDC_PREREQ_UNSATISFIED));
        })
        .press(IDOK);
    clickButton(selectWindow(), IDC_SELITEM_REQ);
    EXPECT_EQ(seam.pending(), 0u);
    // The star is gone and the first column is empty, while the row itself is still listed.
    EXPECT_EQ(rows, (std::vector<std::string>{"\tStrength >= 2"}));
}

TEST_F(SelectItem, CancellingTheEditDialogLeavesTheListAndTheSheetAsTheyWere)
{
    HWND gear = openList("Gear");
    command("Gear");
    DialogSeam seam;
    // The edit dialog comes before the insertion counts as done, so Cancel has to leave neither a
    // row nor a changed mark behind.
    seam.expect("UnivarDlg").press(IDCANCEL);
    choose("Cork Vest");
    EXPECT_EQ(rowNames(gear), (std::vector<std::string>{"Glass Case", "Tide Lamp"}));
    EXPECT_FALSE(sheet->flags & SHEET_CHANGED);
    EXPECT_NE(selectWindow(), nullptr);
}

TEST_F(SelectItem, ACategoryOfOnePlainItemInsertsItAtOnce)
{
    HWND charms = openList("Charms");
    Category* cat = category("Charms");
    ASSERT_NE(cat, nullptr);
    // The rest of the chain is held here while the category is cut down to one item. Without this
    // pointer those items could not be reached again.
    Item* second = cat->items->next;
    cat->items->next = nullptr;   // only the first charm left
    DialogSeam seam;
    seam.expect("UnivarDlg").press(IDOK);
    command("Charms");
    // Put back straight after the command and before the checks, so the category is whole again
    // whatever they find.
    cat->items->next = second;
    EXPECT_EQ(seam.pending(), 0u);
    // With a single plain item there is nothing to choose from, so the item goes straight to the
    // edit dialog and the window is never opened. The list grows from 2 rows to 3.
    EXPECT_EQ(selectWindow(), nullptr);
    EXPECT_EQ(rowNames(charms).size(), 3u);
    EXPECT_TRUE(sheet->flags & SHEET_CHANGED);
}

// Select from Master List offers every category of the game system, whatever the list's
// own is; the one chosen fills the select-item window, and Cancel chooses nothing.
TEST_F(SelectItem, SelectFromMasterListChoosesAmongEveryCategory)
{
    openList("Gear");
    std::vector<std::string> offered;
    DialogSeam seam;
    seam.expect("SelectCategory").press(IDCANCEL);
    command("Gear", IDM_SELECT_FROM_MASTER);
    EXPECT_EQ(seam.pending(), 0u);
    EXPECT_EQ(selectWindow(), nullptr);

    seam.expect("SelectCategory")
        .inspect([&](HWND dlg) {
            HWND rows = GetDlgItem(dlg, IDC_SELCAT_LIST);
            int count = (int)SendMessageA(rows, LB_GETCOUNT, 0, 0);
            for (int row = 0; row < count; row++) {
                char name[64] = "";
                SendMessageA(rows, LB_GETTEXT, row, (LPARAM)name);
                offered.push_back(name);
            }
            // Starting at -1 searches from the top, and the whole text has to match. LB_SETCURSEL
            // sends no selection notification, so the dialog has to read the selected row when OK
            // is pressed.
            int charms = (int)SendMessageA(rows, LB_FINDSTRINGEXACT, (WPARAM)-1, (LPARAM) "Charms");
            SendMessageA(rows, LB_SETCURSEL, charms, 0);
        })
        .press(IDOK);
    command("Gear", IDM_SELECT_FROM_MASTER);
    EXPECT_EQ(seam.pending(), 0u);
    EXPECT_NE(std::find(offered.begin(), offered.end(), "Gear"), offered.end());
    EXPECT_NE(std::find(offered.begin(), offered.end(), "Charms"), offered.end());
    ASSERT_NE(selectWindow(), nullptr);
    EXPECT_EQ(windowText(selectWindow()), "Available Charms");
    // The expected names come from the category's own chain. Following next stays on the top
    // level, which matches a tree whose sublists are closed.
    std::vector<std::string> charms;
    for (Item* item = category("Charms")->items; item; item = item->next)
        charms.push_back(item->name);
    EXPECT_EQ(rowNames(selectRows()), charms);
}

TEST_F(SelectItem, InsertSublistAddsAnUntitledSublist)
{
    HWND gear = openList("Gear");
    setListCurrent(gear, rowNamed(gear, "Tide Lamp"));
    DialogSeam seam;
    seam.expect("SublistDlg").press(IDOK);
    command("Gear", IDM_INSERT_SUBLIST);
    EXPECT_EQ(rowNames(gear), (std::vector<std::string>{"Glass Case", "Tide Lamp", "Untitled"}));
    // The chain is in the same order as the rows, so the item after the Tide Lamp is the third
    // node.
    Item* added = list("Gear")->items->next->next;
    ASSERT_NE(added, nullptr);
    EXPECT_STREQ(added->name, "Untitled");
    EXPECT_EQ(added->kind, ITEM_SUBLIST);
    EXPECT_EQ(added->optionMultiplier, 1.0);
    EXPECT_TRUE(sheet->flags & SHEET_CHANGED);
    // Insert Sublist works on the list directly, so it must not bring up the select-item window.
    EXPECT_EQ(selectWindow(), nullptr);
}

TEST_F(SelectItem, ADisplayCategoryOrAlphabeticalOrderShowsTheItemsFlat)
{
    openList("Gear");
    command("Gear");
    HWND combo = GetDlgItem(selectWindow(), IDC_SELITEM_CATEGORY);
    SetFocus(combo);
    // CB_SETCURSEL changes the box without telling its parent, so the test sends CBN_SELCHANGE
    // itself, with the control id in the low word and the notification in the high word.
    SendMessageA(combo, CB_SETCURSEL, SendMessageA(combo, CB_FINDSTRINGEXACT, 0, (LPARAM) "Tool"), 0);
    SendMessageA(selectWindow(), WM_COMMAND, MAKEWPARAM(IDC_SELITEM_CATEGORY, CBN_SELCHANGE), (LPARAM)combo);
    // The Listening Horn is inside the Glass Case but is listed on its own here, and the case is
    // not. Being flat already, this view leaves the alphabetical check box disabled.
    EXPECT_EQ(rowNames(selectRows()),
              (std::vector<std::string>{"Listening Horn", "Mooring Line", "Pole Hook", "Tide Lamp"}));
    EXPECT_FALSE(isEnabled(selectWindow(), IDC_SELITEM_ALPHABETICAL));

    // Entry 0 is "(All)", which brings back the tree with its 5 rows.
    SendMessageA(combo, CB_SETCURSEL, 0, 0);
    SendMessageA(selectWindow(), WM_COMMAND, MAKEWPARAM(IDC_SELITEM_CATEGORY, CBN_SELCHANGE), (LPARAM)combo);
    EXPECT_EQ(rowNames(selectRows()).size(), 5u);
    EXPECT_TRUE(isEnabled(selectWindow(), IDC_SELITEM_ALPHABETICAL));

    clickButton(selectWindow(), IDC_SELITEM_ALPHABETICAL);
    // The sublist gives way to its contents: 5 top-level rows, less the Glass Case, plus its 2
    // items, make 6.
    EXPECT_EQ(rowNames(selectRows()), (std::vector<std::string>{"Cork Vest", "Listening Horn", "Mooring Line",
                                                                "Padded Box", "Pole Hook", "Tide Lamp"}));
    EXPECT_EQ(appPreferences.showNamesOnly, 1);
    // The right-button menu's Show Folder Hierarchy goes back to the tree.
    SendMessageA(selectWindow(), WM_COMMAND, IDM_SELCTX_HIERARCHY, 0);
    EXPECT_EQ(rowNames(selectRows()).size(), 5u);
    EXPECT_FALSE(isChecked(selectWindow(), IDC_SELITEM_ALPHABETICAL));
}

TEST_F(SelectItem, RulesFilterTheListOnlyWhileApplied)
{
    GameSystem* gs = sheet->gameSystem;
    // The rule names the Tide Lamp as the item to hide from the Gear category. It is added to the
    // category's table before the window opens, so the window finds it there when it is first
    // filled.
    Rule* rule = createRule(gs, "Suppress Item", "", "Gear", "NoLamps", "Tide Lamp", "no lamps");
    ASSERT_NE(rule, nullptr);
    rule->activeUnnamed = true;
    RuleTable* table = getRuleTable(gs, "Gear");
    table->add("NoLamps", rule);

    openList("Gear");
    command("Gear");
    EXPECT_TRUE(isEnabled(selectWindow(), IDC_SELITEM_APPLY_RULES));
    EXPECT_NE(rowNamed(selectRows(), "Tide Lamp"), -1);   // rules built but not applied
    clickButton(selectWindow(), IDC_SELITEM_APPLY_RULES);
    EXPECT_EQ(appPreferences.applyRules, 1);
    EXPECT_EQ(rowNamed(selectRows(), "Tide Lamp"), -1);
    // The suppressed lamp takes away one of the 5 top-level rows.
    EXPECT_EQ(rowNames(selectRows()).size(), 4u);
    clickButton(selectWindow(), IDC_SELITEM_APPLY_RULES);
    EXPECT_NE(rowNamed(selectRows(), "Tide Lamp"), -1);

    // The window is closed before the rule goes, so it cannot use it afterwards. The rule is also
    // taken out of the table before it is deleted, so the table is not left with a pointer to
    // freed memory.
    closeSelectItemWindow();
    table->remove("NoLamps");
    delete rule;
}

// The text of the rules tree's selected entry.
std::string selectedRuleEntry(HWND rulesDialog)
{
    HWND tree = GetDlgItem(rulesDialog, IDC_RULES_TREE);
    char text[100] = "";
    TVITEMA tv{};
    tv.mask = TVIF_TEXT | TVIF_HANDLE;
    // TVGN_CARET asks for the selected entry, and the handle it gives is what TVM_GETITEMA needs
    // to find the text.
    tv.hItem = (HTREEITEM)SendMessageA(tree, TVM_GETNEXTITEM, TVGN_CARET, 0);
    tv.pszText = text;
    tv.cchTextMax = sizeof text;
    if (tv.hItem)
        SendMessageA(tree, TVM_GETITEMA, 0, (LPARAM)&tv);
    return text;
}

TEST_F(SelectItem, TheRulesButtonEditsTheRulesOfTheCategoryAndTheListFollows)
{
    GameSystem* gs = sheet->gameSystem;
    // The section names the category of this game system, in the form Rules\<game system>\Gear.
    std::string section = std::string("Rules\\") + gs->name + "\\Gear";
    Rule* rule = createRule(gs, "Suppress Item", section.c_str(), "Gear", "NoLamps", "Tide Lamp", "No lamps");
    ASSERT_NE(rule, nullptr);
    rule->activeUnnamed = true;
    RuleTable* table = getRuleTable(gs, "Gear");
    table->add("NoLamps", rule);
    // Turned on before the window opens, so the lamp is already missing from the first fill.
    appPreferences.applyRules = 1;
    openList("Gear");
    command("Gear");
    EXPECT_EQ(rowNamed(selectRows(), "Tide Lamp"), -1);
    ASSERT_TRUE(isEnabled(selectWindow(), IDC_SELITEM_RULES));
    {
        // The block ends the first seam before the second one is created, so the dialogs counted
        // below belong to one step.
        DialogSeam seam;
        seam.expect("SelectionRules")
            .inspect([](HWND dlg) {
                EXPECT_EQ(selectedRuleEntry(dlg), "Gear") << "the category's folder is open";
                HWND tree = GetDlgItem(dlg, IDC_RULES_TREE);
                auto folder = (HTREEITEM)SendMessageA(tree, TVM_GETNEXTITEM, TVGN_CARET, 0);
                // The rules of a category are children of its folder. The first child is the rule
                // made above, shown by its description, "No lamps".
                auto first = (HTREEITEM)SendMessageA(tree, TVM_GETNEXTITEM, TVGN_CHILD, (LPARAM)folder);
                SendMessageA(tree, TVM_SELECTITEM, TVGN_CARET, (LPARAM)first);
                EXPECT_EQ(selectedRuleEntry(dlg), "No lamps");
                SetFocus(tree);
                // Space switches the check box of the selected rule, which turns activeUnnamed
                // from true to false once the dialog is accepted.
                pressKey(tree, VK_SPACE);
            })
            .press(IDOK);
        clickButton(selectWindow(), IDC_SELITEM_RULES);
        EXPECT_EQ(seam.dialogs().size(), 1u);
    }
    EXPECT_FALSE(rule->activeUnnamed);
    EXPECT_NE(rowNamed(selectRows(), "Tide Lamp"), -1) << "the list was filled again under the new rules";
    EXPECT_FALSE(sheet->flags & SHEET_CHANGED) << "the sheet's rule set stayed";

    // The list window's command edits the rules of its category too, after closing the
    // select-item window.
    {
        DialogSeam seam;
        seam.expect("SelectionRules")
            .inspect([](HWND dlg) { EXPECT_EQ(selectedRuleEntry(dlg), "Gear"); })
            .press(IDCANCEL);
        SendMessageA(list("Gear")->window, WM_COMMAND, IDM_SELECTION_RULES, 0);
        pumpMessages();
        EXPECT_EQ(seam.dialogs().size(), 1u);
    }
    // The command closed the select-item window even though the rules dialog itself was cancelled.
    EXPECT_EQ(selectWindow(), nullptr);
    table->remove("NoLamps");
    delete rule;
}

TEST_F(SelectItem, RandomInAFlatListInsertsAWeightedPlainItem)
{
    HWND gear = openList("Gear");
    // Set before the command, so the window opens flat with the two items of the Glass Case among
    // the candidates.
    appPreferences.showNamesOnly = 1;
    command("Gear");
    // Following next covers the top level only, so the two items inside the Glass Case get their
    // weights separately below. A weight of -1 keeps an item from being drawn.
    for (Item* item = category("Gear")->items; item; item = item->next)
        if (strcmp(item->name, "Cork Vest") != 0)
            setItemRandWeight(item, -1);   // only the Cork Vest can come up
    Item* horn = findItem(category("Gear")->items, "Listening Horn", 0);
    Item* box = findItem(category("Gear")->items, "Padded Box", 0);
    setItemRandWeight(horn, -1);
    setItemRandWeight(box, -1);
    // A fixed seed makes the draw repeatable, though with one candidate left the result does not
    // depend on it.
    seedRandom(7);
    DialogSeam seam;
    seam.expect("UnivarDlg").press(IDOK);
    clickButton(selectWindow(), IDC_SELITEM_RANDOM);
    pumpMessages();
    EXPECT_NE(rowNamed(gear, "Cork Vest"), -1);

    Item* vest = findItem(category("Gear")->items, "Cork Vest", 0);
    // With the vest excluded too, no candidate is left, and the program reports that instead of
    // inserting something.
    setItemRandWeight(vest, -1);
    seam.expectMessage("There are no more unique items available").press(IDOK);
    clickButton(selectWindow(), IDC_SELITEM_RANDOM);
    EXPECT_EQ(seam.messages().back().title, "No More Items Available");
    // The weights belong to the data sheet's items, so they go back to 0, including the two that
    // this loop does not reach.
    for (Item* item = category("Gear")->items; item; item = item->next)
        setItemRandWeight(item, 0);
    setItemRandWeight(horn, 0);
    setItemRandWeight(box, 0);
}

TEST_F(SelectItem, TheWindowIsReusedForTheSameListAndReplacedForAnother)
{
    openList("Gear");
    openList("Charms");
    command("Gear");
    HWND first = selectWindow();
    ASSERT_NE(first, nullptr);
    command("Gear");
    // The same handle shows that the window was kept, not closed and opened again.
    EXPECT_EQ(selectWindow(), first);
    command("Charms");
    EXPECT_NE(selectWindow(), nullptr);
    // For another list the old window is destroyed, so a handle kept from before must not be used
    // any more.
    EXPECT_FALSE(IsWindow(first));
    EXPECT_EQ(windowText(selectWindow()), "Available Charms");

    // Closing the list window closes the select-item window with it.
    SendMessageA(appState.mdiClient, WM_MDIDESTROY, (WPARAM)list("Charms")->window, 0);
    pumpMessages();
    EXPECT_EQ(selectWindow(), nullptr);
}

TEST_F(SelectItem, ReachingTheListsMaximumClosesTheWindow)
{
    HWND gear = openList("Gear");
    // The list holds 2 items, so a maximum of 3 leaves room for one. The window can still open,
    // and the first insertion fills the list.
    list("Gear")->maxItems = 3;
    command("Gear");
    DialogSeam seam;
    seam.expect("UnivarDlg").press(IDOK);
    choose("Cork Vest");
    pumpMessages();
    EXPECT_EQ(rowNames(gear).size(), 3u);
    EXPECT_EQ(selectWindow(), nullptr);
}

TEST_F(SelectItem, FindSearchesTheTreeOpeningSublistsAndKeepsTheRowWhenNothingMatches)
{
    openList("Gear");
    command("Gear");
    DialogSeam seam;
    // The text is matched without regard to case and anywhere in the name: "BOX" finds the Padded
    // Box inside the closed Glass Case.
    seam.expect("FindDialog").setText(IDC_FINDITEM_TEXT, "BOX").press(IDOK);
    clickButton(selectWindow(), IDC_SELITEM_FIND);
    EXPECT_EQ(seam.pending(), 0u);
    int row = getListCurrent(selectRows());
    EXPECT_EQ(rowNames(selectRows()).at(row), "Padded Box");
    EXPECT_NE(rowNamed(selectRows(), "Listening Horn"), -1) << "the Glass Case was opened";

    // Two presses are queued because the dialog stays open when nothing is found: OK brings the
    // message, and Cancel then closes the dialog.
    seam.expect("FindDialog").setText(IDC_FINDITEM_TEXT, "zzz").press(IDOK).press(IDCANCEL);
    seam.expectMessage("No item with the text 'zzz' in its name was found.").press(IDOK);
    clickButton(selectWindow(), IDC_SELITEM_FIND);
    EXPECT_EQ(getListCurrent(selectRows()), row);
    EXPECT_EQ(seam.messages().back().title, "Not Found");

    // Next searches again for the last text, here from the current row on.
    seam.expectMessage("No item with the text 'zzz'").press(IDOK);
    clickButton(selectWindow(), IDC_SELITEM_NEXT);
    EXPECT_EQ(seam.pending(), 0u);
}

TEST_F(SelectItem, AListWithoutItsCategoryAsksForOne)
{
    openList("Charms");
    SheetList* charms = list("Charms");
    // No category has this name, so the command cannot tell which one to show and asks. The real
    // name is copied back at the end of the test.
    strcpy(charms->categoryName, "Nothing");
    DialogSeam seam;
    seam.expect("SelectCategory")
        .inspect([](HWND dlg) {
            EXPECT_EQ(listRows(GetDlgItem(dlg, IDC_SELCAT_LIST)),
                      (std::vector<std::string>{"Gear", "Callings", "Charms"}));
        })
        .selectList(IDC_SELCAT_LIST, 1)
        .press(IDOK);
    command("Charms");
    EXPECT_EQ(seam.pending(), 0u);
    ASSERT_NE(selectWindow(), nullptr);
    EXPECT_EQ(windowText(selectWindow()), "Available Callings");
    // Closed first, so that the missing window after the second command shows that Cancel opened
    // nothing.
    closeSelectItemWindow();

    seam.expect("SelectCategory").press(IDCANCEL);
    command("Charms");
    EXPECT_EQ(selectWindow(), nullptr);
    strcpy(charms->categoryName, "Charms");
}

}   // namespace

namespace {

TEST_F(SelectItem, TheModalDialogHandsOutTheChosenDataSheetItem)
{
    Category* charms = category("Charms");
    // This is the modal form of the same choice: it returns the button and hands out a pointer,
    // and leaves inserting to its caller.
    SelectItemDlg dialog(frame, sheet->gameSystem, sheet, charms, nullptr, nullptr, true, true, "Pick a charm");
    DialogSeam seam;
    std::string caption, cancel;
    seam.expect("SelectItem")
        .inspect([&](HWND dlg) {
            caption = windowText(dlg);
            cancel = controlText(dlg, IDCANCEL);
        })
        .selectList(IDC_SELITEM_LIST, 1)
        .press(IDOK);
    Item* chosen = nullptr;
    EXPECT_EQ(dialog.choose(&chosen), IDOK);
    EXPECT_EQ(caption, "Pick a charm");
    EXPECT_EQ(cancel, "Cancel");
    EXPECT_EQ(chosen, charms->items->next) << "the data sheet's own item";
    EXPECT_EQ(list("Charms")->items->next->next, nullptr) << "nothing inserted";

    // Without a category there is nothing to list, so the dialog gives a message and returns as if
    // it had been cancelled.
    SelectItemDlg none(frame, sheet->gameSystem, sheet, nullptr, nullptr, nullptr, true, false, nullptr);
    seam.expectMessage("No data sheets are are loaded with data for this category.").press(IDOK);
    EXPECT_EQ(none.choose(&chosen), IDCANCEL);
    EXPECT_EQ(seam.messages().back().title, "No Data Available");
}

TEST_F(SelectItem, TheWindowMakesRoomForAListWindowAndClosesOverTheNotes)
{
    openList("Gear");
    command("Gear");
    ASSERT_NE(selectWindow(), nullptr);
    // Where each window opens, found by opening it once.
    auto placeOf = [&](HWND window) {
        RECT r{};
        GetWindowRect(window, &r);
        SendMessageA(appState.mdiClient, WM_MDIDESTROY, (WPARAM)window, 0);
        pumpMessages();
        return r;
    };
    // The offset of 2 pixels puts the window's corner just inside the upper-left quarter of the
    // place measured. The two zeros are ignored because of SWP_NOSIZE.
    auto coverTopLeft = [&](const RECT& r) {
        SetWindowPos(selectWindow(), nullptr, r.left + 2, r.top + 2, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    };
    openList("Charms");
    RECT charms = placeOf(list("Charms")->window);
    coverTopLeft(charms);
    openList("Charms");
    // The select-item window belongs to the Gear list, so neither closing nor reopening the Charms
    // window may close it.
    ASSERT_NE(selectWindow(), nullptr);
    // Only this quarter has to stay free. The window may still cover other parts of the new list
    // window.
    RECT quarter{charms.left, charms.top, (charms.left + charms.right) / 2, (charms.top + charms.bottom) / 2};
    RECT now{}, overlap{};
    GetWindowRect(selectWindow(), &now);
    EXPECT_FALSE(IntersectRect(&overlap, &now, &quarter)) << "moved off the new list window";

    openNotesWindow(sheetWindow);
    pumpMessages();
    ASSERT_NE(sheet->notesWindow, nullptr);
    RECT notes = placeOf(sheet->notesWindow);
    // The same overlap as before, but the notes window closes the select-item window instead of
    // moving it.
    coverTopLeft(notes);
    openNotesWindow(sheetWindow);
    pumpMessages();
    EXPECT_EQ(selectWindow(), nullptr) << "closed over the notes window";
}

TEST_F(SelectItem, MovingAsideLeavesTheTargetsUpperLeftQuarterFree)
{
    // The target spans 100 to 300 both ways, so its upper-left quarter is 100 to 200. The mover
    // starts at 120, inside that quarter, and has to go to the target's right edge at 300.
    HWND target = CreateWindowA("STATIC", "", WS_POPUP | WS_VISIBLE, 100, 100, 200, 200, nullptr, nullptr,
                                GetModuleHandleA(nullptr), nullptr);
    HWND mover = CreateWindowA("STATIC", "", WS_POPUP | WS_VISIBLE, 120, 120, 100, 80, nullptr, nullptr,
                               GetModuleHandleA(nullptr), nullptr);
    moveWindowAside(target, mover);
    RECT r{};
    GetWindowRect(mover, &r);
    EXPECT_EQ(r.left, 300);   // to the right of the target, at the same height
    EXPECT_EQ(r.top, 120);
    EXPECT_EQ(r.right - r.left, 100);

    // A window off the quarter stays where it is.
    SetWindowPos(mover, nullptr, 250, 250, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    moveWindowAside(target, mover);
    GetWindowRect(mover, &r);
    EXPECT_EQ(r.left, 250);
    EXPECT_EQ(r.top, 250);
    DestroyWindow(mover);
    DestroyWindow(target);
}

}   // namespace

namespace {

TEST_F(SelectItem, ARowInsideAnOpenSublistWithCategoriesTakesTheSublistsFirstCategory)
{
    HWND gear = openList("Gear");
    Item* sublist = list("Gear")->items;   // the Glass Case
    ASSERT_EQ(sublist->kind, ITEM_SUBLIST);
    // The old string is freed and the new one comes from strdup, so the item goes on owning memory
    // that free can release.
    free(sublist->cat);
    sublist->cat = strdup("Charms;Trinkets");
    // The sublist has to be open, or the Padded Box has no row that could be made current.
    toggleSublist(gear, 0, sublist, nullptr, nullptr);
    setListCurrent(gear, rowNamed(gear, "Padded Box"));
    command("Gear");
    ASSERT_NE(selectWindow(), nullptr);
    // Of the two names separated by the semicolon, the first one is used.
    EXPECT_EQ(windowText(selectWindow()), "Available Charms");

    // The open sublist's own row counts as well; a row outside it takes the list's.
    closeSelectItemWindow();
    setListCurrent(gear, 0);
    command("Gear");
    EXPECT_EQ(windowText(selectWindow()), "Available Charms");
    setListCurrent(gear, rowNamed(gear, "Tide Lamp"));
    // The window is still open with Charms from the step before, so this also shows that a
    // different category replaces what it offers.
    command("Gear");
    EXPECT_EQ(windowText(selectWindow()), "Available Gear");
}

TEST_F(SelectItem, BackspaceGoesToTheParentAndAReloadKeepsTheSelection)
{
    openList("Gear");
    command("Gear");
    choose("Glass Case");   // opens it
    int box = rowNamed(selectRows(), "Padded Box");
    pickListRow(selectRows(), box);
    // Sent to the list box itself, as Backspace is a key of the rows and not a command of the
    // window.
    SendMessageA(selectRows(), WM_KEYDOWN, VK_BACK, 0);
    EXPECT_EQ(getListCurrent(selectRows()), rowNamed(selectRows(), "Glass Case"));

    pickListRow(selectRows(), rowNamed(selectRows(), "Pole Hook"));
    // Clearing empties the rows but has to remember the selected item, because the refill is
    // expected to select the Pole Hook again.
    clearSelectItemWindow();
    EXPECT_EQ(SendMessageA(selectRows(), LB_GETCOUNT, 0, 0), 0);
    refillSelectItemWindow();
    ASSERT_GT(SendMessageA(selectRows(), LB_GETCOUNT, 0, 0), 0);
    EXPECT_EQ(getListCurrent(selectRows()), rowNamed(selectRows(), "Pole Hook"));

    // Set from outside the window, so the check box and the preference both have to follow.
    setCheckRequirements(false);
    EXPECT_FALSE(isChecked(selectWindow(), IDC_SELITEM_CHECK_REQ));
    EXPECT_EQ(appPreferences.checkReq, 0);
}

}   // namespace

namespace {

TEST_F(SelectItem, InfoWithoutAHelpFileSaysSo)
{
    openList("Gear");
    command("Gear");
    DialogSeam seam;
    seam.expectMessage("No information is available for this item because no help file is specified.").press(IDOK);
    // Info only looks at the selected item, so no edit dialog is queued and the Gear list keeps
    // its 2 rows.
    choose("Cork Vest", IDC_SELITEM_INFO);
    EXPECT_EQ(seam.pending(), 0u);
    EXPECT_EQ(seam.messages().back().title, "Information Not Available");
    EXPECT_EQ(rowNames(GetDlgItem(list("Gear")->window, IDC_LIST_ROWS)).size(), 2u);
}

}   // namespace
