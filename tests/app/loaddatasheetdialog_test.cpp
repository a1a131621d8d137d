/*
 * Checks the Load Data Sheet dialog from the outside, against a temporary folder of three small
 * data sheets and sandboxed settings. A test queues steps on a DialogSeam before it calls
 * showLoadDataSheetDlg, and the queued lambdas run while that call has the dialog open, so their
 * expectations see live controls. The fixture seeds the files, settings and known game systems,
 * and the helpers turn list, combo and button state into strings that can be compared. Results are
 * checked in three places: the controls, the gameSystems model, and the settings read back after
 * the dialog has closed. The model is global, which is why SetUp and TearDown both empty it.
 */
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "model/datafileentry.h"
#include "model/datasheetload.h"
#include "model/datasheetloading.h"
#include "model/filetypecache.h"
#include "model/gamesystem.h"
#include "model/itemfind.h"
#include "resources/resource.h"
#include "services/help.h"
#include "services/settings.h"
#include "support/dialogseam.h"
#include "support/filetestutil.h"
#include "support/windowdriver.h"
#include "windows/gamesystems/loaddatasheetdialog.h"

namespace {

using Rows = std::vector<std::string>;

// Builds the smallest sheet the tests need. The title doubles as the name of the only item, so a
// test can tell from the items in memory which version of a file was read. A null listed leaves
// out the datafile line.
std::string dataSheet(const char* system, const char* title, const char* listed = nullptr)
{
    std::string text = std::string("\"Data Sheet file v. 1\"\ngamesystem ") + system + "\ntitle \"" + title + "\"\n";
    if (listed)
        text += std::string("datafile ") + listed + " end\n";
    return text + "cat Gear\n  item \"" + title + "\" cost 1\nend\nend\n";
}

// A source directory with data sheets of Reach (alpha.cds lists beta.cds) and Tide, the
// game systems Reach, Tide and Reach Extra (built on Reach) known, and the file-type
// cache and game systems emptied before and after.
class LoadDataSheetDialog : public testing::Test {
protected:
    void SetUp() override
    {
        freeFileTypeCache();
        freeGameSystems();
        HKEY key = openSettingsKey();
        writeSettingInt(key, mainSettingsSection, "CopyrightDelay", 0);
        closeSettingsKey(key);
        TempFolder& f = sandbox.folder();
        f.write("alpha.cds", dataSheet("Reach", "Alpha gear", "beta.cds"));
        f.write("beta.cds", dataSheet("Reach", "Beta gear"));
        f.write("tide.cds", dataSheet("Tide", "Tide gear"));
        // The systems were freed above, yet the result for Reach Extra is dereferenced at once, so
        // this lookup has to create a missing name. Tide is added before Reach, while the dialog
        // is expected to show Reach first, so the combo order is not the order of creation.
        findGameSystem("Tide", &gameSystems);
        findGameSystem("Reach", &gameSystems);
        // The name is a heap copy from _strdup, so whoever releases it must use free.
        findGameSystem("Reach Extra", &gameSystems)->coreSystem = _strdup("Reach");
    }
    void TearDown() override
    {
        freeFileTypeCache();
        freeGameSystems();
        clearNotFoundDataSheets();
    }

    std::string readSetting(const char* section, const char* name)
    {
        HKEY key = openSettingsKey();
        char value[260] = "";
        readSettingString(key, section, name, "<none>", value, sizeof value);
        closeSettingsKey(key);
        return value;
    }
    // Stores the values as datasheet0, datasheet1 and so on, by position. Higher numbers left from
    // an earlier call stay as they are, so a test that wants a definite end of the list passes an
    // empty string there.
    void writeAlways(const std::vector<const char*>& values)
    {
        HKEY key = openSettingsKey();
        for (size_t i = 0; i < values.size(); i++) {
            char name[32];
            snprintf(name, sizeof name, "datasheet%d", (int)i);
            writeSettingString(key, "Data Sheets", name, values[i]);
        }
        closeSettingsKey(key);
    }
    std::string always(int n)
    {
        char name[32];
        snprintf(name, sizeof name, "datasheet%d", n);
        return readSetting("Data Sheets", name);
    }
    // Loads a file directly, before the dialog opens. A failed ASSERT returns only from this
    // helper, so the calling test carries on after the reported failure.
    void load(const char* name) { ASSERT_EQ(loadDataSheetFile(sandbox.folder().file(name).c_str(), name), 1); }

    // gtest makes a new fixture object for each test, so this member exists before SetUp writes
    // the files and is destroyed after TearDown has run.
    SettingsSandbox sandbox;
};

// CB_GETLBTEXT takes no buffer size, so row texts must stay below 64 characters. If the control is
// missing or not a combo box, the count is not positive and the result is empty.
Rows comboRows(HWND combo)
{
    Rows rows;
    int n = (int)SendMessageA(combo, CB_GETCOUNT, 0, 0);
    for (int i = 0; i < n; i++) {
        char text[64] = "";
        SendMessageA(combo, CB_GETLBTEXT, i, (LPARAM)text);
        rows.push_back(text);
    }
    return rows;
}

// With nothing selected CB_GETCURSEL gives CB_ERR, which is negative, and the result is an empty
// string.
std::string comboChoice(HWND dlg)
{
    HWND combo = findControl(dlg, IDC_LOADDS_GAME_SYSTEM);
    int at = (int)SendMessageA(combo, CB_GETCURSEL, 0, 0);
    char text[64] = "";
    if (at >= 0)
        SendMessageA(combo, CB_GETLBTEXT, at, (LPARAM)text);
    return text;
}

Rows rowsOf(HWND dlg, int id) { return listRows(findControl(dlg, id)); }

// Selects a row by its whole text. The start index -1 makes the search cover the list from the
// top, and LB_FINDSTRINGEXACT ignores case. A missing row fails here with its text in the message,
// but the assertion leaves only this helper.
void pickRow(HWND dlg, int id, const char* text)
{
    HWND list = findControl(dlg, id);
    int at = (int)SendMessageA(list, LB_FINDSTRINGEXACT, (WPARAM)-1, (LPARAM)text);
    ASSERT_GE(at, 0) << text;
    pickListRow(list, at);
}

// An empty result means no selection, because LB_GETCURSEL then returns the negative LB_ERR.
std::string selectedRow(HWND dlg, int id)
{
    HWND list = findControl(dlg, id);
    int at = (int)SendMessageA(list, LB_GETCURSEL, 0, 0);
    return at < 0 ? std::string() : listRows(list)[at];
}

// Reads the model instead of the dialog, in the order of the linked list, so a test can confirm
// that a row that moved was really loaded or unloaded.
std::vector<std::string> loadedIn(const char* system)
{
    std::vector<std::string> names;
    GameSystem* gs = findGameSystem(system, &gameSystems);
    for (DataFileEntry* e = gs->dataSheets; e; e = e->next)
        names.push_back(e->fileName);
    return names;
}

// Buttons 103, 107, 104, 108, 106 as "1" enabled or "0" disabled.
std::string buttons(HWND dlg)
{
    std::string out;
    // The order of the ids fixes the meaning of the string: two buttons for the file list, two for
    // the loaded list, then Remove. "00110" thus says that only the two buttons of the loaded list
    // can be pressed.
    for (int id : {IDC_LOADDS_LOAD_NOW, IDC_LOADDS_FILE_ALWAYS, IDC_LOADDS_UNLOAD_NOW, IDC_LOADDS_LOADED_ALWAYS,
                   IDC_LOADDS_REMOVE})
        out += isEnabled(dlg, id) ? '1' : '0';
    return out;
}

// Walks through (All), Reach and Tide. Both lists are filtered by the choice, and a list left
// without rows also loses its description and its two buttons.
TEST_F(LoadDataSheetDialog, ListsFilesAndLoadedDataSheetsOfTheChosenGameSystem)
{
    // Loaded before the dialog opens, so tide.cds has to appear among the loaded sheets and be
    // absent from the files.
    load("tide.cds");
    DialogSeam seam;
    seam.expect("LoadDataSheetDlg")
        .inspect([&](HWND h) {
            char caption[64] = "";
            GetWindowTextA(h, caption, sizeof caption);
            EXPECT_STREQ(caption, "Load Data Sheet");
            // Reach Extra is known too but not offered, as it is built on Reach.
            EXPECT_EQ(comboRows(findControl(h, IDC_LOADDS_GAME_SYSTEM)), (Rows{"(All)", "Reach", "Tide"}));
            EXPECT_EQ(comboChoice(h), "(All)");
            EXPECT_EQ(rowsOf(h, IDC_LOADDS_FILES), (Rows{"alpha.cds", "beta.cds"}));
            EXPECT_EQ(rowsOf(h, IDC_LOADDS_LOADED), (Rows{"tide.cds"}));
            EXPECT_EQ(selectedRow(h, IDC_LOADDS_FILES), "alpha.cds");
            EXPECT_EQ(controlText(h, IDC_LOADDS_FILE_DESC), "Alpha gear");
            EXPECT_EQ(controlText(h, IDC_LOADDS_LOADED_DESC), "Tide gear");
            // Remove is the only disabled button, because no always loaded sheets are stored and
            // that list is empty.
            EXPECT_EQ(buttons(h), "11110");
            pickRow(h, IDC_LOADDS_FILES, "beta.cds");
            EXPECT_EQ(controlText(h, IDC_LOADDS_FILE_DESC), "Beta gear");
        })
        .selectCombo(IDC_LOADDS_GAME_SYSTEM, "Reach")
        .inspect([&](HWND h) {
            EXPECT_EQ(rowsOf(h, IDC_LOADDS_FILES), (Rows{"alpha.cds", "beta.cds"}));
            EXPECT_TRUE(rowsOf(h, IDC_LOADDS_LOADED).empty());
            EXPECT_EQ(controlText(h, IDC_LOADDS_LOADED_DESC), "");
            EXPECT_EQ(buttons(h), "11000");
        })
        .selectCombo(IDC_LOADDS_GAME_SYSTEM, "Tide")
        .inspect([&](HWND h) {
            EXPECT_TRUE(rowsOf(h, IDC_LOADDS_FILES).empty());
            EXPECT_EQ(rowsOf(h, IDC_LOADDS_LOADED), (Rows{"tide.cds"}));
            EXPECT_EQ(controlText(h, IDC_LOADDS_FILE_DESC), "");
            EXPECT_EQ(buttons(h), "00110");
        })
        .press(IDCANCEL);
    EXPECT_EQ(showLoadDataSheetDlg(), IDCANCEL);
    // The last combo choice is kept even though the dialog ended with IDCANCEL.
    EXPECT_EQ(readSetting(mainSettingsSection, "NewFileGameSystem"), "Tide");
    EXPECT_EQ(always(0), "");
}

// The stored name is matched without regard to case ("reach") and as a beginning ("Rea"). An
// unknown name falls back to (All).
TEST_F(LoadDataSheetDialog, StartsWithTheRememberedGameSystem)
{
    for (const char* stored : {"reach", "Rea", "Gone"}) {
        SCOPED_TRACE(stored);
        HKEY key = openSettingsKey();
        writeSettingString(key, mainSettingsSection, "NewFileGameSystem", stored);
        closeSettingsKey(key);
        // The first letter is enough to sort the three cases: "reach" and "Rea" should find Reach,
        // "Gone" should not.
        bool known = stored[0] == 'r' || stored[0] == 'R';
        DialogSeam seam;
        seam.expect("LoadDataSheetDlg")
            .inspect([&](HWND h) {
                EXPECT_EQ(comboChoice(h), known ? "Reach" : "(All)");
                // Reach has alpha.cds and beta.cds, which makes two; (All) adds tide.cds for
                // three.
                EXPECT_EQ(rowsOf(h, IDC_LOADDS_FILES).size(), known ? 2u : 3u);
            })
            .press(IDCANCEL);
        showLoadDataSheetDlg();
        // Closing stores the full name in its proper case, so "Rea" becomes "Reach", while (All)
        // is stored as an empty string.
        EXPECT_EQ(readSetting(mainSettingsSection, "NewFileGameSystem"), known ? "Reach" : "");
    }
}

// Loading alpha.cds loads beta.cds, which it lists, too: both move over.
TEST_F(LoadDataSheetDialog, LoadNowMovesWhatItLoadedAndUnloadNowMovesItBack)
{
    DialogSeam seam;
    seam.expect("LoadDataSheetDlg")
        .inspect([&](HWND h) {
            pickRow(h, IDC_LOADDS_FILES, "alpha.cds");
            clickButton(h, IDC_LOADDS_LOAD_NOW);
            EXPECT_EQ(rowsOf(h, IDC_LOADDS_FILES), (Rows{"tide.cds"}));
            EXPECT_EQ(rowsOf(h, IDC_LOADDS_LOADED), (Rows{"alpha.cds", "beta.cds"}));
            // The model holds beta.cds ahead of alpha.cds although alpha.cds was the one picked;
            // the dialog shows them the other way round.
            EXPECT_EQ(loadedIn("Reach"), (std::vector<std::string>{"beta.cds", "alpha.cds"}));

            pickRow(h, IDC_LOADDS_LOADED, "beta.cds");
            EXPECT_EQ(controlText(h, IDC_LOADDS_LOADED_DESC), "Beta gear");
            // Unloading follows only the picked sheet: alpha.cds stays loaded although it lists
            // beta.cds.
            clickButton(h, IDC_LOADDS_UNLOAD_NOW);
            EXPECT_EQ(rowsOf(h, IDC_LOADDS_FILES), (Rows{"beta.cds", "tide.cds"}));
            EXPECT_EQ(rowsOf(h, IDC_LOADDS_LOADED), (Rows{"alpha.cds"}));
            EXPECT_EQ(loadedIn("Reach"), (std::vector<std::string>{"alpha.cds"}));

            // A double click loads and unloads too.
            HWND tide = findControl(h, IDC_LOADDS_FILES);
            pickRow(h, IDC_LOADDS_FILES, "tide.cds");
            // Sends the notification a list box gives its parent on a double click. It names the
            // list but no row, so the row must be selected first.
            SendMessageA(h, WM_COMMAND, MAKEWPARAM(IDC_LOADDS_FILES, LBN_DBLCLK), (LPARAM)tide);
            EXPECT_EQ(loadedIn("Tide"), (std::vector<std::string>{"tide.cds"}));
            HWND loaded = findControl(h, IDC_LOADDS_LOADED);
            pickRow(h, IDC_LOADDS_LOADED, "alpha.cds");
            SendMessageA(h, WM_COMMAND, MAKEWPARAM(IDC_LOADDS_LOADED, LBN_DBLCLK), (LPARAM)loaded);
            EXPECT_TRUE(loadedIn("Reach").empty());
            EXPECT_EQ(rowsOf(h, IDC_LOADDS_LOADED), (Rows{"tide.cds"}));
            EXPECT_EQ(rowsOf(h, IDC_LOADDS_FILES), (Rows{"alpha.cds", "beta.cds"}));
        })
        .press(IDCANCEL);
    showLoadDataSheetDlg();
    // No message box may appear during the loads and unloads above.
    EXPECT_TRUE(seam.messages().empty());
}

// With Shift held Unload Now reads the data sheet again: the file's new content counts.
TEST_F(LoadDataSheetDialog, UnloadNowWithShiftLoadsAgain)
{
    load("beta.cds");
    DialogSeam seam;
    seam.expect("LoadDataSheetDlg")
        .inspect([&](HWND h) {
            // From here on memory holds "Beta gear" and the disk "Better gear", so the item found
            // later shows whether the file was read again.
            sandbox.folder().write("beta.cds", dataSheet("Reach", "Better gear"));
            pickRow(h, IDC_LOADDS_LOADED, "beta.cds");
            BYTE keys[256];
            GetKeyboardState(keys);
            // The high bit marks a key as down in the thread's keyboard table. That is enough for
            // code on the same thread that asks through GetKeyState, with no real key pressed.
            keys[VK_SHIFT] = 0x80;
            SetKeyboardState(keys);
            clickButton(h, IDC_LOADDS_UNLOAD_NOW);
            // Shift is released again, or later steps on this thread would still see it held.
            keys[VK_SHIFT] = 0;
            SetKeyboardState(keys);
            EXPECT_EQ(rowsOf(h, IDC_LOADDS_LOADED), (Rows{"beta.cds"}));
            EXPECT_EQ(loadedIn("Reach"), (std::vector<std::string>{"beta.cds"}));
            Category* gear = findCategory(findGameSystem("Reach", &gameSystems), "Gear", 0);
            ASSERT_NE(gear, nullptr);
            EXPECT_NE(findItem(gear->items, "Better gear", 1), nullptr);
            // The old item has to be gone as well, which shows that the reload replaced the sheet
            // and did not add to it.
            EXPECT_EQ(findItem(gear->items, "Beta gear", 1), nullptr);
        })
        .press(IDCANCEL);
    showLoadDataSheetDlg();
}

// Follows the always loaded list through adding, removing and saving, including where the
// selection goes after a removal.
TEST_F(LoadDataSheetDialog, AlwaysLoadedListIsEditedAndWrittenOnClose)
{
    // The empty fourth value ends the list, so stale.cds is stored but not shown. The folder of
    // the first entry is dropped in the display.
    writeAlways({"sub\\old.cds", "older.cds", "gone.cds", "", "stale.cds"});
    load("beta.cds");
    DialogSeam seam;
    seam.expect("LoadDataSheetDlg")
        .inspect([&](HWND h) {
            EXPECT_EQ(rowsOf(h, IDC_LOADDS_ALWAYS), (Rows{"old.cds", "older.cds", "gone.cds"}));
            EXPECT_EQ(selectedRow(h, IDC_LOADDS_ALWAYS), "old.cds");
            EXPECT_TRUE(isEnabled(h, IDC_LOADDS_REMOVE));

            pickRow(h, IDC_LOADDS_FILES, "alpha.cds");
            clickButton(h, IDC_LOADDS_FILE_ALWAYS);
            clickButton(h, IDC_LOADDS_FILE_ALWAYS);   // once only
            EXPECT_EQ(rowsOf(h, IDC_LOADDS_ALWAYS), (Rows{"old.cds", "older.cds", "gone.cds", "alpha.cds"}));
            EXPECT_EQ(selectedRow(h, IDC_LOADDS_ALWAYS), "alpha.cds");

            pickRow(h, IDC_LOADDS_LOADED, "beta.cds");
            clickButton(h, IDC_LOADDS_LOADED_ALWAYS);
            EXPECT_EQ(rowsOf(h, IDC_LOADDS_ALWAYS),
                      (Rows{"old.cds", "older.cds", "gone.cds", "alpha.cds", "beta.cds"}));

            pickRow(h, IDC_LOADDS_ALWAYS, "old.cds");
            clickButton(h, IDC_LOADDS_REMOVE);
            EXPECT_EQ(rowsOf(h, IDC_LOADDS_ALWAYS), (Rows{"older.cds", "gone.cds", "alpha.cds", "beta.cds"}));
            // After a removal the selection keeps its index: row 0 was old.cds and is now
            // older.cds.
            EXPECT_EQ(selectedRow(h, IDC_LOADDS_ALWAYS), "older.cds");
            pickRow(h, IDC_LOADDS_ALWAYS, "beta.cds");
            clickButton(h, IDC_LOADDS_REMOVE);
            EXPECT_EQ(selectedRow(h, IDC_LOADDS_ALWAYS), "alpha.cds");   // the last one
            pickRow(h, IDC_LOADDS_ALWAYS, "gone.cds");
            clickButton(h, IDC_LOADDS_REMOVE);
            EXPECT_EQ(rowsOf(h, IDC_LOADDS_ALWAYS), (Rows{"older.cds", "alpha.cds"}));
            EXPECT_EQ(selectedRow(h, IDC_LOADDS_ALWAYS), "alpha.cds");   // now at that place
        })
        .press(IDCANCEL);
    showLoadDataSheetDlg();
    // The two remaining names are written from number 0 and followed by an empty value, which is
    // what ends the list when it is read.
    EXPECT_EQ(always(0), "older.cds");
    EXPECT_EQ(always(1), "alpha.cds");
    EXPECT_EQ(always(2), "");            // was gone.cds
    EXPECT_EQ(always(4), "stale.cds");   // beyond the end, no longer read

    // Read back as the next start would.
    DialogSeam again;
    again.expect("LoadDataSheetDlg")
        .inspect([&](HWND h) {
            EXPECT_EQ(rowsOf(h, IDC_LOADDS_ALWAYS), (Rows{"older.cds", "alpha.cds"}));
        })
        .press(IDCANCEL);
    showLoadDataSheetDlg();
}

// Remove works without picking a row first, since the first entry is already selected when the
// dialog opens.
TEST_F(LoadDataSheetDialog, RemovingTheLastEntryDisablesRemoveAndWritesAnEmptyList)
{
    writeAlways({"older.cds"});
    DialogSeam seam;
    seam.expect("LoadDataSheetDlg")
        .inspect([&](HWND h) {
            clickButton(h, IDC_LOADDS_REMOVE);
            EXPECT_TRUE(rowsOf(h, IDC_LOADDS_ALWAYS).empty());
            EXPECT_FALSE(isEnabled(h, IDC_LOADDS_REMOVE));
        })
        .press(IDCANCEL);
    showLoadDataSheetDlg();
    EXPECT_EQ(always(0), "");
}

TEST_F(LoadDataSheetDialog, HelpShowsItsTopic)
{
    // The hook is a plain function pointer, so its lambda cannot capture; a static vector can be
    // used without a capture. Being static it outlives the test, hence the clear.
    static std::vector<ULONG_PTR> helpTopics;
    helpTopics.clear();
    WinHelpHook saved = winHelpHook;
    winHelpHook = [](HWND, const char*, UINT command, ULONG_PTR data) -> BOOL {
        // Only topic requests are recorded, so other help commands do not disturb the comparison.
        if (command == HELP_CONTEXT)
            helpTopics.push_back(data);
        return TRUE;
    };
    DialogSeam seam;
    seam.expect("LoadDataSheetDlg").inspect([](HWND h) { clickButton(h, IDC_HELP_BUTTON); }).press(IDCANCEL);
    showLoadDataSheetDlg();
    // The hook is global and has to be put back before other tests run.
    winHelpHook = saved;
    EXPECT_EQ(helpTopics, std::vector<ULONG_PTR>{131});
}

// Escape and the close box end the dialog as Close does, saving the same way.
TEST_F(LoadDataSheetDialog, EscapeAndTheCloseBoxSaveAsCloseDoes)
{
    for (bool escape : {true, false}) {
        SCOPED_TRACE(escape ? "Escape" : "close box");
        // Written anew in each pass, because the first pass has already replaced the stored list.
        writeAlways({"stale.cds", "old.cds", ""});
        DialogSeam seam;
        // Holding a reference lets the closing step, which differs between the passes, be added to
        // the same queued dialog.
        auto& dialog = seam.expect("LoadDataSheetDlg").selectCombo(IDC_LOADDS_GAME_SYSTEM, "Tide").inspect([&](HWND h) {
            pickRow(h, IDC_LOADDS_FILES, "tide.cds");
            clickButton(h, IDC_LOADDS_FILE_ALWAYS);
            pickRow(h, IDC_LOADDS_ALWAYS, "stale.cds");
            clickButton(h, IDC_LOADDS_REMOVE);
            pickRow(h, IDC_LOADDS_ALWAYS, "old.cds");
            // Both stored entries are now removed, so the list holds just tide.cds and a saved
            // result differs clearly from the starting one.
            clickButton(h, IDC_LOADDS_REMOVE);
        });
        if (escape)
            dialog.key(VK_ESCAPE);
        else
            dialog.inspect([](HWND h) { SendMessageA(h, WM_SYSCOMMAND, SC_CLOSE, 0); });
        EXPECT_EQ(showLoadDataSheetDlg(), IDCANCEL);
        EXPECT_EQ(always(0), "tide.cds");
        // The empty value overwrites old.cds and ends the list after one entry.
        EXPECT_EQ(always(1), "");
        EXPECT_EQ(readSetting(mainSettingsSection, "NewFileGameSystem"), "Tide");
    }
}

}   // namespace
