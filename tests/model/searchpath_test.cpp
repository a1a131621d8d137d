/*
 * Checks how paths are joined and split, and in which directories files are looked for. The
 * functions depend on the globals programDirectory, sourceDirectory and gameSystems, so a test
 * sets those it needs before calling them. A game system's search path is a list of directories
 * separated by semicolons and relative to the source directory; they are tried in order, and the
 * source directory itself comes last. A lookup that fails still gives a path, which the tests
 * check as well.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "model/gamesystem.h"
#include "model/searchpath.h"
#include "services/settings.h"
#include "services/stringclasses.h"
#include "support/filetestutil.h"

namespace {

// Game-system records of the test's own, put in front of the program-wide list while
// the object lives.
class TestGameSystems {
public:
    // The program's list is set aside and not extended: a test starts from an empty list and so
    // can count its records exactly. The destructor puts the old head back.
    TestGameSystems() : saved_(gameSystems) { gameSystems = nullptr; }
    ~TestGameSystems()
    {
        // Goes by made_ and not by the links, so just the records from add are released, with free
        // to match calloc and strdup.
        for (GameSystem* gs : made_) {
            free(gs->searchPath);
            free(gs);
        }
        gameSystems = saved_;
    }
    // Prepends, as finding a new name does.
    GameSystem* add(const char* name, const char* searchPath)
    {
        // The zeroed record keeps the name terminated, since strncpy below may fill all but the
        // last byte.
        GameSystem* gs = static_cast<GameSystem*>(calloc(1, sizeof(GameSystem)));
        strncpy(gs->name, name, sizeof gs->name - 1);
        // A null search path stays null, because tests cover it separately from an empty one.
        gs->searchPath = searchPath ? strdup(searchPath) : nullptr;
        gs->next = gameSystems;
        gameSystems = gs;
        made_.push_back(gs);
        return gs;
    }

private:
    GameSystem* saved_;
    std::vector<GameSystem*> made_;
};

// Copies the list into a vector, so that one comparison checks order, count and text and a failure
// prints both sides.
std::vector<std::string> listed(const StringList& list)
{
    std::vector<std::string> out;
    for (int i = 0; i < list.count(); i++)
        out.push_back(list.at(i));
    return out;
}

}   // namespace

TEST(SearchPaths, PathTextOperations)
{
    // A backslash is put in only when the directory is not empty and does not already end in one.
    // Forward slashes in the directory stay as they are.
    struct JoinCase {
        const char* dir;
        const char* name;
        const char* expected;
    } joins[] = {
        {"D:\\data\\", "x.cds", "D:\\data\\x.cds"},
        {"D:\\data", "x.cds", "D:\\data\\x.cds"},
        {"", "x.cds", "x.cds"},
        {"D:/data", "sub\\x.cds", "D:/data\\sub\\x.cds"},
    };
    for (const auto& c : joins) {
        SCOPED_TRACE(std::string(c.dir) + " + " + c.name);
        // Old text in the output shows that the function replaces it and does not append to it or
        // leave it.
        std::string out = "old";
        joinPath(c.dir, c.name, out);
        EXPECT_EQ(out, c.expected);
    }

    // A path that ends in a separator has an empty name, while only an empty path has none. In
    // "D:b.chr" the colon ends the drive, so the name is "b.chr", yet the directory comes out
    // empty.
    struct NameCase {
        const char* path;
        const char* name;   // null: no name
        const char* directory;
    } names[] = {
        {"D:\\a\\b.chr", "b.chr", "D:\\a"}, {"b.chr", "b.chr", ""},   {"D:/a/b/c.chr", "c.chr", "D:/a/b"},
        {"D:b.chr", "b.chr", ""},           {"D:\\a\\", "", "D:\\a"}, {"", nullptr, ""},
    };
    for (const auto& c : names) {
        SCOPED_TRACE(c.path);
        const char* name = findFileName(c.path);
        if (c.name) {
            ASSERT_NE(name, nullptr);
            EXPECT_STREQ(name, c.name);
            EXPECT_EQ(name + strlen(name), c.path + strlen(c.path));   // points into the text
        } else {
            EXPECT_EQ(name, nullptr);
        }
        std::string dir = "old";
        extractDirectory(c.path, dir);
        EXPECT_EQ(dir, c.directory);
    }
    EXPECT_EQ(findFileName(static_cast<const char*>(nullptr)), nullptr);
}

TEST(SearchPaths, SourceRelativePaths)
{
    std::string saved = sourceDirectory;
    sourceDirectory = "D:\\src";
    // The prefix matches without regard to case and must end at a separator of either kind.
    // "D:\src2\x.chr" begins with the same six characters as the source directory but goes on with
    // a 2, so it stays whole. The source directory itself becomes an empty path.
    struct Case {
        const char* path;
        const char* expected;
    } cases[] = {
        {"D:\\src2\\x.chr", "D:\\src2\\x.chr"},
        {"D:\\SRC\\sub\\x.chr", "sub\\x.chr"},
        {"d:\\src/x.chr", "x.chr"},
        {"D:\\src", ""},
        {"D:\\sr", "D:\\sr"},
        {"E:\\src\\x.chr", "E:\\src\\x.chr"},
        {"x.chr", "x.chr"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        std::string out;
        makeSourceRelativePath(c.path, out);
        EXPECT_EQ(out, c.expected);
    }
    sourceDirectory = saved;
}

TEST(SearchPaths, DataFilesComeFromTheSourceDirectoryBeforeTheProgramDirectory)
{
    SettingsSandbox box;
    TempFolder program;
    programDirectory = program.path();
    sourceDirectory = box.folder().path();
    box.folder().write("both.txt", "src");
    program.write("both.txt", "prog");
    program.write("progonly.txt", "prog");
    // Needs a variable of its own, since a case below keeps only the pointer from c_str().
    std::string programOnly = program.file("progonly.txt");

    // The file in both folders must come from the source directory. A relative name found in
    // neither gives its place in the source directory, together with false.
    struct Case {
        const char* name;
        bool found;
        std::string path;
        std::string dir;
    } cases[] = {
        {"both.txt", true, box.folder().file("both.txt"), box.folder().path()},
        {"progonly.txt", true, program.file("progonly.txt"), program.path()},
        {"none.txt", false, box.folder().file("none.txt"), box.folder().path()},
        // An absolute path as written, found or not.
        {programOnly.c_str(), true, programOnly, program.path()},
        {"Z:\\nowhere\\gone.txt", false, "Z:\\nowhere\\gone.txt", "Z:\\nowhere"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string path, dir;
        EXPECT_EQ(findDataFile(c.name, path, &dir), c.found);
        EXPECT_EQ(path, c.path);
        EXPECT_EQ(dir, c.dir);
        // Far too small on purpose: the path is cut to 7 characters and a terminator, while the
        // result still tells whether the file was found.
        char buf[8];
        EXPECT_EQ(findDataFileBuf(c.name, buf, sizeof buf), c.found);
        EXPECT_EQ(std::string(buf), c.path.substr(0, 7));
    }

    // With the program directory as source directory only that one is looked at.
    sourceDirectory = program.path();
    std::string path;
    EXPECT_FALSE(findDataFile("none.txt", path));
    EXPECT_EQ(path, program.file("none.txt"));
}

TEST(SearchPaths, SearchPathOrderThenTheSourceDirectory)
{
    SettingsSandbox box;
    TempFolder& src = box.folder();
    // Three copies of f.cds, each with its own place in the order: Fantasy, then Common, then the
    // source directory. The file c.cds is only in the second and s.cds only in the last.
    src.write("Fantasy\\f.cds", "f");
    src.write("Common\\f.cds", "c");
    src.write("Common\\c.cds", "c");
    src.write("f.cds", "s");
    src.write("s.cds", "s");
    src.write("Other\\o.cds", "o");
    TestGameSystems systems;
    // The spaces around the entries must be dropped, or neither directory would be found.
    GameSystem* gs = systems.add("Emberwild", " Fantasy ; Common ");
    GameSystem* none = systems.add("Bare", nullptr);
    std::string absolute = src.file("Other\\o.cds");

    // Other is not on the search path, so plain "o.cds" fails, but "Other\o.cds" succeeds because
    // the source directory is tried with the relative name. Without a game system or a search path
    // only the source directory remains.
    struct Case {
        const GameSystem* gs;
        const char* name;
        bool found;
        std::string path;
    } cases[] = {
        {gs, "f.cds", true, src.path() + "\\Fantasy\\f.cds"},
        {gs, "c.cds", true, src.path() + "\\Common\\c.cds"},
        {gs, "s.cds", true, src.file("s.cds")},
        {gs, "o.cds", false, src.file("o.cds")},
        {gs, "Other\\o.cds", true, src.file("Other\\o.cds")},
        {none, "f.cds", true, src.file("f.cds")},
        {nullptr, "f.cds", true, src.file("f.cds")},
        {nullptr, "x.cds", false, src.file("x.cds")},
        // An absolute path is named as written, not joined to the source directory.
        {gs, absolute.c_str(), true, absolute},
        {gs, "Z:\\nowhere\\x.cds", false, "Z:\\nowhere\\x.cds"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.gs ? c.gs->name : "(none)") + " " + c.name);
        std::string path;
        EXPECT_EQ(findOnSearchPath(c.gs, c.name, path), c.found);
        EXPECT_EQ(path, c.path);
        char buf[MAX_PATH];
        EXPECT_EQ(findOnSearchPathBuf(c.gs, c.name, buf, sizeof buf), c.found);
        EXPECT_EQ(std::string(buf), c.path);
    }
}

TEST(SearchPaths, SearchDirectoryListsAndTheGameSystemDirectory)
{
    std::string saved = sourceDirectory;
    sourceDirectory = "C:\\src";
    TestGameSystems systems;
    systems.add("First", "A;B");
    systems.add("NoPath", nullptr);
    systems.add("Last", " C ;; A ");   // newest: first in the list

    StringList all;
    all.add("kept");
    // Adds to what the list holds already. The newest record comes first: " C ;; A " gives C and A
    // with the empty entry dropped, NoPath gives nothing, then A and B follow. The second A is
    // kept, and the source directory comes once, at the end.
    listAllSearchDirs(all);
    EXPECT_EQ(listed(all),
              (std::vector<std::string>{"kept", "C:\\src\\C", "C:\\src\\A", "C:\\src\\A", "C:\\src\\B", "C:\\src"}));

    StringList one;
    // The name is matched without regard to case: "first" finds the record "First".
    listSearchDirs("first", one);
    EXPECT_EQ(listed(one), (std::vector<std::string>{"C:\\src\\A", "C:\\src\\B", "C:\\src"}));
    StringList unknown;
    listSearchDirs("Nobody", unknown);
    EXPECT_EQ(listed(unknown), (std::vector<std::string>{"C:\\src"}));
    GameSystem* count = gameSystems;
    int n = 0;
    for (; count; count = count->next)
        n++;
    EXPECT_EQ(n, 3);   // nothing created

    // The directory is the first entry, up to a semicolon that is not the very first character; so
    // ";Common" is taken whole. A null or empty search path gives the source directory.
    struct Case {
        const char* searchPath;
        const char* expected;
    } dirs[] = {
        {"Fantasy;Common", "C:\\src\\Fantasy"},
        {" Fantasy ;Common", "C:\\src\\ Fantasy "},   // not trimmed here
        {"Fantasy", "C:\\src\\Fantasy"},
        {";Common", "C:\\src\\;Common"},
        {"", "C:\\src"},
        {nullptr, "C:\\src"},
    };
    for (const auto& c : dirs) {
        SCOPED_TRACE(c.searchPath ? c.searchPath : "(null)");
        // Puts one more record named "Dir" into the list each time, which does no harm because the
        // lookup takes the record and not its name.
        GameSystem* gs = systems.add("Dir", c.searchPath);
        std::string out;
        getGameSystemDir(gs, out);
        EXPECT_EQ(out, c.expected);
    }
    std::string out;
    getGameSystemDir(nullptr, out);
    EXPECT_EQ(out, "C:\\src");
    sourceDirectory = saved;
}

TEST(SearchPaths, SourceDirectoryComesFromTheSettingWithTheProgramDirectoryAsDefault)
{
    SettingsSandbox box;
    programDirectory = "C:\\prog";
    // No setting is stored yet, so the program directory serves as the default.
    loadSourceDirectory();
    EXPECT_EQ(sourceDirectory, "C:\\prog");
    box.folder().write("Runewright.ini", "[wright]\r\nSource Directory=D:\\My Data\r\n");
    // The ini is looked for beside the program, so the directory must point at the folder before
    // reinit chooses the store again.
    programDirectory = box.folder().path();
    box.reinit();
    loadSourceDirectory();
    EXPECT_EQ(sourceDirectory, "D:\\My Data");

    initProgramDirectory();
    char module[MAX_PATH];
    GetModuleFileNameA(nullptr, module, sizeof module);
    // The directory carries no trailing backslash: joined with one to the executable's file name
    // it must give back the full module path.
    EXPECT_EQ(programDirectory + "\\" + findFileName(module), module);
}
