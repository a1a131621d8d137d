/*
 * Opens documents from the File Open dialog, the recent-file list and callers that have a path,
 * and creates sheets from templates. The opening routes end in openFileByType, which tries the
 * converters first, then identifies the file and calls the helper for its kind. Helpers that open
 * the file themselves pass the handle to a window function, close it and return 1 or 0. Before
 * that, the commands search the MDI client's child windows for a sheet already loaded from the
 * same path. The frame and the MDI client come from the shared appState.
 */
#include "windows/frame/openfile.h"

#include <shellapi.h>

#include <cstdlib>
#include <cstring>

#include "model/converters.h"
#include "model/filekinds.h"
#include "model/sheet.h"
#include "resources/resource.h"
#include "script/scriptrun.h"
#include "services/appmessages.h"
#include "services/appstate.h"
#include "services/fileservices.h"
#include "services/messages.h"
#include "services/paths.h"
#include "services/settings.h"
#include "windows/conversion/externalconverter.h"
#include "windows/datasheets/datasheetwindow.h"
#include "windows/datasheets/tabbededitor.h"
#include "windows/frame/recentfiles.h"
#include "windows/groups/groupwindow.h"
#include "windows/richtext/textfilewindow.h"
#include "windows/sheets/charsheetwindow.h"
#include "windows/templates/templateeditor.h"

namespace {

// Extensions of the program's own files: such a file that cannot be identified is opened
// as text, never handed to another program (which might be this one again).
const char* const kOwnExtensions[] = {"cds",  "chr", "cnv",   "cst", "flt",    "mds", "mdt",
                                      "pref", "prt", "rules", "scp", "script", "sct"};

// Guards the hand-over to another program against coming back here for the same file.
int handOverDepth = 0;

// A dot before the last backslash belongs to a folder: C:\a.b\file has no extension, while
// C:\a.b\hero.chr gives chr. The result has no dot and is empty when there is no extension.
std::string extensionOf(const char* name)
{
    const char* dot = strrchr(name, '.');
    const char* slash = strrchr(name, '\\');
    if (!dot || (slash && dot < slash))
        return std::string();
    return dot + 1;
}

// N is taken from the array, so a list can grow without a separate count. Case is ignored: CHR
// matches chr.
template <size_t N>
bool listedExtension(const char* const (&list)[N], const std::string& extension)
{
    for (const char* entry : list)
        if (lstrcmpiA(entry, extension.c_str()) == 0)
            return true;
    return false;
}

void reportCannotOpen(const char* path)
{
    showMessageBox(appState.frameWindow, "Can't Open File", MB_OK | MB_ICONEXCLAMATION, "The file %s cannot be opened.",
                   path);
}

// The window pointer may be null, so the return value is what tells success.
int openGroupFile(const std::string& path, const char* name, HWND* window)
{
    HWND group = openGroupWindow(name, path.c_str());
    if (window)
        *window = group;
    return group ? 1 : 0;
}

// With no editor set, or exactly notepad.exe, the text opens in the program's own window. Another
// setting, even notepad.exe with a folder before it, is started as an external program. The window
// is not passed back in either case.
int openAsText(const std::string& path, const char* name)
{
    char editor[128] = "";
    HKEY key = openSettingsKey();
    readSettingString(key, setting::editor.section, setting::editor.name, "", editor, sizeof editor);
    closeSettingsKey(key);
    if (editor[0] && lstrcmpiA(editor, "notepad.exe") != 0) {
        // The path is quoted: blanks in it must not split it into several arguments.
        std::string command = std::string(editor) + " \"" + path + "\"";
        // WinExec reports success with a value above 31; smaller values are errors. Success means
        // only that the editor started, not that it could read the file.
        if (WinExec(command.c_str(), SW_SHOW) > 31) {
            addRecentFile(path);
            return 1;
        }
        showMessage("Unable to start editor on file %s", path.c_str());
        return 0;
    }
    HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        reportCannotOpen(path.c_str());
        return 0;
    }
    // openTextFile has to read what it needs during the call, because the handle is closed right
    // after it.
    HWND window = openTextFile(file, name, path.c_str(), false);
    CloseHandle(file);
    return window ? 1 : 0;
}

// An unknown file goes to the program Windows has for it, unless it is one of ours or
// would run rather than open; otherwise it is shown as text.
int openUnknown(HWND owner, const std::string& path, const char* name)
{
    std::string extension = extensionOf(name);
    if (!listedExtension(kOwnExtensions, extension) && !isRunnableExtension(extension.c_str())) {
        char program[MAX_PATH] = "";
        // A value above 32 means an associated program was found; without one the file falls
        // through to openAsText.
        if ((INT_PTR)FindExecutableA(path.c_str(), "", program) > 32) {
            if (handOverDepth > 0) {
                handOverDepth = 0;
                showMessageBox(owner, "Error", MB_OK | MB_ICONEXCLAMATION, "%s",
                               "This application has been made the program to open this kind of file, but the "
                               "format is unknown.");
                return 0;
            }
            handOverDepth++;
            INT_PTR result = (INT_PTR)ShellExecuteA(owner, "open", path.c_str(), nullptr, "", SW_SHOWNORMAL);
            handOverDepth--;
            // A launch that failed does not end the attempt: the file is then shown as text.
            if (result > 32)
                return 1;
        }
    }
    return openAsText(path, name);
}

// A data sheet in its editor window.
int openDataSheetFile(const std::string& path, const char* name, HWND* window)
{
    // Sharing for writing lets the sheet open even while another program holds the file open for
    // writing.
    HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        showMessageId(MB_ICONEXCLAMATION, IDS_CANT_OPEN_CHARSHEET, name);
        return 0;
    }
    HWND editor = openDataSheetWindow(file, name, path.c_str(), false);
    CloseHandle(file);
    if (window)
        *window = editor;
    return editor ? 1 : 0;
}

// A character sheet or template in its window, with the windows it remembers as open.
int openSheetFile(HWND owner, const std::string& path, const char* name, int kind, HWND* window)
{
    HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        showMessageId(MB_ICONEXCLAMATION, IDS_CANT_OPEN_CHARSHEET, name);
        return 0;
    }
    // Sent only after the file has been opened, so a file that cannot be opened leaves the frame
    // undisturbed.
    if (appState.frameWindow)
        SendMessageA(appState.frameWindow, kMsgCloseSelectItem, 0, 0);
    HWND sheetWindow = createCharsheetWindow(file, name, path.c_str(), false, kind);
    CloseHandle(file);
    if (!sheetWindow)
        return 0;
    // The modified mark is cleared after the remembered windows are opened, so that opening them
    // cannot leave a freshly loaded sheet marked as changed.
    if (Sheet* sheet = getWindowSheet(sheetWindow)) {
        openSheetWindows(sheet);
        markSheetModified(sheet, 0);
    }
    // Done last, because the windows opened for the sheet may have come up in front of it.
    BringWindowToTop(sheetWindow);
    if (window)
        *window = sheetWindow;
    return 1;
}

// The character-sheet window whose sheet is the file at the path, or null.
struct SheetSearch {
    const char* path;
    HWND found;
};

// Called for the descendants of the MDI client, controls included, so the class name is checked
// before a window is asked for its sheet. TRUE continues the enumeration and FALSE stops it at the
// first match.
BOOL CALLBACK findCharsheetEnumProc(HWND window, LPARAM param)
{
    auto* search = reinterpret_cast<SheetSearch*>(param);
    char className[128] = "";
    GetClassNameA(window, className, sizeof className);
    if (lstrcmpiA(className, kCharsheetClassName) != 0)
        return TRUE;
    Sheet* sheet = getWindowSheet(window);
    if (!sheet || lstrcmpiA(sheet->path, search->path) != 0)
        return TRUE;
    search->found = window;
    return FALSE;
}

HWND findCharsheetWindow(const char* path)
{
    if (!path)
        return nullptr;
    // Sheets keep the full path they were opened by; a path spelt otherwise (relative,
    // with slashes) still names the same file.
    char full[MAX_PATH];
    // GetFullPathNameA returns 0 on failure and the size it needs when the buffer is too small; in
    // both cases the path is compared as given. With C:\games as the current directory,
    // data/hero.chr becomes C:\games\data\hero.chr.
    DWORD n = GetFullPathNameA(path, sizeof full, full, nullptr);
    SheetSearch search = {n > 0 && n < sizeof full ? full : path, nullptr};
    if (appState.mdiClient)
        EnumChildWindows(appState.mdiClient, findCharsheetEnumProc, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

// Restoring comes first because activation alone would leave a minimised window as an icon. The
// MDI client must exist; callers get their window from findCharsheetWindow, which finds one only
// when it does.
void activateSheetWindow(HWND window)
{
    SendMessageA(appState.mdiClient, WM_MDIRESTORE, (WPARAM)window, 0);
    SendMessageA(appState.mdiClient, WM_MDIACTIVATE, (WPARAM)window, 0);
}

// A macro data sheet in the tabbed editor; a file that cannot be read leaves no window.
int openMacroDataSheet(const std::string& path, const char* name, HWND* window)
{
    // Unlike openDataSheetFile, this shares the file for reading only, so it fails while another
    // program has the file open for writing.
    HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        showMessageId(MB_ICONEXCLAMATION, IDS_CANT_OPEN_CHARSHEET, name);
        return 0;
    }
    HWND opened = openTabbedDataSheet(file, name, path.c_str(), false, nullptr);
    CloseHandle(file);
    if (window)
        *window = opened;
    return opened ? 1 : 0;
}

}   // namespace

// Walks the filter two strings at a time until the empty string that ends it. For the strings
// Sheets, *.chr, Text File, *.txt and index 2, the first turn skips two strings and the second
// returns Text File.
std::string getFilterDescription(const char* filter, int index)
{
    if (!filter || index < 1)
        return std::string();
    const char* at = filter;
    for (int entry = 1; *at; entry++) {
        if (entry == index)
            return at;
        at += strlen(at) + 1;   // the description
        // An empty string in the pattern's place is taken as the end; stepping over it could read
        // past the filter.
        if (!*at)
            break;
        at += strlen(at) + 1;   // the pattern
    }
    return std::string();
}

// The caller's path is changed in place. Forcing text skips only the identification, not the
// converter test, so a file with a converter's extension is still converted. The window result is
// cleared first and can be null even after success, when the file went to a text window or to
// another program.
int openFileByType(HWND owner, std::string& path, const char* fileName, HWND* window, bool forceText)
{
    if (window)
        *window = nullptr;
    // Done before the path is used, since extensionOf knows only the backslash as a separator.
    for (char& c : path)
        if (c == '/')
            c = '\\';
    // A file of a converter's extension goes to the converter, whatever its content.
    if (const ConverterInfo* converter = findConverterForFile(path.c_str()))
        return runConverter(converter, owner, path.c_str(), window) ? 1 : 0;
    const char* name = fileName && *fileName ? fileName : findFileName(path.c_str());
    // Set after the converter's early return, so that every path from here reaches the matching
    // reset at the end.
    setWaitCursor(1);
    FileKind kind = forceText ? KIND_TEXT : identifyFile(path.c_str(), nullptr, 0, nullptr, nullptr);
    int result = 0;
    switch (kind) {
    // Ends with 0 and shows no message here.
    case KIND_UNRECOGNIZABLE: break;
    case KIND_UNOPENABLE:
        showMessageBox(owner, "File Not Found", MB_OK | MB_ICONEXCLAMATION, "The file '%s' does not exist.", name);
        break;
    case KIND_UNKNOWN: result = openUnknown(owner, path, name); break;
    // A script opened this way is shown as text, not run.
    case KIND_TEXT:
    case KIND_FILTER:
    case KIND_SCRIPT:
    case KIND_DATASHEET_LIST: result = openAsText(path, name); break;
    case KIND_CHARSHEET:
    case KIND_TEMPLATE: result = openSheetFile(owner, path, name, kind, window); break;
    case KIND_MACRO_DATASHEET: result = openMacroDataSheet(path, name, window); break;
    case KIND_PRINT_TEMPLATE: result = openPrintTemplate(path.c_str(), window) ? 1 : 0; break;
    case KIND_DATASHEET: result = openDataSheetFile(path, name, window); break;
    case KIND_CHARACTER_LIST: result = openGroupFile(path, name, window); break;
    default:
        showMessageBox(owner, "Can't Open File", MB_OK | MB_ICONEXCLAMATION,
                       "The file '%s' is not a recognized file type.", name);
        break;
    }
    setWaitCursor(0);
    return result;
}

Sheet* findOpenSheet(const char* path)
{
    HWND window = findCharsheetWindow(path);
    return window ? getWindowSheet(window) : nullptr;
}

// A 0 means either that no window shows the path or that the user said No. openRecentFile and
// openFileCommand go on to open the file in both cases, so a No loads a second copy.
int askActivateOpenSheet(HWND owner, const char* path)
{
    HWND window = findCharsheetWindow(path);
    if (!window)
        return 0;
    int answer = showMessageBoxHelp(
        owner, "Character Sheet Already Open", MB_YESNO | MB_ICONQUESTION | MB_HELP, 138,
        "This file is already open:\r\n\r\n   %s\r\n\r\nDo you wish to activate the open copy?", path);
    if (answer != IDYES)
        return 0;
    // Sheets are compared, not windows, so an active window that already belongs to this sheet
    // stays active.
    HWND active = appState.mdiClient ? (HWND)SendMessageA(appState.mdiClient, WM_MDIGETACTIVE, 0, 0) : nullptr;
    if (!active || getWindowSheet(active) != getWindowSheet(window))
        activateSheetWindow(window);
    return 1;
}

// Activates an open copy without asking, unlike askActivateOpenSheet.
int activateOrOpenFile(HWND owner, const char* path, HWND* window)
{
    if (HWND open = findCharsheetWindow(path)) {
        activateSheetWindow(open);
        if (window)
            *window = open;
        return 1;
    }
    // openFileByType rewrites the string it is given, so it gets a copy; a null path becomes an
    // empty one.
    std::string copy = path ? path : "";
    return openFileByType(owner, copy, findFileName(copy.c_str()), window, false);
}

HWND createSheetFromTemplate(HWND frame, const std::string& templatePath, int kind, bool remember)
{
    std::string path = joinPath(sourceDirectory, templatePath);
    HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        showMessageId(MB_ICONEXCLAMATION, IDS_CANT_OPEN_CHARSHEET, templatePath.c_str());
        return nullptr;
    }
    // Stored only once the file has opened, so a template that cannot be read does not become the
    // default. The relative path is kept, and the New File dialog looks for its file name in the
    // list.
    if (remember) {
        HKEY key = openSettingsKey();
        writeSetting(key, setting::defTemplate, templatePath.c_str());
        closeSettingsKey(key);
    }
    std::string title;
    makeUntitledName(title);
    if (frame)
        SendMessageA(frame, kMsgCloseSelectItem, 0, 0);
    HWND window = createCharsheetWindow(file, title.c_str(), path.c_str(), true, kind);
    CloseHandle(file);
    // A template gets just its own window. A character sheet also gets its remembered windows and
    // then runs its script, provided that it names one and has the flag set. newFileCommand passes
    // its own number as the kind, so this relies on NEW_CHARSHEET and KIND_CHARSHEET being equal.
    if (window && kind == KIND_CHARSHEET) {
        if (Sheet* sheet = getWindowSheet(window)) {
            openSheetWindows(sheet);
            if (sheet->chargenScript[0] && (sheet->flags & SHEET_RUNCHARGEN))
                runCharsheetScript(sheet, sheet->chargenScript, 1);
        }
    }
    return window;
}

void openRecentFile(HWND frame, int index)
{
    const auto& list = recentFiles();
    // An index outside the list is ignored, which covers an empty list too.
    if (index < 0 || index >= (int)list.size())
        return;
    // Copied, because openFileByType rewrites the path and opening a file can add to the recent
    // list while the entry is still in use.
    std::string path = list[(size_t)index];
    if (askActivateOpenSheet(frame, path.c_str()))
        return;
    // C:\games\hero.chr gives hero.chr; a path without a backslash is used whole.
    size_t slash = path.find_last_of('\\');
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    openFileByType(frame, path, name.c_str(), nullptr, false);
}

int openFileCommand(HWND frame)
{
    // The filter from either source is released with free at the end. When neither gives one, no
    // dialog is shown.
    char* filter = buildConverterFilter();
    if (!filter && !loadFilterStrings(&filter, IDS_OPEN_FILTER, IDS_OPEN_FILTER_KINDS, 0))
        return 0;
    char file[260] = "", title[260] = "";
    OPENFILENAMEA ofn = {};
    ofn.lStructSize = sizeof ofn;
    ofn.hwndOwner = frame;
    ofn.lpstrFilter = filter;
    // Counted from 1. The dialog writes the user's choice back here, and the text test below reads
    // it.
    ofn.nFilterIndex = 1;
    ofn.lpstrFile = file;
    ofn.nMaxFile = sizeof file;
    ofn.lpstrFileTitle = title;
    ofn.nMaxFileTitle = sizeof title;
    char dialogTitle[80] = "Open";
    LoadStringA(appInstance(), IDS_OPEN_TITLE, dialogTitle, sizeof dialogTitle);
    ofn.lpstrTitle = dialogTitle;
    ofn.Flags = OFN_HIDEREADONLY | OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST | OFN_SHOWHELP;
    // The help context is changed only while the dialog is up and is put back whether or not a
    // file was chosen.
    int savedContext = appState.currentHelpContext;
    appState.currentHelpContext = 138;
    DWORD error = 0;
    BOOL chosen = showOpenFileDialog(&ofn, &error);
    appState.currentHelpContext = savedContext;
    int result = 0;
    if (!chosen) {
        // An error of 0 means that the user cancelled, which needs no message.
        if (error)
            showMessage("Can't get file name (error %ld)", (long)error);
    } else if (askActivateOpenSheet(frame, file)) {
        result = 1;
    } else {
        // The name as the file system spells it, so the window title matches the disk.
        WIN32_FIND_DATAA found;
        HANDLE search = FindFirstFileA(file, &found);
        if (search != INVALID_HANDLE_VALUE) {
            FindClose(search);
            // The name on disk can be longer than the one typed, as when a short 8.3 name was
            // entered, so it is copied only if the path and its NUL still fit. A folder part of 9
            // characters and a name of 8 make 17, well under 260.
            if (char* namePart = findFileName(file); (size_t)(namePart - file) + strlen(found.cFileName) < sizeof file)
                strcpy(namePart, found.cFileName);
            lstrcpynA(title, found.cFileName, sizeof title);
        }
        // The entry is recognised by its exact description, so this wording has to match the
        // filter; otherwise the file is opened by its content.
        bool text = getFilterDescription(filter, (int)ofn.nFilterIndex) == "Text File";
        std::string path = file;
        result = openFileByType(frame, path, title, nullptr, text);
    }
    free(filter);
    return result;
}
