/*
 * Wraps Windows file calls, mostly as 0 or -1 results, puts saved files in place of old ones,
 * keeps a list of files to delete later, and runs the common file dialogs with an extra panel.
 * Both dialog functions go through runFileDialog, which publishes a FileDialogExtension in a
 * global because the hook procedures receive no object; the hooks attach it and pass it button
 * commands. A successful open dialog and getDriveDirectory can change the process's current
 * directory, so relative paths may resolve differently afterwards.
 */
#include "services/fileservices.h"

#include <dlgs.h>
#include <shlobj.h>

#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "resources/resource.h"
#include "services/appstate.h"
#include "services/messages.h"
#include "services/paths.h"
#include "services/shellfolders.h"
#include "services/strutil.h"
#include "services/windowutil.h"

// While set, this is called in place of the system dialogs; the error code then is whatever it
// writes, or 0.
FileDialogHook fileDialogHook = nullptr;
// Points to a local object of runFileDialog while a dialog is up and is null otherwise, so the
// hooks test it before use.
FileDialogExtension* fileDialogExtension = nullptr;

namespace {

const int kPathSize = MAX_PATH;
const int kPatternSize = 128;
const char kDeleteListName[] = "QVDeleteFileList.txt";

bool isAbsence(DWORD error) { return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND; }

// Turns a joined string-table text into a filter list: every occurrence of its last
// character becomes a zero. Returns a malloc'ed copy with a second terminator.
char* makeFilterList(const std::string& text)
{
    // Two extra bytes: one for the text's own terminator, one for the second zero that ends the
    // list.
    char* copy = static_cast<char*>(malloc(text.size() + 2));
    if (!copy) {
        showOutOfMemory();
        return nullptr;
    }
    memcpy(copy, text.c_str(), text.size() + 1);
    copy[text.size() + 1] = '\0';
    if (!text.empty()) {
        // The separator is whatever character comes last, so "Text|*.txt|" becomes "Text", "*.txt"
        // and an empty text. That character must not occur inside a description or pattern.
        char mark = text.back();
        for (size_t i = 0; i < text.size(); i++)
            if (copy[i] == mark)
                copy[i] = '\0';
    }
    return copy;
}

bool joinStrings(std::string& out, UINT id, va_list args)
{
    out.clear();
    // An id of 0 ends the arguments, so each caller has to pass one last. On a failed load the
    // texts joined so far stay in the output.
    for (; id; id = va_arg(args, UINT)) {
        std::string text;
        if (!loadStringInto(id, text))
            return false;
        out += text;
    }
    return true;
}

// The field the user types the file name into: the combo box cmb13 in the newer
// Explorer dialogs, the edit control edt1 in the older ones.
int fileNameControl(HWND dialog) { return GetDlgItem(dialog, cmb13) ? cmb13 : edt1; }

// Changes the current directory to the folder of what the open dialog returned.
void enterChosenFolder(const OPENFILENAMEA* ofn)
{
    const char* file = ofn->lpstrFile;
    if (!file || !*file)
        return;
    // With several files chosen the buffer holds the folder, a zero, then the names. A non-empty
    // second text therefore means the first is a folder; a single choice is one full path whose
    // folder must be cut out.
    const char* second = file + strlen(file) + 1;
    if ((ofn->Flags & OFN_ALLOWMULTISELECT) && *second) {
        changeDirectory(file);
        return;
    }
    std::string dir;
    extractDirectory(file, dir);
    changeDirectory(dir.c_str());
}

void prepareDialog(OPENFILENAMEA* ofn, LPOFNHOOKPROC hook)
{
    ofn->Flags |= OFN_EXPLORER | OFN_ENABLETEMPLATE | OFN_ENABLEHOOK;
    ofn->lpfnHook = hook;
    ofn->lpTemplateName = "OpenFileExtension";
    ofn->hInstance = appInstance();
}

BOOL runFileDialog(OPENFILENAMEA* ofn, DWORD* error, bool save)
{
    prepareDialog(ofn, save ? saveFileHookProc : openFileHookProc);
    // The object lives on this stack frame, so the global has to be cleared before the function
    // returns.
    FileDialogExtension extension;
    fileDialogExtension = &extension;
    DWORD code = 0;
    BOOL result;
    if (fileDialogHook) {
        result = fileDialogHook(ofn, save, &code);
    } else {
        result = save ? GetSaveFileNameA(ofn) : GetOpenFileNameA(ofn);
        // CommDlgExtendedError gives 0 when the user merely cancelled, which lets the caller tell
        // that from a real failure.
        if (!result)
            code = CommDlgExtendedError();
    }
    if (result) {
        if (!save)
            enterChosenFolder(ofn);
    } else if (error) {
        *error = code;
    }
    fileDialogExtension = nullptr;
    return result;
}

// What both hooks do; true when the message was handled.
bool handleCommonHookMessage(HWND panel, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == WM_NOTIFY) {
        const OFNOTIFYA* note = reinterpret_cast<const OFNOTIFYA*>(lParam);
        if (note && note->hdr.code == CDN_INITDONE) {
            // The panel is a child of the real dialog, so the parent is what gets centred. This
            // waits for CDN_INITDONE, when the dialog has finished arranging its controls.
            if (fileDialogExtension)
                fileDialogExtension->attach(panel);
            centerOverFrame(GetParent(panel));
        }
        // Notifications are reported as not handled even after this work, so the dialog goes on
        // with its default processing.
        return false;
    }
    if (msg == WM_COMMAND) {
        if (fileDialogExtension)
            fileDialogExtension->command(LOWORD(wParam));
        return true;
    }
    return false;
}

}   // namespace

// --- Wrappers ---

long getOpenFileSize(HFILE file)
{
    // The position is remembered and restored, so measuring the file does not disturb a read or
    // write in progress.
    LONG position = _llseek(file, 0, FILE_CURRENT);
    if (position == HFILE_ERROR)
        return -1;
    LONG size = _llseek(file, 0, FILE_END);
    _llseek(file, position, FILE_BEGIN);
    return size;
}

HFILE openFileHandle(const char* path, int mode) { return _lopen(path, mode); }

HFILE createFileHandle(const char* path, int attribute) { return _lcreat(path, attribute); }

HFILE closeFileHandle(HFILE file) { return _lclose(file); }

int moveFile(const char* existingPath, const char* newPath) { return MoveFileA(existingPath, newPath) ? 0 : -1; }

int deleteFile(const char* path) { return DeleteFileA(path) ? 0 : -1; }

int changeDirectory(const char* path) { return SetCurrentDirectoryA(path) ? 0 : -1; }

char* getDriveDirectory(int drive, char* buffer, int size)
{
    if (!buffer || size <= 0)
        return nullptr;
    if (drive != 0) {
        char spec[4];
        // Drive 1 is A, so 3 gives "C:.", the current folder of that drive; with its terminator
        // this fills the four bytes exactly. The drive stays current after the call.
        snprintf(spec, sizeof spec, "%c:.", 'A' + drive - 1);
        if (!SetCurrentDirectoryA(spec))
            return nullptr;
    }
    DWORD n = GetCurrentDirectoryA(size, buffer);
    // For a buffer that is too small the call returns the size it needs, which is at least the
    // given size, so that case fails as well.
    if (n == 0 || n >= static_cast<DWORD>(size))
        return nullptr;
    return buffer;
}

int fillDirectoryList(HWND box, UINT message, const char* pattern, DWORD attributes)
{
    UINT add = message == CB_DIR ? CB_ADDSTRING : LB_ADDSTRING;
    WIN32_FIND_DATAA data;
    HANDLE search = FindFirstFileA(pattern, &data);
    if (search == INVALID_HANDLE_VALUE)
        return 0;
    do {
        // An entry needs all the requested bits; with 0 nothing is filtered out.
        if ((data.dwFileAttributes & attributes) != attributes)
            continue;
        // A name that needs no separate short form is shown the way short names were.
        if (!data.cAlternateFileName[0] && data.cFileName[0])
            for (char* p = data.cFileName + 1; *p; p++)
                *p = static_cast<char>(tolower(static_cast<unsigned char>(*p)));
        SendMessageA(box, add, 0, reinterpret_cast<LPARAM>(data.cFileName));
    } while (FindNextFileA(search, &data));
    FindClose(search);
    return 0;
}

HANDLE findFirstFileMatching(const char* pattern, WIN32_FIND_DATAA* data, DWORD mask, DWORD wanted)
{
    HANDLE search = FindFirstFileA(pattern, data);
    // Failure is reported as null instead of INVALID_HANDLE_VALUE, and closeFileSearch answers -1
    // for a null handle.
    if (search == INVALID_HANDLE_VALUE)
        return nullptr;
    if ((data->dwFileAttributes & mask) != wanted) {
        data->dwFileAttributes = mask;
        if (!findNextFileMatching(search, data)) {
            FindClose(search);
            return nullptr;
        }
    }
    // The mask travels to findNextFileMatching in this field. The caller must leave it alone
    // between calls and cannot read the file's real attributes from it.
    data->dwFileAttributes = mask;
    return search;
}

int findNextFileMatching(HANDLE search, WIN32_FIND_DATAA* data)
{
    // Read before the search call overwrites the field; it is put back on both ways out so that
    // the next call finds it.
    DWORD mask = data->dwFileAttributes;
    while (FindNextFileA(search, data)) {
        if ((data->dwFileAttributes & mask) == mask) {
            data->dwFileAttributes = mask;
            return 1;
        }
    }
    data->dwFileAttributes = mask;
    return 0;
}

int closeFileSearch(HANDLE search) { return search && FindClose(search) ? 0 : -1; }

void useShortFileNames(int) {}

int normalizeFileName(char*, int) { return 0; }

void removeBadFileNameChars(std::string& name)
{
    std::string kept;
    // Dropped characters are not replaced: "a/b:c?.txt" becomes "abc.txt". A name made only of
    // such characters ends up empty.
    for (char c : name)
        if (!strchr("\\/:*?<>|\"", c))
            kept += c;
    name = kept;
}

int makeTempFolder(char* buffer, int size)
{
    char path[kPathSize];
    snprintf(path, sizeof path, "%s\\temp", sourceDirectory.c_str());
    // The result is ignored because the call also fails when the folder already exists.
    CreateDirectoryA(path, nullptr);
    copyBounded(buffer, path, size);
    return 1;
}

// --- Safe saving ---

int replaceFileWithBackup(const char* tempPath, const char* targetPath, const char* drive, const char* dir,
                          const char* name)
{
    char backup[kPathSize];
    // Null parts count as empty; "C:", "\work\" and "plan" give "C:\work\plan.bak".
    snprintf(backup, sizeof backup, "%s%s%s.bak", drive ? drive : "", dir ? dir : "", name ? name : "");

    bool backedUp = false;
    // When the target is itself the .bak file, no backup is made, since the step below would
    // delete the very file being replaced.
    if (lstrcmpiA(backup, targetPath) != 0 && appPreferences.makeBackups) {
        // MoveFileA does not overwrite, so an earlier backup has to go before the target can take
        // its name.
        if (fileExists(backup) && deleteFile(backup) != 0) {
            showMessage("Unable to destroy previous backup of %s", findFileName(targetPath));
            return 0;
        }
        if (fileExists(targetPath)) {
            if (moveFile(targetPath, backup) != 0) {
                // Read at once, before another call can change the thread's last error.
                DWORD code = GetLastError();
                if (code == ERROR_SHARING_VIOLATION)
                    showMessageBox(appState.frameWindow, "Unable to Make Backup", MB_ICONEXCLAMATION,
                                   "Unable to rename backup file %s. Another application or process already has the "
                                   "file open.",
                                   backup);
                else
                    showMessageBox(appState.frameWindow, "Unable to Make Backup", MB_ICONEXCLAMATION,
                                   "Unable to rename backup file %s. Error code: %d", backup, static_cast<int>(code));
                return 0;
            }
            // Set only when a file was really moved aside; a first save has no old file and goes
            // on without a backup.
            backedUp = true;
        }
    }

    // Without a backup the old file is replaced in one step, so that it survives a
    // rename that fails.
    BOOL renamed = backedUp ? MoveFileA(tempPath, targetPath)
                            : MoveFileExA(tempPath, targetPath, MOVEFILE_REPLACE_EXISTING);
    if (!renamed) {
        showMessageId(MB_ICONHAND, IDS_RENAME_TEMP_FAILED, tempPath, targetPath);
        // Put the old file back, so that nothing is lost and the caller keeps the
        // document marked changed.
        if (backedUp)
            moveFile(backup, targetPath);
        return 0;
    }
    return 1;
}

// --- Files deleted at exit ---

const std::string& deleteLaterListPath()
{
    static std::string path;
    static std::string builtFor;
    // Rebuilt when sourceDirectory has changed since the last call, which also creates the temp
    // folder there. The returned reference is to this one static text, so a later call may change
    // it.
    if (path.empty() || builtFor != sourceDirectory) {
        char folder[kPathSize];
        makeTempFolder(folder, sizeof folder);
        char full[kPathSize];
        snprintf(full, sizeof full, "%s\\%s", folder, kDeleteListName);
        path = full;
        builtFor = sourceDirectory;
    }
    return path;
}

void addFileToDeleteLater(const char* path)
{
    // Append mode creates the list if needed and keeps earlier entries. Each path takes one line,
    // the form deletePendingFiles reads back.
    FILE* list = fopen(deleteLaterListPath().c_str(), "a");
    if (!list)
        return;
    fprintf(list, "%s\n", path);
    fclose(list);
}

void deletePendingFiles()
{
    const std::string& listPath = deleteLaterListPath();
    FILE* list = fopen(listPath.c_str(), "r");
    if (!list)
        return;
    bool complete = true;
    char line[kPathSize];
    while (fgets(line, sizeof line, list)) {
        char* end = strchr(line, '\n');
        if (end)
            *end = '\0';
        if (!line[0])
            continue;
        // A file that is already gone counts as deleted. Otherwise one file still in use keeps the
        // whole list for another try, where the entries deleted now are simply found absent.
        if (!DeleteFileA(line) && !isAbsence(GetLastError()))
            complete = false;
    }
    // The list has to be closed before it can be deleted.
    fclose(list);
    if (complete)
        DeleteFileA(listPath.c_str());
}

// --- File dialogs ---

BOOL showOpenFileDialog(OPENFILENAMEA* ofn, DWORD* error) { return runFileDialog(ofn, error, false); }

BOOL showSaveFileDialog(OPENFILENAMEA* ofn, DWORD* error) { return runFileDialog(ofn, error, true); }

UINT_PTR CALLBACK openFileHookProc(HWND panel, UINT msg, WPARAM wParam, LPARAM lParam)
{
    return handleCommonHookMessage(panel, msg, wParam, lParam) ? 1 : 0;
}

UINT_PTR CALLBACK saveFileHookProc(HWND panel, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == WM_NOTIFY) {
        const OFNOTIFYA* note = reinterpret_cast<const OFNOTIFYA*>(lParam);
        if (note && note->hdr.code == CDN_TYPECHANGE && note->lpOFN) {
            HWND dialog = GetParent(panel);
            // The combo box index is 0-based; its error value is negative, which
            // applyFilterExtension refuses.
            int index = static_cast<int>(SendDlgItemMessageA(dialog, cmb1, CB_GETCURSEL, 0, 0));
            char typed[kPathSize] = "";
            int field = fileNameControl(dialog);
            GetDlgItemTextA(dialog, field, typed, sizeof typed);
            std::string fileName = typed;
            if (applyFilterExtension(note->lpOFN->lpstrFilter, index, fileName))
                SetDlgItemTextA(dialog, field, fileName.c_str());
            return 0;
        }
    }
    return handleCommonHookMessage(panel, msg, wParam, lParam) ? 1 : 0;
}

bool applyFilterExtension(const char* filter, int index, std::string& fileName)
{
    if (!filter || index < 0 || fileName.empty())
        return false;
    // Pairs of description and pattern, ended by an empty text.
    const char* entry = filter;
    // Each turn skips one description and its pattern; an index past the last pair stops at the
    // empty text and changes nothing.
    for (int i = 0; i < index && *entry; i++) {
        entry += strlen(entry) + 1;
        if (!*entry)
            break;
        entry += strlen(entry) + 1;
    }
    if (!*entry)
        return false;
    const char* pattern = entry + strlen(entry) + 1;
    if (!*pattern)
        return false;
    char first[kPatternSize];
    copyUntil(first, sizeof first, pattern, ";");
    // The extension starts at the first dot, so "*.tar.gz" gives ".tar.gz", not ".gz".
    const char* dot = strchr(first, '.');
    // "*.*" or "*.?h" names no extension to give the file.
    if (!dot || !dot[1] || strpbrk(dot, "*?"))
        return false;
    // Only a '.' inside the file-name part ends the name; one in a folder name does not.
    size_t nameStart = fileName.find_last_of("\\/:");
    nameStart = nameStart == std::string::npos ? 0 : nameStart + 1;
    size_t cut = fileName.find_last_of('.');
    // With the pattern "*.txt", "report.doc" becomes "report.txt", while "C:\v1.2\plan" keeps its
    // folder's dot and becomes "C:\v1.2\plan.txt".
    if (cut != std::string::npos && cut >= nameStart)
        fileName.erase(cut);
    fileName += dot;
    // Leaves room for the terminator in a MAX_PATH buffer; an overlong name loses its end,
    // extension included.
    if (fileName.size() > kPathSize - 1)
        fileName.resize(kPathSize - 1);
    return true;
}

// --- The extension panel ---

void FileDialogExtension::attach(HWND panelWindow)
{
    // The other methods send their messages to these two windows, so attach has to run before any
    // command. LoadIconA returns shared icons, which need no destroying.
    panel_ = panelWindow;
    dialog_ = GetParent(panelWindow);
    HINSTANCE instance = appInstance();
    HICON favorites = LoadIconA(instance, MAKEINTRESOURCEA(IDI_FILEDLG_FAVORITES));
    HICON documents = LoadIconA(instance, MAKEINTRESOURCEA(IDI_FILEDLG_DOCUMENTS));
    HICON addFavorite = LoadIconA(instance, MAKEINTRESOURCEA(IDI_FILEDLG_ADD_FAVORITE));
    SendDlgItemMessageA(panel_, IDC_GOTO_FAVORITES, BM_SETIMAGE, IMAGE_ICON, reinterpret_cast<LPARAM>(favorites));
    SendDlgItemMessageA(panel_, IDC_ADD_TO_FAVORITES, BM_SETIMAGE, IMAGE_ICON, reinterpret_cast<LPARAM>(addFavorite));
    SendDlgItemMessageA(panel_, IDC_GOTO_DOCUMENTS, BM_SETIMAGE, IMAGE_ICON, reinterpret_cast<LPARAM>(documents));
}

void FileDialogExtension::command(int id)
{
    switch (id) {
    case IDC_GOTO_DOCUMENTS: goToSpecialFolder(CSIDL_PERSONAL); break;
    case IDC_GOTO_FAVORITES: {
        std::string folder;
        shellFolders().getFavoritesFolder(panel_, folder);
        goToFolder(folder.c_str());
        break;
    }
    case IDC_ADD_TO_FAVORITES: {
        char path[kPathSize] = "";
        // The message returns a negative value on failure, so the path is looked at only for a
        // positive length.
        LRESULT n = SendMessageA(dialog_, CDM_GETFILEPATH, sizeof path, reinterpret_cast<LPARAM>(path));
        // Nothing to add while no file is named.
        const char* name = n > 0 ? findFileName(path) : nullptr;
        if (name && *name)
            shellFolders().createShortcut(panel_, name, path);
        break;
    }
    default: break;
    }
}

void FileDialogExtension::goToSpecialFolder(int csidl)
{
    std::string folder;
    if (shellFolders().getSpecialFolder(panel_, csidl, folder))
        goToFolder(folder.c_str());
}

void FileDialogExtension::goToFolder(const char* path)
{
    // An Explorer dialog opens a folder named in its file-name field instead of closing on OK. The
    // user's text is saved first and restored after that step, so changing folder does not lose a
    // name already typed.
    char saved[kPathSize] = "";
    int field = fileNameControl(dialog_);
    GetDlgItemTextA(dialog_, field, saved, sizeof saved);
    SendMessageA(dialog_, CDM_SETCONTROLTEXT, field, reinterpret_cast<LPARAM>(path));
    SendMessageA(dialog_, WM_COMMAND, IDOK, 0);
    SendMessageA(dialog_, CDM_SETCONTROLTEXT, field, reinterpret_cast<LPARAM>(saved));
}

// --- Filter strings ---

int loadFilterString(UINT id, char** result)
{
    *result = nullptr;
    char* text = loadStringCopy(id);
    if (!text)
        return 0;
    // The text is copied so that the loaded buffer can be freed before the filter list is made;
    // the caller frees that list with free.
    std::string s = text;
    free(text);
    *result = makeFilterList(s);
    return *result ? 1 : 0;
}

// The ids must end with 0, and the last text must end with the separator, because makeFilterList
// takes its mark from the end of the joined text.
int loadFilterStrings(char** result, UINT id, ...)
{
    *result = nullptr;
    va_list args;
    va_start(args, id);
    std::string joined;
    bool ok = joinStrings(joined, id, args);
    va_end(args);
    if (!ok)
        return 0;
    *result = makeFilterList(joined);
    return *result ? 1 : 0;
}

void loadStringsJoined(std::string& out, UINT id, ...)
{
    va_list args;
    va_start(args, id);
    // The result is dropped: if a text cannot be loaded, the output holds those before it.
    joinStrings(out, id, args);
    va_end(args);
}

bool isRunnableExtension(const char* extension)
{
    static const char* const runnable[] = {"exe", "com", "bat", "cmd", "pif", "scr", "lnk", "msi", "msc", "cpl",
                                           "vbs", "vbe", "js",  "jse", "wsf", "wsh", "hta", "reg", "ps1", "jar"};
    if (!extension)
        return false;
    // One leading dot is optional and case does not matter, so ".EXE" and "exe" both match; an
    // empty extension matches nothing.
    if (*extension == '.')
        extension++;
    for (const char* entry : runnable)
        if (lstrcmpiA(entry, extension) == 0)
            return true;
    return false;
}
