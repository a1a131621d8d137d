/*
 * Runs scripts containing the dieroller statement and checks both what lands in the named variable
 * and whether the script goes on. The fixture registers the roller's window class and moves the
 * settings to a private registry key before a script runs, then closes the window and removes the
 * key afterwards. A plain number is stored as an integer and other results as text. A bad roll
 * still lets the script continue, but a variable that cannot take the result ends it.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "lang/symtab.h"
#include "scripttestutil.h"
#include "services/settings.h"
#include "support/dialogseam.h"
#include "support/registrytree.h"
#include "windows/tools/dieroller.h"

namespace {

// Scripts roll through the real die roller, with settings under a key of the test's own.
class DieRollerStatement : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(registerDieRollerClass());
        // The process id keeps test programs running at the same time from sharing, and deleting,
        // each other's key.
        snprintf(settingsKey, sizeof settingsKey, "Software\\Brightmoor Software\\Runewright Dice %lu",
                 GetCurrentProcessId());
        // The path has to be switched before the key is opened, or the sound setting would be
        // written to the regular settings.
        setSettingsRegistryPath(settingsKey);
        HKEY key = openSettingsKey();
        writeSettingString(key, "Die Roller", "Play Sound Effects", "0");
        closeSettingsKey(key);
    }
    void TearDown() override
    {
        // The window is closed while the settings still point at the test's key, and the key is
        // deleted last, once nothing is directed to it.
        closeDieRoller();
        setSettingsRegistryPath(nullptr);
        deleteRegistryTree(HKEY_CURRENT_USER, settingsKey);
    }

    // The variable's value record; type -1 when there is no such scalar.
    ExprValue valueOf(const char* name)
    {
        Variable* v = findVariable(sheet->scriptContext, name);
        ExprValue value{};
        value.type = -1;
        if (v && v->kind == VAR_SCALAR)
            getVariableValue(v, &value);
        return value;
    }

    char settingsKey[128] = "";
    ScriptSheet sheet;
};

TEST_F(DieRollerStatement, ANumberIsStoredAsAnIntegerAndOtherResultsAsText)
{
    ASSERT_EQ(runText(sheet, "dieroller \"3d6\", total; after = 1;"), 1);
    ExprValue total = valueOf("total");
    ASSERT_EQ(total.type, EXPR_INTEGER);
    // The roll is random, so the test checks the range of three six-sided dice, 3 to 18.
    EXPECT_GE(total.integer, 3);
    EXPECT_LE(total.integer, 18);
    EXPECT_EQ(scriptVariable(sheet, "after"), "1");
    HWND roller = dieRollerWindow();
    ASSERT_NE(roller, nullptr) << "the roll is shown in the die roller";
    EXPECT_TRUE(IsWindowVisible(roller));

    // The specification and the name are expanded first.
    ASSERT_EQ(runText(sheet, "n = 4; name = \"rolls\"; dieroller \"$$n*1d6\", $$name;"), 1);
    ExprValue rolls = valueOf("rolls");
    ASSERT_EQ(rolls.type, EXPR_STRING);
    std::string list = rolls.text;
    EXPECT_EQ(std::count(list.begin(), list.end(), ','), 3) << list;

    ASSERT_EQ(runText(sheet, "dieroller \"3d6;1d20\", pair;"), 1);
    ExprValue pair = valueOf("pair");
    ASSERT_EQ(pair.type, EXPR_STRING);
    EXPECT_NE(std::string(pair.text).find("; "), std::string::npos) << pair.text;

    // An existing variable is overwritten; without a variable the roll is only shown.
    ASSERT_EQ(runText(sheet, "total = \"text\"; dieroller 7, total; dieroller \"2d6\"; done = 1;"), 1);
    EXPECT_EQ(scriptVariable(sheet, "total"), "7");
    EXPECT_EQ(valueOf("total").type, EXPR_INTEGER);
    EXPECT_EQ(scriptVariable(sheet, "done"), "1");
}

// The specification asks for the total of 7 dice out of 6 rolled. The message appears and r is
// defined but empty, yet the run still counts as a success.
TEST_F(DieRollerStatement, AFailedRollLeavesAnEmptyTextAndTheScriptGoesOn)
{
    DialogSeam seam;
    seam.expectMessage("Number of dice to total is greater than dice rolled.").press(IDOK);
    ASSERT_EQ(runText(sheet, "dieroller \"7:6d6\", r; after = 1;"), 1);
    EXPECT_EQ(scriptVariable(sheet, "r"), "");
    EXPECT_EQ(scriptVariable(sheet, "after"), "1");
}

TEST_F(DieRollerStatement, AVariableThatCannotTakeTheResultIsReported)
{
    // The first name is a keyword and cannot be defined, while the second exists already but as an
    // array. Either way the statement after the roll does not run.
    struct Case {
        const char* script;
        const char* message;
    } cases[] = {
        {"dieroller \"3d6\", if; after = 1;", "Error defining 'if'"},
        {"array a[2] = 1, 2; dieroller \"3d6\", a; after = 1;", "Error setting 'a' in dieroller."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        // A new sheet for each case, so that no variable from an earlier case can be mistaken for
        // a result of this one.
        ScriptSheet fresh;
        DialogSeam seam;
        seam.expectMessage(c.message).press(IDOK);
        EXPECT_EQ(runText(fresh, c.script), 0);
        ASSERT_EQ(seam.messages().size(), 1u);
        EXPECT_EQ(seam.messages()[0].title, "Script Error");
        EXPECT_EQ(scriptVariable(fresh, "after"), "<none>");
    }
}

}   // namespace
