/*
 * Checks how game-system descriptions (.gsi files) become records in the global list gameSystems,
 * or in the default record when they name no system, and how file extensions are then looked up
 * across that list. Each test opens a GameSystemScope first, because reading changes global state
 * and would otherwise mix with the records of other tests. New systems go to the front of the
 * list, and the extension queries follow that order. The helpers in the unnamed namespace turn
 * records into strings and vectors, so that a failed comparison prints what was found.
 */
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <string>
#include <vector>

#include "model/gamesystem.h"
#include "model/gamesysteminfo.h"
#include "model/itemfind.h"
#include "model/searchpath.h"
#include "support/filetestutil.h"

namespace {

// An empty game-system list (and default record) of the test's own; freed afterwards.
class GameSystemScope {
public:
    // The old list is only set aside, not freed, and comes back in the destructor.
    GameSystemScope() : saved_(gameSystems) { gameSystems = nullptr; }
    ~GameSystemScope()
    {
        // Must run before the saved list is put back, or it would free that one and leave
        // gameSystems pointing at freed records.
        freeGameSystems();
        gameSystems = saved_;
    }

private:
    GameSystem* saved_;
};

std::string gsiFixture(const char* name) { return fixturePath("gsi", name); }

// Copies fixtures into the folder.
void copyFixtures(const TempFolder& folder, std::initializer_list<const char*> names)
{
    for (const char* name : names)
        folder.write(name, readWholeFile(gsiFixture(name)));
}

// Keeps a missing text apart from an empty one, and a std::string cannot be built from a null
// pointer.
std::string text(const char* owned) { return owned ? owned : "<null>"; }

std::vector<std::string> pairs(const GameSystem* gs)
{
    // A system without an extension list gives an empty vector, the same as one whose list is
    // empty.
    std::vector<std::string> out;
    if (gs->extensions)
        for (const ExtensionPair& p : *gs->extensions)
            out.push_back(p.extension + "=" + p.description);
    return out;
}

std::vector<std::string> listNames()
{
    std::vector<std::string> out;
    for (const GameSystem* gs = gameSystems; gs; gs = gs->next)
        out.push_back(gs->name);
    return out;
}

GameSystem* named(const char* name)
{
    // Names are compared without regard to case; the first match in list order wins.
    for (GameSystem* gs = gameSystems; gs; gs = gs->next)
        if (lstrcmpiA(gs->name, name) == 0)
            return gs;
    return nullptr;
}

}   // namespace

TEST(GameSystemInfo, DescriptionFillsItsGameSystem)
{
    GameSystemScope scope;
    ASSERT_EQ(readGameSystemInfo(gsiFixture("Emberwild.gsi").c_str()), 1);
    ASSERT_EQ(listNames(), std::vector<std::string>{"Emberwild"});
    GameSystem* gs = gameSystems;
    EXPECT_EQ(text(gs->searchPath), "Emberwild ; Common");
    EXPECT_EQ(text(gs->helpFile), "emberwild.hlp");
    EXPECT_EQ(text(gs->coreSystem), "Emberwild Core");
    EXPECT_EQ(pairs(gs), (std::vector<std::string>{"ewc=Emberwild Character", "ewd=Emberwild Data Sheet"}));
    EXPECT_EQ(gs->level, -1);

    // A second description of the same game system (names in any case) replaces the
    // texts it gives and appends its extensions.
    ASSERT_EQ(readGameSystemInfo(gsiFixture("EmberwildExtra.gsi").c_str()), 1);
    // Still one record: the second file found the first one's system and made no new one.
    ASSERT_EQ(listNames(), std::vector<std::string>{"Emberwild"});
    EXPECT_EQ(text(gs->searchPath), "Emberwild2");
    // Help file and core system keep their first values; only the search path was replaced.
    EXPECT_EQ(text(gs->helpFile), "emberwild.hlp");
    EXPECT_EQ(text(gs->coreSystem), "Emberwild Core");
    EXPECT_EQ(pairs(gs), (std::vector<std::string>{"ewc=Emberwild Character", "ewd=Emberwild Data Sheet",
                                                   "ewx=Emberwild Export"}));
}

TEST(GameSystemInfo, DescriptionWithoutANameGoesToTheDefaultRecord)
{
    GameSystemScope scope;
    ASSERT_EQ(readGameSystemInfo(gsiFixture("Loose.gsi").c_str()), 1);
    // Without a name no list record is made, so the list stays empty while the default record
    // takes the texts.
    EXPECT_EQ(gameSystems, nullptr);
    GameSystem* gs = defaultGameSystem();
    EXPECT_EQ(text(gs->searchPath), "Loose");
    EXPECT_EQ(text(gs->helpFile), "loose.hlp");
    EXPECT_EQ(text(gs->coreSystem), "Base");
    EXPECT_EQ(pairs(gs), std::vector<std::string>{"lse=Loose Sheet"});
}

TEST(GameSystemInfo, MissingFileChangesNothing)
{
    GameSystemScope scope;
    TempFolder folder;
    // A missing file answers 1 as a successful read does, so the result does not tell the two
    // apart.
    EXPECT_EQ(readGameSystemInfo(folder.file("none.gsi").c_str()), 1);
    EXPECT_EQ(gameSystems, nullptr);
    GameSystem* gs = defaultGameSystem();
    EXPECT_EQ(gs->searchPath, nullptr);
    EXPECT_EQ(gs->extensions, nullptr);
    EXPECT_EQ(getExtensionFilterLength(), 0);
}

TEST(GameSystemInfo, LoadsEveryDescriptionDirectlyInTheSourceDirectory)
{
    GameSystemScope scope;
    SettingsSandbox box;
    // The sandbox's folder serves as the source directory, the one place that is searched. The
    // files added below must all be passed over: one lies in a subfolder, one has another
    // extension and one is in the program directory.
    copyFixtures(box.folder(), {"Emberwild.gsi", "Brasswind.gsi"});
    box.folder().write("sub\\Deep.gsi", "[Configuration]\r\nGameSystem=Deep\r\n");
    box.folder().write("Other.txt", "[Configuration]\r\nGameSystem=Other\r\n");
    TempFolder program;
    program.write("Prog.gsi", "[Configuration]\r\nGameSystem=Prog\r\n");
    programDirectory = program.path();

    loadGameSystemInfoFiles();
    std::vector<std::string> names = listNames();
    // The list order depends on the order in which the directory hands out its files, so the names
    // are sorted before comparing.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"Brasswind Tales", "Emberwild"}));
    ASSERT_NE(named("Brasswind Tales"), nullptr);
    EXPECT_EQ(text(named("Brasswind Tales")->helpFile), "brasswind.chm");
}

TEST(GameSystemInfo, ExtensionQueriesFollowTheListOrder)
{
    GameSystemScope scope;
    // Brasswind is read last, so it comes first in the list.
    readGameSystemInfo(gsiFixture("Emberwild.gsi").c_str());
    readGameSystemInfo(gsiFixture("Brasswind.gsi").c_str());
    ASSERT_EQ(listNames(), (std::vector<std::string>{"Brasswind Tales", "Emberwild"}));

    // Extensions match in any case: "EWD" finds the pair stored as "ewd". An unlisted or empty
    // extension gives null.
    struct Case {
        const char* extension;
        const char* description;   // null: none
    } cases[] = {
        {"ewc", "Brasswind Crew"},   // listed by both: the first in the list wins
        {"EWD", "Emberwild Data Sheet"}, {"bwt", "Brasswind Tale"}, {"chr", nullptr}, {"", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.extension);
        const char* found = findExtensionDescription(c.extension);
        if (c.description) {
            ASSERT_NE(found, nullptr);
            EXPECT_STREQ(found, c.description);
        } else {
            EXPECT_EQ(found, nullptr);
        }
    }

    // One filter entry as the Windows file dialogs expect it: description, zero, pattern, zero.
    // "Brasswind Crew" with "*.EWC" takes 14 + 1 + 5 + 1 = 21 characters.
    auto entry = [](const std::string& description, const std::string& extension) {
        return description + '\0' + "*." + extension + '\0';
    };
    // Unlike the lookup, the filter keeps both pairs for the shared extension, each spelled as its
    // own file has it.
    const std::string expected = entry("Brasswind Crew", "EWC") + entry("Brasswind Tale", "bwt") +
                                 entry("Emberwild Character", "ewc") + entry("Emberwild Data Sheet", "ewd");
    int length = getExtensionFilterLength();
    EXPECT_EQ(length, static_cast<int>(expected.size()));
    // Eight spare characters, so that writing past the announced length would show.
    std::string filter(length + 8, '#');
    char* end = buildExtensionFilter(&filter[0]);
    // The returned pointer stands just behind the last zero written, where a caller can go on
    // adding entries.
    EXPECT_EQ(end - filter.data(), length);
    EXPECT_EQ(filter.substr(0, length), expected);
    EXPECT_EQ(filter[length], '#');   // the caller adds the last zero
}

TEST(GameSystemInfo, NoPairsGiveAnEmptyFilter)
{
    GameSystemScope scope;
    TempFolder folder;
    folder.write("plain.gsi", "[Configuration]\r\nGameSystem=Plain\r\nSearchPath=Plain\r\n[Extensions]\r\n");
    ASSERT_EQ(readGameSystemInfo(folder.file("plain.gsi").c_str()), 1);
    // An empty section leaves the pointer null; no empty list is allocated.
    EXPECT_EQ(gameSystems->extensions, nullptr);
    EXPECT_EQ(getExtensionFilterLength(), 0);
    char out[4] = "##";
    // With nothing to add, the start comes back and the buffer is untouched, not even closed with
    // a zero.
    EXPECT_EQ(buildExtensionFilter(out), out);
    EXPECT_STREQ(out, "##");
}
