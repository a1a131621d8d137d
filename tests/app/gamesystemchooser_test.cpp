// Choosing a game system for its preferences and for its selection rules: what the
// chooser lists, what OK, Cancel and a double click lead to, and the frame's commands
// that use it with no document open.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <string>
#include <vector>

#include "model/gameprefs.h"
#include "model/gamesystem.h"
#include "model/itemfind.h"
#include "model/ownedtext.h"
#include "resources/resource.h"
#include "script/scriptdialog.h"
#include "services/appstate.h"
#include "services/help.h"
#include "services/paths.h"
#include "services/settings.h"
#include "support/dialogseam.h"
#include "support/filetestutil.h"
#include "support/windowdriver.h"
#include "windows/frame/frame.h"
#include "windows/frame/startup.h"
#include "windows/gamesystems/gamesystemchooser.h"

namespace {

// Builds a preference file with one checkbox. The GameSystem line, not the file's own name, says
// which game system the preferences belong to, so tide.pref can serve "Tide Lands".
std::string prefFile(const char* gameSystem, const char* prompt)
{
    return std::string("[Configuration]\r\nGameSystem=") + gameSystem +
           "\r\n\r\n[Level]\r\nType=checkbox\r\nPrompt=" + prompt + "\r\nDefaultValue=0\r\n";
}

// Reads the rows from top to bottom, so an index into the result is also the list box's row number
// and can be used with LB_GETCURSEL. LB_GETTEXT is given no buffer size, so a row must fit in 63
// characters and its terminator.
std::vector<std::string> chooserRows(HWND dlg)
{
    std::vector<std::string> rows;
    HWND list = GetDlgItem(dlg, IDC_GAMESYSTEM_LIST);
    int count = (int)SendMessageA(list, LB_GETCOUNT, 0, 0);
    for (int i = 0; i < count; i++) {
        char text[64] = "";
        SendMessageA(list, LB_GETTEXT, i, (LPARAM)text);
        rows.push_back(text);
    }
    return rows;
}

std::string caption(HWND dlg)
{
    char text[200] = "";
    GetWindowTextA(dlg, text, sizeof text);
    return text;
}

// The help file the preferences dialog was given for its Help button.
std::string prefsHelpFile(HWND dlg)
{
    auto* dialog = reinterpret_cast<ScriptDialog*>(GetWindowLongPtrA(dlg, DWLP_USER));
    return dialog && dialog->helpFile ? dialog->helpFile : "<none>";
}

// The list of game systems and the current name in appState are global, so the fixture empties the
// one and restores the other around each test. Files that loadGameSystemPrefs is to find are
// written to the sandbox's folder before it is called.
class GameSystemChooser : public testing::Test {
protected:
    void SetUp() override
    {
        // Game systems left by an earlier test would show up as extra rows and upset the counts.
        freeGameSystems();
        savedName = appState.gameSystemName;
    }
    void TearDown() override
    {
        appState.gameSystemName = savedName;
        freeGameSystems();
    }
    // Game systems with preference files of their own, and one without any.
    void loadTwoWithPreferences()
    {
        sandbox.folder().write("north.pref", prefFile("Northreach", "Northern level"));
        sandbox.folder().write("tide.pref", prefFile("Tide Lands", "Tidal level"));
        loadGameSystemPrefs();
        // findGameSystem enters a name it does not find, so this call creates the game system that
        // has no preferences. A result that is not null therefore does not show that a file was
        // loaded.
        ASSERT_TRUE(findGameSystem("Plain Rules", &gameSystems));
        GameSystem* north = findGameSystem("Northreach", &gameSystems);
        // The preferences are checked as well as the pointer, because the lookup alone would
        // succeed even if north.pref had not been read.
        ASSERT_TRUE(north && north->preferences);
        // Tide Lands is left without a named help file, so the two game systems cover the two ways
        // a help file is found.
        replaceText(north->helpFile, "north-help.chm");
    }

    SettingsSandbox sandbox;
    DialogSeam seam;
    std::string savedName;
};

TEST_F(GameSystemChooser, PreferencesListOnlyGameSystemsWithPreferencesAndOpenTheChosenOnesWithItsHelpFile)
{
    loadTwoWithPreferences();
    // The name is in another case and is just the beginning of "Tide Lands", yet that row is
    // expected to be selected.
    appState.gameSystemName = "tide";   // the current game system is selected at first
    // The answers to both dialogs are queued before the call, since the chooser and the
    // preferences dialog run inside editChosenGameSystemPreferences and leave the test no chance
    // to act between them.
    seam.expect("GameSystemPreferences")
        .inspect([](HWND dlg) {
            std::vector<std::string> rows = chooserRows(dlg);
            ASSERT_EQ(rows.size(), 2u);
            EXPECT_EQ(std::count(rows.begin(), rows.end(), "Plain Rules"), 0);
            HWND list = GetDlgItem(dlg, IDC_GAMESYSTEM_LIST);
            EXPECT_EQ(rows[SendMessageA(list, LB_GETCURSEL, 0, 0)], "Tide Lands");
        })
        .press(IDOK);
    seam.expect("SCRIPTDIALOG")
        .inspect([](HWND dlg) {
            EXPECT_EQ(caption(dlg), "Tide Lands Preferences");
            // No help file named: the name without blanks.
            EXPECT_EQ(prefsHelpFile(dlg), "TideLands.hlp");
        })
        .press(IDCANCEL);
    editChosenGameSystemPreferences(nullptr);

    // A double click chooses the row under it; the named help file serves Help.
    seam.expect("GameSystemPreferences").inspect([](HWND dlg) {
        HWND list = GetDlgItem(dlg, IDC_GAMESYSTEM_LIST);
        // Starting at -1 searches the list from its first row. The row is looked up by name so
        // that the test does not depend on the order of the rows.
        int row = (int)SendMessageA(list, LB_FINDSTRINGEXACT, (WPARAM)-1, (LPARAM) "Northreach");
        SendMessageA(list, LB_SETCURSEL, row, 0);
        // LB_SETCURSEL sends the dialog no notification, so the one for a double click is sent by
        // hand, with the list as its sender.
        SendMessageA(dlg, WM_COMMAND, MAKEWPARAM(IDC_GAMESYSTEM_LIST, LBN_DBLCLK), (LPARAM)list);
        pumpMessages();
        // An ended dialog is hidden at once but destroyed later, and this code still runs inside
        // it, so visibility is what can be tested here. No button press is queued, as the double
        // click has to end the dialog by itself.
        EXPECT_FALSE(IsWindowVisible(dlg)) << "the double click ended the dialog";
    });
    seam.expect("SCRIPTDIALOG")
        .inspect([](HWND dlg) {
            EXPECT_EQ(caption(dlg), "Northreach Preferences");
            EXPECT_EQ(prefsHelpFile(dlg), "north-help.chm");
        })
        .press(IDCANCEL);
    editChosenGameSystemPreferences(nullptr);
    EXPECT_EQ(seam.pending(), 0u);
}

TEST_F(GameSystemChooser, CancelOrNoSelectionOpensNothing)
{
    loadTwoWithPreferences();
    seam.expect("GameSystemPreferences").press(IDCANCEL);
    editChosenGameSystemPreferences(nullptr);
    // A selection of -1 clears the list's selection. OK then has no row to act on and must lead to
    // nothing, as Cancel does.
    seam.expect("GameSystemPreferences")
        .inspect([](HWND dlg) { SendMessageA(GetDlgItem(dlg, IDC_GAMESYSTEM_LIST), LB_SETCURSEL, (WPARAM)-1, 0); })
        .press(IDOK);
    editChosenGameSystemPreferences(nullptr);
    // An unexpected dialog would fail the test: none followed either choice.
    EXPECT_EQ(seam.dialogs().size(), 2u);
}

TEST_F(GameSystemChooser, TheOneGameSystemWithPreferencesOpensWithoutAChoice)
{
    sandbox.folder().write("north.pref", prefFile("Northreach", "Northern level"));
    loadGameSystemPrefs();
    // Two game systems exist now, but one has preferences. What decides whether a choice is needed
    // is the number with preferences, not the number of game systems.
    ASSERT_TRUE(findGameSystem("Plain Rules", &gameSystems));
    seam.expect("SCRIPTDIALOG")
        .inspect([](HWND dlg) { EXPECT_EQ(caption(dlg), "Northreach Preferences"); })
        .press(IDCANCEL);
    editChosenGameSystemPreferences(nullptr);
    // Comparing the whole list of dialogs also shows that the chooser did not appear before the
    // preferences.
    EXPECT_EQ(seam.dialogs(), std::vector<std::string>{"SCRIPTDIALOG"});
}

TEST_F(GameSystemChooser, SelectionRulesListEveryGameSystemAndEditTheChosenOnesRules)
{
    loadTwoWithPreferences();
    seam.expect("SelectRulesSystem")
        .inspect([](HWND dlg) {
            std::vector<std::string> rows = chooserRows(dlg);
            EXPECT_EQ(rows.size(), 3u) << "rules do not need preferences";
            HWND list = GetDlgItem(dlg, IDC_GAMESYSTEM_LIST);
            // The row chosen is the one without preferences, which the preferences chooser would
            // not have listed.
            SendMessageA(list, LB_SETCURSEL, SendMessageA(list, LB_FINDSTRINGEXACT, (WPARAM)-1, (LPARAM) "Plain Rules"),
                         0);
        })
        .press(IDOK);
    seam.expect("SelectionRules")
        .inspect([](HWND dlg) { EXPECT_NE(caption(dlg).find("Plain Rules"), std::string::npos) << caption(dlg); })
        .press(IDCANCEL);
    // False is the answer when the rules dialog is cancelled, and below also when the chooser is
    // cancelled before any rules are shown.
    EXPECT_FALSE(editChosenGameSystemRules(nullptr));

    seam.expect("SelectRulesSystem").press(IDCANCEL);
    EXPECT_FALSE(editChosenGameSystemRules(nullptr));
    EXPECT_EQ(seam.pending(), 0u);
}

TEST(GameSystemHelpFiles, TheListHoldsGameSystemsWithHelpFilesAndSupplementsOnRequest)
{
    SettingsSandbox sandbox;
    freeGameSystems();
    GameSystem* core = findGameSystem("Core", &gameSystems);
    GameSystem* extra = findGameSystem("Extra Book", &gameSystems);
    ASSERT_TRUE(core && extra && findGameSystem("No Help", &gameSystems));
    replaceText(core->helpFile, "core.hlp");
    replaceText(extra->helpFile, "extra.help");
    // Naming a core system is what makes Extra Book a supplement. Core itself names none.
    replaceText(extra->coreSystem, "Core");

    GameSystemHelpList all;
    fillGameSystemHelpList(all, false);
    // With false the list takes each game system that has a help file: Core and Extra Book, but
    // not No Help. With true, below, Core drops out too, as it is no supplement.
    ASSERT_EQ(all.names.size(), 2u);
    GameSystemHelpList supplements;
    fillGameSystemHelpList(supplements, true);
    EXPECT_EQ(supplements.names, std::vector<std::string>{"Extra Book"});
    // The two vectors run in parallel: helpFiles[0] belongs to names[0].
    EXPECT_EQ(supplements.helpFiles, std::vector<std::string>{"extra.help"});

    // The name is matched without regard to case. A name that is not in the list gets a file name
    // made from itself without blanks, so "No Help" gives "NoHelp.hlp".
    EXPECT_EQ(gameSystemHelpFile(all, "extra book"), "extra.help");
    EXPECT_EQ(gameSystemHelpFile(all, "No Help"), "NoHelp.hlp");
    freeGameSystems();
}

// The frame offers both commands with no document open and runs the chooser for them.
TEST(FrameGameSystemCommands, AreEnabledWithoutADocumentAndRunTheChooser)
{
    SettingsSandbox sandbox;
    freeGameSystems();
    {
        HKEY key = openSettingsKey();
        // These values have to be stored before startApplication runs, or they would come too late
        // for this start of the frame.
        writeSettingString(key, "Preferences", "showTipWindow", "0");
        writeSettingString(key, "Shortcuts", "Show", "0");
        closeSettingsKey(key);
    }
    HWND frame = startApplication(appInstance(), "", SW_SHOWNORMAL);
    ASSERT_TRUE(frame);
    pumpMessages();
    HMENU menu = GetMenu(frame);
    // Windows sends WM_INITMENU and WM_INITMENUPOPUP when a user opens a menu. Sending them here
    // gives the frame its chance to enable or gray the commands before their state is read.
    SendMessageA(frame, WM_INITMENU, (WPARAM)menu, 0);
    for (UINT id : {IDM_GAME_SYSTEM_PREFERENCES, IDM_SELECTION_RULES}) {
        SCOPED_TRACE(id);
        SendMessageA(frame, WM_INITMENUPOPUP, (WPARAM)menu, 0);
        // For a command that is not in the menu GetMenuState returns -1, which has the MF_GRAYED
        // bit set, so a missing command fails this check as well.
        EXPECT_FALSE(GetMenuState(menu, id, MF_BYCOMMAND) & MF_GRAYED);
    }
    ASSERT_TRUE(findGameSystem("Plain Rules", &gameSystems));
    ASSERT_TRUE(findGameSystem("Second", &gameSystems));
    {
        DialogSeam seam;
        seam.expect("SelectRulesSystem").press(IDCANCEL);
        SendMessageA(frame, WM_COMMAND, IDM_SELECTION_RULES, 0);
        // With no game system that has preferences the chooser still appears, with an empty list.
        // It is skipped when there is exactly one. OK on the empty list must open no further
        // dialog.
        seam.expect("GameSystemPreferences")
            .inspect([](HWND dlg) { EXPECT_TRUE(chooserRows(dlg).empty()) << "no game system defines preferences"; })
            .press(IDOK);
        SendMessageA(frame, WM_COMMAND, IDM_GAME_SYSTEM_PREFERENCES, 0);
    }
    DestroyWindow(frame);
    MSG msg;
    // A WM_QUIT left behind by the frame's end would stop the next message loop run on this
    // thread, so it is taken out of the queue.
    while (PeekMessageA(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) {
    }
    pumpMessages();
    freeGameSystems();
}

// Game System Contents and Tutorial: which help file is shown, chosen how.
struct ShownHelp {
    std::string file;
    UINT command;
    std::string keyword;
};
// Global because recordHelp is a plain function and has no object to record into. The fixture's
// SetUp empties it.
std::vector<ShownHelp> shownHelp;

BOOL recordHelp(HWND, const char* file, UINT command, ULONG_PTR data)
{
    // The data is a pointer to text for HELP_PARTIALKEY. For another command it need not be a
    // pointer, so it is not read. The keyword is copied into a string and so outlives the call.
    shownHelp.push_back({file, command, command == HELP_PARTIALKEY ? (const char*)data : ""});
    return TRUE;
}

// Puts recordHelp in place of the help viewer, so a test sees which file and command would have
// been shown. The hook, the current name and the game systems are global and are put back or
// emptied afterwards.
class GameSystemHelp : public testing::Test {
protected:
    void SetUp() override
    {
        freeGameSystems();
        savedHook = winHelpHook;
        winHelpHook = recordHelp;
        shownHelp.clear();
        savedName = appState.gameSystemName;
    }
    void TearDown() override
    {
        // Found help files were recorded in the machine's help registry.
        HKEY key;
        if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Microsoft\\Windows\\Help", 0, KEY_WRITE, &key) == 0) {
            // These are the .hlp names that the tests write to the sandbox. A test that shows one
            // under a new name has to add it here, or its entry stays behind.
            for (const char* name : {"north.hlp", "tide.hlp", "alpha.hlp"})
                RegDeleteValueA(key, name);
            RegCloseKey(key);
        }
        winHelpHook = savedHook;
        appState.gameSystemName = savedName;
        freeGameSystems();
    }
    // Creates the game system if it is not there yet and writes its help file to the sandbox,
    // since a missing file would be reported instead of shown. Passing a core system makes it a
    // supplement. The content can be anything, as no viewer opens it.
    GameSystem* withHelp(const char* name, const char* helpFile, const char* core = nullptr)
    {
        GameSystem* gs = findGameSystem(name, &gameSystems);
        replaceText(gs->helpFile, helpFile);
        if (core)
            replaceText(gs->coreSystem, core);
        sandbox.folder().write(helpFile, "help");
        return gs;
    }

    SettingsSandbox sandbox;
    DialogSeam seam;
    WinHelpHook savedHook = nullptr;
    std::string savedName;
};

TEST_F(GameSystemHelp, TheOnlyHelpFileIsShownAtOnceAndAmongSeveralTheChosenOne)
{
    withHelp("Northreach", "north.hlp");
    // One help file leaves nothing to choose, so no dialog is queued.
    showGameSystemContents(nullptr, false);
    ASSERT_EQ(shownHelp.size(), 1u);
    EXPECT_EQ(shownHelp[0].file, sandbox.folder().file("north.hlp"));
    EXPECT_EQ(shownHelp[0].command, (UINT)HELP_CONTENTS);

    withHelp("Tide Lands", "tide.hlp", "Northreach");
    appState.gameSystemName = "Tide";
    shownHelp.clear();
    seam.expect("GameSystemContents")
        .inspect([](HWND dlg) {
            EXPECT_EQ(chooserRows(dlg).size(), 2u);
            HWND list = GetDlgItem(dlg, IDC_GAMESYSTEM_LIST);
            EXPECT_EQ(chooserRows(dlg)[SendMessageA(list, LB_GETCURSEL, 0, 0)], "Tide Lands");
        })
        .press(IDOK);
    showGameSystemContents(nullptr, false);
    ASSERT_EQ(shownHelp.size(), 1u);
    EXPECT_EQ(shownHelp[0].file, sandbox.folder().file("tide.hlp"));

    // Supplements only: the one supplement at once; the tutorial by its keyword.
    shownHelp.clear();
    // Northreach names no core system, which leaves Tide Lands as the one supplement, and no
    // chooser appears. The tutorial below chooses among both again, so it needs a dialog.
    showGameSystemContents(nullptr, true);
    seam.expect("GameSystemTutorial").selectList(IDC_GAMESYSTEM_LIST, 0).press(IDOK);
    showGameSystemTutorial(nullptr);
    ASSERT_EQ(shownHelp.size(), 2u);
    EXPECT_EQ(shownHelp[0].file, sandbox.folder().file("tide.hlp"));
    EXPECT_EQ(shownHelp[1].command, (UINT)HELP_PARTIALKEY);
    EXPECT_EQ(shownHelp[1].keyword, "Tutorial");

    seam.expect("GameSystemContents").press(IDCANCEL);
    showGameSystemContents(nullptr, false);
    // The count is still 2 from the supplement and the tutorial above, as shownHelp was not
    // emptied in between.
    EXPECT_EQ(shownHelp.size(), 2u) << "Cancel shows nothing";
}

TEST_F(GameSystemHelp, WithoutHelpFilesSupplementsAreReportedAndTheSourceDirectorysFilesOffered)
{
    ASSERT_TRUE(findGameSystem("Plain Rules", &gameSystems));
    seam.expectMessage("No game system supplements have been installed. Help is not available for them.").press(IDOK);
    showGameSystemContents(nullptr, true);
    ASSERT_EQ(seam.messages().size(), 1u);
    EXPECT_EQ(seam.messages()[0].title, "No Supplements Installed");

    sandbox.folder().write("alpha.hlp", "help");
    sandbox.folder().write("beta.help", "[Index]\r\n");
    sandbox.folder().write("notes.txt", "not help");
    seam.expect("GameSystemContents")
        .inspect([](HWND dlg) {
            std::vector<std::string> rows = chooserRows(dlg);
            // With no help file named by a game system, the rows are file names from the
            // directory. Both .hlp and .help files are taken and notes.txt is left out.
            EXPECT_EQ(rows, (std::vector<std::string>{"alpha.hlp", "beta.help"}));
        })
        .press(IDOK);
    showGameSystemContents(nullptr, false);
    ASSERT_EQ(shownHelp.size(), 1u);
    // The test selected no row before OK, so this also shows that the first one is selected from
    // the start.
    EXPECT_EQ(shownHelp[0].file, sandbox.folder().file("alpha.hlp"));

    // A game system's help file that is missing is reported; Cancel shows nothing.
    GameSystem* gs = findGameSystem("Plain Rules", &gameSystems);
    // Once a game system names a help file, the directory's files are no longer offered: alpha.hlp
    // is still there, but the missing gone.hlp is what gets reported.
    replaceText(gs->helpFile, "gone.hlp");
    seam.expectMessage("The help file gone.hlp cannot be found").press(IDCANCEL);
    showGameSystemContents(nullptr, false);
    EXPECT_EQ(shownHelp.size(), 1u);
}

}   // namespace
