#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "datasheetenv.h"
#include "lang/symtab.h"
#include "model/datasheetloading.h"
#include "services/appstate.h"
#include "services/paths.h"
#include "support/dialogseam.h"

namespace {

// A data sheet of the game system whose category Gear holds one item of that name.
std::string sheetWithItem(const char* system, const char* item, const char* extra = "")
{
    return std::string("\"Data Sheet file v. 1\"\ngamesystem ") + system + "\nlevel 2\ncat Gear\n  item \"" + item +
           "\" cost 1\nend\n" + extra + "\nend\n";
}

GameSystem* existing(const char* name)
{
    for (GameSystem* gs = gameSystems; gs; gs = gs->next)
        if (lstrcmpiA(gs->name, name) == 0)
            return gs;
    return nullptr;
}

bool hasItem(const char* system, const char* item)
{
    GameSystem* gs = existing(system);
    Category* gear = gs ? findCategory(gs, "Gear", 0) : nullptr;
    return gear && findItem(gear->items, item, 1) != nullptr;
}

// The loaded data sheets of the game system, in order.
std::vector<std::string> loadedNames(const char* system)
{
    std::vector<std::string> names;
    GameSystem* gs = existing(system);
    for (DataFileEntry* e = gs ? gs->dataSheets : nullptr; e; e = e->next)
        names.push_back(e->fileName);
    return names;
}

void writeRemembered(const std::vector<const char*>& values)
{
    HKEY key = openSettingsKey();
    for (size_t i = 0; i < values.size(); i++) {
        char name[32];
        snprintf(name, sizeof name, "datasheet%d", (int)i);
        writeSettingString(key, "Data Sheets", name, values[i]);
    }
    closeSettingsKey(key);
}

}   // namespace

TEST(DataSheetLoading, LoadsAFileAndRecordsItInItsGameSystem)
{
    DataSheetEnv env;
    env.folder().write("gear.cds", sheetWithItem("Reach", "Rope"));
    DialogSeam seam;
    ASSERT_EQ(loadDataSheetFile(env.folder().file("gear.cds").c_str(), "gear.cds"), 1);
    EXPECT_TRUE(hasItem("Reach", "Rope"));
    GameSystem* gs = existing("Reach");
    ASSERT_NE(gs->dataSheets, nullptr);
    EXPECT_STREQ(gs->dataSheets->fileName, "gear.cds");
    EXPECT_EQ(gs->dataSheets->level, 2);
    EXPECT_GT(gs->dataSheets->dataSheetId, 0);
    EXPECT_EQ(waitCursorCount(), 0);
    EXPECT_TRUE(seam.messages().empty());
}

// The reader reports the fault; neither the new copy nor the one it was to replace
// stays loaded. The new copy names no game system, so the earlier one is looked for in
// every game system.
TEST(DataSheetLoading, ABadDataSheetIsNotRecorded)
{
    DataSheetEnv env;
    env.folder().write("gear.cds", sheetWithItem("Reach", "Rope"));
    DialogSeam seam;
    std::string path = env.folder().file("gear.cds");
    ASSERT_EQ(loadDataSheetFile(path.c_str(), "gear.cds"), 1);
    env.folder().write("gear.cds", "\"Data Sheet file v. 1\"\ncat Gear\n  item \"Cord\" cost 1\nend\nend\n");
    seam.expectMessage("Game system not specified for data sheet file gear.cds").press(IDOK);
    EXPECT_EQ(loadDataSheetFile(path.c_str(), "gear.cds"), 0);
    EXPECT_TRUE(loadedNames("Reach").empty());
    EXPECT_FALSE(hasItem("Reach", "Rope"));
    EXPECT_EQ(waitCursorCount(), 0);
}

// Loading a data sheet that is loaded already replaces it, however the earlier copy was
// named: only the file-name part counts, without regard to case.
TEST(DataSheetLoading, LoadingAgainReplacesTheLoadedCopy)
{
    struct Case {
        const char* firstName;
        const char* secondName;
    };
    for (const Case& c : {Case{"gear.cds", "gear.cds"}, Case{"sub\\gear.cds", "gear.cds"},
                          Case{"gear.cds", "SUB\\GEAR.CDS"}, Case{"c:\\old\\Gear.CDS", "gear.cds"}}) {
        SCOPED_TRACE(std::string(c.firstName) + " then " + c.secondName);
        DataSheetEnv env;
        env.folder().write("other.cds", sheetWithItem("Reach", "Lamp"));
        env.folder().write("sub\\gear.cds", sheetWithItem("Reach", "Rope"));
        std::string path = env.folder().file("sub\\gear.cds");
        DialogSeam seam;
        ASSERT_EQ(loadDataSheetFile(path.c_str(), c.firstName), 1);
        ASSERT_EQ(loadDataSheetFile(env.folder().file("other.cds").c_str(), "other.cds"), 1);
        int firstId = existing("Reach")->dataSheets->dataSheetId;

        env.folder().write("sub\\gear.cds", sheetWithItem("Reach", "Cord"));
        ASSERT_EQ(loadDataSheetFile(path.c_str(), c.secondName), 1);
        EXPECT_FALSE(hasItem("Reach", "Rope"));
        EXPECT_TRUE(hasItem("Reach", "Cord"));
        EXPECT_TRUE(hasItem("Reach", "Lamp"));
        EXPECT_EQ(loadedNames("Reach"), (std::vector<std::string>{"other.cds", "gear.cds"}));
        EXPECT_NE(existing("Reach")->dataSheets->next->dataSheetId, firstId);
        EXPECT_TRUE(seam.messages().empty());
    }
}

// The file is gone: nothing tells its game system, so the copy is looked for in every
// game system; it is unloaded and the failure to open is reported.
TEST(DataSheetLoading, AFileThatCannotBeOpenedIsReportedAfterItsCopyIsUnloaded)
{
    DataSheetEnv env;
    env.folder().write("gear.cds", sheetWithItem("Tide", "Net"));
    env.folder().write("keep.cds", sheetWithItem("Reach", "Rope"));
    std::string path = env.folder().file("gear.cds");
    DialogSeam seam;
    ASSERT_EQ(loadDataSheetFile(path.c_str(), "gear.cds"), 1);
    ASSERT_EQ(loadDataSheetFile(env.folder().file("keep.cds").c_str(), "keep.cds"), 1);
    DeleteFileA(path.c_str());

    seam.expectMessage("Cannot open data sheet 'gear.cds'.").press(IDOK);
    EXPECT_EQ(loadDataSheetFile(path.c_str(), "gear.cds"), 0);
    ASSERT_EQ(seam.messages().size(), 1u);
    EXPECT_EQ(seam.messages()[0].title, "Warning");
    EXPECT_TRUE(loadedNames("Tide").empty());
    EXPECT_FALSE(hasItem("Tide", "Net"));
    EXPECT_EQ(loadedNames("Reach"), (std::vector<std::string>{"keep.cds"}));
    EXPECT_EQ(waitCursorCount(), 0);
}

TEST(DataSheetLoading, UnloadRemovesOneDataSheetByFileName)
{
    DataSheetEnv env;
    env.folder().write("first.cds", sheetWithItem("Reach", "Rope", "define var Depth \"4\" end"));
    env.folder().write("second.cds", sheetWithItem("Reach", "Lamp"));
    DialogSeam seam;
    ASSERT_EQ(loadDataSheetFile(env.folder().file("first.cds").c_str(), "first.cds"), 1);
    ASSERT_EQ(loadDataSheetFile(env.folder().file("second.cds").c_str(), "second.cds"), 1);
    ASSERT_NE(findVariable(existing("Reach")->symbols, "Depth"), nullptr);
    GameSystem* before = gameSystems;

    EXPECT_EQ(unloadDataSheet("Nowhere", "first.cds"), 0);
    EXPECT_EQ(gameSystems, before);   // not created
    EXPECT_EQ(existing("Nowhere"), nullptr);
    EXPECT_EQ(unloadDataSheet("Reach", "third.cds"), 0);

    EXPECT_EQ(unloadDataSheet("REACH", "dir\\FIRST.cds"), 1);
    EXPECT_FALSE(hasItem("Reach", "Rope"));
    EXPECT_TRUE(hasItem("Reach", "Lamp"));
    EXPECT_EQ(findVariable(existing("Reach")->symbols, "Depth"), nullptr);
    EXPECT_EQ(loadedNames("Reach"), (std::vector<std::string>{"second.cds"}));
    EXPECT_EQ(unloadDataSheet("Reach", "first.cds"), 0);
    EXPECT_TRUE(seam.messages().empty());
}

// Every data sheet is read again from its game system's search path, in the order they
// were loaded, with the symbol table made anew.
TEST(DataSheetLoading, ReloadAllReadsEveryDataSheetAgainAlongItsSearchPath)
{
    DataSheetEnv env;
    GameSystem* reach = findGameSystem("Reach", &gameSystems);
    reach->searchPath = _strdup("reachdir");
    env.folder().write("reachdir\\a.cds", sheetWithItem("Reach", "Rope", "define var Depth \"4\" end"));
    env.folder().write("reachdir\\b.cds", sheetWithItem("Reach", "Lamp"));
    env.folder().write("t.cds", sheetWithItem("Tide", "Net"));
    DialogSeam seam;
    // Loaded by hand from elsewhere; the reload finds them where the search path says.
    env.folder().write("elsewhere\\b.cds", sheetWithItem("Reach", "Torch"));
    ASSERT_EQ(loadDataSheetFile(env.folder().file("elsewhere\\b.cds").c_str(), "b.cds"), 1);
    ASSERT_EQ(loadDataSheetFile(env.folder().file("reachdir\\a.cds").c_str(), "a.cds"), 1);
    ASSERT_EQ(loadDataSheetFile(env.folder().file("t.cds").c_str(), "t.cds"), 1);
    SymbolTable* oldTable = reach->symbols;
    ASSERT_NE(oldTable, nullptr);

    env.folder().write("t.cds", sheetWithItem("Tide", "Sail"));
    reloadAllDataSheets();
    EXPECT_EQ(loadedNames("Reach"), (std::vector<std::string>{"b.cds", "a.cds"}));
    EXPECT_EQ(loadedNames("Tide"), (std::vector<std::string>{"t.cds"}));
    EXPECT_TRUE(hasItem("Reach", "Lamp"));
    EXPECT_FALSE(hasItem("Reach", "Torch"));
    EXPECT_TRUE(hasItem("Reach", "Rope"));
    EXPECT_TRUE(hasItem("Tide", "Sail"));
    EXPECT_FALSE(hasItem("Tide", "Net"));
    ASSERT_NE(reach->symbols, nullptr);
    EXPECT_NE(findVariable(reach->symbols, "Depth"), nullptr);
    EXPECT_TRUE(seam.messages().empty());
}

// The list ends at the first empty entry; a file that is gone is reported and the next
// entry still loads.
TEST(DataSheetLoading, RememberedDataSheetsLoadUpToTheFirstEmptyEntry)
{
    DataSheetEnv env;
    env.folder().write("a.cds", sheetWithItem("Reach", "Rope"));
    env.folder().write("sub\\b.cds", sheetWithItem("Tide", "Net"));
    env.folder().write("c.cds", sheetWithItem("Reach", "Lamp"));
    writeRemembered({"a.cds", "missing.cds", "sub\\b.cds", "", "c.cds"});
    DialogSeam seam;
    seam.expectMessage("Cannot open data sheet 'missing.cds'.").press(IDOK);
    loadRememberedDataSheets();
    EXPECT_EQ(loadedNames("Reach"), (std::vector<std::string>{"a.cds"}));
    EXPECT_EQ(loadedNames("Tide"), (std::vector<std::string>{"b.cds"}));
    EXPECT_FALSE(hasItem("Reach", "Lamp"));
    EXPECT_EQ(seam.messages().size(), 1u);
}

TEST(DataSheetLoading, NoRememberedDataSheetsLoadsNothing)
{
    DataSheetEnv env;
    DialogSeam seam;
    loadRememberedDataSheets();
    EXPECT_EQ(gameSystems, nullptr);
    EXPECT_TRUE(seam.messages().empty());
}
