// The recent-file list: up to eight full paths, most recent first, kept from start-up to
// exit and stored as "File0" to "File7" of the settings section "Recent Files". The File
// menus show them as commands IDM_RECENT_FILE_FIRST + index.
#pragma once
#include <windows.h>

#include <string>
#include <vector>

constexpr int kMaxRecentFiles = 8;

// The list, most recent first.
const std::vector<std::string>& recentFiles();

// Moves the path to the front: an entry equal to it without regard to case moves and
// keeps the letter case it was stored with; otherwise the path is inserted, the oldest
// dropped when eight are kept. An empty path is ignored.
void addRecentFile(const std::string& path);

// Reads "File0" to "File7", skipping empty ones, in place of the list.
void loadRecentFiles();
// Writes the list to "File0" upwards and empties it; values beyond its length stay.
void saveRecentFiles();

// The text a menu shows for a path: relative to the current directory when it lies
// below it, every '&' doubled, shortened to a third of the screen's width.
std::string recentFileMenuText(HWND owner, const std::string& path);
// Inserts the list's items ("&1 path" with IDM_RECENT_FILE_FIRST, ...) into the popup
// from the position on.
void appendRecentFileItems(HWND owner, HMENU popup, int position);
// In the menu's first popup, replaces the recent-file items (ids 1061 to 1070) by the
// list's, or by a grey "Recent Files" when the list is empty.
void updateRecentFilesMenu(HWND owner, HMENU menu);
// The list as a popup at the position of the last message's mouse position, owned by the
// frame; the chosen command goes to the frame.
void showRecentFilesPopup(HWND frame);
