#include "windows/sheets/charsheetsave.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "lang/symtab.h"
#include "lang/valuetext.h"
#include "model/charsheetfile.h"
#include "model/filevalues.h"
#include "model/gamesysteminfo.h"
#include "model/sheet.h"
#include "resources/resource.h"
#include "services/appstate.h"
#include "services/fileservices.h"
#include "services/messages.h"
#include "services/paths.h"
#include "services/strutil.h"
#include "windows/frame/recentfiles.h"
#include "windows/printing/filtercharsheet.h"
#include "windows/printing/filterfile.h"
#include "windows/sheets/charsheetwindow.h"
#include "windows/sheets/detailswindow.h"
#include "windows/sheets/noteswindow.h"

namespace {

constexpr DWORD kSaveAsHelpContext = 153;

// The name a new sheet proposes: its main dialog's "Name" field, without the characters
// file names cannot hold, plus the extension; empty when there is none.
std::string proposedFileName(Sheet* sheet, const char* extension)
{
    DlgItem* field = sheet->dialogCount > 0 ? findDlgItemByName(&sheet->dialogs[0], "Name") : nullptr;
    if (!field || !field->variable)
        return "";
    ExprValue value{};
    getVariableValue(field->variable, &value);
    std::string name;
    formatValueString(value, name);
    removeBadFileNameChars(name);
    if (name.empty())
        return "";
    char directory[MAX_PATH] = "";
    GetCurrentDirectoryA(sizeof directory, directory);
    return joinPath(directory, name + "." + extension);
}

// The Save As dialog: the chosen path, and whether the template entry or an entry
// beyond it (saving through a filter) was chosen. False when cancelled or after its
// message.
bool askSavePath(HWND window, Sheet* sheet, std::string& path, bool& asTemplate, bool& filtered)
{
    std::vector<std::string> entries;
    const char* description = sheet->defaultExtension[0] ? findExtensionDescription(sheet->defaultExtension) : nullptr;
    if (description) {
        entries.push_back(description);
        entries.push_back(std::string("*.") + sheet->defaultExtension);
    }
    for (const char* part : {"Character Sheet", "*.chr", "Character Template", "*.cst", "Filtered Text", "*.txt",
                             "Filtered HTML", "*.htm", "Filtered RTF", "*.rtf"})
        entries.push_back(part);
    int templateEntry = description ? 3 : 2;
    std::string filter;
    for (const std::string& entry : entries)
        filter += entry + '\0';
    filter += '\0';

    const char* extension = sheet->kind == FILE_TEMPLATE ? "cst"
                            : sheet->defaultExtension[0] ? sheet->defaultExtension
                                                         : "chr";
    char file[MAX_PATH] = "";
    std::string directory;
    if (sheet->flags & SHEET_UNTITLED) {
        copyBounded(file, proposedFileName(sheet, extension).c_str(), sizeof file);
    } else {
        copyBounded(file, sheet->path, sizeof file);
        directory = sheet->path;
        size_t cut = directory.find_last_of("\\/:");
        directory = cut == std::string::npos ? std::string() : directory.substr(0, cut + 1);
        if (directory.size() > 3 && directory.back() == '\\')
            directory.pop_back();
    }
    OPENFILENAMEA ofn = {};
    ofn.lStructSize = sizeof ofn;
    ofn.hwndOwner = window;
    ofn.lpstrFilter = filter.c_str();
    ofn.nFilterIndex = sheet->kind == FILE_CHARSHEET ? 1 : templateEntry;
    ofn.lpstrFile = file;
    ofn.nMaxFile = sizeof file;
    ofn.lpstrInitialDir = directory.empty() ? nullptr : directory.c_str();
    ofn.lpstrTitle = "Save Character Sheet";
    ofn.lpstrDefExt = extension;
    ofn.Flags = OFN_OVERWRITEPROMPT | OFN_HIDEREADONLY | OFN_SHOWHELP;
    appState.currentHelpContext = kSaveAsHelpContext;
    DWORD error = 0;
    if (!showSaveFileDialog(&ofn, &error)) {
        if (!error)
            return false;
        SetCurrentDirectoryA(sourceDirectory.c_str());
        file[0] = 0;
        ofn.lpstrInitialDir = nullptr;
        if (!showSaveFileDialog(&ofn, &error)) {
            if (error)
                showMessage("Illegal file name (error %ld)", (long)error);
            return false;
        }
    }
    if (ofn.nFileOffset > 260) {
        showMessage("Illegal file name.");
        return false;
    }
    path = file;
    asTemplate = (int)ofn.nFilterIndex == templateEntry;
    filtered = (int)ofn.nFilterIndex > templateEntry;
    return true;
}

// A name "zq" + six characters beside the target that no file has yet: the X's of the
// pattern are replaced by the process number and, when that name is taken, by a letter.
// None in a folder that does not exist.
bool makeTempName(const std::string& drive, const std::string& dir, std::string& tempPath)
{
    std::string folder = drive + dir;
    DWORD attributes = GetFileAttributesA(folder.empty() ? "." : folder.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY))
        return false;
    unsigned id = (unsigned)GetCurrentProcessId() % 100000u;
    for (char letter = 'a'; letter <= 'z'; letter++) {
        char name[MAX_PATH];
        snprintf(name, sizeof name, "%s%szq%c%05u", drive.c_str(), dir.c_str(), letter, id);
        if (GetFileAttributesA(name) == INVALID_FILE_ATTRIBUTES) {
            tempPath = name;
            return true;
        }
    }
    return false;
}

// Writes the sheet to the target through a temporary file, which replaces the target
// only once it is complete. The sheet takes the target's path and title before the
// write, so that a failed Save As leaves it named as chosen.
int writeSheetTo(HWND window, Sheet* sheet, const std::string& target)
{
    char drive[_MAX_DRIVE], dir[_MAX_DIR], name[_MAX_FNAME], ext[_MAX_EXT];
    _splitpath(target.c_str(), drive, dir, name, ext);
    std::string tempPath;
    if (!makeTempName(drive, dir, tempPath)) {
        showMessage("Unable to create temporary file");
        return 0;
    }
    HANDLE file = CreateFileA(tempPath.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        const char* title = findFileName(target.c_str());
        showMessageId(MB_ICONEXCLAMATION, IDS_CANT_CREATE_CHARSHEET, title ? title : target.c_str());
        return 0;
    }
    copyBounded(sheet->path, target.c_str(), sizeof sheet->path);
    const char* title = findFileName(target.c_str());
    copyBounded(sheet->name, title ? title : target.c_str(), sizeof sheet->name);
    retitleSheetWindows(sheet);
    showBusyCursor(1);
    chooseCharsheetForm(sheet);
    sheet->io.handle = file;
    int failed = writeCharsheet(sheet);
    showBusyCursor(0);
    CloseHandle(file);
    sheet->io.handle = nullptr;
    if (failed) {
        DeleteFileA(tempPath.c_str());
        return 0;
    }
    if (!replaceFileWithBackup(tempPath.c_str(), target.c_str(), drive, dir, name)) {
        DeleteFileA(tempPath.c_str());
        return 0;
    }
    refreshFileValues(window, sheet->path, sheet);
    return 1;
}

// Writes the sheet's filtered text to the chosen file; the sheet keeps its path, title
// and modified mark. The file is created only once the filter has produced its text,
// so a filter that fails or is cancelled leaves an existing file as it was. 1 when
// written, else 0 (after a message, or silently when no filter was run).
int exportThroughFilter(HWND window, Sheet* sheet, const std::string& target)
{
    PrintFilter filter{};
    HGLOBAL output = filterCharsheet(window, sheet, &filter, 1, nullptr);
    if (!output) {
        freeTextProperties(&filter.pageSetup.text);
        return 0;
    }
    const char* title = findFileName(target.c_str());
    if (!title)
        title = target.c_str();
    int result = 1;
    HANDLE file = CreateFileA(target.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        showMessageId(MB_ICONEXCLAMATION, IDS_CANT_CREATE_CHARSHEET, title);
        result = 0;
    } else if (const char* text = static_cast<const char*>(GlobalLock(output))) {
        DWORD length = (DWORD)strnlen(text, GlobalSize(output));
        DWORD written = 0;
        if (!WriteFile(file, text, length, &written, nullptr) || written < length) {
            showMessageId(MB_ICONEXCLAMATION, IDS_WRITE_ERROR, title);
            result = 0;
        }
        GlobalUnlock(output);
    } else {
        showMessage("Error locking filtered text");
        result = 0;
    }
    if (file != INVALID_HANDLE_VALUE)
        CloseHandle(file);
    GlobalFree(output);
    freeTextProperties(&filter.pageSetup.text);
    return result;
}

}   // namespace

int writeCharsheetTo(HWND window, Sheet* sheet, const char* target) { return writeSheetTo(window, sheet, target); }

int saveCharsheet(HWND window, Sheet* sheet, bool askName)
{
    if (!sheet)
        return 0;
    // A field being edited commits its value as it loses the focus.
    HWND focus = GetFocus();
    SetFocus(nullptr);
    if (focus && IsWindow(focus))
        SetFocus(focus);
    if (sheet->notesWindow)
        keepNotesText(sheet);
    if (sheet->detailsWindow)
        keepDetailsText(sheet);

    std::string target = sheet->path;
    int kind = sheet->kind;
    if (askName || (sheet->flags & SHEET_UNTITLED)) {
        bool asTemplate = false, filtered = false;
        if (!askSavePath(window, sheet, target, asTemplate, filtered))
            return 0;
        // Exporting leaves the sheet itself unsaved: a close prompt answered this way
        // must not drop the sheet's changes.
        if (filtered) {
            exportThroughFilter(window, sheet, target);
            return 0;
        }
        kind = asTemplate ? FILE_TEMPLATE : FILE_CHARSHEET;
    }
    sheet->kind = kind;
    if (!writeSheetTo(window, sheet, target))
        return 0;
    markSheetModified(sheet, 0);
    sheet->flags &= ~SHEET_UNTITLED;
    return 1;
}

int querySaveCharsheet(HWND window)
{
    Sheet* sheet = getWindowSheet(window);
    if (!sheet)
        return 1;
    int result = 1;
    if (sheet->flags & SHEET_CHANGED) {
        switch (showMessageId(MB_YESNOCANCEL | MB_ICONQUESTION, IDS_SAVE_CHANGES, sheet->name)) {
        case IDYES: result = saveCharsheet(window, sheet, (sheet->flags & SHEET_UNTITLED) != 0) ? 1 : 2; break;
        case IDNO: result = 1; break;
        default: result = 2; break;
        }
    }
    if (result == 1 && !(sheet->flags & SHEET_UNTITLED))
        addRecentFile(sheet->path);
    return result;
}
