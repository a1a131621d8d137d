// File services: thin wrappers of the platform's file, directory and search calls with
// the program's result conventions; the open and save dialogs with the application's
// extension panel; the safe replacement of a saved file keeping a ".bak" backup; the
// temporary folder below the source directory; and the list of files deleted at exit.
//
// The wrappers that change something return 0 on success and -1 on failure; the open,
// create and close wrappers return the platform's low-level handle results (HFILE_ERROR
// on failure).
#pragma once
#include <windows.h>
#include <commdlg.h>

#include <string>

// The file's size; the position is kept. -1 when the position cannot be read.
long getOpenFileSize(HFILE file);
HFILE openFileHandle(const char* path, int mode);
HFILE createFileHandle(const char* path, int attribute);
HFILE closeFileHandle(HFILE file);
int moveFile(const char* existingPath, const char* newPath);
int deleteFile(const char* path);
// Changes the process's current directory.
int changeDirectory(const char* path);
// The current directory of the drive (0 = current drive, 1 = A, 2 = B ...) in the
// buffer, or null. For a drive other than 0 the process's current directory becomes
// that drive's current directory.
char* getDriveDirectory(int drive, char* buffer, int size);
// Adds the names of the entries matching the pattern whose attributes include every
// wanted attribute bit to a combo box (message CB_DIR) or a list box (any other). A
// name without a separate short form is lower-cased after its first character.
int fillDirectoryList(HWND box, UINT message, const char* pattern, DWORD attributes);

// Starts a search positioned on the first entry whose attributes masked with `mask`
// equal `wanted` (entries after the first must include every mask bit); null when
// none. The find data's attribute field holds the mask afterwards, ready for
// findNextFileMatching.
HANDLE findFirstFileMatching(const char* pattern, WIN32_FIND_DATAA* data, DWORD mask, DWORD wanted);
// The next entry whose attributes include every bit of the mask held in the find
// data's attribute field; 0 at the end. The attribute field holds the mask again.
int findNextFileMatching(HANDLE search, WIN32_FIND_DATAA* data);
// 0 on success.
int closeFileSearch(HANDLE search);

// Start-up calls these when "Short File Names" is on, and on dropped file names; long
// names are kept as they are.
void useShortFileNames(int unused = 0);
int normalizeFileName(char* path, int unused = 0);
// Removes every character of \/:*?<>|" in place.
void removeBadFileNameChars(std::string& name);

// Whether a file of this extension (with or without its leading point, any case) runs
// rather than opens when handed to the shell: a program, a script or a shortcut. Files
// from outside (a path from a script, a DDE peer, a dropped file, a filter's output)
// must never be handed over as one.
bool isRunnableExtension(const char* extension);

// The source directory's "temp" folder, created when missing. Returns 1.
int makeTempFolder(char* buffer, int size);

// The last step of every save: the caller has written the whole new file into `tempPath`
// in the target's directory and closed it. With the preference "MakeBackups" on, the
// old target becomes drive+dir+name+".bak" (an older backup deleted first), else it is
// deleted; then the temporary file takes the target's name. Returns 1 when the target
// now holds the new file. Returns 0 after reporting when it does not: the old target is
// then in place again under its own name and the caller deletes its temporary file and
// keeps the document marked changed.
int replaceFileWithBackup(const char* tempPath, const char* targetPath, const char* drive, const char* dir,
                          const char* name);

// Files deleted at exit: "QVDeleteFileList.txt" in the temporary folder, one full path
// per line. Adding does nothing when the list cannot be opened. Deleting keeps the list
// (for the next exit) while a listed file could not be deleted for a reason other than
// its absence.
void addFileToDeleteLater(const char* path);
void deletePendingFiles();
// The delete-later list's path (built once per run, when first needed).
const std::string& deleteLaterListPath();

// The open and save dialogs, always in the Explorer style with the extension panel
// "OpenFileExtension". Return the platform's result (non-zero when a file was chosen);
// on cancel or error the common dialog's extended error code is stored (0 on cancel).
// After an open the current directory is the chosen file's folder.
BOOL showOpenFileDialog(OPENFILENAMEA* ofn, DWORD* error);
BOOL showSaveFileDialog(OPENFILENAMEA* ofn, DWORD* error);
UINT_PTR CALLBACK openFileHookProc(HWND panel, UINT msg, WPARAM wParam, LPARAM lParam);
UINT_PTR CALLBACK saveFileHookProc(HWND panel, UINT msg, WPARAM wParam, LPARAM lParam);

// The common dialogs are not run through runModalDialog; tests set this hook to answer
// them. It is called in place of GetOpenFileName/GetSaveFileName with the prepared
// structure; on a FALSE result it stores the extended error code.
using FileDialogHook = BOOL (*)(OPENFILENAMEA* ofn, bool save, DWORD* extendedError);
extern FileDialogHook fileDialogHook;

// What the save dialog does when the user chooses another file type: the typed name
// takes the extension of that entry's first pattern (filter pairs, entry `index` from 0;
// "*.chr;*.cst" gives ".chr"). A pattern with a wildcard after its dot ("*.*") changes
// nothing. Returns whether the name was changed.
bool applyFilterExtension(const char* filter, int index, std::string& fileName);

// The object alive while an open or save dialog runs (held in fileDialogExtension).
class FileDialogExtension {
public:
    FileDialogExtension() = default;
    // Takes the panel window (the template's child dialog) and its parent, the common
    // dialog, and puts the icons on the panel's buttons.
    void attach(HWND panelWindow);
    // 104 Documents, 103 Favorites, 101 Add to Favorites; other ids do nothing.
    void command(int id);
    void goToSpecialFolder(int csidl);
    // Makes the common dialog show the folder; the typed file name is kept.
    void goToFolder(const char* path);
    HWND panel() const { return panel_; }
    HWND dialog() const { return dialog_; }

private:
    HWND panel_ = nullptr;
    HWND dialog_ = nullptr;
};
extern FileDialogExtension* fileDialogExtension;

// A new copy (malloc'ed) of the string-table text in which every occurrence of its last
// character becomes a zero: "Character Sheet|*.chr|" gives the filter pairs Character
// Sheet, *.chr ended by an empty string. 1, or 0 when the text cannot be loaded.
int loadFilterString(UINT id, char** result);
// The texts of the ids (ending with 0) joined in order, then made a filter list as above.
int loadFilterStrings(char** result, UINT id, ...);
// The texts of the ids (ending with 0) joined in order.
void loadStringsJoined(std::string& out, UINT id, ...);
