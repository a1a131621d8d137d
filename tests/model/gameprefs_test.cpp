// Game-system preferences from *.pref files of our own: reading them into the game
// system, their values in the settings store with one shared name space and with one
// per rule set, and configuration parameters read and written by name.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "model/gameprefs.h"
#include "model/gamesystem.h"
#include "model/itemfind.h"
#include "services/appstate.h"
#include "services/settings.h"
#include "support/dialogseam.h"
#include "support/filetestutil.h"

namespace {

std::string stored(const char* section, const char* name)
{
    char buffer[512];
    HKEY key = openSettingsKey();
    readSettingString(key, section, name, "<none>", buffer, sizeof buffer);
    closeSettingsKey(key);
    return buffer;
}

// Writes to the store behind the preference code's back. A value meant to become a preference's
// current value at loading has to be stored before load() is called.
void store(const char* section, const char* name, const char* value)
{
    HKEY key = openSettingsKey();
    writeSettingString(key, section, name, value);
    closeSettingsKey(key);
}

// Finds a preference by name in any case. Where two names differ in case alone, the one earlier in
// the list is returned; with no match the result is nullptr.
GamePreference* preference(GameSystem* gs, const char* name)
{
    for (GamePreference* p = gs->preferences; p; p = p->next)
        if (lstrcmpiA(p->name, name) == 0)
            return p;
    return nullptr;
}

// Flattens the value list to one text for comparing. The braces of a tree list are entries of
// their own, so a folder with two children reads "Arms|{|Sword|Axe|}"; an empty list gives an
// empty text.
std::string values(const GamePreference* p)
{
    std::string out;
    for (const ScriptListEntry* e = p->values; e; e = e->next)
        out += std::string(out.empty() ? "" : "|") + e->text;
    return out;
}

// A sandboxed store and source folder holding the fixture preference files.
class GamePrefs : public testing::Test {
protected:
    // The list of game systems is global, so whatever an earlier test left in it is freed before
    // the fixture files are laid out for loading.
    void SetUp() override
    {
        freeGameSystems();
        sandbox.folder().write("glass.pref", readWholeFile(fixturePath("builtins", "glass.pref")));
        sandbox.folder().write("orphan.pref", readWholeFile(fixturePath("builtins", "orphan.pref")));
    }
    void TearDown() override { freeGameSystems(); }

    // findGameSystem makes a record when the name is unknown, so a result other than nullptr does
    // not prove that a file was read. Tests have to look at the preferences as well.
    GameSystem* load()
    {
        loadGameSystemPrefs();
        return findGameSystem("Glasswater", &gameSystems);
    }
    // The sheet borrows both pointers: the rule set's characters must outlive it, which is why
    // callers keep them in local arrays. nullptr stands for a sheet without a rule set.
    Sheet sheetFor(GameSystem* gs, char* ruleSet)
    {
        Sheet sheet{};
        sheet.gameSystem = gs;
        sheet.ruleSet = ruleSet;
        return sheet;
    }

    // Being a member, the sandbox is made before SetUp and destroyed after TearDown, so the game
    // systems are freed while it still stands.
    SettingsSandbox sandbox;
};

// Units is stored before loading, so its current value comes from the store, while the others show
// what the file alone gives them.
TEST_F(GamePrefs, FileIsReadIntoTheGameSystem)
{
    store("ConfigParams\\Glasswater", "Units", "metres");
    GameSystem* gs = load();
    ASSERT_NE(gs, nullptr);
    std::string names;
    for (GamePreference* p = gs->preferences; p; p = p->next)
        names += std::string(names.empty() ? "" : ",") + p->name;
    // Sections without a prompt or with an unknown type are skipped.
    EXPECT_EQ(names, "SeparateNameSpaces,Difficulty,Units,Secret,Tree");

    struct Row {
        const char* name;
        int kind;
        int flags;
        const char* current;
        const char* values;
    };
    // Flags are compared as a whole, so an additional flag on a preference fails the row too.
    const Row rows[] = {
        {"SeparateNameSpaces", PREF_CHECKBOX, PREF_COMMON, "0", ""},
        {"Difficulty", PREF_DROPDOWN, 0, "Normal", "Easy|Normal|Hard"},
        {"Units", PREF_TEXT, PREF_COMMON, "metres", ""},
        {"Secret", PREF_EDITTEXT, PREF_HIDDEN, "42", ""},
        {"Tree", PREF_TREELIST, 0, "", "Arms|{|Sword|Axe|}|Armour"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        GamePreference* p = preference(gs, r.name);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->kind, r.kind);
        EXPECT_EQ(p->flags, r.flags);
        EXPECT_STREQ(p->current, r.current);
        EXPECT_EQ(values(p), r.values);
    }
    // The stored "metres" replaced the current value alone; the default from the file stays as it
    // was.
    EXPECT_STREQ(preference(gs, "Units")->defaultValue, "feet");
    EXPECT_EQ(gs->separateNameSpaces, 0);
    // The file without a game system made none.
    int count = 0;
    for (GameSystem* g = gameSystems; g; g = g->next)
        count++;
    EXPECT_EQ(count, 1);
}

// The section names are 39 or 40 characters long, 2390 for all 60, so the list of names outgrows a
// small fixed buffer. Looking up number 59 besides counting shows that the last name arrived
// uncut.
TEST_F(GamePrefs, LongSectionListIsReadWhole)
{
    std::string text = "[Configuration]\r\nGameSystem=Longlist\r\n";
    for (int i = 0; i < 60; i++)
        text += "[A preference with a long section name " + std::to_string(i) + "]\r\nType=number\r\nPrompt=P\r\n";
    sandbox.folder().write("long.pref", text);
    loadGameSystemPrefs();
    GameSystem* gs = findGameSystem("Longlist", &gameSystems);
    int count = 0;
    for (GamePreference* p = gs->preferences; p; p = p->next)
        count++;
    EXPECT_EQ(count, 60);
    EXPECT_NE(preference(gs, "A preference with a long section name 59"), nullptr);
}

TEST_F(GamePrefs, AFileWithAnOverlongNameIsRefusedAndTheOthersRead)
{
    // Such a name once crashed the platform's profile reader at every start.
    std::string text = "[Configuration]\r\nGameSystem=Glasswater\r\n[" + std::string(40000, 'N') +
                       "]\r\nType=number\r\nPrompt=P\r\n[Kept]\r\nType=number\r\nPrompt=P\r\n";
    sandbox.folder().write("overlong.pref", text);
    DialogSeam seam;
    // The message appears during loading, so it has to be announced before load(). A pending count
    // of 0 afterwards shows that it really came up.
    seam.expectMessage("overlong.pref was not read: a preference name is longer than 255 characters.").press(IDOK);
    GameSystem* gs = load();
    EXPECT_EQ(seam.pending(), 0u);
    ASSERT_NE(gs, nullptr);
    // Kept is well formed and names the same game system as glass.pref, so it would appear in this
    // list if the sections around the overlong name were still used.
    EXPECT_EQ(preference(gs, "Kept"), nullptr);         // nothing of that file
    EXPECT_NE(preference(gs, "Difficulty"), nullptr);   // glass.pref read all the same
}

// One file mixes a byte order mark, three kinds of line ending, blanks around names and values,
// keys in any case and quoted values. Quotes are removed but the blanks inside them stay, and the
// first of two equal keys wins.
TEST_F(GamePrefs, FilesReadAsProfilesAre)
{
    std::string limit(600, 'p');
    sandbox.folder().write("forms.pref",
                           "\xEF\xBB\xBF[Configuration]\r\nGameSystem = Formworld \r\n"
                           "; a comment\n"
                           "[  Quoted  ]\nTYPE=edittext\nprompt = \"  in quotes  \"\nDefaultValue='x'\n"
                           "Prompt=second key of the name\n"
                           "[Long]\rType=edittext\rPrompt=" +
                               limit +
                               "\r"
                               "[quoted]\nType=number\nPrompt=second section of the name\n");
    loadGameSystemPrefs();
    GameSystem* gs = findGameSystem("Formworld", &gameSystems);
    ASSERT_NE(gs, nullptr);
    GamePreference* quoted = preference(gs, "Quoted");
    ASSERT_NE(quoted, nullptr);
    EXPECT_STREQ(quoted->name, "Quoted");
    EXPECT_EQ(quoted->kind, PREF_EDITTEXT);
    EXPECT_STREQ(quoted->prompt, "  in quotes  ");
    EXPECT_STREQ(quoted->defaultValue, "x");
    GamePreference* cut = preference(gs, "Long");
    ASSERT_NE(cut, nullptr);
    // Of the 600 characters 511 remain, which with the terminating zero make 512 bytes.
    EXPECT_EQ(strlen(cut->prompt), 511u);
    // A repeated section reads as the first of its name.
    ASSERT_NE(quoted->next, nullptr);
    ASSERT_NE(quoted->next->next, nullptr);
    // The list runs Quoted, Long, quoted. The third entry exists in its own right, but its prompt
    // is looked up by section name and so comes from the first section.
    EXPECT_STREQ(quoted->next->next->prompt, "  in quotes  ");
}

// Without separate name spaces the sheet's rule set plays no part in choosing the section: a value
// set through a Strict sheet goes to the game system's own section.
TEST_F(GamePrefs, SharedNameSpace)
{
    GameSystem* gs = load();
    char strict[] = "Strict";
    Sheet sheet = sheetFor(gs, strict);
    std::string value;

    EXPECT_TRUE(getConfigParam(&sheet, "difficulty", value));
    EXPECT_EQ(value, "Normal");
    EXPECT_EQ(setConfigParam(&sheet, "Difficulty", "Hard"), 1);
    EXPECT_EQ(stored("ConfigParams\\Glasswater", "Difficulty"), "Hard");
    EXPECT_EQ(stored("ConfigParams\\Glasswater\\Strict", "Difficulty"), "<none>");

    // A name that is no preference lives in the store alone.
    EXPECT_FALSE(getConfigParam(&sheet, "HouseRule", value));
    EXPECT_EQ(setConfigParam(&sheet, "HouseRule", "on"), 1);
    EXPECT_TRUE(getConfigParam(&sheet, "HouseRule", value));
    EXPECT_EQ(value, "on");
    // These two are only ever preferences.
    store("ConfigParams\\Glasswater", "UseAliases", "1");
    EXPECT_FALSE(getConfigParam(&sheet, "UseAliases", value));

    // Without a sheet, or with a sheet that has no game system, there is no section to look in:
    // reading reports false and setting returns 0.
    EXPECT_FALSE(getConfigParam(nullptr, "Difficulty", value));
    EXPECT_EQ(setConfigParam(nullptr, "Difficulty", "Easy"), 0);
    Sheet noSystem{};
    EXPECT_FALSE(getConfigParam(&noSystem, "Difficulty", value));
}

// The switch is itself a preference and is stored before loading, because loading copies it to the
// game system's separateNameSpaces field.
TEST_F(GamePrefs, SeparateNameSpaces)
{
    store("ConfigParams\\Glasswater", "SeparateNameSpaces", "1");
    store("ConfigParams\\Glasswater", "Difficulty", "Easy");
    GameSystem* gs = load();
    ASSERT_EQ(gs->separateNameSpaces, 1);
    char strict[] = "Strict", loose[] = "Loose";
    Sheet strictSheet = sheetFor(gs, strict);
    Sheet looseSheet = sheetFor(gs, loose);
    Sheet plainSheet = sheetFor(gs, nullptr);
    std::string value;

    // A rule set without a value of its own falls back to the shared one.
    EXPECT_TRUE(getConfigParam(&strictSheet, "Difficulty", value));
    EXPECT_EQ(value, "Easy");
    EXPECT_EQ(setConfigParam(&strictSheet, "Difficulty", "Hard"), 1);
    EXPECT_EQ(stored("ConfigParams\\Glasswater\\Strict", "Difficulty"), "Hard");
    EXPECT_EQ(stored("ConfigParams\\Glasswater", "Difficulty"), "Easy");

    // Both sheets share one game system and its preference records. Reading for Loose right after
    // Strict was set to Hard, then for Strict again, shows that one rule set's value does not
    // stick in the shared record.
    EXPECT_TRUE(getConfigParam(&looseSheet, "Difficulty", value));
    EXPECT_EQ(value, "Easy");
    EXPECT_TRUE(getConfigParam(&strictSheet, "Difficulty", value));
    EXPECT_EQ(value, "Hard");
    // Neither stored anywhere: the default.
    EXPECT_TRUE(getConfigParam(&looseSheet, "Secret", value));
    EXPECT_EQ(value, "42");

    // A common preference always lives in the shared section.
    EXPECT_EQ(setConfigParam(&strictSheet, "Units", "leagues"), 1);
    EXPECT_EQ(stored("ConfigParams\\Glasswater", "Units"), "leagues");
    EXPECT_EQ(stored("ConfigParams\\Glasswater\\Strict", "Units"), "<none>");
    EXPECT_TRUE(getConfigParam(&looseSheet, "Units", value));
    EXPECT_EQ(value, "leagues");

    // Names that are no preference: the rule set's section, then the shared one.
    store("ConfigParams\\Glasswater", "HouseRule", "shared");
    EXPECT_EQ(setConfigParam(&strictSheet, "HouseRule", "strict"), 1);
    EXPECT_EQ(stored("ConfigParams\\Glasswater\\Strict", "HouseRule"), "strict");
    EXPECT_TRUE(getConfigParam(&looseSheet, "HouseRule", value));
    EXPECT_EQ(value, "shared");
    // A sheet without a rule set has no section of its own, so the shared value is found directly.
    EXPECT_TRUE(getConfigParam(&plainSheet, "HouseRule", value));
    EXPECT_EQ(value, "shared");

    // Saving writes every current value where it belongs.
    syncPreferences(gs, "Strict");
    // The earlier reads were for different rule sets, so the current values are first brought in
    // line with Strict. Secret was never stored; its default 42 is now written out, while the
    // common SeparateNameSpaces stays out of the rule set's section.
    savePreferences(gs, "Strict");
    EXPECT_EQ(stored("ConfigParams\\Glasswater\\Strict", "Secret"), "42");
    EXPECT_EQ(stored("ConfigParams\\Glasswater\\Strict", "SeparateNameSpaces"), "<none>");

    // Switching the name spaces off through the common preference.
    EXPECT_EQ(setConfigParam(&strictSheet, "SeparateNameSpaces", "0"), 1);
    // The change takes effect in the loaded game system at once, without reading the files again,
    // and the section for Strict falls back to the shared one.
    EXPECT_EQ(gs->separateNameSpaces, 0);
    std::string section;
    preferenceSection(gs, "Strict", section);
    EXPECT_EQ(section, "ConfigParams\\Glasswater");
}

// UseMetric is the reverse of the measure field: measure 1 reads as "0", and setting "1" stores
// measure 0. It belongs to the program and not to a game system, so it works with no sheet.
TEST_F(GamePrefs, UseMetricIsTheMeasureSetting)
{
    // appPreferences is global and outlives the sandbox, so the old value is put back at the end.
    // The checks here are EXPECTs, which let the test run on to that line after a failure.
    int savedMeasure = appPreferences.measure;
    appPreferences.measure = 1;
    std::string value;
    EXPECT_TRUE(getConfigParam(nullptr, "USEMETRIC", value));
    EXPECT_EQ(value, "0");
    EXPECT_EQ(setConfigParam(nullptr, "UseMetric", "1"), 1);
    EXPECT_EQ(appPreferences.measure, 0);
    EXPECT_EQ(stored(mainSettingsSection, "Measure"), "0");
    EXPECT_TRUE(getConfigParam(nullptr, "UseMetric", value));
    EXPECT_EQ(value, "1");
    EXPECT_EQ(setConfigParam(nullptr, "UseMetric", "0"), 1);
    EXPECT_EQ(appPreferences.measure, 1);
    appPreferences.measure = savedMeasure;
}

}   // namespace
