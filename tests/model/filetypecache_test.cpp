/*
 * Drives the cache behind the program's file lists. Filling a list box scans the source directory
 * and the search directories of a game system, reads the headers of new or changed files, and ties
 * each row to a cache entry. Descriptions are then fetched through the row's pointer, which is
 * checked against the cache first. The cache and the game systems are shared by the process, so
 * CacheWorld empties them around each test that fills a list, and a running count of header reads
 * shows what the cache saved.
 */
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "model/filetypecache.h"
#include "model/gamesystem.h"
#include "model/itemfind.h"
#include "model/searchpath.h"
#include "support/dialogseam.h"
#include "support/filetestutil.h"

namespace {

// A null game system leaves its line out altogether, which makes a sheet that belongs to no
// system.
std::string charsheetText(const char* gameSystem, const char* description)
{
    std::string text = "\"Character Sheet file v. 1\"\n";
    if (gameSystem)
        text += std::string("gamesystem ") + gameSystem + "\n";
    text += std::string("description \"") + description + "\"\nend\n";
    return text;
}

// A sandboxed source directory with game system Alpha searching "alpha1;alpha2" and
// a list box to fill; the cache and game systems are emptied before and after.
struct CacheWorld {
    SettingsSandbox sandbox;
    HWND box;
    CacheWorld()
    {
        freeFileTypeCache();
        freeGameSystems();
        GameSystem* alpha = findGameSystem("Alpha", &gameSystems);
        // The string is heap memory that nothing here frees, so the game system takes it over.
        // Both directories are found in spite of the blanks around their names, so the search has
        // to trim them.
        alpha->searchPath = _strdup(" alpha1 ; alpha2");
        box = CreateWindowA("LISTBOX", "", WS_POPUP, 0, 0, 100, 100, nullptr, nullptr, GetModuleHandleA(nullptr),
                            nullptr);
        TempFolder& f = sandbox.folder();
        f.write("alpha1\\hero.chr", charsheetText("Alpha", "Hero one"));
        f.write("alpha2\\hero.chr", charsheetText("Alpha", "Hero two"));
        f.write("alpha2\\rogue.chr", charsheetText("Alpha", "Rogue"));
        f.write("alpha1\\core.cds", "\"Data Sheet file v. 1\"\ngamesystem Alpha\ntitle \"Core rules\"\nend\n");
        f.write("alpha1\\extra.mds", "\"Macro Data Sheet file v. 1\"\ngamesystem Alpha\ntitle \"Extras\"\nend\n");
        f.write("beta.chr", charsheetText("Beta", "Beta hero"));
        f.write("plain.chr", charsheetText(nullptr, "No system"));
    }
    ~CacheWorld()
    {
        // The window goes first because its rows hold pointers to the cache entries that are freed
        // next.
        DestroyWindow(box);
        freeFileTypeCache();
        freeGameSystems();
    }
    // The names and descriptions listed, sorted.
    std::vector<std::string> fill(const char* gameSystem, const char* pattern, FileKind kind)
    {
        // Starts from an empty box, so that the rows counted below come from this call alone.
        SendMessageA(box, LB_RESETCONTENT, 0, 0);
        fillFileTypeList(box, 0, gameSystem, nullptr, pattern, kind);
        std::vector<std::string> rows;
        int n = (int)SendMessageA(box, LB_GETCOUNT, 0, 0);
        for (int i = 0; i < n; ++i) {
            char name[MAX_PATH] = "";
            SendMessageA(box, LB_GETTEXT, i, (LPARAM)name);
            // The description is looked up by row number while the box order still holds; the
            // sorting afterwards breaks the link between position and row.
            rows.push_back(std::string(name) + "=" + getFileTypeListDescription(box, 0, i));
        }
        std::sort(rows.begin(), rows.end());
        return rows;
    }
};

using Rows = std::vector<std::string>;

}   // namespace

TEST(FileTypeCache, ListsByGameSystemPatternAndKind)
{
    CacheWorld world;
    struct Case {
        const char* title;
        const char* gameSystem;
        const char* pattern;
        FileKind kind;
        Rows expected;
    } cases[] = {
        // The same name in two search directories: the one scanned first.
        {"alpha sheets", "Alpha", "*.chr", KIND_CHARSHEET, {"hero.chr=Hero one", "rogue.chr=Rogue"}},
        {"game system names ignore case", "ALPHA", "*.chr", KIND_CHARSHEET, {"hero.chr=Hero one", "rogue.chr=Rogue"}},
        {"every system and none",
         nullptr,
         "*.chr",
         KIND_CHARSHEET,
         {"beta.chr=Beta hero", "hero.chr=Hero one", "plain.chr=No system", "rogue.chr=Rogue"}},
        {"data sheets", "Alpha", "*.cds", KIND_DATASHEET, {"core.cds=Core rules"}},
        // Kind 6 also lists macro data sheets; only the pattern tells them apart.
        {"macro data sheets as kind 6", "Alpha", "*.mds", KIND_DATASHEET, {"extra.mds=Extras"}},
        {"templates match sheets outside 4 and 6",
         "Alpha",
         "*.chr",
         KIND_TEMPLATE,
         {"hero.chr=Hero one", "rogue.chr=Rogue"}},
        {"sheets are not data sheets", "Alpha", "*.chr", KIND_DATASHEET, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        EXPECT_EQ(world.fill(c.gameSystem, c.pattern, c.kind), c.expected);
    }
    world.fill("Alpha", "*.chr", KIND_CHARSHEET);
    char gs[24] = "";
    // The key is the path relative to the source directory, compared without regard to case. The
    // sheet in alpha2 has no entry, as the same name in alpha1 was found first.
    EXPECT_TRUE(getCachedFileGameSystem("ALPHA1\\hero.chr", gs, sizeof gs));
    EXPECT_STREQ(gs, "Alpha");
    EXPECT_FALSE(getCachedFileGameSystem("alpha2\\hero.chr", gs, sizeof gs));   // listed once only

    // Beta has no search path: its files come from the source folder alone, and the
    // refresh drops the cached sheets of the directories it did not scan.
    EXPECT_EQ(world.fill("Beta", "*.chr", KIND_CHARSHEET), (Rows{"beta.chr=Beta hero"}));
    EXPECT_FALSE(getCachedFileGameSystem("alpha1\\hero.chr", gs, sizeof gs));
    const FileInfo* info = getFileTypeListInfo(world.box, 0, 0);
    ASSERT_NE(info, nullptr);
    EXPECT_STREQ(info->gameSystem, "Beta");
}

TEST(FileTypeCache, ReadsHeadersOfNewAndChangedFilesOnly)
{
    CacheWorld world;
    world.fill("Alpha", "*.chr", KIND_CHARSHEET);
    // The count keeps running through the whole process, so the tests compare differences and
    // never the value itself.
    long cold = fileTypeIdentifyCount();
    world.fill("Alpha", "*.chr", KIND_CHARSHEET);
    // Warm: only the shadowed alpha2\hero.chr, which is never cached, is read again.
    EXPECT_EQ(fileTypeIdentifyCount(), cold + 1);
    cold = fileTypeIdentifyCount();

    // Touching a file: it alone is read again, and its new header is seen.
    world.sandbox.folder().write("alpha1\\hero.chr", charsheetText("Alpha", "Hero renamed"));
    HANDLE h = CreateFileA(world.sandbox.folder().file("alpha1\\hero.chr").c_str(), FILE_WRITE_ATTRIBUTES, 0, nullptr,
                           OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    // The time is set explicitly, because a rewrite this soon after the first could leave a time
    // too close to the old one to count as a change. The fields are the low and then the high
    // half.
    FILETIME later = {0x10000000u, 0x01D00000u};
    SetFileTime(h, nullptr, nullptr, &later);
    CloseHandle(h);
    EXPECT_EQ(world.fill("Alpha", "*.chr", KIND_CHARSHEET), (Rows{"hero.chr=Hero renamed", "rogue.chr=Rogue"}));
    // The two reads are the changed sheet in alpha1 and the shadowed one in alpha2, while
    // rogue.chr still comes from the cache.
    EXPECT_EQ(fileTypeIdentifyCount(), cold + 2);

    // Deleting a file removes it at the next refresh of its pattern, not of another one.
    ASSERT_TRUE(DeleteFileA(world.sandbox.folder().file("alpha2\\rogue.chr").c_str()));
    world.fill("Alpha", "*.cds", KIND_DATASHEET);
    // A null buffer of size 0 asks merely whether the file has an entry.
    EXPECT_TRUE(getCachedFileGameSystem("alpha2\\rogue.chr", nullptr, 0));
    EXPECT_EQ(world.fill("Alpha", "*.chr", KIND_CHARSHEET), (Rows{"hero.chr=Hero renamed"}));
    EXPECT_FALSE(getCachedFileGameSystem("alpha2\\rogue.chr", nullptr, 0));

    freeFileTypeCache();
    EXPECT_EQ(fileTypeCacheHead(), nullptr);
    EXPECT_FALSE(getCachedFileGameSystem("alpha1\\hero.chr", nullptr, 0));
}

TEST(FileTypeCache, DescriptionFollowsOnlyPointersOfTheCache)
{
    CacheWorld world;
    ASSERT_EQ(world.fill("Alpha", "*.cds", KIND_DATASHEET).size(), 1u);
    // Row -1, which a list box reports when nothing is selected, gives an empty text and no
    // message.
    EXPECT_EQ(getFileTypeListDescription(world.box, 0, -1), "");
    // An entry whose data was never a cache entry, and one whose entry was freed.
    int stray = (int)SendMessageA(world.box, LB_ADDSTRING, 0, (LPARAM) "stray");
    // Readable memory that is no cache entry. Being static, it keeps its address while the row
    // refers to it.
    static int notAnEntry = 7;
    SendMessageA(world.box, LB_SETITEMDATA, stray, (LPARAM)&notAnEntry);
    {
        DialogSeam seam;
        seam.expectMessage("filetype").press(IDOK);
        EXPECT_EQ(getFileTypeListDescription(world.box, 0, stray), "");
    }
    EXPECT_EQ(getFileTypeListInfo(world.box, 0, stray), nullptr);
    // The box is unsorted and has gained a stray row, so the row is found by its name; -1 makes
    // the search cover the whole list.
    int row = (int)SendMessageA(world.box, LB_FINDSTRINGEXACT, (WPARAM)-1, (LPARAM) "core.cds");
    EXPECT_EQ(getFileTypeListDescription(world.box, 0, row), "Core rules");
    // The row keeps the address of a freed entry. The lookup therefore has to search the cache for
    // that address before reading through it.
    freeFileTypeCache();
    {
        DialogSeam seam;
        seam.expectMessage("377").press(IDOK);
        EXPECT_EQ(getFileTypeListDescription(world.box, 0, row), "");
    }
}

namespace {

// Conversion scripts here name their source and destination on their first line.
bool readTestScriptHeader(const char* path, char* gameSystem, int capacity, FileInfo** info)
{
    // For "Alpha->Beta" the arrow is at 5 and the line ends at 11, so the source is the first five
    // characters and the destination has 11 - 5 - 2 = 4 characters from position 7. Without an
    // arrow the reader returns false and leaves its outputs alone.
    std::string text = readWholeFile(path);
    size_t arrow = text.find("->");
    if (arrow == std::string::npos)
        return false;
    std::string from = text.substr(0, arrow), to = text.substr(arrow + 2, text.find('\n') - arrow - 2);
    lstrcpynA(gameSystem, from.c_str(), capacity);
    // The caller may pass null when it wants just the game system; otherwise it receives an object
    // made with new and takes it over.
    if (info) {
        *info = new FileInfo();
        lstrcpynA((*info)->gameSystem, from.c_str(), sizeof(*info)->gameSystem);
        lstrcpynA((*info)->secondGameSystem, to.c_str(), sizeof(*info)->secondGameSystem);
        (*info)->description = from + " to " + to;
    }
    return true;
}

}   // namespace

TEST(FileTypeCache, ScriptsByDestinationGameSystem)
{
    CacheWorld world;
    ScriptHeaderReader saved = scriptHeaderReader;
    scriptHeaderReader = readTestScriptHeader;
    world.sandbox.folder().write("alpha1\\up.cnv", "Alpha->Beta\n");
    world.sandbox.folder().write("alpha2\\side.cnv", "Alpha->Gamma\n");
    world.sandbox.folder().write("gamma.cnv", "Gamma->Beta\n");
    world.sandbox.folder().write("junk.cnv", "no header\n");
    SendMessageA(world.box, LB_RESETCONTENT, 0, 0);
    // Both ends must match: side.cnv has the right source but goes to Gamma, and gamma.cnv has the
    // right destination but starts from Gamma, which leaves up.cnv.
    fillFileTypeList(world.box, 0, "Alpha", "Beta", "*.cnv", KIND_SCRIPT);
    ASSERT_EQ(SendMessageA(world.box, LB_GETCOUNT, 0, 0), 1);
    EXPECT_EQ(getFileTypeListDescription(world.box, 0, 0), "Alpha to Beta");
    // With neither end given every script is listed, and junk.cnv appears too, with an empty
    // description because its header could not be read.
    EXPECT_EQ(world.fill(nullptr, "*.cnv", KIND_SCRIPT),
              (Rows{"gamma.cnv=Gamma to Beta", "junk.cnv=", "side.cnv=Alpha to Gamma", "up.cnv=Alpha to Beta"}));
    scriptHeaderReader = saved;
}

TEST(FileTypeCache, NameTests)
{
    struct Case {
        const char* name;
        bool list;
    } cases[] = {
        {"party.clist", true}, {"PARTY.GROUP", true}, {"party.chr", false}, {"clist", false}, {"", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The dot belongs to the ending, so the bare word "clist" is not a list file, while upper
        // case makes no difference.
        EXPECT_EQ(isCharacterListFile(c.name), c.list);
    }
    EXPECT_TRUE(endsWithNoCase("Sheet.CHR", ".chr"));
    // A text shorter than the ending must be refused before the comparison, which would otherwise
    // start in front of the text. Null counts as no match.
    EXPECT_FALSE(endsWithNoCase("r", ".chr"));
    EXPECT_FALSE(endsWithNoCase(nullptr, ".chr"));
}
