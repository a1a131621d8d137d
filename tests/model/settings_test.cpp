/*
 * Tests the settings store in its two forms: subkeys of a registry key, or an ini file that takes
 * over when it lies beside the program. The form is chosen when the store is initialised, so
 * useIni writes the file first and then has the sandbox start the store again. Small helpers open
 * and close the settings key around a single read or write. Others look into the registry with
 * plain Windows calls, so the stored layout is checked without relying on the store's own reads.
 * The later tests cover deletion, a watched number that is kept between reads, values of any
 * length and a reader for a whole section.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "model/searchpath.h"
#include "services/settings.h"
#include "support/filetestutil.h"
#include "support/registrytree.h"

namespace {

// The default value of the test key's subkey, or "<none>" when there is no such subkey.
std::string registryText(const SettingsSandbox& box, const std::string& subkey)
{
    HKEY key;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, (box.registryPath() + "\\" + subkey).c_str(), 0, KEY_READ, &key) !=
        ERROR_SUCCESS)
        return "<none>";
    char text[512] = "";
    DWORD size = sizeof text;
    DWORD type = 0;
    LONG r = RegQueryValueExA(key, nullptr, nullptr, &type, reinterpret_cast<BYTE*>(text), &size);
    RegCloseKey(key);
    if (r != ERROR_SUCCESS)
        return "<no value>";
    // Numbers are stored as text too, so a single type is expected here.
    EXPECT_EQ(type, static_cast<DWORD>(REG_SZ));
    return text;
}

// Counts direct subkeys only. It gives -1 when the settings key itself cannot be opened, so 0
// means that the key is there and empty.
int registrySubkeyCount(const SettingsSandbox& box)
{
    HKEY key;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, box.registryPath().c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
        return -1;
    DWORD subkeys = 0;
    RegQueryInfoKeyA(key, nullptr, nullptr, nullptr, &subkeys, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                     nullptr);
    RegCloseKey(key);
    return static_cast<int>(subkeys);
}

// Each call also checks the contract of readSettingString: the result is the length of the text
// without its terminator, and the text with its terminator fits in the size given.
std::string readText(const char* section, const char* name, const char* def, int size)
{
    HKEY key = openSettingsKey();
    // Filled with x and 8 bytes longer than the size passed on, so the text and its terminator
    // must come from the call and not from a zeroed buffer.
    std::vector<char> buffer(size + 8, 'x');
    int n = readSettingString(key, section, name, def, buffer.data(), size);
    closeSettingsKey(key);
    std::string text = buffer.data();
    EXPECT_EQ(n, static_cast<int>(text.size()));
    EXPECT_LT(static_cast<int>(text.size()), size);
    return text;
}

void writeText(const char* section, const char* name, const char* text)
{
    HKEY key = openSettingsKey();
    EXPECT_NE(writeSettingString(key, section, name, text), 0);
    closeSettingsKey(key);
}

long readInt(const char* section, const char* name, long def)
{
    HKEY key = openSettingsKey();
    long v = readSettingInt(key, section, name, def);
    closeSettingsKey(key);
    return v;
}

// An empty file is enough to choose the ini form. The file has to exist before reinit, which looks
// for it. The ASSERT only leaves this helper, so the calling test would run on after a failure.
void useIni(SettingsSandbox& box, const std::string& text = "")
{
    box.folder().write("Runewright.ini", text);
    box.reinit();
    ASSERT_NE(getSettingsFilePath(), nullptr);
}

// What a registry write error showed.
std::vector<std::string> seenBoxes;
// Stands in for the message box, which would otherwise wait for a click, and returns at once as if
// OK had been pressed.
int recordBox(HWND, const char* text, const char* title, UINT flags)
{
    // The mask 0xF0 keeps just the icon bits; a warning icon is 0x30 and so shows up as 48.
    seenBoxes.push_back(std::string(title) + "|" + text + "|" + std::to_string(flags & 0xF0));
    return IDOK;
}

}   // namespace

TEST(SettingsStore, MainSectionComesFromTheStringTable)
{
    SettingsSandbox box;
    EXPECT_STREQ(mainSettingsSection, "wright");
    EXPECT_STREQ(setting::maxUndo.section, "wright");
}

TEST(SettingsStore, RegistryFormKeepsEachSettingAsASubkeyDefaultValue)
{
    SettingsSandbox box;
    ASSERT_EQ(getSettingsFilePath(), nullptr);

    HKEY key = openSettingsKey();
    ASSERT_NE(key, nullptr);
    EXPECT_EQ(writeSettingInt(key, "Preferences", "MakeBackups", 0), 1);
    EXPECT_EQ(writeSettingInt(key, "wright", "Measure", -12345), 1);
    EXPECT_EQ(writeSettingString(key, "wright", "IgnoreInitial", "1"), 1);
    // A backslash in the name makes a subkey below IgnoreInitial, which keeps its own value "1"
    // beside it.
    EXPECT_EQ(writeSettingString(key, "wright", "IgnoreInitial\\Words", "the;a;an;ye"), 1);
    // The registry takes the backslash in the name as one more level: the key "C:" is made below
    // Breakpoints, and "x.cnv" below that holds the text.
    EXPECT_EQ(writeSettingString(key, "Debug\\Breakpoints", "C:\\x.cnv", "3;7"), 1);
    // In the registry form a null text is stored as an empty one. The ini form removes the entry
    // instead.
    EXPECT_EQ(writeSettingString(key, "Recent Files", "File0", nullptr), 1);
    closeSettingsKey(key);

    // The layout other programs read: "section\name" with the text as default value.
    EXPECT_EQ(registryText(box, "Preferences\\MakeBackups"), "0");
    EXPECT_EQ(registryText(box, "wright\\Measure"), "-12345");
    EXPECT_EQ(registryText(box, "wright\\IgnoreInitial"), "1");
    EXPECT_EQ(registryText(box, "wright\\IgnoreInitial\\Words"), "the;a;an;ye");
    EXPECT_EQ(registryText(box, "Debug\\Breakpoints\\C:\\x.cnv"), "3;7");
    EXPECT_EQ(registryText(box, "Recent Files\\File0"), "");

    // And they read back, the nested one beside its parent.
    EXPECT_EQ(readInt("Preferences", "MakeBackups", 1), 0);
    EXPECT_EQ(readInt("wright", "Measure", 0), -12345);
    EXPECT_EQ(readInt("wright", "IgnoreInitial", 0), 1);
    EXPECT_EQ(readText("wright", "IgnoreInitial\\Words", "", 512), "the;a;an;ye");
    EXPECT_EQ(readText("Debug\\Breakpoints", "C:\\x.cnv", "", 5000), "3;7");
    // Names are case-insensitive in the registry form too.
    EXPECT_EQ(readInt("Preferences", "makebackups", 1), 0);
}

TEST(SettingsStore, CatalogueEntriesCarryTheirDefaultsAndSizes)
{
    SettingsSandbox box;
    HKEY key = openSettingsKey();
    // The catalogue entry tells how large a buffer its value needs. Nothing is stored yet, so the
    // reads that follow give the defaults; 8 is the length of "the;a;an".
    char words[setting::ignoreInitialWords.size];
    EXPECT_EQ(readSetting(key, setting::ignoreInitialWords, words), 8);
    EXPECT_STREQ(words, "the;a;an");
    EXPECT_EQ(readSetting(key, setting::maxUndo), 50);
    EXPECT_EQ(readSetting(key, setting::dlgBGColor), -1);
    EXPECT_EQ(writeSetting(key, setting::maxUndo, 7), 1);
    EXPECT_EQ(readSetting(key, setting::maxUndo), 7);
    closeSettingsKey(key);
    // Writing through the catalogue ends in the same subkey layout as writing by section and name.
    EXPECT_EQ(registryText(box, "wright\\MaxUndo"), "7");
}

// Both forms give the same answers for numbers, missing values and defaults.
TEST(SettingsStore, NumbersAndDefaultsInBothForms)
{
    // Only a missing or empty value gives the default. Any other text is read as far as it is a
    // number, after leading white space and a sign: "12ab" gives 12, and "abc" or a lone "-" gives
    // 0 and not 42.
    struct Case {
        const char* stored;   // null: not stored
        long def;
        long expected;
    } cases[] = {
        {nullptr, 42, 42}, {"", 42, 42},   {"abc", 42, 0}, {"12ab", 42, 12},
        {"  -7", 42, -7},  {"+5", 42, 5},  {"-", 42, 0},   {"2147483647", 0, 2147483647L},
        {"0", 9, 0},       {"\t3", 42, 3},
    };
    for (bool ini : {false, true}) {
        SettingsSandbox box;
        if (ini)
            useIni(box);
        int n = 0;
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(ini ? "ini " : "registry ") + (c.stored ? c.stored : "(missing)"));
            // A name of its own for each row, so the row that stores nothing reads a name never
            // written.
            std::string name = "n" + std::to_string(n++);
            if (c.stored)
                writeText("Numbers", name.c_str(), c.stored);
            EXPECT_EQ(readInt("Numbers", name.c_str(), c.def), c.expected);
        }
        // Written numbers are "%ld" text.
        HKEY key = openSettingsKey();
        EXPECT_EQ(writeSettingInt(key, "Numbers", "w", -2000000000L), 1);
        char text[64];
        readSettingString(key, "Numbers", "w", "", text, sizeof text);
        closeSettingsKey(key);
        EXPECT_STREQ(text, "-2000000000");
        EXPECT_EQ(readText("Numbers", "missing", "fallback", 64), "fallback");
        // The default has to fit the buffer as well: 4 bytes hold "fal" and the terminator.
        EXPECT_EQ(readText("Numbers", "missing", "fallback", 4), "fal");
    }
}

TEST(SettingsStore, OverLongValueGivesTheDefaultInTheRegistryAndIsCutInTheIni)
{
    {
        // Each form gets its own block, so the first sandbox is gone before the second one is
        // made.
        SettingsSandbox box;
        writeText("Long", "v", "abcdefghij");
        EXPECT_EQ(readText("Long", "v", "dflt", 10), "dflt");         // 10 characters need 11
        EXPECT_EQ(readText("Long", "v", "dflt", 11), "abcdefghij");   // exactly fits
    }
    {
        SettingsSandbox box;
        useIni(box);
        writeText("Long", "v", "abcdefghij");
        // The ini form cuts where the registry form gives up the value: 9 characters and the
        // terminator fill the 10 bytes.
        EXPECT_EQ(readText("Long", "v", "dflt", 10), "abcdefghi");
        EXPECT_EQ(readText("Long", "v", "dflt", 11), "abcdefghij");
    }
}

TEST(SettingsStore, IniBesideTheProgramTakesEveryReadAndWrite)
{
    SettingsSandbox box;
    // The file starts empty, so what is found in it later was written by this test.
    useIni(box);
    EXPECT_EQ(std::string(getSettingsFilePath()), box.folder().file("Runewright.ini"));

    writeText("Preferences", "MakeBackups", "0");
    writeText("wright", "IgnoreInitial\\Words", "the;an");
    EXPECT_EQ(readInt("Preferences", "MakeBackups", 1), 0);
    EXPECT_EQ(readText("wright", "IgnoreInitial\\Words", "", 512), "the;an");
    // "showTipWindow" and "ShowTipWindow" are one entry.
    writeText("Preferences", "showTipWindow", "0");
    EXPECT_EQ(readInt("Preferences", "ShowTipWindow", 1), 0);

    std::string ini = box.folder().read("Runewright.ini");
    EXPECT_NE(ini.find("[Preferences]"), std::string::npos);
    EXPECT_NE(ini.find("MakeBackups=0"), std::string::npos);
    // In the ini the backslash is an ordinary character of the entry name and makes no nesting.
    EXPECT_NE(ini.find("IgnoreInitial\\Words=the;an"), std::string::npos);
    // The key is still made, but nothing goes into it.
    EXPECT_EQ(registrySubkeyCount(box), 0);

    // A null text removes the entry in the ini form.
    HKEY key = openSettingsKey();
    EXPECT_NE(writeSettingString(key, "Preferences", "MakeBackups", nullptr), 0);
    closeSettingsKey(key);
    // A default unlike the stored 0 shows that the entry is gone and not merely emptied to a
    // number.
    EXPECT_EQ(readInt("Preferences", "MakeBackups", 5), 5);
}

TEST(SettingsStore, WithoutTheIniNoIniFileIsTouched)
{
    SettingsSandbox box;
    // Writing does not choose the form: with no ini at initialisation the value goes to the
    // registry and no file appears.
    writeText("wright", "MaxUndo", "9");
    EXPECT_FALSE(box.folder().exists("Runewright.ini"));
    EXPECT_EQ(registryText(box, "wright\\MaxUndo"), "9");
}

TEST(SettingsStore, RedirectProfileMovesTheStoreOnce)
{
    SettingsSandbox box;
    std::string other = box.folder().file("other.ini");
    std::string third = box.folder().file("third.ini");
    // The target file names a third file in turn. A redirect is followed once only, so this second
    // one must have no effect. The file is written before useIni, which starts the store and so
    // reads the first redirect.
    box.folder().write("other.ini", "[Redirect]\r\nProfile=" + third + "\r\n[wright]\r\nMaxUndo=11\r\n");
    useIni(box, "[Redirect]\r\nProfile=" + other + "\r\n[wright]\r\nMaxUndo=3\r\n");

    EXPECT_EQ(std::string(getSettingsFilePath()), other);
    EXPECT_EQ(readInt("wright", "MaxUndo", 50), 11);
    writeText("wright", "binary", "0");
    // Writes follow the redirect like the reads do: the new entry is in the target, and the file
    // beside the program stays without it.
    EXPECT_NE(readWholeFile(other).find("binary=0"), std::string::npos);
    EXPECT_EQ(box.folder().read("Runewright.ini").find("binary"), std::string::npos);
    EXPECT_FALSE(box.folder().exists("third.ini"));

    // An empty Profile keeps the file beside the program.
    useIni(box, "[Redirect]\r\nProfile=\r\n[wright]\r\nMaxUndo=3\r\n");
    EXPECT_EQ(std::string(getSettingsFilePath()), box.folder().file("Runewright.ini"));
    EXPECT_EQ(readInt("wright", "MaxUndo", 50), 3);
}

TEST(SettingsStore, NullKeyReadsDefaultsAndFailsWritesWithTheRegistryBox)
{
    SettingsSandbox box;
    seenBoxes.clear();
    // Must be in place before the failing writes below, and goes back to null after them so that
    // later tests do not record boxes.
    settingsMessageBoxHook = recordBox;
    char text[32];
    // With no key a read succeeds with the default and gives its length, here 4, and shows no box.
    // A write returns 0 and shows one box.
    EXPECT_EQ(readSettingString(nullptr, "wright", "gameSystem", "Dflt", text, sizeof text), 4);
    EXPECT_STREQ(text, "Dflt");
    EXPECT_EQ(readSettingInt(nullptr, "wright", "MaxUndo", 50), 50);
    EXPECT_EQ(writeSettingString(nullptr, "wright", "gameSystem", "x"), 0);
    EXPECT_EQ(writeSettingInt(nullptr, "Preferences", "MakeBackups", 1), 0);
    settingsMessageBoxHook = nullptr;
    // An ASSERT, because the next lines index both entries.
    ASSERT_EQ(seenBoxes.size(), 2u);
    EXPECT_EQ(seenBoxes[0], "Error|Error writing [wright]gameSystem to registry|48");
    EXPECT_EQ(seenBoxes[1], "Error|Error writing [Preferences]MakeBackups to registry|48");
}

TEST(SettingsStore, RegistryDeleteRemovesTheSubkey)
{
    SettingsSandbox box;
    writeText("Debug\\Breakpoints", "a.cnv", "1");
    HKEY key = openSettingsKey();
    EXPECT_EQ(deleteSetting(key, "Debug\\Breakpoints", "a.cnv"), 1);
    // The first call removed the subkey, so the same delete now finds nothing and gives 0, as does
    // one without a key.
    EXPECT_EQ(deleteSetting(key, "Debug\\Breakpoints", "a.cnv"), 0);
    EXPECT_EQ(deleteSetting(nullptr, "Debug\\Breakpoints", "a.cnv"), 0);
    closeSettingsKey(key);
    EXPECT_EQ(registryText(box, "Debug\\Breakpoints\\a.cnv"), "<none>");
    EXPECT_EQ(readText("Debug\\Breakpoints", "a.cnv", "gone", 64), "gone");
}

TEST(SettingsStore, IniDeleteEditsOnlyTheNamedEntryOfTheNamedSection)
{
    // Built to trip a careless search. ShowRules comes before Show and begins with the same
    // letters, Show appears again in a later section, one line ends in a bare LF, and the last
    // line has no line end. The empty Profile keeps the store in this file.
    const std::string base =
        "[Redirect]\r\nProfile=\r\n"
        "[Debug\\Breakpoints]\r\nShowRules=9\r\nShow=1\r\nx.cnv=2;3\r\n"
        "[Other]\r\nShow=5\r\nlf=1\nafter=2\r\n"
        "[Last]\r\nfirst=1\r\nend=7";
    struct Case {
        const char* section;
        const char* name;
        // 1 when the entry was found and cut out, 0 when the file must stay as it was, byte for
        // byte.
        int result;
        std::string expected;   // empty: unchanged
    } cases[] = {
        // Only inside the named section; a same-named entry later stays.
        {"Debug\\Breakpoints", "Show", 1,
         "[Redirect]\r\nProfile=\r\n[Debug\\Breakpoints]\r\nShowRules=9\r\nx.cnv=2;3\r\n"
         "[Other]\r\nShow=5\r\nlf=1\nafter=2\r\n[Last]\r\nfirst=1\r\nend=7"},
        // Section and name match without regard to case, as the other operations do.
        {"debug\\BREAKPOINTS", "X.CNV", 1,
         "[Redirect]\r\nProfile=\r\n[Debug\\Breakpoints]\r\nShowRules=9\r\nShow=1\r\n"
         "[Other]\r\nShow=5\r\nlf=1\nafter=2\r\n[Last]\r\nfirst=1\r\nend=7"},
        // The last line without a line end goes to the end of the file.
        {"Last", "end", 1,
         "[Redirect]\r\nProfile=\r\n[Debug\\Breakpoints]\r\nShowRules=9\r\nShow=1\r\nx.cnv=2;3\r\n"
         "[Other]\r\nShow=5\r\nlf=1\nafter=2\r\n[Last]\r\nfirst=1\r\n"},
        // A line that follows a bare LF is not found.
        {"Other", "after", 0, ""},
        {"Other", "missing", 0, ""},
        {"Missing", "Show", 0, ""},
        // An entry of the next section is not taken for one of this section.
        {"Debug\\Breakpoints", "lf", 0, ""},
    };
    // Every case starts from a fresh copy of the base text, so no deletion affects the next one.
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.section) + " / " + c.name);
        SettingsSandbox box;
        useIni(box, base);
        HKEY key = openSettingsKey();
        EXPECT_EQ(deleteSetting(key, c.section, c.name), c.result);
        closeSettingsKey(key);
        // Compares the whole file, so a change to a neighbouring line or line end would show as
        // well.
        EXPECT_EQ(box.folder().read("Runewright.ini"), c.expected.empty() ? base : c.expected);
    }
}

TEST(SettingsStore, IniDeleteOfAMissingOrEmptyFileFails)
{
    SettingsSandbox box;
    useIni(box, "");
    HKEY key = openSettingsKey();
    // The file exists but holds no such section, which counts as not found.
    EXPECT_EQ(deleteSetting(key, "wright", "x"), 0);
    // The file went away after the form was chosen.
    DeleteFileA(box.folder().file("Runewright.ini").c_str());
    // The store is not started again, so it still works in the ini form and must cope with a file
    // that cannot be opened.
    EXPECT_EQ(deleteSetting(key, "wright", "x"), 0);
    closeSettingsKey(key);
}

TEST(SettingsStore, IniDeleteWaitsForNoOtherHolder)
{
    SettingsSandbox box;
    useIni(box, "[wright]\r\nx=1\r\n");
    // This handle lets others read but not write, so the delete cannot change the file as long as
    // it is open.
    HANDLE held = CreateFileA(box.folder().file("Runewright.ini").c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                              OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    HKEY key = openSettingsKey();
    EXPECT_EQ(deleteSetting(key, "wright", "x"), 0);
    CloseHandle(held);
    // Nothing remains of the failed attempt: the same call succeeds once the handle is closed, and
    // it leaves the section header behind.
    EXPECT_EQ(deleteSetting(key, "wright", "x"), 1);
    closeSettingsKey(key);
    EXPECT_EQ(box.folder().read("Runewright.ini"), "[wright]\r\n");
}

// A watched number is kept between reads; every way the stored text can change, by this
// program or another, must show at the next read.
TEST(SettingsStore, WatchedNumberSeesEveryChangeOfTheStore)
{
    SettingsSandbox box;
    ASSERT_EQ(getSettingsFilePath(), nullptr);
    const std::string subkey = box.registryPath() + "\\wright\\CopyrightDelay";
    // The default -99 is never stored in this test, so getting it always means that no value was
    // found.
    auto watched = [] { return readWatchedSettingInt("wright", "CopyrightDelay", -99); };
    // What another program does: its own handles, no call of ours.
    auto otherWrites = [&](const char* text) {
        HKEY key;
        ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, subkey.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                                  nullptr),
                  ERROR_SUCCESS);
        // The length of a REG_SZ value includes the terminator, hence the + 1.
        RegSetValueExA(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(text), (DWORD)strlen(text) + 1);
        RegCloseKey(key);
    };

    EXPECT_EQ(watched(), -99);
    // Asked twice with nothing changed between, so the second answer may come from the kept
    // number. The writes below must then push it aside.
    EXPECT_EQ(watched(), -99);
    writeText("wright", "CopyrightDelay", "250");
    EXPECT_EQ(watched(), 250);
    EXPECT_EQ(watched(), 250);
    // Another default is another question.
    EXPECT_EQ(readWatchedSettingInt("wright", "CopyrightDelay", 7), 250);
    EXPECT_EQ(readWatchedSettingInt("wright", "MaxUndo", 50), 50);
    otherWrites("1200");
    EXPECT_EQ(watched(), 1200);
    // Removes the number's own subkey and leaves the keys above it, so the default must return
    // although the settings key is still there.
    RegDeleteKeyA(HKEY_CURRENT_USER, subkey.c_str());
    EXPECT_EQ(watched(), -99);
    otherWrites("30");
    EXPECT_EQ(watched(), 30);
    HKEY key = openSettingsKey();
    // Now the store itself deletes the value, and the kept 30 must not outlive it.
    EXPECT_EQ(deleteSetting(key, "wright", "CopyrightDelay"), 1);
    closeSettingsKey(key);
    EXPECT_EQ(watched(), -99);

    // The whole settings key removed and made again.
    otherWrites("40");
    EXPECT_EQ(watched(), 40);
    // Takes away the settings key along with everything below it, so whatever was kept for the old
    // key must not answer for the new one made next.
    deleteRegistryTree(HKEY_CURRENT_USER, box.registryPath().c_str());
    EXPECT_EQ(watched(), -99);
    otherWrites("45");
    EXPECT_EQ(watched(), 45);

    // Another settings key.
    std::string saved = getSettingsRegistryPath();
    std::string other = saved + " other";
    // A kept number belongs to one settings key. Nothing is stored under the new path, so the
    // default is due; after switching back the 45 must be found again.
    setSettingsRegistryPath(other.c_str());
    EXPECT_EQ(watched(), -99);
    writeText("wright", "CopyrightDelay", "5");
    EXPECT_EQ(watched(), 5);
    setSettingsRegistryPath(saved.c_str());
    EXPECT_EQ(watched(), 45);
    // This key lies beside the first one and not below it, so it has to be removed separately.
    deleteRegistryTree(HKEY_CURRENT_USER, other.c_str());
}

TEST(SettingsStore, WatchedNumberInTheIniFormReadsTheFileEachTime)
{
    SettingsSandbox box;
    useIni(box, "[wright]\r\nCopyrightDelay=20\r\n");
    EXPECT_EQ(readWatchedSettingInt("wright", "CopyrightDelay", -99), 20);
    // The file is replaced without a reinit or a write through the store, and the new number must
    // still show at the next read.
    box.folder().write("Runewright.ini", "[wright]\r\nCopyrightDelay=75\r\n");
    EXPECT_EQ(readWatchedSettingInt("wright", "CopyrightDelay", -99), 75);
    box.folder().write("Runewright.ini", "[wright]\r\n");
    EXPECT_EQ(readWatchedSettingInt("wright", "CopyrightDelay", -99), -99);
}

// Deleting a key that has no subkeys signals only its parent: the kept number must still
// give way when another program removes the empty settings key and makes it anew.
TEST(SettingsStore, WatchedNumberFollowsAnEmptyKeyDeletedAndMadeAgain)
{
    SettingsSandbox box;
    ASSERT_EQ(getSettingsFilePath(), nullptr);
    // The test needs the settings key to be missing at first, so that the next read makes it anew
    // with nothing inside.
    deleteRegistryTree(HKEY_CURRENT_USER, box.registryPath().c_str());
    auto watched = [] { return readWatchedSettingInt("wright", "CopyrightDelay", -99); };
    EXPECT_EQ(watched(), -99);   // makes the key (empty), no watch yet
    EXPECT_EQ(watched(), -99);   // arms on the empty key, keeps -99
    EXPECT_EQ(registrySubkeyCount(box), 0);
    // Another program: the empty key removed, then made again with the number.
    ASSERT_EQ(RegDeleteKeyA(HKEY_CURRENT_USER, box.registryPath().c_str()), ERROR_SUCCESS);
    const std::string subkey = box.registryPath() + "\\wright\\CopyrightDelay";
    HKEY key;
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, subkey.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    // Four bytes are the three digits and the terminator.
    RegSetValueExA(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>("300"), 4);
    RegCloseKey(key);
    // A plain read goes to the store each time and so confirms that the value is there. If only
    // the watched read were wrong, the kept number would be to blame.
    EXPECT_EQ(readInt("wright", "CopyrightDelay", -99), 300);
    EXPECT_EQ(watched(), 300);
    // And later changes by another program.
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, subkey.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    RegSetValueExA(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>("400"), 4);
    RegCloseKey(key);
    EXPECT_EQ(watched(), 400);
}

TEST(SettingsStore, AWholeReadTakesAValueOfAnyLengthInBothForms)
{
    // Counts up as "1,2,3," and so on until at least 9000 characters are reached. Since the
    // numbers differ, a piece lost or read twice would show.
    std::string longText;
    for (int i = 1; longText.size() < 9000; i++)
        longText += std::to_string(i) + ",";
    for (bool ini : {false, true}) {
        SCOPED_TRACE(ini ? "ini" : "registry");
        SettingsSandbox box;
        if (ini)
            useIni(box);
        writeText("Debug\\Breakpoints", "long.scp", longText.c_str());
        HKEY key = openSettingsKey();
        // No size is given here, so unlike readSettingString this read must neither cut the text
        // nor fall back to the default because of its length.
        EXPECT_EQ(readWholeSetting(key, "Debug\\Breakpoints", "long.scp", "x"), longText);
        EXPECT_EQ(readWholeSetting(key, "Debug\\Breakpoints", "missing.scp", "fallback"), "fallback");
        closeSettingsKey(key);
    }
}

// A section read through one reader answers each name as a read of its own would: a
// section never written, stored and missing names, nested names, a text that does not
// fit and a name cut where the whole path is cut, in both forms.
TEST(SettingsStore, ASectionReaderAnswersAsSingleReadsDo)
{
    // Longer than the 255 characters a registry key name may have. Whatever a single read makes of
    // it, the reader must give the same.
    std::string longName(300, 'n');
    struct Read {
        const char* section;
        std::string name;
        int size;
    };
    // The value "valued" has 6 characters, so a size of 7 just fits and 4 does not. At 4 the
    // registry form answers with the default and the ini form with a cut value.
    const Read reads[] = {
        {"Never Written", "a", 64},           {"ConfigParams\\Game", "Stored", 64},
        {"ConfigParams\\Game", "stored", 64}, {"ConfigParams\\Game", "Missing", 64},
        {"ConfigParams\\Game", "Empty", 64},  {"ConfigParams\\Game", "Nested\\x", 64},
        {"ConfigParams\\Game", "Stored", 4},  {"ConfigParams\\Game", "Stored", 7},
        {"ConfigParams\\Game", longName, 64}, {"", "Stored", 64},
    };
    for (bool ini : {false, true}) {
        SCOPED_TRACE(ini ? "ini" : "registry");
        SettingsSandbox box;
        if (ini)
            useIni(box);
        writeText("ConfigParams\\Game", "Stored", "valued");
        writeText("ConfigParams\\Game", "Empty", "");
        writeText("ConfigParams\\Game", "Nested\\x", "inner");
        writeText("ConfigParams\\Game", longName.c_str(), "cut");
        HKEY key = openSettingsKey();
        for (const Read& r : reads) {
            SCOPED_TRACE(std::string(r.section) + " / " + r.name.substr(0, 20) + " / " + std::to_string(r.size));
            // The expected answer comes from a single read and not from the table, because the two
            // forms differ for a value that does not fit.
            std::string single = readText(r.section, r.name.c_str(), "dflt", r.size);
            // A new reader for each row, as the section changes; one section was never written, so
            // a reader must also work without it.
            SettingsSectionReader reader(key, r.section);
            std::vector<char> buffer(r.size + 8, 'x');
            int n = reader.read(r.name.c_str(), "dflt", buffer.data(), r.size);
            EXPECT_EQ(std::string(buffer.data()), single);
            EXPECT_EQ(n, static_cast<int>(single.size()));
        }
        // The answers that matter, as the store gives them.
        SettingsSectionReader game(key, "ConfigParams\\Game");
        char text[64];
        game.read("Stored", "dflt", text, sizeof text);
        EXPECT_STREQ(text, "valued");
        game.read("Missing", "dflt", text, sizeof text);
        EXPECT_STREQ(text, "dflt");
        game.read("Nested\\x", "dflt", text, sizeof text);
        EXPECT_STREQ(text, "inner");
        closeSettingsKey(key);
    }
}
