/*
 * Exercises the lookup of Windows shell folders and the creation of shortcuts against the live
 * shell and real files. A folder id that the shell rejects forces the fallback from the user's
 * Favorites to a folder of that name under the source directory, which a sandbox supplies, so the
 * links land there. Error boxes are answered by a dialog seam, which is told of a message before
 * the call that raises it.
 */
#include <gtest/gtest.h>

#include <windows.h>
#include <objbase.h>
#include <shlobj.h>

#include <string>

#include "model/searchpath.h"
#include "services/shellfolders.h"
#include "support/dialogseam.h"
#include "support/filetestutil.h"

namespace {

// A folder id the shell does not know.
const int kUnknownFolder = 0x7E;

// Makes the favourites fall back to the source directory's folder while alive.
struct NoFavoritesFolder {
    NoFavoritesFolder() { shellFolders().setFavoritesFolderId(kUnknownFolder); }
    // The id lives in the shared shellFolders() object, so without this reset later tests would
    // inherit the unknown one.
    ~NoFavoritesFolder() { shellFolders().setFavoritesFolderId(CSIDL_FAVORITES); }
};

// The target a shortcut file points at.
std::string shortcutTarget(const std::string& linkPath)
{
    IShellLinkA* link = nullptr;
    // Needs COM initialised on the calling thread. Failures come back as bracketed text, which
    // can't equal a path, so the caller's comparison fails with a readable reason.
    if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkA,
                                reinterpret_cast<void**>(&link))))
        return "<no link object>";
    std::string result = "<unreadable>";
    IPersistFile* file = nullptr;
    WCHAR wide[MAX_PATH];
    MultiByteToWideChar(CP_ACP, 0, linkPath.c_str(), -1, wide, MAX_PATH);
    if (SUCCEEDED(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file))) &&
        SUCCEEDED(file->Load(wide, STGM_READ))) {
        char path[MAX_PATH] = "";
        if (SUCCEEDED(link->GetPath(path, sizeof path, nullptr, 0)))
            result = path;
    }
    // A successful QueryInterface gives file its own reference, to be released apart from link's;
    // the pointer is still null if that query failed.
    if (file)
        file->Release();
    link->Release();
    return result;
}

}   // namespace

TEST(ShellFolders, SpecialFoldersHaveTheirPaths)
{
    std::string path;
    ASSERT_TRUE(shellFolders().getSpecialFolder(nullptr, CSIDL_PERSONAL, path));
    EXPECT_FALSE(path.empty());
    EXPECT_NE(GetFileAttributesA(path.c_str()), INVALID_FILE_ATTRIBUTES);

    DialogSeam seam;
    seam.expectMessage("Unable to get special folder location").press(IDOK);
    EXPECT_FALSE(shellFolders().getSpecialFolder(nullptr, kUnknownFolder, path));
    // path still held the result of the first lookup, so this shows that a failed one empties its
    // output.
    EXPECT_TRUE(path.empty());
    ASSERT_EQ(seam.messages().size(), 1u);
    EXPECT_EQ(seam.messages()[0].title, "Error");
}

TEST(ShellFolders, FavoritesFallBackToTheSourceDirectory)
{
    SettingsSandbox box;
    NoFavoritesFolder noFavorites;
    DialogSeam seam;
    seam.expectMessage("Unable to get special folder location").press(IDOK);
    std::string path;
    EXPECT_TRUE(shellFolders().getFavoritesFolder(nullptr, path));
    EXPECT_EQ(path, box.folder().file("Favorites"));
    EXPECT_TRUE(box.folder().exists("Favorites"));
    EXPECT_EQ(seam.pending(), 0u);

    // Something of that name that is not a folder still counts.
    SettingsSandbox other;
    // The newer sandbox now supplies the source directory, so the second lookup resolves below it
    // and not below box.
    other.folder().write("Favorites", "a file");
    seam.expectMessage("Unable to get special folder location").press(IDOK);
    EXPECT_TRUE(shellFolders().getFavoritesFolder(nullptr, path));
    EXPECT_EQ(path, other.folder().file("Favorites"));
}

TEST(ShellFolders, ShortcutsTakeTheFirstFreeName)
{
    SettingsSandbox box;
    NoFavoritesFolder noFavorites;
    box.folder().write("data/hero.chr", "x");
    std::string target = box.folder().path() + "/data/hero.chr";

    DialogSeam seam;
    // Links from earlier passes stay on disk: the third pass finds hero.lnk and hero (1).lnk taken
    // and moves on to hero (2).lnk.
    const char* names[] = {"hero.lnk", "hero (1).lnk", "hero (2).lnk"};
    for (const char* name : names) {
        SCOPED_TRACE(name);
        // Each time the user is told once that there is no Favorites folder.
        seam.expectMessage("Unable to get special folder location").press(IDOK);
        EXPECT_TRUE(shellFolders().createShortcut(nullptr, "hero", target.c_str()));
        EXPECT_EQ(seam.pending(), 0u);
        std::string link = box.folder().file(std::string("Favorites\\") + name);
        ASSERT_TRUE(box.folder().exists(std::string("Favorites\\") + name));
        // The target's '/' became '\'.
        EXPECT_EQ(lstrcmpiA(shortcutTarget(link).c_str(), box.folder().file("data\\hero.chr").c_str()), 0);
    }
    EXPECT_FALSE(box.folder().exists("Favorites\\hero (3).lnk"));
    EXPECT_EQ(seam.messages().size(), 3u);
}
