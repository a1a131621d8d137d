// Changes an installation makes beside copying: lines added to or removed from text
// files ([Append:file] sections), and obsolete files of earlier releases deleted
// ([Delete]).
#pragma once
#include <windows.h>

#include <string>
#include <vector>

// Applies every [Append:file] section in order: a line is added at the end unless an
// equal line is there, a line "!text" removes the first line equal to text; lines are
// compared trimmed and ignoring case, and the file's other lines stay as they were. The
// file is written to a temporary file that then replaces it, so a failed write leaves
// it unchanged. Each edited file is logged as installed. False, after message 54 (owned
// by `owner`), for the first file that cannot be read or written.
bool appendToFiles(HWND owner);

// The paths the delete list names inside the directory: an item without a separator is
// a name in the directory, one with a separator is expanded. Empty items, "." and "..",
// the directory itself and anything outside it are left out.
std::vector<std::string> obsoletePaths(HWND owner, const std::string& directory, const std::string& deleteList);

// Whether one of the listed obsolete files or directories exists.
bool anyFileToDelete(HWND owner, const std::string& directory, const std::string& deleteList);

// Deletes the listed files, and the listed directories through deleteDirectory.
// Failures are ignored.
void deleteOldFiles(HWND owner, const std::string& directory, const std::string& deleteList);

// Deletes the files directly in the directory (subdirectories stay), then the directory
// itself when nothing is left in it.
void deleteDirectory(const std::string& path);
