// The picture library's shared parts: the library directory (the setting "Directory" of
// "Picture Library"), the folder picker that sets it, putting a picture file into a
// picture field, and the Browse Picture Library open-file dialog with its preview.
#pragma once
#include <windows.h>

#include <string>

struct Sheet;
struct DlgItem;

// The library directory of the run, at most 260 characters.
extern std::string pictureLibraryDirectory;

// Reads the directory from its setting; the default is its present value or, while that
// is empty, the folder "Pictures" of the source directory.
void refreshPictureLibraryDirectory();

// The folder picker "Select the Picture Library Directory." starting at `folder` (a
// buffer of MAX_PATH characters, which gets the chosen folder). On OK the folder becomes
// the library directory and its setting: 1. Cancel: 0.
int browseForLibraryDirectory(HWND owner, char* folder);

// Reads the picture file into the field: on success the old picture is freed, the field
// redrawn and the sheet marked changed (1); a file that cannot be read leaves the field
// as it was after "Cannot read image file '%s'" (0).
int replaceItemPicture(Sheet* sheet, DlgItem* item, const char* path);

// The open-file dialog "Browse Picture Library" over the library directory, with a
// preview of the selected file and a button that sets the directory. With a field, the
// chosen file replaces its picture; without one the dialog only shows pictures.
void browsePictureLibrary(Sheet* sheet, HWND owner, DlgItem* item);
