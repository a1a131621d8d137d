// The one way the application asks the user for a folder: the shell's folder browser,
// started at the folder already entered.
#pragma once
#include <windows.h>
#include <shlobj.h>

// The path buffer holds at least MAX_PATH characters: on entry the folder to start at,
// on success the chosen folder's full path. Returns 1 when a folder with a file-system
// path was chosen; 0 on cancel, and 0 for a folder without one (the buffer then holds
// the browser's display name of it).
int browseForFolder(HWND owner, const char* title, char* path);

// The browser is a modal shell window outside runModalDialog, so tests set this hook to
// answer it: called in place of SHBrowseForFolder with the prepared information, it
// returns the chosen item (allocated by the shell's allocator) or null for cancel.
// Production code leaves it null.
using FolderBrowserHook = PIDLIST_ABSOLUTE (*)(BROWSEINFOA* info);
extern FolderBrowserHook folderBrowserHook;
