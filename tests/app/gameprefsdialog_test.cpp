// The game-system preferences dialog on a preference file of our own: what it shows, what
// OK keeps in the settings store, and that Cancel keeps nothing.
#include <gtest/gtest.h>

#include <windows.h>

#include <commctrl.h>

#include <string>

#include "model/gameprefs.h"
#include "model/gamesystem.h"
#include "model/itemfind.h"
#include "model/sheet.h"
#include "script/scriptdialog.h"
#include "script/scripttokenizer.h"
#include "services/settings.h"
#include "support/dialogseam.h"
#include "support/filetestutil.h"
#include "support/windowdriver.h"
#include "windows/gamesystems/gameprefsdialog.h"

namespace {

std::string stored(const char* section, const char* name)
{
    char buffer[512];
    HKEY key = openSettingsKey();
    readSettingString(key, section, name, "<none>", buffer, sizeof buffer);
    closeSettingsKey(key);
    return buffer;
}

// Finds a control by walking the dialog's linked list, ignoring case and skipping controls without
// a name. It returns null when nothing matches, which is how a test shows that a preference has no
// control.
ScriptControl* controlNamed(HWND dlg, const char* name)
{
    auto* dialog = reinterpret_cast<ScriptDialog*>(GetWindowLongPtrA(dlg, DWLP_USER));
    for (ScriptControl* c = dialog->controls; c; c = c->next)
        if (c->name && lstrcmpiA(c->name, name) == 0)
            return c;
    return nullptr;
}

class GamePrefsDialog : public testing::Test {
protected:
    void SetUp() override
    {
        // The list of game systems is global, so it is emptied first to keep systems loaded
        // earlier out of the search below.
        freeGameSystems();
        // The preference file has to be in the sandbox folder before the load, since the search
        // for Glasswater relies on what was loaded.
        sandbox.folder().write("glass.pref", readWholeFile(fixturePath("builtins", "glass.pref")));
        loadGameSystemPrefs();
        gs = findGameSystem("Glasswater", &gameSystems);
        ASSERT_TRUE(gs);
    }
    // TearDown runs before the fixture's members are destroyed, so the game systems go while the
    // sandbox still exists. After this gs must not be used.
    void TearDown() override { freeGameSystems(); }

    SettingsSandbox sandbox;
    DialogSeam seam;
    GameSystem* gs = nullptr;
};

TEST_F(GamePrefsDialog, ShowsTheVisiblePreferencesWithTheirValues)
{
    // The expectation is set before the dialog is opened, because the inspection and the button
    // press happen inside the editGameSystemPreferences call.
    seam.expect("SCRIPTDIALOG")
        .inspect([](HWND dlg) {
            char title[128];
            GetWindowTextA(dlg, title, sizeof title);
            EXPECT_STREQ(title, "Glasswater Preferences");
            EXPECT_FALSE(controlNamed(dlg, "Secret"));   // hidden
            ScriptControl* difficulty = controlNamed(dlg, "Difficulty");
            ASSERT_TRUE(difficulty);
            EXPECT_EQ(difficulty->kind, CMD_DROPDOWN);
            // The list splits into "Easy", "", "Normal", "Hard" and "". The empty pieces are
            // dropped, which leaves 3 entries, and index 1 is Normal.
            EXPECT_EQ(SendMessageA(difficulty->window, CB_GETCOUNT, 0, 0), 3);   // "Easy;;Normal;Hard;"
            EXPECT_EQ(SendMessageA(difficulty->window, CB_GETCURSEL, 0, 0), 1);
            ScriptControl* units = controlNamed(dlg, "Units");
            ASSERT_TRUE(units);
            EXPECT_EQ(units->kind, CMD_TEXT);
            EXPECT_EQ(controlText(dlg, units->id), "Units of measure");
            ScriptControl* tree = controlNamed(dlg, "Tree");
            ASSERT_TRUE(tree);
            // TVM_GETCOUNT counts the items at every level of the tree, not only the top ones.
            EXPECT_EQ(SendMessageA(tree->window, TVM_GETCOUNT, 0, 0), 4);
            EXPECT_EQ(SendMessageA(controlNamed(dlg, "SeparateNameSpaces")->window, BM_GETCHECK, 0, 0), BST_UNCHECKED);
            EXPECT_TRUE(GetDlgItem(dlg, IDCANCEL));   // the template's buttons stay
        })
        .press(IDCANCEL);
    editGameSystemPreferences(nullptr, nullptr, gs, nullptr);
}

TEST_F(GamePrefsDialog, OkSavesEveryPreferenceAndCancelNone)
{
    struct Case {
        int button;
        const char* difficulty;
        const char* secret;
    } cases[] = {{IDCANCEL, "<none>", "<none>"}, {IDOK, "Hard", "42"}};
    for (const Case& c : cases) {
        seam.expect("SCRIPTDIALOG")
            .inspect([](HWND dlg) {
                ScriptControl* difficulty = controlNamed(dlg, "Difficulty");
                // Index 2 is Hard. CB_SETCURSEL sends the dialog no change notification, so OK has
                // to read the choice from the control itself.
                SendMessageA(difficulty->window, CB_SETCURSEL, 2, 0);
                ScriptControl* tree = controlNamed(dlg, "Tree");
                // Selects the first top-level item, which is saved under its text, "Arms".
                auto root = reinterpret_cast<HTREEITEM>(SendMessageA(tree->window, TVM_GETNEXTITEM, TVGN_ROOT, 0));
                SendMessageA(tree->window, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(root));
            })
            .press(c.button);
        editGameSystemPreferences(nullptr, nullptr, gs, nullptr);
        EXPECT_EQ(stored("ConfigParams\\Glasswater", "Difficulty"), c.difficulty);
        EXPECT_EQ(stored("ConfigParams\\Glasswater", "Secret"), c.secret);   // hidden, still saved
    }
    // These values come from the OK pass, the last in the loop. The check box was never touched
    // and is still saved, as "0".
    EXPECT_EQ(stored("ConfigParams\\Glasswater", "Tree"), "Arms");
    EXPECT_EQ(stored("ConfigParams\\Glasswater", "SeparateNameSpaces"), "0");
    std::string value;
    // No rule set is given, so the lookup uses the system's common values and finds the "Hard"
    // just saved.
    Sheet sheet{};
    sheet.gameSystem = gs;
    ASSERT_TRUE(getConfigParam(&sheet, "Difficulty", value));
    EXPECT_EQ(value, "Hard");
}

TEST_F(GamePrefsDialog, ARuleSetWithSeparateNameSpacesKeepsItsOwnValues)
{
    // The click turns the check box on, and OK must pass that on to gs as well as to the store.
    // The second dialog depends on the flag.
    seam.expect("SCRIPTDIALOG")
        .inspect([](HWND dlg) { clickButton(dlg, controlNamed(dlg, "SeparateNameSpaces")->id); })
        .press(IDOK);
    editGameSystemPreferences(nullptr, nullptr, gs, nullptr);
    ASSERT_TRUE(gs->separateNameSpaces);

    char ruleSet[] = "Strict";
    Sheet sheet{};
    sheet.gameSystem = gs;
    sheet.ruleSet = ruleSet;
    seam.expect("SCRIPTDIALOG")
        .inspect([](HWND dlg) {
            char title[128];
            GetWindowTextA(dlg, title, sizeof title);
            EXPECT_STREQ(title, "Glasswater Preferences (Strict)");
            SendMessageA(controlNamed(dlg, "Difficulty")->window, CB_SETCURSEL, 0, 0);
        })
        .press(IDOK);
    // The sheet brings in the rule set, which adds "(Strict)" to the title and a \Strict level to
    // the section that receives index 0, Easy.
    editGameSystemPreferences(nullptr, &sheet, gs, nullptr);
    EXPECT_EQ(stored("ConfigParams\\Glasswater\\Strict", "Difficulty"), "Easy");
    EXPECT_EQ(stored("ConfigParams\\Glasswater", "SeparateNameSpaces"), "1");
    // The switch decides which section applies, so it stays in the common one even when OK is
    // pressed for a rule set.
    EXPECT_EQ(stored("ConfigParams\\Glasswater\\Strict", "SeparateNameSpaces"), "<none>");   // common
}

}   // namespace
