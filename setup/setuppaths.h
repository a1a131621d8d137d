// Paths of the installer: joining a directory and a name, and the longest path the
// platform's file functions take.
#pragma once
#include <windows.h>

#include <string>

// The longest path a file of the installation may have.
const size_t kMaxInstallPath = MAX_PATH - 1;

// The directory, a '\' and the name; no '\' is added when the directory already ends
// with one.
std::string makeFilePath(const std::string& directory, const std::string& name);

// True when the path is at most kMaxInstallPath long; else says so (owned by `owner`):
// a longer path would be cut and the file installed or logged under another name.
bool checkPathLength(HWND owner, const std::string& path);
