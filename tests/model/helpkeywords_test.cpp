// Whether help files have keywords: the keyword index of WinHelp files built here byte
// by byte, help descriptions and HTML Help files, and the keyword lookups expressions
// make for a sheet and the items of its data sheets, never showing a message.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "model/datafileentry.h"
#include "model/gamesystem.h"
#include "model/helpkeywords.h"
#include "model/itemfind.h"
#include "services/helpindex.h"
#include "support/dialogseam.h"
#include "support/filetestutil.h"

namespace {

// Little-endian bytes of a WinHelp file.
struct Bytes {
    std::string data;
    void u16(unsigned v)
    {
        data += static_cast<char>(v & 0xFF);
        data += static_cast<char>((v >> 8) & 0xFF);
    }
    void u32(unsigned long v)
    {
        u16(v & 0xFFFF);
        u16((v >> 16) & 0xFFFF);
    }
    void text(const std::string& s)
    {
        data += s;
        data += '\0';
    }
};

constexpr unsigned kPageSize = 64;

struct Entry {
    std::string key;
    unsigned long value;
};

// A page of `kPageSize` bytes: leaf pages of a directory (name, offset) or of keywords
// (keyword, count, data offset), or an index page (key, child).
std::string page(bool leaf, bool keywords, short previous, const std::vector<Entry>& entries)
{
    Bytes b;
    b.u16(0);
    b.u16(static_cast<unsigned>(entries.size()));
    b.u16(static_cast<unsigned short>(previous));
    if (leaf)
        b.u16(0xFFFF);
    for (const Entry& e : entries) {
        b.text(e.key);
        if (!leaf) {
            b.u16(e.value);
        } else if (keywords) {
            b.u16(e.value);
            b.u32(0);
        } else {
            b.u32(e.value);
        }
    }
    b.data.resize(kPageSize, '\0');
    return b.data;
}

// The 47 bytes before a tree's pages.
std::string treeHeader(short root, short pages, short levels)
{
    Bytes b;
    b.u32(0);
    b.u32(0);
    b.data += '\0';
    b.u16(0x293B);
    b.u16(0);
    b.u16(kPageSize);
    b.data += std::string(16, 'z');
    b.u16(0);
    b.u16(0);
    b.u16(static_cast<unsigned short>(root));
    b.u16(0xFFFF);
    b.u16(static_cast<unsigned short>(pages));
    b.u16(static_cast<unsigned short>(levels));
    b.u32(0);
    return b.data;
}

// A WinHelp file whose keyword tree has an index page over two leaves, or (with
// `oneLevel`) a single leaf.
std::string winHelpFile(bool oneLevel = false)
{
    const unsigned long directoryAt = 16;
    const unsigned long keywordsAt = directoryAt + 47 + kPageSize;
    Bytes b;
    b.u32(0x00035F3F);
    b.u32(directoryAt);
    b.u32(0);
    b.u32(0);
    b.data += treeHeader(0, 1, 1);
    b.data += page(true, false, -1, {{"|KWBTREE", keywordsAt}, {"|SYSTEM", 9999}});
    if (oneLevel) {
        b.data += treeHeader(0, 1, 1);
        b.data += page(true, true, -1, {{"Broadsword", 2}, {"Mace", 1}});
    } else {
        b.data += treeHeader(0, 3, 2);
        b.data += page(false, true, 1, {{"M", 2}});
        b.data += page(true, true, -1, {{"Broadsword", 2}, {"Lance", 0}});
        b.data += page(true, true, -1, {{"Mace", 1}, {"Weapons: Broadsword", 3}});
    }
    return b.data;
}

TEST(HelpIndexTest, WinHelpKeywords)
{
    TempFolder folder;
    folder.write("two.hlp", winHelpFile());
    folder.write("one.hlp", winHelpFile(true));
    struct Case {
        const char* keyword;
        int two;   // answer of the two-level file
        int one;   // of the one-level file
    };
    const Case cases[] = {
        {"Broadsword", 2, 2}, {"BROADSWORD", 2, 2}, {"broad", -1, -1},    {"Lance", 0, -1},
        {"Mace", 1, 1},       {"Ma", -1, -1},       {"Aardvark", -1, -1}, {"Weapons: Broadsword", 3, -1},
        {"Zebra", -1, -1},
    };
    HelpIndex two, one;
    ASSERT_EQ(two.open(folder.file("two.hlp").c_str()), 1);
    ASSERT_EQ(one.open(folder.file("one.hlp").c_str()), 1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keyword);
        EXPECT_EQ(two.hasKeyword(c.keyword), c.two);
        EXPECT_EQ(one.hasKeyword(c.keyword), c.one);
    }
    // Held: a second opening is refused until closed.
    EXPECT_EQ(two.open(folder.file("one.hlp").c_str()), 0);
    two.close();
    EXPECT_EQ(two.open(folder.file("one.hlp").c_str()), 1);
}

TEST(HelpIndexTest, DamagedFilesAreRefused)
{
    TempFolder folder;
    std::string good = winHelpFile();
    std::string badMagic = good;
    badMagic[0] = 'X';
    std::string noKeywords = good;
    noKeywords.replace(noKeywords.find("|KWBTREE"), 8, "|ZZZZZZZ");
    std::string cut = good.substr(0, good.size() - kPageSize);   // the last leaf is missing
    folder.write("magic.hlp", badMagic);
    folder.write("nokw.hlp", noKeywords);
    folder.write("cut.hlp", cut);
    folder.write("short.hlp", good.substr(0, 10));

    for (const char* name : {"magic.hlp", "nokw.hlp", "short.hlp", "missing.hlp"}) {
        SCOPED_TRACE(name);
        HelpIndex index;
        EXPECT_EQ(index.open(folder.file(name).c_str()), 0);
        EXPECT_EQ(index.hasKeyword("Mace"), -1);
        // A failed opening still holds the file until closed.
        if (strcmp(name, "missing.hlp") != 0) {
            EXPECT_EQ(index.open(folder.file("cut.hlp").c_str()), 0);
        }
    }
    HelpIndex index;
    ASSERT_EQ(index.open(folder.file("cut.hlp").c_str()), 1);
    EXPECT_EQ(index.hasKeyword("Broadsword"), 2);
    EXPECT_EQ(index.hasKeyword("Mace"), -1);   // its page cannot be read
}

TEST(HelpIndexTest, DescriptionsAndHtmlHelp)
{
    TempFolder folder;
    folder.write("guide.help", "[Index]\r\nBroadsword=sword.html\r\nEmpty=\r\n");
    folder.write("guide.chm", "anything");
    HelpIndex description, html;
    ASSERT_EQ(description.open(folder.file("guide.help").c_str()), 1);
    EXPECT_EQ(description.hasKeyword("broadsword"), 1);
    EXPECT_EQ(description.hasKeyword("Empty"), -1);
    EXPECT_EQ(description.hasKeyword("Mace"), -1);
    ASSERT_EQ(html.open(folder.file("guide.chm").c_str()), 1);
    EXPECT_EQ(html.hasKeyword("whatever at all"), 1);
    HelpIndex missing;
    EXPECT_EQ(missing.open(folder.file("none.help").c_str()), 0);
}

// A game system with a category "Weapons" whose Broadsword came from a data sheet with
// a help file of its own, and a sheet of that game system.
class SheetHelp : public testing::Test {
protected:
    void SetUp() override
    {
        freeGameSystems();
        gs = findGameSystem("Helpers", &gameSystems);
        auto* category = static_cast<Category*>(calloc(1, sizeof(Category)));
        strcpy(category->name, "Weapons");
        category->items = newItem(ITEM_ORDINARY);
        category->items->name = strdup("Broadsword");
        category->items->dataSheetId = 7;
        gs->categories = category;
        DataFileEntry* source = newDataFileEntry("arms.cds");
        source->dataSheetId = 7;
        strcpy(source->help, "arms.help");
        gs->dataSheets = source;
        sheet.gameSystem = gs;
        strcpy(sheet.help, "sheet.hlp");
        strcpy(sheet.sheetType, "Fighter");
        // The sheet's own file knows Broadsword and Mace, not "Weapons: Broadsword".
        sandbox.folder().write("sheet.hlp", winHelpFile(true));
    }
    void TearDown() override { freeGameSystems(); }
    // Each index is a file of a new name: the profile reader may keep a file it read
    // last while its time stamp has not moved on.
    void armsIndex(const std::string& keys)
    {
        std::string name = "arms" + std::to_string(++indexFiles) + ".help";
        sandbox.folder().write(name, "[Index]\r\n" + keys);
        strcpy(gs->dataSheets->help, name.c_str());
    }
    const char* armsFile() const { return gs->dataSheets->help; }

    SettingsSandbox sandbox;
    DialogSeam seam;   // no message may be shown
    GameSystem* gs = nullptr;
    Sheet sheet{};
    int indexFiles = 0;
};

TEST_F(SheetHelp, ItemKeywordsTryTheDataSheetsHelpFirst)
{
    struct Case {
        const char* armsKeys;
        const char* sheetType;
        const char* keyword;
        bool expected;
    };
    const Case cases[] = {
        {"Weapons: Fighter: Broadsword=a\r\n", "Fighter", "Weapons: Broadsword", true},
        {"Weapons: Fighter: Broadsword=a\r\n", "Fighter", "Weapons:   Broadsword  ", true},
        {"Weapons: Broadsword=a\r\n", "Fighter", "Weapons: Broadsword", true},
        {"Broadsword=a\r\n", "Fighter", "Weapons: Broadsword", true},
        // An empty sheet type skips the three-part key.
        {"Weapons: Fighter: Broadsword=a\r\n", "", "Weapons: Broadsword", false},
        {"Weapons: Fighter: Broadsword=a\r\n", "Fighter", "Weapons: Halberd", false},
        {"Other=a\r\n", "Fighter", "Weapons: Broadsword", false},
        // The category name is taken exactly as written before the colon.
        {"Broadsword=a\r\n", "Fighter", "Armour: Broadsword", false},
        // No colon: the sheet's file only.
        {"Pike=a\r\n", "Fighter", "mace", true},
        {"Lance=a\r\n", "Fighter", "Lance", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.keyword) + " / " + c.armsKeys);
        armsIndex(c.armsKeys);
        strcpy(sheet.sheetType, c.sheetType);
        EXPECT_EQ(isSheetHelpKeywordAvailable(&sheet, c.keyword), c.expected);
    }
    // Not in the data sheet's file: the whole text in the sheet's own file.
    sandbox.folder().write("sheet.hlp", winHelpFile());
    armsIndex("Other=a\r\n");
    EXPECT_TRUE(isSheetHelpKeywordAvailable(&sheet, "Weapons: Broadsword"));
    sandbox.folder().write("sheet.hlp", "not a help file");
    EXPECT_FALSE(isSheetHelpKeywordAvailable(&sheet, "Weapons: Broadsword"));
}

TEST_F(SheetHelp, MissingFilesAnswerFalseQuietly)
{
    // A data sheet without a help file of its own: the sheet's file serves.
    gs->dataSheets->help[0] = '\0';
    EXPECT_TRUE(isSheetHelpKeywordAvailable(&sheet, "Weapons: Broadsword"));
    sheet.help[0] = '\0';
    EXPECT_FALSE(isSheetHelpKeywordAvailable(&sheet, "Weapons: Broadsword"));
    EXPECT_FALSE(isSheetHelpKeywordAvailable(&sheet, "Mace"));
    // A help file that is nowhere: no "Help Not Found" question from inside an evaluation.
    strcpy(sheet.help, "gone.hlp");
    EXPECT_FALSE(isSheetHelpKeywordAvailable(&sheet, "Mace"));
    strcpy(sheet.help, "gone.help");
    EXPECT_FALSE(isSheetHelpKeywordAvailable(&sheet, "Mace"));
    EXPECT_FALSE(isSheetHelpKeywordAvailable(nullptr, "Mace"));
    EXPECT_TRUE(seam.messages().empty());
    // The macro editor's category form.
    armsIndex("Broadsword=a\r\n");
    EXPECT_TRUE(isHelpKeywordAvailable(nullptr, armsFile(), "Macro", "Broadsword"));
    armsIndex("Macro: Broadsword=a\r\n");
    EXPECT_TRUE(isHelpKeywordAvailable(nullptr, armsFile(), "Macro", "Broadsword"));
    EXPECT_FALSE(isHelpKeywordAvailable(nullptr, armsFile(), nullptr, "Broadsword"));
}

}   // namespace
