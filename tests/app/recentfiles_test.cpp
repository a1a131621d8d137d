/*
 * Tests the list of recently used files, how it is kept in the settings and shown in the File
 * menu, and the shortening of long paths. The list is state shared by the whole program:
 * addRecentFile puts a path at its front, saveRecentFiles writes it out and empties it, and
 * loadRecentFiles reads it back. The fixture therefore loads before each test and saves after it,
 * inside a settings sandbox. The menu tests work on a menu without a window.
 */
#include <gtest/gtest.h>

#include <string>

#include "resources/resource.h"
#include "services/settings.h"
#include "support/filetestutil.h"
#include "windows/frame/recentfiles.h"
#include "windows/frame/shortenpath.h"

namespace {

// Starts each test from an empty list and leaves none behind.
class RecentFiles : public testing::Test {
protected:
    void SetUp() override { loadRecentFiles(); }
    void TearDown() override { saveRecentFiles(); }
    // A member, so it is set up before SetUp loads and lasts until TearDown has saved; both work
    // inside the sandbox.
    SettingsSandbox sandbox;
};

std::string menuText(HMENU menu, int position)
{
    char text[300] = "";
    GetMenuStringA(menu, (UINT)position, text, sizeof text, MF_BYPOSITION);
    return text;
}

// Nine paths go in and s1, the first added, has to make room.
TEST_F(RecentFiles, KeepsEightMostRecentFirst)
{
    for (int i = 1; i <= 9; i++)
        addRecentFile("C:\\Sheets\\s" + std::to_string(i) + ".chr");
    ASSERT_EQ(recentFiles().size(), 8u);
    EXPECT_EQ(recentFiles().front(), "C:\\Sheets\\s9.chr");
    EXPECT_EQ(recentFiles().back(), "C:\\Sheets\\s2.chr") << "the oldest is dropped";
}

// Paths are compared without regard to case. Adding X.CHR finds x.chr, moves it ahead of y.chr and
// keeps the spelling already stored; the empty path is ignored.
TEST_F(RecentFiles, APathAlreadyThereMovesToTheFrontWithItsOwnCase)
{
    addRecentFile("c:\\a\\x.chr");
    addRecentFile("c:\\a\\y.chr");
    addRecentFile("C:\\A\\X.CHR");
    addRecentFile("");
    ASSERT_EQ(recentFiles().size(), 2u);
    EXPECT_EQ(recentFiles()[0], "c:\\a\\x.chr");
    EXPECT_EQ(recentFiles()[1], "c:\\a\\y.chr");
}

// Emptying File2 loses neither saved path, and File5 is still read, so a gap does not end the
// loading.
TEST_F(RecentFiles, SavedAndLoadedSkippingEmptyValues)
{
    addRecentFile("C:\\one.chr");
    addRecentFile("C:\\two.chr");
    saveRecentFiles();
    // Saving also empties the list, so what is found later must come from the settings.
    EXPECT_TRUE(recentFiles().empty());

    HKEY key = openSettingsKey();
    writeSettingString(key, "Recent Files", "File2", "");
    writeSettingString(key, "Recent Files", "File5", "C:\\five.chr");
    closeSettingsKey(key);
    loadRecentFiles();
    ASSERT_EQ(recentFiles().size(), 3u);
    EXPECT_EQ(recentFiles()[0], "C:\\two.chr");
    EXPECT_EQ(recentFiles()[1], "C:\\one.chr");
    EXPECT_EQ(recentFiles()[2], "C:\\five.chr");
}

TEST_F(RecentFiles, TheFileMenuShowsTheListOrAGreyPlaceholder)
{
    HMENU menu = LoadMenuA(GetModuleHandleA(nullptr), "KTX");
    ASSERT_NE(menu, nullptr);
    HMENU file = GetSubMenu(menu, 0);
    int count = GetMenuItemCount(file);

    updateRecentFilesMenu(nullptr, menu);
    EXPECT_EQ(GetMenuItemCount(file), count);
    EXPECT_TRUE(GetMenuState(file, IDM_RECENT_FILES, MF_BYCOMMAND) & MF_GRAYED);

    addRecentFile("C:\\Far\\Away\\b&w.chr");
    addRecentFile("C:\\Far\\a.chr");
    updateRecentFilesMenu(nullptr, menu);
    // Two entries come and the placeholder goes: count - 1 + 2.
    EXPECT_EQ(GetMenuItemCount(file), count + 1) << "the placeholder gives way to two entries";
    // GetMenuState answers (UINT)-1 for an item that does not exist.
    EXPECT_EQ(GetMenuState(file, IDM_RECENT_FILES, MF_BYCOMMAND), (UINT)-1);
    int first = -1;
    for (int i = 0; i < GetMenuItemCount(file); i++)
        if (GetMenuItemID(file, i) == IDM_RECENT_FILE_FIRST)
            first = i;
    ASSERT_GE(first, 0);
    EXPECT_EQ(GetMenuItemID(file, first + 1), (UINT)IDM_RECENT_FILE_FIRST + 1);
    EXPECT_EQ(menuText(file, first), "&1 C:\\Far\\a.chr");
    // A single ampersand in a menu text would underline the next letter instead of being shown.
    EXPECT_EQ(menuText(file, first + 1), "&2 C:\\Far\\Away\\b&&w.chr") << "an ampersand is doubled";

    updateRecentFilesMenu(nullptr, menu);
    EXPECT_EQ(GetMenuItemCount(file), count + 1) << "updating again replaces the items";
    DestroyMenu(menu);
}

// The current directory belongs to the whole process. It is put back before the TempFolder is
// destroyed, since Windows does not remove a directory that is in use as the current one.
TEST_F(RecentFiles, FilesBelowTheCurrentDirectoryAreShownRelative)
{
    TempFolder folder;
    char saved[MAX_PATH];
    GetCurrentDirectoryA(sizeof saved, saved);
    SetCurrentDirectoryA(folder.path().c_str());
    EXPECT_EQ(recentFileMenuText(nullptr, folder.path() + "\\Crew\\wren.chr"), "Crew\\wren.chr");
    EXPECT_EQ(recentFileMenuText(nullptr, "Q:\\elsewhere\\wren.chr"), "Q:\\elsewhere\\wren.chr");
    SetCurrentDirectoryA(saved);
}

TEST(ShortenPath, DropsDirectoriesFromTheEndUntilTheTextFits)
{
    HDC dc = CreateCompatibleDC(nullptr);
    auto width = [&](const std::string& text) {
        SIZE size;
        GetTextExtentPoint32A(dc, text.c_str(), (int)text.size(), &size);
        return (int)size.cx;
    };
    // The limit in each row is the measured width of its first text, so the test holds for
    // whatever font the DC has. At the width of "C:\Games\...\wren.chr" the longer form with
    // Glasswater no longer fits, so Crews and Glasswater are both dropped.
    const std::string path = "C:\\Games\\Glasswater\\Crews\\wren.chr";
    struct Row {
        std::string fits, expected;
    } rows[] = {
        {path, path},
        {"C:\\Games\\Glasswater\\...\\wren.chr", "C:\\Games\\Glasswater\\...\\wren.chr"},
        {"C:\\Games\\...\\wren.chr", "C:\\Games\\...\\wren.chr"},
        {"x", "\\...\\wren.chr"},   // nothing fits: the last form tried
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.fits);
        EXPECT_EQ(shortenPath(dc, width(row.fits), path), row.expected);
    }
    EXPECT_EQ(shortenPath(dc, 1, "name.chr"), "name.chr") << "no directory to drop";
    DeleteDC(dc);
}

}   // namespace
