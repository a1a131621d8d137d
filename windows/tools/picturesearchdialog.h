// The Picture Search dialog, the picture library's window: keyword searches over the
// description files of the library directory, a preview of each match, keyword edits
// written back on closing, and its Options dialog (library directory, allowing changes,
// scanning for pictures no description lists yet).
#pragma once
#include <windows.h>

#include <string>
#include <vector>

struct Sheet;
struct DlgItem;

// Runs the dialog modally. With a sheet and a picture field, OK puts the chosen picture
// into the field (the sheet marked changed); without them the dialog only shows
// pictures. When it ends with "Browse...", Browse Picture Library follows with the same
// sheet, owner and field.
void searchPictureLibrary(Sheet* sheet, HWND owner, DlgItem* item);
// The dialog without a sheet and field.
void showPictureLibrary(HWND owner);

// Adds the path, relative to `root`, of every picture file (.jpg, .jpeg, .gif, .png,
// .bmp, case ignored) in `folder` and its sub-folders. Returns 1.
int scanPictureFolder(const char* root, const char* folder, std::vector<std::string>& paths);
