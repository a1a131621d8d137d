/*
 * Exercises reading and saving of the frame window's settings. A test stores raw values through
 * the fixture's helpers, runs readSettings through readFrame, and compares the returned frame and
 * the globals appState and appPreferences with what it expects. Those globals, the game system
 * list and the current directory belong to the whole process, so the fixture saves or checks them
 * before a test and resets them after it. Saving is covered by calling saveFrameSettings and
 * looking at the stored values.
 */
#include <gtest/gtest.h>

#include <string>

#include "model/gamesystem.h"
#include "model/itemfind.h"
#include "resources/resource.h"
#include "services/appstate.h"
#include "services/paths.h"
#include "services/settings.h"
#include "support/filetestutil.h"
#include "windows/frame/appsettings.h"

namespace {

// Settings in a sandbox of their own; the program-wide records and the current directory
// are put back afterwards.
class AppSettings : public testing::Test {
protected:
    void SetUp() override
    {
        // The list must start empty: TearDown frees it whole, and entries left by another test
        // would distort the checks on gameSystems.
        ASSERT_EQ(gameSystems, nullptr);
        savedState = appState;
        savedPrefs = appPreferences;
        char dir[MAX_PATH];
        GetCurrentDirectoryA(sizeof dir, dir);
        savedDirectory = dir;
        sandbox.reinit();
    }
    void TearDown() override
    {
        // Windows does not remove a folder that is a process's current directory, so a test that
        // moved into the sandbox leaves it before the sandbox member is destroyed.
        SetCurrentDirectoryA(savedDirectory.c_str());
        freeGameSystems();
        appState = savedState;
        appPreferences = savedPrefs;
    }
    void store(const TextSetting& s, const char* text)
    {
        HKEY key = openSettingsKey();
        writeSetting(key, s, text);
        closeSettingsKey(key);
    }
    // The overload follows the setting's type. The key is opened and closed per call, so the
    // helper holds no key open while readSettings runs.
    void store(const IntSetting& s, long value)
    {
        HKEY key = openSettingsKey();
        writeSetting(key, s, value);
        closeSettingsKey(key);
    }
    void forget(const char* section, const char* name)
    {
        HKEY key = openSettingsKey();
        deleteSetting(key, section, name);
        closeSettingsKey(key);
    }
    std::string storedText(const TextSetting& s)
    {
        HKEY key = openSettingsKey();
        char text[MAX_PATH];
        readSettingString(key, s.section, s.name, "<none>", text, sizeof text);
        closeSettingsKey(key);
        return text;
    }
    // -999 marks a missing value; no test here stores that number.
    long storedInt(const IntSetting& s)
    {
        HKEY key = openSettingsKey();
        long value = readSettingInt(key, s.section, s.name, -999);
        closeSettingsKey(key);
        return value;
    }
    // Runs the full settings read, so many tests call it just for its effect on the globals. The
    // RECT serves as four plain numbers: right and bottom hold the width and height, not edges.
    RECT readFrame()
    {
        int x = 0, y = 0, width = 0, height = 0;
        readSettings(&x, &y, &width, &height);
        return RECT{x, y, width, height};
    }

    SettingsSandbox sandbox;
    AppState savedState;
    AppPreferences savedPrefs;
    std::string savedDirectory;
};

// Gives the four numbers in the form of the stored text, so a result can be compared with a stored
// string directly.
std::string rectText(const RECT& r)
{
    return std::to_string(r.left) + " " + std::to_string(r.top) + " " + std::to_string(r.right) + " " +
           std::to_string(r.bottom);
}

TEST_F(AppSettings, AStoredFramePositionOffTheScreenStartsAtZero)
{
    // Positions up to 40 pixels short of the full-screen width and 60 short of its height are
    // kept. With a width of 1920, x = 1880 stays and 1881 becomes 0. The coordinates are corrected
    // separately: "-5 10" gives "0 10".
    int maxX = GetSystemMetrics(SM_CXFULLSCREEN) - 40;
    int maxY = GetSystemMetrics(SM_CYFULLSCREEN) - 60;
    std::string at = std::to_string(maxX) + " " + std::to_string(maxY);
    std::string beyond = std::to_string(maxX + 1) + " " + std::to_string(maxY + 1);
    struct Case {
        std::string stored;
        std::string frame;   // x y width height
    } cases[] = {
        {"-5 10 800 600", "0 10 800 600"},    {"30 -1 500 400", "30 0 500 400"},
        {at + " 700 500", at + " 700 500"},                                           // on the limit: kept
        {beyond + " 700 500", "0 0 700 500"}, {"12 34 -50 5000", "12 34 -50 5000"},   // width and height as stored
    };
    for (const Case& c : cases) {
        store(setting::screenPos, c.stored.c_str());
        EXPECT_EQ(rectText(readFrame()), c.frame) << c.stored;
    }
}

// CW_USEDEFAULT is the value by which CreateWindow is asked to choose the placement itself.
TEST_F(AppSettings, WithoutAStoredFramePositionTheSystemPlacesTheFrame)
{
    RECT frame = readFrame();
    EXPECT_EQ(frame.left, CW_USEDEFAULT);
    EXPECT_EQ(frame.top, CW_USEDEFAULT);
    EXPECT_EQ(frame.right, CW_USEDEFAULT);
    EXPECT_EQ(frame.bottom, CW_USEDEFAULT);
}

TEST_F(AppSettings, TheSelectItemRectangleIsReadLikeTheFrame)
{
    // A recognisable value shows that a missing setting leaves this rectangle alone, unlike the
    // frame, which falls back to CW_USEDEFAULT.
    appState.selectItemRect = RECT{1, 2, 3, 4};
    readFrame();
    EXPECT_EQ(rectText(appState.selectItemRect), "1 2 3 4") << "nothing stored: unchanged";

    store(setting::selectItemDlgRect, "-10 20 300 400");
    readFrame();
    EXPECT_EQ(rectText(appState.selectItemRect), "0 20 300 400");
    // A y equal to the full-screen height lies beyond the frame's limit, which is 60 less, so y
    // turns to 0 while x = 15 stays.
    std::string beyondY = "15 " + std::to_string(GetSystemMetrics(SM_CYFULLSCREEN)) + " 300 400";
    store(setting::selectItemDlgRect, beyondY.c_str());
    readFrame();
    EXPECT_EQ(rectText(appState.selectItemRect), "15 0 300 400");
}

// The setting is a percentage read as a decimal number: "75.5" gives the factor 0.755. In the
// cases where zoom is off the factor must be 1.0 as well, not a leftover.
TEST_F(AppSettings, TextZoomIsOffForOneHundredAndAnythingThatIsNoPositiveNumber)
{
    struct Case {
        const char* stored;   // null: nothing stored
        int on;
        double factor;
    } cases[] = {
        {nullptr, 0, 1.0}, {"100", 0, 1.0}, {"abc", 0, 1.0},    {"0", 0, 1.0},
        {"-3", 0, 1.0},    {"150", 1, 1.5}, {"75.5", 1, 0.755},
    };
    for (const Case& c : cases) {
        if (c.stored)
            store(setting::textZoom, c.stored);
        else
            forget(setting::textZoom.section, setting::textZoom.name);
        // The value 7 occurs in no case, so a field that the read did not write would show up.
        appPreferences.textZoomOn = 7;
        appPreferences.textZoomFactor = 7.0;
        readFrame();
        const char* label = c.stored ? c.stored : "(none)";
        EXPECT_EQ(appPreferences.textZoomOn, c.on) << label;
        EXPECT_DOUBLE_EQ(appPreferences.textZoomFactor, c.factor) << label;
    }
}

// The switch must be on and the colour must not be -1, which counts as no colour chosen. Black, 0,
// is a valid choice and must not be taken for a missing one.
TEST_F(AppSettings, TheDialogColourIsLightGreyUnlessSwitchedOnAndChosen)
{
    struct Case {
        long use;
        long color;   // -2: nothing stored
        COLORREF result;
    } cases[] = {
        {0, 0x123456, 0xC0C0C0}, {0, -2, 0xC0C0C0}, {1, 0x123456, 0x123456}, {1, 0, 0},
        {1, -1, 0xC0C0C0},       {1, -2, 0xC0C0C0},
    };
    for (const Case& c : cases) {
        store(setting::setDlgBGColor, c.use);
        // Removes the colour an earlier case stored; otherwise the case {0, -2} would still find
        // 0x123456.
        if (c.color == -2)
            forget(setting::dlgBGColor.section, setting::dlgBGColor.name);
        else
            store(setting::dlgBGColor, c.color);
        readFrame();
        EXPECT_EQ(appPreferences.setDlgBGColor, c.use);
        EXPECT_EQ(appPreferences.dlgBGColor, c.result) << "setDlgBGColor " << c.use << ", DlgBGColor " << c.color;
    }
}

// Every switch with its setting: defaults when nothing is stored, stored values otherwise.
TEST_F(AppSettings, EverySwitchTakesItsStoredValueOrItsDefault)
{
    // Pairs a setting with the field it fills through a member pointer, so one loop can walk the
    // table. A new switch needs a line here to be covered.
    struct Switch {
        const IntSetting* stored;
        int AppPreferences::*value;
    } switches[] = {
        {&setting::scaleToFit, &AppPreferences::scaleToFit},
        {&setting::maxUndo, &AppPreferences::maxUndo},
        {&setting::binary, &AppPreferences::binary},
        {&setting::editAddedOptions, &AppPreferences::editAddedOptions},
        {&setting::snapToGrid, &AppPreferences::snapToGrid},
        {&setting::showRuler, &AppPreferences::showRuler},
        {&setting::overlappingWindows, &AppPreferences::overlappingWindows},
        {&setting::printAssociatedFiles, &AppPreferences::printAssociatedFiles},
        {&setting::showButtonBar, &AppPreferences::showButtonBar},
        {&setting::showStatusBar, &AppPreferences::showStatusBar},
        {&setting::showTipWindow, &AppPreferences::showTipWindow},
        {&setting::showRules, &AppPreferences::showRules},
        {&setting::confirmMultipleDeletions, &AppPreferences::confirmMultipleDeletions},
        {&setting::applyRules, &AppPreferences::applyRules},
        {&setting::showNamesOnly, &AppPreferences::showNamesOnly},
        {&setting::checkReq, &AppPreferences::checkReq},
        {&setting::disallowIfNotSatisfied, &AppPreferences::disallowIfNotSatisfied},
        {&setting::noBadValueDlg, &AppPreferences::noBadValueDlg},
        {&setting::makeBackups, &AppPreferences::makeBackups},
        {&setting::showHourGlass, &AppPreferences::showHourGlass},
        {&setting::askForFilters, &AppPreferences::askForFilters},
        {&setting::useFractions, &AppPreferences::useFractions},
        {&setting::shortFileNames, &AppPreferences::shortFileNames},
    };
    // A field that the read skips keeps 12345 and fails the comparison with its default.
    for (const Switch& s : switches)
        appPreferences.*(s.value) = 12345;
    appState.startMaximized = 12345;
    readFrame();
    for (const Switch& s : switches)
        EXPECT_EQ(appPreferences.*(s.value), s.stored->defaultValue) << s.stored->section << "\\" << s.stored->name;
    EXPECT_EQ(appState.startMaximized, 0);

    // A value unlike the default for each, to see every one read from its own setting.
    long distinct = 100;
    for (const Switch& s : switches)
        store(*s.stored, distinct++);
    store(setting::maximized, 1);
    readFrame();
    // Restarting the count pairs the same numbers with the same order: scaleToFit stored and
    // expects 100, maxUndo 101, up to shortFileNames with 122. Two settings swapped by the read
    // would fail here, and so would a value reduced to 0 or 1.
    distinct = 100;
    for (const Switch& s : switches)
        EXPECT_EQ(appPreferences.*(s.value), distinct++) << s.stored->section << "\\" << s.stored->name;
    EXPECT_EQ(appState.startMaximized, 1);
}

TEST_F(AppSettings, TheGameSystemIsRegisteredAndTheWorkingDirectoryMadeCurrent)
{
    // Writing a file brings its folder into being, and a folder must exist to become the current
    // directory.
    sandbox.folder().write("work\\keep.txt", "x");
    std::string work = sandbox.folder().file("work");
    store(setting::gameSystem, "Emberwild");
    store(setting::curDir, work.c_str());
    readFrame();

    EXPECT_EQ(appState.gameSystemName, "Emberwild");
    // The name must reach both the list in memory and the stored list of known systems, where it
    // takes the entry system0.
    EXPECT_NE(findGameSystem("Emberwild", &gameSystems), nullptr);
    HKEY key = openSettingsKey();
    char known[24];
    readSettingString(key, setting::gameSystems, "system0", "", known, sizeof known);
    closeSettingsKey(key);
    EXPECT_STREQ(known, "Emberwild");

    char current[MAX_PATH];
    GetCurrentDirectoryA(sizeof current, current);
    EXPECT_EQ(lstrcmpiA(current, work.c_str()), 0) << current;
}

TEST_F(AppSettings, NoStoredWorkingDirectoryLeavesTheCurrentOne)
{
    readFrame();
    char current[MAX_PATH];
    GetCurrentDirectoryA(sizeof current, current);
    EXPECT_EQ(current, savedDirectory);
    EXPECT_EQ(appState.gameSystemName, "");
    EXPECT_EQ(gameSystems, nullptr);
}

TEST_F(AppSettings, TheMainHelpFileIsFoundBesideTheProgramOrLeftToWinHelp)
{
    char name[MAX_PATH];
    // Without the string there is no file name to look for, so the test is skipped instead of
    // failing.
    if (LoadStringA(appInstance(), IDS_HELP_FILE, name, sizeof name) <= 0)
        GTEST_SKIP() << "string " << IDS_HELP_FILE << " is not in the string table yet";
    ASSERT_STREQ(name, "Runewright.hlp");

    readFrame();
    EXPECT_EQ(appState.mainHelpFile, "Runewright.hlp");

    sandbox.folder().write("Runewright.hlp", "help");
    // The file is looked for during the read, so a second read is needed to find it. The bare name
    // then becomes a full path.
    readFrame();
    EXPECT_EQ(appState.mainHelpFile, sandbox.folder().file("Runewright.hlp"));
}

TEST_F(AppSettings, TheMeasureUnitComesFromWinIniUntilOneIsStored)
{
    // WIN.INI is shared with other programs, so the value found is kept and put back at the end. A
    // failed EXPECT does not end the test, so that last line is still reached.
    char savedIntl[16];
    DWORD hadValue = GetProfileStringA("intl", "iMeasure", "", savedIntl, sizeof savedIntl);
    WriteProfileStringA("intl", "iMeasure", "0");
    EXPECT_EQ(readMeasureSetting(), 0);
    WriteProfileStringA("intl", "iMeasure", "1");
    EXPECT_EQ(readMeasureSetting(), 1);
    EXPECT_EQ(appPreferences.measure, 1);

    // iMeasure is still "1" here, so a result of 0 must come from the stored setting.
    store(setting::measure, 0);
    EXPECT_EQ(readMeasureSetting(), 0);
    EXPECT_EQ(appPreferences.measure, 0);
    // A null text deletes the entry, which suits a WIN.INI that had none before.
    WriteProfileStringA("intl", "iMeasure", hadValue ? savedIntl : nullptr);
}

TEST_F(AppSettings, TheFrameSettingsSurviveARoundTrip)
{
    appPreferences.overlappingWindows = 1;
    appPreferences.measure = 0;
    appPreferences.snapToGrid = 1;
    appPreferences.showRuler = 0;
    appPreferences.checkReq = 0;
    appPreferences.showNamesOnly = 1;
    appState.gameSystemName = "Ashfall";
    appState.selectItemRect = RECT{40, 50, 340, 450};
    std::string work = sandbox.folder().path();
    SetCurrentDirectoryA(work.c_str());

    // The frame is passed as edges and stored as position and size: 810 - 10 = 800 and 620 - 20 =
    // 600. The Select Item rectangle is stored with its edges unchanged.
    saveFrameSettings(RECT{10, 20, 810, 620}, false);
    EXPECT_EQ(storedText(setting::screenPos), "10 20 800 600");
    EXPECT_EQ(storedText(setting::selectItemDlgRect), "40 50 340 450");
    EXPECT_EQ(storedInt(setting::maximized), 0);
    EXPECT_EQ(storedInt(setting::measure), 0);
    EXPECT_EQ(storedText(setting::curDir), work);

    // Memory and current directory are reset before the read, so the values checked below have to
    // come back from the settings.
    appPreferences = AppPreferences();
    appState.gameSystemName.clear();
    appState.selectItemRect = RECT{};
    SetCurrentDirectoryA(savedDirectory.c_str());
    EXPECT_EQ(rectText(readFrame()), "10 20 800 600");
    EXPECT_EQ(appPreferences.overlappingWindows, 1);
    EXPECT_EQ(appPreferences.snapToGrid, 1);
    EXPECT_EQ(appPreferences.showRuler, 0);
    EXPECT_EQ(appPreferences.checkReq, 0);
    EXPECT_EQ(appPreferences.showNamesOnly, 1);
    EXPECT_EQ(appState.gameSystemName, "Ashfall");
    EXPECT_EQ(rectText(appState.selectItemRect), "40 50 340 450");
    EXPECT_EQ(readMeasureSetting(), 0);
    char current[MAX_PATH];
    GetCurrentDirectoryA(sizeof current, current);
    EXPECT_EQ(lstrcmpiA(current, work.c_str()), 0) << current;
}

TEST_F(AppSettings, AMaximizedFrameKeepsItsLastNormalPosition)
{
    // This stands for the last normal position. Saving with the maximized flag must not replace it
    // with 0 0 1024 768, or the frame would lose the place it returns to.
    store(setting::screenPos, "5 6 700 500");
    saveFrameSettings(RECT{0, 0, 1024, 768}, true);
    EXPECT_EQ(storedText(setting::screenPos), "5 6 700 500");
    EXPECT_EQ(storedInt(setting::maximized), 1);
    readFrame();
    EXPECT_EQ(appState.startMaximized, 1);
}

}   // namespace
