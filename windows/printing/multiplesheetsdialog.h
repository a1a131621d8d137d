// The dialogs that run one filter or print template over many character sheets at once:
// the Multiple Character Sheet Filter (File menu, Filter Character Sheets), in which the
// user collects sheet files, chooses a filter and one of five outputs and runs as often
// as wanted; and the group dialogs of the group window, which run the group's members
// once through one fixed output. Closing either keeps its choices in the settings for
// the next time.
#pragma once
#include <windows.h>

#include <string>
#include <vector>

// The Multiple Character Sheet Filter. With a filter path it opens on that filter in
// print-through-filter mode with Print on Same Page; with files they are listed first.
// Returns when the user closes it.
INT_PTR runMultipleSheetsDialog(HWND owner, const char* filterPath, const std::vector<std::string>* files);

// A group dialog over the files for `mode` (MULTI_PRINT_TEMPLATE, MULTI_PRINT_FILTER,
// MULTI_COPY; preview only with print through filter), starting from the filter or
// print template `path` when given. It ends after one run or Close.
INT_PTR runGroupSheetsDialog(HWND owner, int mode, const std::vector<std::string>& files, bool preview,
                             const char* path);

// The group dialog that saves the files through a filter into one file of the save type
// (1 text, 2 HTML, 3 RTF, 4 macro data sheet), the save dialog starting in
// `initialFolder` with `defaultName` offered (either may be null).
INT_PTR runGroupFilterSave(HWND owner, const std::vector<std::string>& files, const char* filterPath, int saveType,
                           const char* initialFolder, const char* defaultName);
