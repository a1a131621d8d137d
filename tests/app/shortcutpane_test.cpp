// The Shortcuts pane in the running program: docked beside the MDI client, following the
// active window through the shortcut files, folding menus with their state kept, running
// entries on a click that ends on the pressed row, and the splitter and close box.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "lang/exprapi.h"
#include "lang/valuetext.h"
#include "model/sheet.h"
#include "resources/resource.h"
#include "services/appmessages.h"
#include "services/appstate.h"
#include "services/paths.h"
#include "services/settings.h"
#include "support/dialogseam.h"
#include "support/filetestutil.h"
#include "windows/frame/framebars.h"
#include "windows/frame/openfile.h"
#include "windows/frame/shortcutpane.h"
#include "windows/frame/startup.h"
#include "windows/lists/listwindow.h"
#include "windows/sheets/charsheetwindow.h"
#include "windows/sheets/sheetdialogwindow.h"

namespace {

// The entries of [common] are listed before those of the window's own section. [Main] serves the
// frame, and [List] serves list windows for which the game system's file has no section.
const char kMainFile[] =
    "[Main]\n"
    "menu Outer;\n"
    "  menuitem Dice{UtilitiesDieRoller}\n"
    "  menu Inner; menuitem Names{UtilitiesNameFinder} endmenu\n"
    "endmenu\n"
    "menuitem Hide{UtilitiesShowShortcuts}\n"
    "[common]\n"
    "menuitem Help{HelpContents}\n"
    "[List]\n"
    "menu Listed; menuitem Sort{ToolsSort} endmenu\n";

// A section may be narrowed by a name after the colon: [List:Gear] serves only the Gear list,
// while the other lists fall back to the main file. The command in [Dialog:Common] changes a sheet
// variable, so a test can see whether it ran.
const char kGameSystemFile[] =
    "[Dialog:Common]\n"
    "command Raise Tide{$@TideLevel = 9;}\n"
    "[Dialog]\n"
    "menu Drills; menuitem Save{FileSave} endmenu\n"
    "[List:Gear]\n"
    "menuitem Stow{ToolsSelectItem}\n";

// Every test starts the whole application on copies of the sample files, drives it by messages
// sent straight to its windows, and reads the result from the list box, the window positions and
// the settings. SetUp must have the files and settings ready before the start, and TearDown has to
// leave no window or quit message for the next test.
class ShortcutPaneTest : public testing::Test {
protected:
    void SetUp() override
    {
        // Without the variable the samples are looked for below the current directory.
        const char* root = getenv("RW_SOURCE_DIR");
        std::string samples = joinPath(root ? root : ".", "samples");
        for (const char* name : {"Glasswater.gsi", "Glasswater\\glasswater.cds", "Glasswater\\glasswater-macros.inc",
                                 "Glasswater\\crew.cst", "Glasswater\\oskar-reedmarsh.chr"})
            sandbox.folder().write(name, readWholeFile(joinPath(samples, name)));
        sandbox.folder().write("main.sct", kMainFile);
        sandbox.folder().write("Glasswater\\Glasswater.sct", kGameSystemFile);
        // The preferences are a global of the process, so they are kept here and put back in
        // TearDown.
        savedPrefs = appPreferences;
        // The source directory is where the shortcut files are looked for, so it points at the
        // sandbox and not at a real installation.
        writeSetting("wright", "Source Directory", sandbox.folder().path().c_str());
        writeSetting("Data Sheets", "datasheet0", "Glasswater\\glasswater.cds");
        writeSetting("Preferences", "showTipWindow", "0");
        writeSetting("wright", "screenPos", "10 20 900 700");
        writeSetting("Shortcuts", "Show", "1");
        // The docking test relies on this width for both the pane and the left edge of the MDI
        // client.
        writeSetting("Shortcuts", "Width", "150");
        frame = startApplication(appInstance(), "", SW_SHOWNORMAL);
        pumpMessages();
        ASSERT_NE(frame, nullptr);
        // Set by hand, so that the tests don't depend on whether the frame really became the
        // foreground window.
        appState.applicationActive = 1;
    }
    void TearDown() override
    {
        // The first child is asked for anew each round, because destroying one window can take
        // others with it and a saved handle would be stale.
        while (appState.mdiClient && IsWindow(appState.mdiClient)) {
            HWND child = GetWindow(appState.mdiClient, GW_CHILD);
            if (!child)
                break;
            SendMessageA(appState.mdiClient, WM_MDIDESTROY, (WPARAM)child, 0);
        }
        if (appState.frameWindow && IsWindow(appState.frameWindow))
            DestroyWindow(appState.frameWindow);
        MSG msg;
        // Destroying the frame may leave a WM_QUIT in the queue of this thread, which the next
        // test shares. It is taken out before the remaining messages are pumped.
        while (PeekMessageA(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) {
        }
        pumpMessages();
        appPreferences = savedPrefs;
    }

    // The key is opened and closed for each value, so no handle stays open while the program uses
    // the settings itself.
    static void writeSetting(const char* section, const char* name, const char* value)
    {
        HKEY key = openSettingsKey();
        writeSettingString(key, section, name, value);
        closeSettingsKey(key);
    }
    // The fallback of -1 tells a value that was never written from a stored 0.
    static long setting(const char* section, const char* name, long fallback = -1)
    {
        HKEY key = openSettingsKey();
        long value = readSettingInt(key, section, name, fallback);
        closeSettingsKey(key);
        return value;
    }

    // Returns null when no window was made. The window is also kept in sheetWindow, which the
    // tests use to activate and close the sheet.
    Sheet* openSheet()
    {
        std::string path = sandbox.folder().file("Glasswater\\oskar-reedmarsh.chr");
        HWND window = nullptr;
        openFileByType(frame, path, nullptr, &window, false);
        pumpMessages();
        sheetWindow = window;
        return window ? getWindowSheet(window) : nullptr;
    }
    void activate(HWND window)
    {
        SendMessageA(appState.mdiClient, WM_MDIACTIVATE, (WPARAM)window, 0);
        // Pumping lets messages posted by the activation arrive before the rows are read.
        pumpMessages();
    }

    // Looked up on every use because hiding the pane destroys its window; a handle kept across a
    // toggle would be dead. Gives null while the pane is hidden.
    HWND list() const
    {
        HWND pane = shortcutPaneWindow();
        return pane ? GetDlgItem(pane, IDC_SHORTCUT_LIST) : nullptr;
    }
    // The rows as shown: two blanks of indent a level, "+ " or "- " before a menu.
    std::vector<std::string> rows() const
    {
        std::vector<std::string> out;
        HWND box = list();
        // A hidden pane counts as having no rows.
        int count = box ? (int)SendMessageA(box, LB_GETCOUNT, 0, 0) : 0;
        for (int i = 0; i < count; i++) {
            // The item data of a row is a pointer to its entry, so depth, name and fold state come
            // from the entry and not from any drawn text. An entry of depth 2 gets four blanks.
            auto* item = reinterpret_cast<ShortcutItem*>(SendMessageA(box, LB_GETITEMDATA, i, 0));
            std::string row(item->depth * 2, ' ');
            if (item->isMenu)
                row += static_cast<ShortcutMenu*>(item)->expanded ? "- " : "+ ";
            out.push_back(row + item->name);
        }
        return out;
    }
    // Finds only rows now in the list: an entry inside a folded menu gives -1. Of two equal names
    // the upper one is taken.
    int rowOf(const std::string& name) const
    {
        HWND box = list();
        int count = (int)SendMessageA(box, LB_GETCOUNT, 0, 0);
        for (int i = 0; i < count; i++)
            if (reinterpret_cast<ShortcutItem*>(SendMessageA(box, LB_GETITEMDATA, i, 0))->name == name)
                return i;
        return -1;
    }
    // The middle of the row in the list's client coordinates, the form in which mouse messages
    // carry their position.
    POINT rowPoint(int row) const
    {
        RECT rect = {};
        SendMessageA(list(), LB_GETITEMRECT, row, (LPARAM)&rect);
        return {(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2};
    }
    // A press on the row, the pointer moved to `to` (the row itself when null), a release.
    void click(const std::string& name, const POINT* to = nullptr)
    {
        int row = rowOf(name);
        // A failed assertion leaves only this helper, not the test that called it.
        ASSERT_GE(row, 0) << name;
        POINT at = rowPoint(row);
        POINT end = to ? *to : at;
        HWND box = list();
        // The messages go directly to the list box, so the real pointer is not moved.
        SendMessageA(box, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(at.x, at.y));
        SendMessageA(box, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(end.x, end.y));
        SendMessageA(box, WM_LBUTTONUP, 0, MAKELPARAM(end.x, end.y));
        pumpMessages();
    }
    // Given in the client coordinates of the frame, so that the pane and the MDI client can be
    // compared.
    RECT paneRect() const
    {
        RECT rect;
        GetWindowRect(shortcutPaneWindow(), &rect);
        MapWindowPoints(nullptr, frame, reinterpret_cast<POINT*>(&rect), 2);
        return rect;
    }
    int clientLeft() const
    {
        RECT rect;
        GetWindowRect(appState.mdiClient, &rect);
        MapWindowPoints(nullptr, frame, reinterpret_cast<POINT*>(&rect), 2);
        return rect.left;
    }
    // Drags the pane's splitter to x (in the pane's client coordinates) and releases it.
    void dragSplitter(int x)
    {
        HWND pane = shortcutPaneWindow();
        RECT client;
        GetClientRect(pane, &client);
        // Two pixels from the right edge is on the splitter, and a height of 60 keeps the press
        // below the title band with the close box.
        SendMessageA(pane, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(client.right - 2, 60));
        SendMessageA(pane, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(x, 60));
        SendMessageA(pane, WM_LBUTTONUP, 0, MAKELPARAM(x, 60));
        pumpMessages();
    }

    SettingsSandbox sandbox;
    AppPreferences savedPrefs;
    HWND frame = nullptr;
    HWND sheetWindow = nullptr;
};

using Rows = std::vector<std::string>;

TEST_F(ShortcutPaneTest, ThePaneDocksBesideTheClientAndShowShortcutsTogglesIt)
{
    ASSERT_NE(shortcutPaneWindow(), nullptr);
    RECT pane = paneRect();
    // The pane begins one pixel outside the frame's client area.
    EXPECT_EQ(pane.left, -1);
    EXPECT_EQ(pane.right - pane.left, 150);
    EXPECT_EQ(clientLeft(), 150);
    // The common section first, then the frame's own.
    EXPECT_EQ(rows(), (Rows{"Help", "- Outer", "  Dice", "  - Inner", "    Names", "Hide"}));
    // The menu is loaded again for each check, since the mark is set when it is loaded.
    auto checkedInContextMenu = [] {
        HMENU menu = loadToolsContextMenu();
        bool checked = (GetMenuState(menu, IDM_SHOW_SHORTCUTS, MF_BYCOMMAND) & MF_CHECKED) != 0;
        DestroyMenu(menu);
        return checked;
    };
    EXPECT_TRUE(checkedInContextMenu());

    // Sent, not posted, so the toggle is complete when the call returns and needs no pumping.
    SendMessageA(frame, WM_COMMAND, IDM_SHOW_SHORTCUTS, 0);
    EXPECT_EQ(shortcutPaneWindow(), nullptr);
    EXPECT_EQ(setting("Shortcuts", "Show"), 0);
    // Hiding changes Show alone; the kept width brings the pane back at its old size.
    EXPECT_EQ(setting("Shortcuts", "Width"), 150);
    EXPECT_EQ(clientLeft(), 0);
    EXPECT_FALSE(checkedInContextMenu());

    SendMessageA(frame, WM_COMMAND, IDM_SHOW_SHORTCUTS, 0);
    ASSERT_NE(shortcutPaneWindow(), nullptr);
    EXPECT_EQ(setting("Shortcuts", "Show"), 1);
    EXPECT_EQ(clientLeft(), 150);
    EXPECT_EQ(rows().size(), 6u);

    // The pane's own message to the frame hides it too.
    SendMessageA(frame, kMsgHideShortcuts, 0, 0);
    EXPECT_EQ(shortcutPaneWindow(), nullptr);
    EXPECT_EQ(setting("Shortcuts", "Show"), 0);
}

TEST_F(ShortcutPaneTest, MenusFoldAndKeepTheirStateAsSettings)
{
    click("Inner");
    EXPECT_EQ(rows(), (Rows{"Help", "- Outer", "  Dice", "  + Inner", "Hide"}));
    // The menus around an entry form the path of the key and the menu's own name is the value:
    // Inner within Outer is stored as Inner under MainStatus\Outer, with 0 for folded.
    EXPECT_EQ(setting("Shortcuts\\MainStatus\\Outer", "Inner"), 0);
    click("Outer");
    EXPECT_EQ(rows(), (Rows{"Help", "+ Outer", "Hide"}));
    EXPECT_EQ(setting("Shortcuts\\MainStatus", "Outer"), 0);
    // The inner menu opens again as it was left.
    click("Outer");
    EXPECT_EQ(rows(), (Rows{"Help", "- Outer", "  Dice", "  + Inner", "Hide"}));
    // Opening writes a 1 and does not remove the value. The state of Inner has not been touched by
    // folding Outer.
    EXPECT_EQ(setting("Shortcuts\\MainStatus", "Outer"), 1);
    EXPECT_EQ(setting("Shortcuts\\MainStatus\\Outer", "Inner"), 0);
    // Nothing stays selected after a click.
    EXPECT_EQ(SendMessageA(list(), LB_GETCURSEL, 0, 0), LB_ERR);

    // Shown anew, the pane reads the states back.
    click("Outer");
    // The first command hides the pane and the second shows it again.
    SendMessageA(frame, WM_COMMAND, IDM_SHOW_SHORTCUTS, 0);
    SendMessageA(frame, WM_COMMAND, IDM_SHOW_SHORTCUTS, 0);
    EXPECT_EQ(rows(), (Rows{"Help", "+ Outer", "Hide"}));
    click("Outer");
    // Inner was not visible when the pane was shown anew, yet its stored 0 was read as well.
    EXPECT_EQ(rows(), (Rows{"Help", "- Outer", "  Dice", "  + Inner", "Hide"}));
}

TEST_F(ShortcutPaneTest, OnlyAReleaseOnThePressedRowRunsIt)
{
    // The release lands on Hide, an entry that would close the pane if it ran.
    POINT away = rowPoint(rowOf("Hide"));
    click("Outer", &away);
    // Outer is still open, so the press did not fold it, and there are still rows, so Hide did not
    // run either.
    EXPECT_EQ(rows()[1], "- Outer");
    EXPECT_EQ(SendMessageA(list(), LB_GETCURSEL, 0, 0), LB_ERR);

    // While the frame is disabled a click only beeps.
    EnableWindow(frame, FALSE);
    // A sent message reaches the list even though its frame is disabled, so the pane itself has to
    // refuse the click.
    click("Outer");
    EnableWindow(frame, TRUE);
    EXPECT_EQ(rows()[1], "- Outer");
    EXPECT_EQ(SendMessageA(list(), LB_GETCURSEL, 0, 0), LB_ERR);
}

TEST_F(ShortcutPaneTest, AnEntryThatHidesThePaneHidesItOnceItHasRun)
{
    // This entry removes the very window whose click started it, so the pane must outlive the
    // handling of that click.
    click("Hide");
    EXPECT_EQ(shortcutPaneWindow(), nullptr);
    EXPECT_EQ(setting("Shortcuts", "Show"), 0);
    EXPECT_EQ(clientLeft(), 0);
}

TEST_F(ShortcutPaneTest, ThePaneFollowsTheActiveWindow)
{
    Sheet* sheet = openSheet();
    ASSERT_NE(sheet, nullptr);
    // Activation is what switches the context, so it is requested here and not left to the opening
    // of the file.
    activate(sheetWindow);
    // The game system's Dialog:Common, the main file's common, then its Dialog section.
    EXPECT_EQ(rows(), (Rows{"Raise Tide", "Help", "- Drills", "  Save"}));
    EXPECT_EQ(shortcutContextSheet(), sheet);

    // [List:Gear] in the game system's file takes the place of the main file's [List], but the
    // main file's common entries still come first.
    ASSERT_TRUE(openListWindow(sheet, 1));   // Gear: a section of its own
    pumpMessages();
    EXPECT_EQ(rows(), (Rows{"Help", "Stow"}));
    // No section is named after Callings, so the plain [List] is used.
    ASSERT_TRUE(openListWindow(sheet, 0));   // Callings: the main file's List section
    pumpMessages();
    EXPECT_EQ(rows(), (Rows{"Help", "- Listed", "  Sort"}));

    // Another list of the same section shows what is there without reading the
    // settings again; a window of another kind lists afresh.
    writeSetting("Shortcuts\\Status\\Glasswater", "Listed", "0");
    // The stored 0 would fold Listed if it were read. Callings and Charms share one section, so
    // the list stays as it is.
    ASSERT_TRUE(openListWindow(sheet, 2));   // Charms
    pumpMessages();
    EXPECT_EQ(rows(), (Rows{"Help", "- Listed", "  Sort"}));
    // The sheet window uses the Dialog sections, so returning to the list is a real change of
    // context and reads the stored state.
    activate(sheetWindow);
    activate(sheet->lists[2].window);
    EXPECT_EQ(rows(), (Rows{"Help", "+ Listed"}));

    // Closing the sheet leaves its context: the frame's shows again.
    SendMessageA(appState.mdiClient, WM_MDIDESTROY, (WPARAM)sheetWindow, 0);
    pumpMessages();
    EXPECT_EQ(shortcutContextSheet(), nullptr);
    EXPECT_EQ(rows().front(), "Help");
    // Six rows are the common entry and the five of [Main], all menus open.
    EXPECT_EQ(rows().size(), 6u);
}

TEST_F(ShortcutPaneTest, ACommandEntryRunsOnTheContextSheetAndNothingWithoutOne)
{
    Sheet* sheet = openSheet();
    ASSERT_NE(sheet, nullptr);
    activate(sheetWindow);
    // The variable is evaluated anew at each call and forced to an integer before that member is
    // read.
    auto tide = [&] {
        ExprValue value{};
        EXPECT_EQ(parseExp(sheet->symbols, "TideLevel", &value), 0);
        forceInteger(value);
        return value.integer;
    };
    // The sample starts at 3 and the command sets 9, so the two values tell whether it ran.
    ASSERT_EQ(tide(), 3);
    // The rows of a freed sheet's context run nothing.
    forgetShortcutSheet(sheet);
    EXPECT_EQ(shortcutContextSheet(), nullptr);
    // The row is still listed after the sheet is forgotten, and clicking it must not touch the old
    // sheet.
    click("Raise Tide");
    EXPECT_EQ(tide(), 3);
    // The same context again takes the sheet over.
    showDialogShortcuts(sheet, &sheet->dialogs[0]);
    EXPECT_EQ(shortcutContextSheet(), sheet);
    // The rows are the same as before; only the sheet behind them has been set again.
    click("Raise Tide");
    EXPECT_EQ(tide(), 9);
}

TEST_F(ShortcutPaneTest, MissingFilesAndSectionsAreReportedAndListNothing)
{
    {
        DialogSeam seam;
        // The directory is taken from the program's own variable, as the message is built around
        // it.
        seam.expectMessage("The shortcut file absent.sct cannot be found in the " + sourceDirectory + " directory.")
            .press(IDOK);
        setShortcutContext(nullptr, "absent.sct", "Main", "");
        EXPECT_TRUE(rows().empty());
        ASSERT_EQ(seam.messages().size(), 1u);
        EXPECT_EQ(seam.messages()[0].title, "Shortcut File Not Found");
    }
    {
        // Each change to that context asks again.
        DialogSeam seam;
        // Going to the main file and back counts as a new request, so the missing file is reported
        // once more.
        seam.expectMessage("absent.sct cannot be found").press(IDOK);
        showMainShortcuts();
        setShortcutContext(nullptr, "absent.sct", "Main", "");
    }
    {
        DialogSeam seam;
        // Here the file exists and only the section is missing, which has its own text and title.
        seam.expectMessage("The section Nowhere was not found in the shortcut file main.sct").press(IDOK);
        setShortcutContext(nullptr, "main.sct", "Nowhere", "");
        EXPECT_TRUE(rows().empty());
        ASSERT_EQ(seam.messages().size(), 1u);
        EXPECT_EQ(seam.messages()[0].title, "Section Not Found");
    }
    // The same context again (in other letters) changes nothing and asks nothing.
    setShortcutContext(nullptr, "MAIN.SCT", "nowhere", "");
}

TEST_F(ShortcutPaneTest, ShownAgainThePaneReadsChangedFilesSwitchingWindowsDoesNot)
{
    // The file is changed after the start, when the pane has already read the old one.
    sandbox.folder().write("main.sct", "[Main]\nmenuitem Changed{FileOpen}\n");
    Sheet* sheet = openSheet();
    ASSERT_NE(sheet, nullptr);
    activate(sheetWindow);
    SendMessageA(appState.mdiClient, WM_MDIDESTROY, (WPARAM)sheetWindow, 0);
    pumpMessages();
    // Opening and closing a sheet switched the context twice, and the six old rows show that the
    // file was not read again.
    EXPECT_EQ(rows().size(), 6u);
    SendMessageA(frame, WM_COMMAND, IDM_SHOW_SHORTCUTS, 0);
    SendMessageA(frame, WM_COMMAND, IDM_SHOW_SHORTCUTS, 0);
    // The new file has no [common], which is no error: the section's own entries are listed alone.
    EXPECT_EQ(rows(), (Rows{"Changed"}));
}

TEST_F(ShortcutPaneTest, TheSplitterSetsTheWidthAndHidesThePaneAtTheLeftEdge)
{
    // The pointer's x in the pane becomes the new width, so 120 gives 120.
    dragSplitter(120);
    EXPECT_EQ(paneRect().right - paneRect().left, 120);
    EXPECT_EQ(clientLeft(), 120);

    RECT frameClient;
    GetClientRect(frame, &frameClient);
    dragSplitter(5000);
    // The width is capped to leave 50 pixels of the frame's client area: a client 880 wide would
    // give 830.
    EXPECT_EQ(paneRect().right - paneRect().left, frameClient.right - 50);

    dragSplitter(9);
    EXPECT_EQ(shortcutPaneWindow(), nullptr);
    EXPECT_EQ(setting("Shortcuts", "Show"), 0);
    // The drag to 9 hides the pane and does not store 9 as the width, so the pane returns at its
    // last real size.
    EXPECT_EQ(setting("Shortcuts", "Width"), frameClient.right - 50);
}

TEST_F(ShortcutPaneTest, TheCloseBoxHidesThePaneWhenReleasedOnIt)
{
    // The handle is kept to show later that the pane is still the same window and was not made
    // anew.
    HWND pane = shortcutPaneWindow();
    RECT client;
    GetClientRect(pane, &client);
    // The box sits at the right of the title band, left of the splitter.
    POINT box = {client.right - 5 - 6 - 4, 8};
    SendMessageA(pane, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(box.x, box.y));
    SendMessageA(pane, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(box.x, 200));
    SendMessageA(pane, WM_LBUTTONUP, 0, MAKELPARAM(box.x, 200));
    pumpMessages();
    EXPECT_EQ(shortcutPaneWindow(), pane);   // released off the box

    // A press given up by leaving the box must not stop the next one, so the same place is pressed
    // again on the same window.
    SendMessageA(pane, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(box.x, box.y));
    SendMessageA(pane, WM_LBUTTONUP, 0, MAKELPARAM(box.x, box.y));
    pumpMessages();
    EXPECT_EQ(shortcutPaneWindow(), nullptr);
    EXPECT_EQ(setting("Shortcuts", "Show"), 0);
}

}   // namespace
