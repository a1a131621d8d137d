/*
 * Reads rules files into the rule tables of game systems, writes rules back, and checks the stored
 * settings that go with them. The RulesFiles fixture points the global sourceDirectory at a new
 * temporary directory, and its helpers put game systems into the global list and write settings;
 * TearDown undoes all of this. A test typically registers a game system, writes small files, loads
 * them and looks the rules up in the system's own table or in that of a category. Messages about
 * faulty files are caught by a DialogSeam, which has to exist before the load.
 */
#include "items/rulesfile.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "items/selectionrules.h"
#include "model/gamesystem.h"
#include "model/itemfind.h"
#include "services/messages.h"
#include "services/paths.h"
#include "services/settings.h"
#include "services/strutil.h"
#include "support/dialogseam.h"

namespace {

// A source directory of the test's own, and game systems loaded for the test (each
// test names its own: rule states in named sets are kept for the whole run).
class RulesFiles : public testing::Test {
protected:
    // The process id keeps parallel runs apart and the serial number keeps the tests of one run
    // apart. GetTempPathA returns a path that ends in a backslash, so the name is simply appended.
    void SetUp() override
    {
        static int serial = 0;
        char temp[MAX_PATH];
        GetTempPathA(sizeof temp, temp);
        dir = std::string(temp) + "rwrules" + std::to_string(GetCurrentProcessId()) + "_" + std::to_string(++serial);
        CreateDirectoryA(dir.c_str(), nullptr);
        savedSource = sourceDirectory;
        sourceDirectory = dir;
    }
    void TearDown() override
    {
        sourceDirectory = savedSource;
        for (GameSystem* gs : loaded) {
            // Walks the links rather than the nodes, so the head of the list is unhooked in the
            // same way as a later entry. The system must be out of the global list before it is
            // freed.
            for (GameSystem** link = &gameSystems; *link; link = &(*link)->next)
                if (*link == gs) {
                    *link = gs->next;
                    break;
                }
            freeGameSystem(gs);
            // freeGameSystem is given the contents to release; the struct itself came from calloc
            // in system() and is freed separately.
            free(gs);
        }
        HKEY key = openSettingsKey();
        // Settings outlive the process. A state left behind would be picked up by the next run,
        // where rules are expected to start from their defaults.
        for (const auto& [section, name] : settingsWritten)
            deleteSetting(key, section.c_str(), name.c_str());
        closeSettingsKey(key);
        removeTree(dir);
    }
    // Goes depth first, because RemoveDirectoryA removes only an empty directory.
    static void removeTree(const std::string& path)
    {
        WIN32_FIND_DATAA found;
        HANDLE search = FindFirstFileA((path + "\\*").c_str(), &found);
        if (search != INVALID_HANDLE_VALUE) {
            do {
                std::string name = found.cFileName;
                // A search for "*" also returns these two entries, and following ".." would delete
                // the contents of the parent directory. In a do-while loop, continue goes on to
                // the condition, so the next entry is still fetched.
                if (name == "." || name == "..")
                    continue;
                if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
                    removeTree(path + "\\" + name);
                else
                    DeleteFileA((path + "\\" + name).c_str());
            } while (FindNextFileA(search, &found));
            // Closed before the directory is removed, since an open search handle keeps the
            // directory in use.
            FindClose(search);
        }
        RemoveDirectoryA(path.c_str());
    }
    // A game system in the program's list, as the data sheet loader leaves it.
    GameSystem* system(const char* name)
    {
        // calloc leaves the pointers null, so the system starts without rules, categories or
        // waiting defaults. It goes to the front of the global list and is recorded in loaded for
        // TearDown.
        auto* gs = static_cast<GameSystem*>(calloc(1, sizeof(GameSystem)));
        copyBounded(gs->name, name, sizeof gs->name);
        gs->next = gameSystems;
        gameSystems = gs;
        loaded.push_back(gs);
        return gs;
    }
    // Binary mode keeps the \r\n of the texts as given; text mode would write \r\r\n. The name may
    // contain a subdirectory, which must exist already.
    std::string write(const std::string& name, const std::string& text)
    {
        std::string path = joinPath(dir, name);
        FILE* f = fopen(path.c_str(), "wb");
        fwrite(text.data(), 1, text.size(), f);
        fclose(f);
        return path;
    }
    // Returns a marker text for a file that cannot be opened, so a failed comparison shows the
    // reason instead of an empty string.
    std::string read(const std::string& name)
    {
        std::string text;
        FILE* f = fopen(joinPath(dir, name).c_str(), "rb");
        if (!f)
            return "(missing)";
        char buffer[4096];
        size_t n;
        while ((n = fread(buffer, 1, sizeof buffer, f)) > 0)
            text.append(buffer, n);
        fclose(f);
        return text;
    }
    // Records the name as well, so that TearDown deletes the value. A setting that a test needs
    // should be written through here and not directly.
    void setSetting(const char* section, const char* name, const char* text)
    {
        HKEY key = openSettingsKey();
        writeSettingString(key, section, name, text);
        closeSettingsKey(key);
        settingsWritten.emplace_back(section, name);
    }
    // "(none)" is what comes back for a value that is not stored, which tells it apart from a
    // stored empty text.
    std::string setting(const char* section, const char* name)
    {
        char buffer[2000];
        HKEY key = openSettingsKey();
        readSettingString(key, section, name, "(none)", buffer, sizeof buffer);
        closeSettingsKey(key);
        return buffer;
    }
    // Gives null for a null table as well as for an unknown name, so a test can ask before it is
    // certain that a table was made.
    static Rule* rule(RuleTable* table, const char* name)
    {
        Rule* found = nullptr;
        return table && table->lookup(name, found) ? found : nullptr;
    }

    std::string dir, savedSource;
    std::vector<GameSystem*> loaded;
    std::vector<std::pair<std::string, std::string>> settingsWritten;
};

// Of the four files only main.rules counts: other.rules names an unknown system, none.rules names
// none, and main.txt has another extension. Two of its rules land in the system's own table and
// Fire in that of Magic, while Incomplete has no description and is not made.
TEST_F(RulesFiles, ReadsTheRulesOfTheirGameSystemOnly)
{
    GameSystem* gs = system("Readworld");
    // Stored before the load, because a rule takes its active state from the settings when it is
    // read.
    setSetting("Rules\\Readworld\\Magic", "Fire", "1");
    write("main.rules",
          "[Configuration]\r\nGameSystem=Readworld\r\n"
          "[Heavy]\r\nType=Suppress Item\r\nValue=Anvil;Forge\r\nDescription=No smithing\r\n"
          "DuplicatesOnly=true\r\nNot=TRUE\r\nDefaultValue=true\r\n"
          "[ Magic : Fire ]\r\nType=expression\r\nValue=\"1\"\r\nDescription=Fire spells\r\n"
          "[Incomplete]\r\nType=Expression\r\nValue=1\r\n"
          "[:Odd]\r\nType=Suppress Item\r\nValue=x\r\nDescription=odd\r\nNot=yes\r\n");
    write("other.rules",
          "[Configuration]\r\nGameSystem=Unknownworld\r\n[X]\r\nType=Expression\r\nValue=1\r\n"
          "Description=x\r\n");
    write("none.rules", "[X]\r\nType=Expression\r\nValue=1\r\nDescription=x\r\n");
    write("main.txt",
          "[Configuration]\r\nGameSystem=Readworld\r\n[Y]\r\nType=Expression\r\nValue=1\r\n"
          "Description=y\r\n");
    GameSystem* before = gameSystems;

    loadRulesDirectory(dir.c_str(), nullptr);

    EXPECT_EQ(gameSystems, before);   // an unknown game system is not made
    ASSERT_NE(gs->rules, nullptr);
    // Heavy and :Odd. Fire is not counted here, as it is kept in the table of its category.
    EXPECT_EQ(gs->rules->count(), 2);
    Rule* heavy = rule(gs->rules, "heavy");
    ASSERT_NE(heavy, nullptr);
    EXPECT_STREQ(heavy->typeName(), "Suppress Item");
    EXPECT_EQ(heavy->value, "Anvil;Forge");
    EXPECT_EQ(heavy->description, "No smithing");
    EXPECT_TRUE(heavy->duplicatesOnly && heavy->notFlag && heavy->defaultValue);
    EXPECT_TRUE(heavy->activeUnnamed);   // no stored state: its default
    EXPECT_EQ(heavy->file, "main.rules");
    EXPECT_EQ(heavy->settingsSection, "Rules\\Readworld");
    EXPECT_EQ(heavy->category, "");
    EXPECT_FALSE(heavy->modified);

    Rule* odd = rule(gs->rules, ":Odd");   // a leading ':' is part of the name
    ASSERT_NE(odd, nullptr);
    // "yes" does not count as true, whereas "TRUE" in Heavy does: the word matters and its case
    // does not.
    EXPECT_FALSE(odd->notFlag);
    EXPECT_FALSE(odd->activeUnnamed);

    Category* magic = findCategory(gs, "Magic", 1);   // made for the rule
    ASSERT_NE(magic, nullptr);
    EXPECT_EQ(magic->items, nullptr);
    Rule* fire = rule(magic->rules, "Fire");
    ASSERT_NE(fire, nullptr);
    EXPECT_EQ(fire->category, "Magic");
    EXPECT_EQ(fire->settingsSection, "Rules\\Readworld\\Magic");
    EXPECT_EQ(fire->value, "1");        // the profile reader drops one pair of quotes
    EXPECT_TRUE(fire->activeUnnamed);   // from the settings
    EXPECT_EQ(rule(gs->rules, "Incomplete"), nullptr);
    EXPECT_EQ(rule(gs->rules, "Y"), nullptr);
}

// The file's names come first and in its own spelling. "Epic; low ;;Epic" gives Epic and low; the
// stored Low matches low without regard to case and is dropped, and High is added at the end.
TEST_F(RulesFiles, AddRuleSetNamesNotStoredYetAfterTheFilesOwn)
{
    GameSystem* gs = system("Setsworld");
    setSetting("Rulesets", "Setsworld", "Low; High");
    std::string path = write("sets.rules", "[Configuration]\r\nGameSystem=Setsworld\r\nRulesets=Epic; low ;;Epic\r\n");
    readRulesFile(gs, path.c_str(), nullptr);
    EXPECT_EQ(setting("Rulesets", "Setsworld"), "Epic;low;High");

    std::string without = write("plain.rules", "[Configuration]\r\nGameSystem=Setsworld\r\n");
    // Puts back a known value, so the check below shows that a file without a Rulesets line leaves
    // the stored names alone.
    setSetting("Rulesets", "Setsworld", "Low");
    readRulesFile(gs, without.c_str(), nullptr);
    EXPECT_EQ(setting("Rulesets", "Setsworld"), "Low");
}

// An entry under [DefaultValues] has a rule reference as its key and default states as its value.
// If the rule is not known yet, the entry waits in the game system, and a later file that brings
// the rule uses it up.
TEST_F(RulesFiles, DefaultValuesWaitForRulesOfLaterFiles)
{
    GameSystem* gs = system("Defaultworld");
    std::string first = write("a.rules",
                              "[Configuration]\r\nGameSystem=Defaultworld\r\n"
                              "[Heavy]\r\nType=Expression\r\nValue=1\r\nDescription=h\r\n"
                              "DefaultValue=true;Low=false\r\n"
                              "[DefaultValues]\r\nHeavy=Low=true\r\nMagic:Later=Low=true; High = false\r\n"
                              "Junk=nothing\r\n");
    readRulesFile(gs, first.c_str(), nullptr);
    Rule* heavy = rule(gs->rules, "Heavy");
    ASSERT_NE(heavy, nullptr);
    // The file's own entry, applied after the rule sections, turns Low on again.
    EXPECT_TRUE(heavy->defaultFor("Low"));
    // High is not named anywhere for Heavy, so the general "true" at the start of its DefaultValue
    // applies.
    EXPECT_TRUE(heavy->defaultFor("High"));
    // Entries whose rule is unknown are kept as raw text in the order of the file. Heavy's own
    // entry has been used and is not among them.
    ASSERT_NE(gs->pendingRuleDefaults, nullptr);
    EXPECT_EQ(gs->pendingRuleDefaults->entries,
              (std::vector<std::string>{"Magic:Later=Low=true; High = false", "Junk=nothing"}));

    std::string second = write("b.rules",
                               "[Configuration]\r\nGameSystem=Defaultworld\r\n"
                               "[Magic:Later]\r\nType=Expression\r\nValue=1\r\nDescription=l\r\n");
    readRulesFile(gs, second.c_str(), nullptr);
    Rule* later = rule(getRuleTable(gs, "Magic"), "Later");
    ASSERT_NE(later, nullptr);
    EXPECT_TRUE(later->defaultFor("Low"));
    EXPECT_FALSE(later->defaultFor("High"));
    // Neither a general default nor one for Other was given, so the answer is false.
    EXPECT_FALSE(later->defaultFor("Other"));
    ASSERT_NE(gs->pendingRuleDefaults, nullptr);
    EXPECT_EQ(gs->pendingRuleDefaults->entries, std::vector<std::string>{"Junk=nothing"});

    std::string third = write("c.rules",
                              "[Configuration]\r\nGameSystem=Defaultworld\r\n"
                              "[Junk]\r\nType=Expression\r\nValue=1\r\nDescription=j\r\n");
    readRulesFile(gs, third.c_str(), nullptr);
    // With the last entry used the pointer itself is null, not merely the list behind it empty.
    EXPECT_EQ(gs->pendingRuleDefaults, nullptr);   // nothing left waiting
}

// Rule names are compared without regard to case, so HEAVY collides with Heavy. The message quotes
// the spelling and the path of the second file.
TEST_F(RulesFiles, ARuleReadTwiceIsReportedAndTheFirstKept)
{
    GameSystem* gs = system("Dupworld");
    std::string first = write("a.rules",
                              "[Configuration]\r\nGameSystem=Dupworld\r\n"
                              "[Heavy]\r\nType=Expression\r\nValue=1\r\nDescription=first\r\n");
    std::string second = write("b.rules",
                               "[Configuration]\r\nGameSystem=Dupworld\r\n"
                               "[HEAVY]\r\nType=Expression\r\nValue=0\r\nDescription=second\r\n"
                               "[Light]\r\nType=Expression\r\nValue=1\r\nDescription=light\r\n");
    readRulesFile(gs, first.c_str(), nullptr);
    DialogSeam seam;
    seam.expectMessage("The rule HEAVY is duplicated in the file " + second).press(IDOK);
    readRulesFile(gs, second.c_str(), nullptr);
    ASSERT_EQ(seam.messages().size(), 1u);
    EXPECT_EQ(seam.messages()[0].title, "Duplicate Rule");
    EXPECT_EQ(rule(gs->rules, "heavy")->description, "first");
    EXPECT_NE(rule(gs->rules, "Light"), nullptr);   // reading went on
}

// The first of the 40 sections makes the rule and the other 39 are duplicates. That number has to
// stay above readMessageLimit, or the reader would never stop early.
TEST_F(RulesFiles, AFileOfManyDuplicatesShowsAFewBoxesAndStops)
{
    GameSystem* gs = system("Manyworld");
    std::string text = "[Configuration]\r\nGameSystem=Manyworld\r\n";
    for (int i = 0; i < 40; i++)
        text += "[Heavy]\r\nType=Expression\r\nValue=1\r\nDescription=heavy\r\n";
    text += "[Light]\r\nType=Expression\r\nValue=1\r\nDescription=light\r\n";
    std::string path = write("many.rules", text);
    DialogSeam seam;
    for (int i = 0; i < readMessageLimit; i++)
        seam.expectMessage("The rule Heavy is duplicated").press(IDOK);
    seam.expectMessage("More errors followed; the rest of the file was not read.").press(IDOK);
    readRulesFile(gs, path.c_str(), nullptr);
    // One box for each reported duplicate up to the limit, and one more to say that reading has
    // stopped.
    EXPECT_EQ(seam.messages().size(), (size_t)readMessageLimit + 1);
    EXPECT_EQ(seam.pending(), 0u);
    EXPECT_NE(rule(gs->rules, "Heavy"), nullptr);   // what was read stays
    // Light stands after the duplicates, so it shows that the rest of the file was skipped.
    EXPECT_EQ(rule(gs->rules, "Light"), nullptr);

    // The next file has a fresh bound.
    std::string next = write("next.rules",
                             "[Configuration]\r\nGameSystem=Manyworld\r\n"
                             "[Heavy]\r\nType=Expression\r\nValue=0\r\nDescription=again\r\n");
    // The first seam is still in scope; the box of the next file goes to this newer one.
    DialogSeam again;
    again.expectMessage("The rule Heavy is duplicated").press(IDOK);
    readRulesFile(gs, next.c_str(), nullptr);
    EXPECT_EQ(again.messages().size(), 1u);
}

// Writes a rule to a file that does not exist yet, checks the layout, and reads it into a second
// game system for comparison with the original.
TEST_F(RulesFiles, ANewRuleCreatesItsFileAndReadsBackTheSame)
{
    GameSystem* gs = system("Writeworld");
    Rule* made = createRule(gs, "Suppress Category", "Rules\\Writeworld\\Magic", "Magic", "NoFire", "Fire;!Arcane",
                            "No fire spells");
    made->duplicatesOnly = true;
    made->defaultValue = true;
    // An exception to the general default: together with the line above it is written as
    // "true;Low=false".
    made->setDefaultFor("Low", false);
    // Sets the file that the rule is written to, here relative to the source directory.
    setTextMember(made, "sub.rules");
    getRuleTable(gs, "Magic")->add(made->name, made);

    ASSERT_TRUE(made->writeToFile(gs));
    std::string text = read("sub.rules");
    size_t config = text.find("[Configuration]"), section = text.find("[Magic:NoFire]");
    ASSERT_NE(config, std::string::npos);
    ASSERT_NE(section, std::string::npos);
    EXPECT_LT(config, section);
    EXPECT_NE(text.find("GameSystem=Writeworld"), std::string::npos);
    // Moves forward with every line found, so the keys must follow the section header in exactly
    // the order of the list.
    size_t last = section;
    for (const char* line : {"Type=Suppress Category", "Value=Fire;!Arcane", "Description=No fire spells",
                             "DuplicatesOnly=true", "DefaultValue=true;Low=false", "Not=false"}) {
        SCOPED_TRACE(line);
        size_t at = text.find(line);
        ASSERT_NE(at, std::string::npos);
        EXPECT_GT(at, last);
        last = at;
    }

    // A separate system of the same name, so the file is accepted and the rule does not collide
    // with the one just written. It is in neither the global list nor loaded, and is therefore
    // freed at the end of the test.
    auto* copy = static_cast<GameSystem*>(calloc(1, sizeof(GameSystem)));
    copyBounded(copy->name, "Writeworld", sizeof copy->name);
    readRulesFile(copy, joinPath(dir, "sub.rules").c_str(), nullptr);
    Rule* back = rule(getRuleTable(copy, "Magic"), "NoFire");
    ASSERT_NE(back, nullptr);
    EXPECT_STREQ(back->typeName(), made->typeName());
    EXPECT_EQ(back->value, made->value);
    EXPECT_EQ(back->description, made->description);
    EXPECT_EQ(back->defaultValueText(), made->defaultValueText());
    EXPECT_EQ(back->duplicatesOnly, made->duplicatesOnly);
    EXPECT_EQ(back->file, "sub.rules");
    freeGameSystem(copy);
    free(copy);
}

// A rules file belongs to one game system. Writing a rule of another system is refused with a
// message and leaves the file as it was, byte for byte.
TEST_F(RulesFiles, AFileOfAnotherGameSystemIsNotWritten)
{
    GameSystem* gs = system("Mineworld");
    const std::string foreign = "[Configuration]\r\nGameSystem=Otherworld\r\n";
    write("theirs.rules", foreign);
    write("blank.rules", "[Configuration]\r\nGameSystem=\r\n");
    Rule* made = createRule(gs, "Expression", "Rules\\Mineworld", "", "Mine", "1", "mine");
    getRuleTable(gs, "")->add(made->name, made);

    setTextMember(made, "theirs.rules");
    DialogSeam seam;
    seam.expectMessage(
            "The file theirs.rules uses the Otherworld game system. This rule uses Mineworld and cannot be "
            "written into this file.")
        .press(IDOK);
    EXPECT_FALSE(made->writeToFile(gs));
    ASSERT_EQ(seam.messages().size(), 1u);
    EXPECT_EQ(seam.messages()[0].title, "Incompatible Game System");
    EXPECT_EQ(read("theirs.rules"), foreign);

    setTextMember(made, "blank.rules");   // a file that names no game system is taken
    std::string path;
    // Prepares the file without writing the rule and hands back the full path, although the rule
    // holds just the file name.
    ASSERT_TRUE(prepareRulesFile(made, gs, &path));
    EXPECT_EQ(path, joinPath(dir, "blank.rules"));
    ASSERT_TRUE(made->writeToFile(gs));
    std::string owner;
    readIniString("Configuration", "GameSystem", "", owner, path.c_str());
    // The blank entry has been filled in, so the file now belongs to the game system of its first
    // rule.
    EXPECT_EQ(owner, "Mineworld");
    std::string value;
    readIniString("Mine", "Value", "", value, path.c_str());
    EXPECT_EQ(value, "1");
}

// A rule keeps the full path of a file outside the source directory, and a name relative to that
// directory for one inside it. Writing must then use the full path as it stands.
TEST_F(RulesFiles, AFileOutsideTheSourceDirectoryIsWrittenWhereItLies)
{
    GameSystem* gs = system("Farworld");
    std::string outside = joinPath(dir, "outside");
    CreateDirectoryA(outside.c_str(), nullptr);
    // The source directory becomes a sibling of the outside folder. The member dir is unchanged,
    // so write() still works below it and TearDown removes both folders.
    sourceDirectory = joinPath(dir, "source");
    CreateDirectoryA(sourceDirectory.c_str(), nullptr);
    std::string path = joinPath(outside, "far.rules");
    write("outside\\far.rules",
          "[Configuration]\r\nGameSystem=Farworld\r\n[Far]\r\nType=Expression\r\nValue=1\r\nDescription=far\r\n");
    readRulesFile(gs, path.c_str(), nullptr);
    Rule* distant = rule(gs->rules, "Far");
    ASSERT_NE(distant, nullptr);
    EXPECT_EQ(distant->file, path);
    distant->setValue("2");
    ASSERT_TRUE(distant->writeToFile(gs));
    std::string value;
    // Read from the original path, which proves that the existing file was updated in place.
    readIniString("Far", "Value", "", value, path.c_str());
    EXPECT_EQ(value, "2");
}

// Search paths are lists separated by ';' and relative to the source directory, so "." names that
// directory itself. Both systems' paths and the source directory go through one loadAllRules call,
// and overlapping entries must not be read again.
TEST_F(RulesFiles, EverySearchDirectoryIsReadOnce)
{
    GameSystem* first = system("Searchworld");
    GameSystem* second = system("Searchworld2");
    // Both search the shared folder, and the second the source directory again.
    first->searchPath = strdup("shared");
    second->searchPath = strdup("shared;.");
    CreateDirectoryA(joinPath(dir, "shared").c_str(), nullptr);
    write("shared\\common.rules",
          "[Configuration]\r\nGameSystem=Searchworld\r\n"
          "[Shared]\r\nType=Expression\r\nValue=1\r\nDescription=s\r\n");
    // Written in lower case on purpose: a game system is found without regard to case.
    write("top.rules",
          "[Configuration]\r\nGameSystem=searchworld2\r\n"
          "[Top]\r\nType=Expression\r\nValue=1\r\nDescription=t\r\n");
    DialogSeam seam;   // a directory read twice would report its rules duplicated
    loadAllRules();
    EXPECT_TRUE(seam.messages().empty());
    Rule* shared = rule(first->rules, "Shared");
    ASSERT_NE(shared, nullptr);
    // The folder is part of the stored name, as the file lies below the source directory but not
    // directly in it.
    EXPECT_EQ(shared->file, "shared\\common.rules");
    EXPECT_NE(rule(second->rules, "Top"), nullptr);
}

// The search for the colon starts at the second character, so ":Odd" is a name without a category.
// "A:B:C" splits at its first colon into category A and name "B:C", and spaces around both parts
// are dropped.
TEST(RuleReferences, SplitAtTheFirstColonAfterTheStart)
{
    // Not entered in the global list: the system is passed directly and freed at the end of the
    // test.
    auto* gs = static_cast<GameSystem*>(calloc(1, sizeof(GameSystem)));
    copyBounded(gs->name, "Refworld", sizeof gs->name);
    struct Case {
        const char* reference;
        const char* name;
        const char* category;
        const char* section;
    } cases[] = {
        {"Heavy", "Heavy", "", "Rules\\Refworld"},
        {" Magic : Fire ", "Fire", "Magic", "Rules\\Refworld\\Magic"},
        {":Odd", ":Odd", "", "Rules\\Refworld"},
        {"A:B:C", "B:C", "A", "Rules\\Refworld\\A"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reference);
        std::string name, category, section;
        RuleTable* table = resolveRuleSection(gs, c.reference, name, category, section);
        EXPECT_EQ(name, c.name);
        EXPECT_EQ(category, c.category);
        EXPECT_EQ(section, c.section);
        // The returned table must be the very one kept for that category, or rules added through
        // it would not be found later.
        EXPECT_EQ(table, getRuleTable(gs, c.category));
    }
    freeGameSystem(gs);
    free(gs);
}

// New names are appended to those the vector already holds, and these count as repeats too: LOW is
// dropped because of Low. Empty parts are skipped, and a null text adds nothing.
TEST(RuleSetNames, SplitTrimmedWithoutRepeats)
{
    std::vector<std::string> names{"Low"};
    splitRuleSetNames(" high ;LOW;;Epic; ", names);
    EXPECT_EQ(names, (std::vector<std::string>{"Low", "high", "Epic"}));
    splitRuleSetNames(nullptr, names);
    EXPECT_EQ(names.size(), 3u);
}

}   // namespace
