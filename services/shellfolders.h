// Shell special folders and shortcut files (*.lnk), used by the open dialog's panel to
// go to the user's Documents and Favorites folders and to add files to the favourites.
#pragma once
#include <windows.h>
#include <shlobj.h>

#include <string>

class ShellFolders {
public:
    // Initialises COM for the thread and takes the shell's allocator (none when the
    // shell does not give one).
    ShellFolders();
    // Releases the allocator and uninitialises COM.
    ~ShellFolders();
    ShellFolders(const ShellFolders&) = delete;
    ShellFolders& operator=(const ShellFolders&) = delete;

    // The special folder's path (at most 259 characters). False without an allocator,
    // when the shell does not know the folder (with the box "Unable to get special
    // folder location" owned by the window), or when it has no file-system path.
    bool getSpecialFolder(HWND owner, int csidl, std::string& path);
    // The user's Favorites folder; else the source directory's "Favorites" folder, true
    // when something of that name exists there or the folder can be created.
    bool getFavoritesFolder(HWND owner, std::string& path);
    // Saves a shortcut to the target in the favourites folder, under the first free name
    // of "%s.lnk", "%s (1).lnk", "%s (2).lnk" ... True when saved; failures are shown.
    bool createShortcut(HWND owner, const char* shortcutName, const char* targetPath);

    // The special folder asked for the favourites (CSIDL_FAVORITES). Tests point it at
    // a folder the shell does not know, so that the fallback is used.
    void setFavoritesFolderId(int csidl) { favoritesId_ = csidl; }

private:
    IMalloc* allocator_ = nullptr;
    bool comStarted_ = false;
    int favoritesId_ = CSIDL_FAVORITES;
};

// The program-wide object, made on first use and kept for the whole run.
ShellFolders& shellFolders();
