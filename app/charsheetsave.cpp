/*
 * Saves a sheet in stages: the pending field edit is committed, the target and file kind are
 * settled, the data goes to a temporary file in the target's folder, and that file then replaces
 * the target. The sheet itself carries the open handle and the kind to the writer, so both are set
 * before writing and put back afterwards if needed. Path, title and flags change only after the
 * replacement has worked, which leaves a failed save looking unsaved. The query made before a
 * sheet is left builds on the same save and reports whether to go on.
 */
#include "app/charsheetsave.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "app/charsheetwindow.h"
#include "app/recentfiles.h"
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
    // A name made up entirely of forbidden characters is empty by now and proposes nothing, rather
    // than a bare extension.
    if (name.empty())
        return "";
    char directory[MAX_PATH] = "";
    GetCurrentDirectoryA(sizeof directory, directory);
    return joinPath(directory, name + "." + extension);
}

// The Save As dialog: the chosen path, and whether the template entry was chosen.
// False when cancelled or after its message.
bool askSavePath(HWND window, Sheet* sheet, std::string& path, bool& asTemplate)
{
    std::vector<std::string> entries;
    const char* description = sheet->defaultExtension[0] ? findExtensionDescription(sheet->defaultExtension) : nullptr;
    if (description) {
        entries.push_back(description);
        entries.push_back(std::string("*.") + sheet->defaultExtension);
    }
    for (const char* part : {"Character Sheet", "*.chr", "Character Template", "*.cst"})
        entries.push_back(part);
    // Filter indexes count from 1. With a described default extension the pairs are that
    // extension, sheet, template, so the template is 3; without it the template is 2.
    int templateEntry = description ? 3 : 2;
    std::string filter;
    // Each string keeps its own terminator and one more null ends the list, the layout the common
    // dialog reads. The terminators are appended as characters because a C string append would
    // stop at them.
    for (const std::string& entry : entries)
        filter += entry + '\0';
    filter += '\0';

    // A template takes cst even when the sheet has its own default extension; chr is the last
    // resort.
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
        // "C:\Sheets\a.chr" is cut to "C:\Sheets\" and loses its last backslash, but "C:\" has
        // just three characters and keeps it, since "C:" alone means the current directory of that
        // drive.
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
        // Failure without an error code is the user's cancel. With a code, the dialog could not
        // work with its starting values, so it gets a second try with an empty name and no initial
        // directory.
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
    // The chosen filter entry decides the kind, not the extension in the path: "a.cst" picked
    // under the sheet entry is still saved as a sheet.
    asTemplate = (int)ofn.nFilterIndex == templateEntry;
    return true;
}

// A new file beside the target, made exclusively so that no other writer shares it.
HANDLE createTempFile(const std::string& drive, const std::string& dir, std::string& tempPath)
{
    for (int attempt = 0; attempt < 1000; attempt++) {
        char name[MAX_PATH];
        // The number is the tick count modulo one million, moved on by 7919 for each attempt. At
        // tick 5123456 the first name ends in zq123456 and the next, within the same tick, in
        // zq131375.
        snprintf(name, sizeof name, "%s%szq%06u", drive.c_str(), dir.c_str(),
                 (unsigned)((GetTickCount() + (DWORD)attempt * 7919u) % 1000000u));
        HANDLE file = CreateFileA(name, GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file != INVALID_HANDLE_VALUE) {
            tempPath = name;
            return file;
        }
        // Only a name already in use is worth another try; a missing folder or denied access would
        // fail the same way for each name.
        if (GetLastError() != ERROR_FILE_EXISTS && GetLastError() != ERROR_ALREADY_EXISTS)
            break;
    }
    return INVALID_HANDLE_VALUE;
}

// Writes the sheet to the target through a temporary file. The sheet takes the
// target's path and title only once the target holds the new file.
int writeSheetTo(HWND window, Sheet* sheet, const std::string& target)
{
    char drive[_MAX_DRIVE], dir[_MAX_DIR], name[_MAX_FNAME], ext[_MAX_EXT];
    _splitpath(target.c_str(), drive, dir, name, ext);
    std::string tempPath;
    // Using the target's own drive and directory keeps both files on one volume.
    HANDLE file = createTempFile(drive, dir, tempPath);
    if (file == INVALID_HANDLE_VALUE) {
        showMessage("Unable to create temporary file");
        return 0;
    }
    showBusyCursor(1);
    chooseCharsheetForm(sheet);
    sheet->io.handle = file;
    // The writer returns nonzero on failure, the reverse of this function's own result.
    int failed = writeCharsheet(sheet);
    showBusyCursor(0);
    // The file was opened without sharing, so it must be closed before it can be deleted or moved
    // over the target.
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
    copyBounded(sheet->path, target.c_str(), sizeof sheet->path);
    const char* title = findFileName(target.c_str());
    copyBounded(sheet->name, title ? title : target.c_str(), sizeof sheet->name);
    retitleSheetWindows(sheet);
    refreshFileValues(window, sheet->path, sheet);
    return 1;
}

}   // namespace

int saveCharsheet(HWND window, Sheet* sheet, bool askName)
{
    if (!sheet)
        return 0;
    // A field being edited commits its value as it loses the focus.
    HWND focus = GetFocus();
    SetFocus(nullptr);
    // Committing the field can run other code, so the window is checked again before it gets the
    // focus back.
    if (focus && IsWindow(focus))
        SetFocus(focus);

    std::string target = sheet->path;
    int kind = sheet->kind;
    if (askName || (sheet->flags & SHEET_UNTITLED)) {
        bool asTemplate = false;
        if (!askSavePath(window, sheet, target, asTemplate))
            return 0;
        kind = asTemplate ? FILE_TEMPLATE : FILE_CHARSHEET;
    }
    int savedKind = sheet->kind;
    // The writer takes the kind from the sheet, so it is set before writing and restored if the
    // write fails.
    sheet->kind = kind;
    if (!writeSheetTo(window, sheet, target)) {
        sheet->kind = savedKind;
        return 0;
    }
    markSheetModified(sheet, 0);
    sheet->flags &= ~SHEET_UNTITLED;
    return 1;
}

// Returns 1 when the caller may go on (no sheet, nothing changed, saved, or changes declined) and
// 2 when the prompt was cancelled or the save did not happen.
int querySaveCharsheet(HWND window)
{
    Sheet* sheet = getWindowSheet(window);
    if (!sheet)
        return 1;
    int result = 1;
    if (sheet->flags & SHEET_CHANGED) {
        switch (showMessageId(MB_YESNOCANCEL | MB_ICONQUESTION, IDS_SAVE_CHANGES, sheet->name)) {
        // Cancelling the Save As dialog also gives 2, so the changes are not dropped by a Yes that
        // saved nothing.
        case IDYES: result = saveCharsheet(window, sheet, (sheet->flags & SHEET_UNTITLED) != 0) ? 1 : 2; break;
        case IDNO: result = 1; break;
        default: result = 2; break;
        }
    }
    // An untitled sheet has no file to list. A successful save has cleared that flag by now, so a
    // newly named sheet is added under its new path.
    if (result == 1 && !(sheet->flags & SHEET_UNTITLED))
        addRecentFile(sheet->path);
    return result;
}
