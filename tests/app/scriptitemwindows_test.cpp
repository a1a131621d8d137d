// The item statements of scripts on a character whose list window is open: what the
// list box shows and selects afterwards.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "lang/symtab.h"
#include "model/datasheetload.h"
#include "model/gamesystem.h"
#include "model/item.h"
#include "model/sheet.h"
#include "resources/resource.h"
#include "script/scriptrun.h"
#include "services/appstate.h"
#include "services/controls.h"
#include "services/paths.h"
#include "services/settings.h"
#include "support/dialogseam.h"
#include "support/filetestutil.h"
#include "windows/frame/openfile.h"
#include "windows/frame/startup.h"
#include "windows/lists/listwindow.h"
#include "windows/selectitem/selectitemcommand.h"
#include "windows/sheets/charsheetwindow.h"

namespace {

// Runs script statements against an open character and checks the rows of its Skills list box, the
// items behind them and the variables the scripts leave. SetUp writes the settings, starts the
// program, loads the data sheet, and opens a copy of the character and its first list, in that
// order, as each step needs the one before. run() gives 1 for a script that went through and 0 for
// one that stopped with an error message. TearDown takes down the windows, the pending quit
// message and the game systems, which are global and would reach the next test.
void writeSetting(const char* section, const char* name, const char* value)
{
    HKEY key = openSettingsKey();
    writeSettingString(key, section, name, value);
    closeSettingsKey(key);
}

// The program with the crew of the script item tests open and its Skills window shown.
class ScriptListWindow : public testing::Test {
protected:
    void SetUp() override
    {
        writeSetting("wright", "Source Directory", sandbox.folder().path().c_str());
        writeSetting("Preferences", "showTipWindow", "0");
        writeSetting("Shortcuts", "Show", "0");
        frame_ = startApplication(appInstance(), "", SW_SHOWNORMAL);
        pumpMessages();
        ASSERT_NE(frame_, nullptr);
        appState.applicationActive = 1;
        // Emptied first, so that the data sheet read below is the one game system loaded.
        freeGameSystems();
        std::string data = fixturePath("scriptitems", "tally.cds");
        Sheet context{};
        context.io.handle = CreateFileA(data.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0,
                                        nullptr);
        snprintf(context.path, sizeof context.path, "%s", data.c_str());
        snprintf(context.name, sizeof context.name, "tally.cds");
        int id = 0, level = 0;
        int read = readDataSheetFile(&context, &gameSystems, &id, 0, 1, &level);
        // Closed before the assertion, which would leave SetUp and keep the file open.
        CloseHandle(context.io.handle);
        ASSERT_TRUE(read);
        std::string path = joinPath(sandbox.folder().path(), "crew.chr");
        // The character is opened from a copy in the sandbox, so nothing the program saves can
        // alter the fixture.
        ASSERT_TRUE(CopyFileA(fixturePath("scriptitems", "crew.chr").c_str(), path.c_str(), FALSE));
        HWND sheetWindow = nullptr;
        openFileByType(frame_, path, nullptr, &sheetWindow, false);
        pumpMessages();
        ASSERT_NE(sheetWindow, nullptr);
        sheet_ = getWindowSheet(sheetWindow);
        ASSERT_NE(sheet_, nullptr);
        ASSERT_TRUE(openListWindow(sheet_, 0));
        rows_ = GetDlgItem(sheet_->lists[0].window, IDC_LIST_ROWS);
        ASSERT_NE(rows_, nullptr);
    }
    void TearDown() override
    {
        while (appState.mdiClient && IsWindow(appState.mdiClient)) {
            // The first child is asked for afresh on each turn, because the one before it has just
            // been destroyed.
            HWND child = GetWindow(appState.mdiClient, GW_CHILD);
            if (!child)
                break;
            SendMessageA(appState.mdiClient, WM_MDIDESTROY, (WPARAM)child, 0);
        }
        pumpMessages();
        if (appState.frameWindow && IsWindow(appState.frameWindow))
            DestroyWindow(appState.frameWindow);
        MSG msg;
        // Destroying the frame posts a quit message; left in the queue, it would end a message
        // loop of the next test.
        while (PeekMessageA(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) {
        }
        pumpMessages();
        freeGameSystems();
    }

    int run(const std::string& text)
    {
        return executeScriptText(sheet_, nullptr, "test.scp", text.c_str(), text.c_str(), 1, nullptr);
    }
    int rowCount() const { return (int)SendMessageA(rows_, LB_GETCOUNT, 0, 0); }
    std::string currentName() const
    {
        int row = getListCurrent(rows_);
        if (row < 0)
            return "<none>";
        auto* item = reinterpret_cast<Item*>(SendMessageA(rows_, LB_GETITEMDATA, row, 0));
        return item && item->name ? item->name : "";
    }
    // The row must exist: for a bad one the list box answers LB_ERR, which is -1 and would pass
    // for a pointer.
    std::string rowName(int row) const
    {
        auto* item = reinterpret_cast<Item*>(SendMessageA(rows_, LB_GETITEMDATA, row, 0));
        return item && item->name ? item->name : "";
    }

    SettingsSandbox sandbox;
    HWND frame_ = nullptr;
    Sheet* sheet_ = nullptr;
    HWND rows_ = nullptr;
};

}   // namespace

TEST_F(ScriptListWindow, SelectItemMovesTheSelectionAndClampsRows)
{
    DialogSeam seam;
    // Taken before any script runs. The 999 case has to stay ahead of "Weaving", whose sublist
    // adds rows when it opens and would make this number stale.
    int last = rowCount() - 1;
    // At least three rows, so that the second row and the last are different ones.
    ASSERT_GT(last, 1);
    struct Case {
        const char* script;
        int row;   // -1: the row of the named item
        const char* name;
    };
    // Scripts count rows from 1 and the list box from 0, so 2 selects row 1. Numbers outside the
    // list are clamped: 0 gives the first row and 999 the last, which the table marks with -2.
    const Case cases[] = {
        {"selectitem (Skills, 2);", 1, nullptr},
        {"selectitem (Skills, 0);", 0, nullptr},
        {"selectitem (Skills, 999)", -2, nullptr},
        {"selectitem (Skills, \"Swimming\");", -1, "Swimming"},
        // A member of a closed sublist: the sublist opens so that it has a row.
        {"selectitem (Skills, \"Weaving\");", -1, "Weaving"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        ASSERT_EQ(run(c.script), 1);
        if (c.row >= 0)
            EXPECT_EQ(getListCurrent(rows_), c.row);
        else if (c.row == -2)
            EXPECT_EQ(getListCurrent(rows_), last);
        else
            EXPECT_EQ(currentName(), c.name);
    }
    EXPECT_TRUE(seam.messages().empty());
}

TEST_F(ScriptListWindow, AddedAndDeletedItemsGainAndLoseTheirRows)
{
    DialogSeam seam;
    int before = rowCount();
    ASSERT_EQ(run("add Skills.Knife Work;"), 1);
    EXPECT_EQ(rowCount(), before + 1);
    Item* knife = nullptr;
    // Searched by name, since the place where the list puts a new item is not taken for granted.
    for (int row = 0; row < rowCount(); row++)
        if (rowName(row) == "Knife Work")
            knife = reinterpret_cast<Item*>(SendMessageA(rows_, LB_GETITEMDATA, row, 0));
    ASSERT_NE(knife, nullptr);
    // The item also points back at the list box that shows it.
    EXPECT_EQ(knife->listBox, rows_);
    // The item is gone after this, so knife must not be used any more.
    ASSERT_EQ(run("item (Skills, \"Knife Work\") deleteitem; enditem"), 1);
    EXPECT_EQ(rowCount(), before);
    // A row number names the item shown there.
    ASSERT_EQ(run("item (Skills, 2) seen = \"$n\"; enditem"), 1);
    // The variable is still there after the script has ended, because the context is kept with the
    // sheet.
    Variable* seen = sheet_->scriptContext ? findVariable(sheet_->scriptContext, "seen") : nullptr;
    ASSERT_NE(seen, nullptr);
    ASSERT_EQ(seen->value.type, EXPR_STRING);
    EXPECT_EQ(std::string(seen->value.text), rowName(1));
    seam.expectMessage("List Skills has no item 99.").press(IDOK);
    // Unlike selectitem, an item block does not clamp: a row that is not there stops the script.
    EXPECT_EQ(run("item (Skills, 99) enditem"), 0);
}

TEST_F(ScriptListWindow, EditItemStoresWhetherTheEditWasAccepted)
{
    DialogSeam seam;
    for (int button : {IDOK, IDCANCEL}) {
        // Queued before the script runs, as edititem waits for the dialog. OK stores 1 in r and
        // Cancel 0.
        seam.expect("UnivarDlg").press(button);
        ASSERT_EQ(run("add Skills.Swimming [Diving]; edititem r;"), 1);
        Variable* r = findVariable(sheet_->scriptContext, "r");
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(r->value.integer, button == IDOK ? 1 : 0);
    }
    seam.expectMessage("No item to edit").press(IDOK);
    // The item that add made current does not carry over to the next script, so here there is
    // nothing to edit.
    EXPECT_EQ(run("edititem r;"), 0);
}

TEST_F(ScriptListWindow, InsertItemOpensTheListAndItsSelectItemWindow)
{
    DialogSeam seam;
    // The list must start closed, or the window found later would not show that the script opened
    // it.
    ASSERT_EQ(sheet_->lists[2].window, nullptr);
    ASSERT_EQ(run("insertitem Spells;"), 1);
    pumpMessages();
    ASSERT_NE(sheet_->lists[2].window, nullptr);
    // Looked up by its title, as the chooser is a top-level window and not a child of the MDI
    // client.
    HWND chooser = FindWindowA(nullptr, "Available Magic");
    EXPECT_NE(chooser, nullptr);
    EXPECT_TRUE(seam.messages().empty());
    // TearDown walks the MDI children and would not meet this window, so it is closed here.
    closeSelectItemWindow();
}
