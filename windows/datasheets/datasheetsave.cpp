/*
 * Writes a data sheet to disk by way of a temporary file in the target's folder, which takes the
 * old file's place only after a complete write. Save hands an untitled sheet to Save As and asks
 * before a text file turns binary; Save As puts the chosen path and name into the sheet. Both end
 * in writeDataSheetFile, which takes its target from the sheet's path, so that must be set before
 * the call. The modified and untitled marks are cleared only on success.
 */
#include "windows/datasheets/datasheetsave.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "model/datasheetfile.h"
#include "model/datasheetload.h"
#include "model/datasheetloading.h"
#include "services/appstate.h"
#include "services/fileservices.h"
#include "services/messages.h"
#include "services/paths.h"
#include "services/strutil.h"

namespace {

constexpr int kSaveAsHelpContext = 152;
// The dialog expects pairs of strings ended by an empty one; the literal's own terminator supplies
// that last null.
constexpr char kDataSheetFilter[] = "Data Sheet\0*.cds\0";

// "ds" and six characters beside the target that no file has yet.
bool makeTempName(const char* drive, const char* dir, std::string& tempPath)
{
    // Five digits of the process id keep two running copies mostly apart, and the letter steps
    // past names in use. Process 123456 tries "dsa23456", then "dsb23456", and after "z" the
    // search gives up.
    unsigned id = (unsigned)GetCurrentProcessId() % 100000u;
    for (char letter = 'a'; letter <= 'z'; letter++) {
        char name[MAX_PATH];
        snprintf(name, sizeof name, "%s%sds%c%05u", drive, dir, letter, id);
        if (GetFileAttributesA(name) == INVALID_FILE_ATTRIBUTES) {
            tempPath = name;
            return true;
        }
    }
    return false;
}

// The folder of the path, without its trailing backslash unless it is a drive's root.
std::string folderOf(const char* path)
{
    char drive[_MAX_DRIVE], dir[_MAX_DIR];
    _splitpath(path, drive, dir, nullptr, nullptr);
    std::string folder = std::string(drive) + dir;
    // "C:\Sheets\" loses its last backslash, but "C:\" has just three characters and keeps it,
    // since "C:" alone would mean the drive's current folder.
    if (folder.size() > 3 && folder.back() == '\\')
        folder.pop_back();
    return folder;
}

// The comparison works as an exclusive or: a preference for binary gives text when inverted, and
// the other way round.
bool binaryWanted(bool invert) { return (appPreferences.binary != 0) != invert; }

}   // namespace

bool writeDataSheetFile(HWND window, Sheet* sheet, bool binary)
{
    char drive[_MAX_DRIVE], dir[_MAX_DIR], name[_MAX_FNAME], ext[_MAX_EXT];
    _splitpath(sheet->path, drive, dir, name, ext);
    std::string tempPath;
    HANDLE file = INVALID_HANDLE_VALUE;
    // CREATE_NEW fails if another program has made the file since the name was tested, so a
    // foreign file is never overwritten.
    if (makeTempName(drive, dir, tempPath))
        file = CreateFileA(tempPath.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        showMessageBox(window, "", MB_OK | MB_ICONEXCLAMATION, "Unable to create data sheet %s.", sheet->name);
        return false;
    }
    showBusyCursor(1);
    // The flag must be set before writing, yet the file on disk keeps its old form until the
    // replacement succeeds, so the old bit is kept for the failure path.
    DWORD keptBinary = sheet->flags & SHEET_BINARY;
    if (binary)
        sheet->flags |= SHEET_BINARY;
    else
        sheet->flags &= ~SHEET_BINARY;
    sheet->io.handle = file;
    sheet->io.fill = 0;
    sheet->io.line = 0;
    int failed = writeDataSheet(sheet);
    // The file is opened without sharing, so it has to be closed before it can be moved over the
    // target.
    sheet->io.handle = nullptr;
    CloseHandle(file);
    showBusyCursor(0);
    // A failed write never reaches the replacement, so the old file is not touched by it.
    if (failed || !replaceFileWithBackup(tempPath.c_str(), sheet->path, drive, dir, name)) {
        // the file on disk is still the old one, in its old form
        sheet->flags = (sheet->flags & ~SHEET_BINARY) | keptBinary;
        DeleteFileA(tempPath.c_str());
        return false;
    }
    SetWindowTextA(window, sheet->name);
    markSheetModified(sheet, 0);
    sheet->flags &= ~SHEET_UNTITLED;
    return true;
}

bool saveDataSheetAs(HWND window, Sheet* sheet, bool invertBinary)
{
    bool untitled = (sheet->flags & SHEET_UNTITLED) != 0;
    char file[MAX_PATH] = "";
    char title[MAX_PATH] = "";
    // An untitled sheet starts in the source directory with an empty name, any other in its own
    // folder with its present path filled in.
    std::string directory = untitled ? sourceDirectory : folderOf(sheet->path);
    if (!untitled) {
        copyBounded(file, sheet->path, sizeof file);
        copyBounded(title, sheet->name, sizeof title);
    }
    OPENFILENAMEA ofn = {};
    ofn.lStructSize = sizeof ofn;
    ofn.hwndOwner = window;
    ofn.lpstrFilter = kDataSheetFilter;
    ofn.nFilterIndex = 1;
    ofn.lpstrFile = file;
    ofn.nMaxFile = sizeof file;
    ofn.lpstrFileTitle = title;
    ofn.nMaxFileTitle = sizeof title;
    ofn.lpstrInitialDir = directory.empty() ? nullptr : directory.c_str();
    ofn.lpstrTitle = "Save Data Sheet";
    ofn.lpstrDefExt = "cds";
    ofn.Flags = OFN_OVERWRITEPROMPT | OFN_HIDEREADONLY | OFN_SHOWHELP;
    appState.currentHelpContext = kSaveAsHelpContext;
    DWORD error = 0;
    if (!showSaveFileDialog(&ofn, &error)) {
        if (error)
            showMessage("Can't get save file name (error %ld)", (long)error);
        return false;
    }
    // The path field must also hold the terminator, so a length equal to its size is already too
    // long. The sheet is still unchanged here.
    if (strlen(file) >= sizeof sheet->path) {
        showMessage("Names too long");
        return false;
    }
    // the name part of what was chosen, whatever the dialog left in its title field
    copyBounded(title, findFileName(file), sizeof title);
    copyBounded(sheet->path, file, sizeof sheet->path);
    copyBounded(sheet->name, title, sizeof sheet->name);
    return writeDataSheetFile(window, sheet, binaryWanted(invertBinary));
}

bool saveDataSheet(HWND window, Sheet* sheet, bool invertBinary)
{
    if (sheet->flags & SHEET_UNTITLED)
        return saveDataSheetAs(window, sheet, invertBinary);
    bool binary = binaryWanted(invertBinary);
    // Asked only when the form would change from text to binary; a sheet already binary, or one
    // saved as text, is written without a question. Any answer but Yes ends the save.
    if (binary && !(sheet->flags & SHEET_BINARY) &&
        showMessageBox(window, "Overwriting Text Data Sheet", MB_YESNOCANCEL | MB_ICONQUESTION, "%s",
                       "You are about to overwrite a text data sheet. You will be unable to update this data "
                       "sheet if you overwrite it.\r\n\r\nAre you sure you want to overwrite the data sheet?") != IDYES)
        return false;
    if (!writeDataSheetFile(window, sheet, binary))
        return false;
    GameSystem* loadedIn = nullptr;
    // When a data sheet of this name is loaded, it is read in again from the file just written, so
    // that the loaded one follows the edit. The result stays true whatever that reload does,
    // because the save itself has succeeded.
    if (findLoadedDataSheet(sheet->name, &loadedIn))
        loadDataSheetFile(sheet->path, sheet->name);
    return true;
}
