/*
 * Carries out script statements for notes, data sheets, the progress window, sheet windows, the
 * picture library, file choice, help and dice. Handlers take the script position, read their
 * arguments from there and return the position reached, or null after a failure. Argument text
 * mostly passes through readArgument, which scans, expands and unquotes; purging takes names as
 * written, and the file choice uses readArgumentList. Results go into the destination sheet, into
 * script variables or to the program's windows through scriptHooks. The progress statements share
 * userProgressWindow, and the data sheet statements drop the statement cache before they change
 * what is loaded.
 */
#include "script/otherstatements.h"

#include <windows.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "items/itemhelpkeyword.h"
#include "items/itemlinks.h"
#include "lang/symtab.h"
#include "model/datafileentry.h"
#include "model/datasheetfile.h"
#include "model/datasheetload.h"
#include "model/datasheetloading.h"
#include "model/gamesystem.h"
#include "model/helpfiles.h"
#include "model/itemfind.h"
#include "model/keywords.h"
#include "model/searchpath.h"
#include "model/sheet.h"
#include "resources/resource.h"
#include "script/dispatcher.h"
#include "script/hooks.h"
#include "script/itemstack.h"
#include "script/scriptexpand.h"
#include "script/scriptrun.h"
#include "script/scripttokenizer.h"
#include "script/statementcache.h"
#include "script/subroutine.h"
#include "services/appstate.h"
#include "services/fileservices.h"
#include "services/messages.h"
#include "services/paths.h"
#include "services/strutil.h"

namespace {

constexpr int kTitleCapacity = 257;   // progress titles: 256 characters

// Text made only of blanks gives an empty string. Otherwise the blanks inside stay: in "  a b "
// the first and last other characters are at 2 and 4, so 3 characters from 2 give "a b".
std::string trimmed(const std::string& text)
{
    size_t a = text.find_first_not_of(" \t\r\n");
    size_t b = text.find_last_not_of(" \t\r\n");
    return a == std::string::npos ? std::string() : text.substr(a, b - a + 1);
}

// Reads up to one of `terminators`, then expands and unquotes; a missing end quote is
// reported and the text is used as it stands. Null after an error.
const char* readArgument(SymbolTable* table, Sheet* source, Sheet* destination, const char* pos, char* text,
                         int capacity, const char* terminators, char* found, const char* endMessage = nullptr,
                         bool unquoteFirst = false)
{
    pos = scanToTerminator(pos, text, capacity, terminators, found, endMessage);
    if (!pos)
        return nullptr;
    // The order matters when expansion yields quotes. With unquoteFirst only the quotes written in
    // the script are removed and those in the expanded text stay; without it unquoteName sees the
    // expanded text.
    if (unquoteFirst)
        unquoteName(text);
    if (!expandScriptText(table, source, destination, text, capacity))
        return nullptr;
    if (!unquoteFirst)
        unquoteName(text);
    return pos;
}

// The window of the destination sheet's first dialog, which owns the progress window.
HWND progressOwner(Sheet* destination)
{
    // The sheet's own window stands in when the first dialog has no window; without a destination
    // the progress window gets no owner.
    if (destination && destination->dialogCount > 0 && destination->dialogs[0].window)
        return destination->dialogs[0].window;
    return destination ? destination->window : nullptr;
}

// The progress window, made when missing; null after "Unable to create progress window
// %s" with the name.
HWND progressWindow(Sheet* destination, const char* name)
{
    // The global handle can outlive its window, so IsWindow decides whether it still counts. A
    // live window is reused, which lets several progress statements write to the same one.
    if (userProgressWindow && IsWindow(userProgressWindow))
        return userProgressWindow;
    userProgressWindow = scriptHooks.createUserProgress ? scriptHooks.createUserProgress(progressOwner(destination))
                                                        : nullptr;
    if (!userProgressWindow)
        reportScriptError("Unable to create progress window %s", name);
    return userProgressWindow;
}

void setProgressText(HWND window, const char* text)
{
    SetDlgItemTextA(window, IDC_PROGRESS_TEXT, text);
    // RDW_UPDATENOW repaints before the call returns, so the text shows even though the running
    // script has not gone back to the message loop.
    RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_ALLCHILDREN);
}

// Titles compare without regard to case, and the first match wins. The loop is bounded by
// maxSheetDialogs as well as by the sheet's own count; -1 means no match.
int dialogIndexByTitle(Sheet* sheet, const char* title)
{
    for (int d = 0; d < sheet->dialogCount && d < maxSheetDialogs; d++)
        if (lstrcmpiA(sheet->dialogs[d].title, title) == 0)
            return d;
    return -1;
}

bool openDialogByTitle(Sheet* sheet, const char* title, HWND* window, SheetDialog** dialog)
{
    int d = dialogIndexByTitle(sheet, title);
    // A missing hook counts as a failure to open. The window handle is read only after the hook
    // has succeeded, since opening may be what sets it.
    if (d < 0 || !scriptHooks.openDialogWindow || !scriptHooks.openDialogWindow(sheet, d))
        return false;
    if (window)
        *window = sheet->dialogs[d].window;
    if (dialog)
        *dialog = &sheet->dialogs[d];
    return true;
}

// Loads one data sheet by name for the sheet and records it; false when it cannot be.
bool loadNamedDataSheet(Sheet* destination, const std::string& name)
{
    return loadDataSheetByName(destination, destination->gameSystem, name.c_str(), 1) != 0;
}

}   // namespace

// Tries the name as a dialog title, then as a list name, then as a list prefix whose list is shown
// by a dialog item. The first kind that matches decides: if that dialog or list cannot be opened,
// the result is false and later kinds are not tried. Both out pointers may be null.
bool openSheetWindowByName(Sheet* sheet, const char* name, HWND* window, SheetDialog** dialog)
{
    // Cleared before any test, so a caller that gets false finds null in both results.
    if (window)
        *window = nullptr;
    if (dialog)
        *dialog = nullptr;
    if (!sheet || !name || !*name)
        return false;
    if (dialogIndexByTitle(sheet, name) >= 0)
        return openDialogByTitle(sheet, name, window, dialog);
    for (int i = 0; i < sheet->listCount && i < maxSheetLists; i++) {
        if (lstrcmpiA(sheet->lists[i].name, name) != 0)
            continue;
        if (!scriptHooks.openListWindow || !scriptHooks.openListWindow(sheet, i))
            return false;
        // Only the window is set here. The dialog result stays null for a list window, so callers
        // must test it even after true.
        if (window)
            *window = sheet->lists[i].window;
        return true;
    }
    SheetList* list = findListByPrefix(sheet, name);
    if (!list)
        return false;
    // The list has no window of its own name to open, so the dialogs are searched in order for an
    // item tied to it, and the first one found is opened.
    for (int d = 0; d < sheet->dialogCount && d < maxSheetDialogs; d++)
        for (DlgItem* f = sheet->dialogs[d].items; f; f = f->next)
            if (f->kind == 13 && f->list == list)
                return openDialogByTitle(sheet, sheet->dialogs[d].title, window, dialog);
    return false;
}

// Replaces the destination's notes with the expanded text. It reads into a ScriptBuffer of its own
// and ignores the caller's buffer, so the length is bounded by ScriptBuffer::capacity.
const char* executeNotes(SymbolTable* table, Sheet* source, Sheet* destination, const char* pos, char*, int)
{
    ScriptBuffer text;
    if (!text.get()) {
        showOutOfMemory();
        return nullptr;
    }
    char found = 0;
    pos = readArgument(table, source, destination, pos, text.get(), ScriptBuffer::capacity, ";", &found, nullptr, true);
    if (!pos)
        return nullptr;
    size_t length = strlen(text.get());
    // One byte more than the text leaves room for the terminator, which the memcpy below carries
    // along.
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, length + 1);
    char* copy = block ? static_cast<char*>(GlobalLock(block)) : nullptr;
    if (!copy) {
        if (block)
            GlobalFree(block);
        reportScriptError("Unable to allocate memory for notes.");
        return nullptr;
    }
    memcpy(copy, text.get(), length + 1);
    GlobalUnlock(block);
    // The old block is freed only once the new one is filled, so a failed allocation leaves the
    // former notes in place. The sheet then owns the new handle.
    if (destination->notes)
        GlobalFree(destination->notes);
    destination->notes = block;
    return pos;
}

namespace {

// Loads the data sheets the entries name, up to the entry that ends at ';'.
const char* loadDataSheetEntries(SymbolTable* table, Sheet* source, Sheet* destination, const char* pos, char* buffer,
                                 int capacity)
{
    // Each pass takes one entry: "a, @more;" loads the sheet a, then the sheets named in the list
    // file more. Empty entries are skipped. Sheets loaded before a failing entry are not unloaded
    // again.
    for (;;) {
        char found = 0;
        pos = readArgument(table, source, destination, pos, buffer, capacity, ",;", &found);
        if (!pos)
            return nullptr;
        std::string entry = trimmed(buffer);
        if (!entry.empty() && entry[0] == '@') {
            std::string listName = trimmed(entry.substr(1));
            std::string path;
            std::ifstream in;
            // Opened in binary, so lines may still end in '\r'; trimmed removes it along with
            // other blanks. The path stays empty if the search sets none, and the message then
            // shows the name from the script.
            if (findOnSearchPath(destination->gameSystem, listName.c_str(), path))
                in.open(path, std::ios::binary);
            if (!in.is_open()) {
                reportScriptError("Unable to find data sheet list file: %s",
                                  path.empty() ? listName.c_str() : path.c_str());
                return nullptr;
            }
            std::string line;
            while (std::getline(in, line)) {
                line = trimmed(line);
                // Blank lines are passed over. The first sheet that fails to load ends the
                // statement with scriptQuiet set and no message from here.
                if (!line.empty() && !loadNamedDataSheet(destination, line)) {
                    scriptRun.scriptQuiet = true;
                    return nullptr;
                }
            }
        } else if (!entry.empty() && !loadNamedDataSheet(destination, entry)) {
            scriptRun.scriptQuiet = true;
            return nullptr;
        }
        if (found == ';')
            return pos;
    }
}

}   // namespace

const char* executeDataSheet(SymbolTable* table, Sheet* source, Sheet* destination, const char* pos, char* buffer,
                             int capacity)
{
    // New data sheets bring defines and variables that kept expressions did not see.
    dropStatementCache();
    // The selection window is cleared before loading begins and filled again afterwards.
    if (scriptHooks.clearSelectItemWindow)
        scriptHooks.clearSelectItemWindow();
    pos = loadDataSheetEntries(table, source, destination, pos, buffer, capacity);
    // Runs before pos is looked at, so the window is refilled after a failed load too, when pos is
    // null.
    if (scriptHooks.refillSelectItemWindow)
        scriptHooks.refillSelectItemWindow();
    return pos;
}

// With whole set, a named data sheet is unloaded altogether by file name; otherwise
// unloadDataSheetData is called with its id. Names are taken as written, with neither expansion
// nor unquoting, and a name that is not loaded is skipped without a message.
const char* executePurgeDataSheet(const char* pos, char* buffer, int capacity, bool whole)
{
    // Kept expressions may name what the data sheets take away with them.
    dropStatementCache();
    if (scriptHooks.closeSelectItemWindow)
        scriptHooks.closeSelectItemWindow();
    for (;;) {
        char found = 0;
        pos = scanToTerminator(pos, buffer, capacity, ",;", &found);
        if (!pos)
            return nullptr;
        std::string name = trimmed(buffer);
        GameSystem* gs = nullptr;
        DataFileEntry* entry = name.empty() ? nullptr : findLoadedDataSheet(name.c_str(), &gs);
        if (entry && gs) {
            if (whole) {
                // A copy, so that the name does not depend on the entry while that entry is being
                // unloaded.
                std::string fileName = entry->fileName;
                unloadDataSheet(gs->name, fileName.c_str());
            } else {
                unloadDataSheetData(gs, entry->dataSheetId);
            }
        }
        if (found == ';')
            return pos;
    }
}

// Takes a title and, after a ',', a text that replaces the present one; without the ',' the old
// text stays. The window is made before the arguments are read, so it can remain on screen even
// when an argument fails.
const char* executeShowProgress(SymbolTable* table, Sheet* source, Sheet* destination, const char* pos, char* buffer,
                                int capacity)
{
    HWND window = progressWindow(destination, "Progess Dialog");
    if (!window)
        return nullptr;
    char found = 0;
    pos = readArgument(table, source, destination, pos, buffer, capacity, ",;", &found);
    if (!pos)
        return nullptr;
    SetWindowTextA(window, buffer);
    if (found == ',') {
        pos = readArgument(table, source, destination, pos, buffer, capacity, ";", &found);
        if (!pos)
            return nullptr;
        SetDlgItemTextA(window, IDC_PROGRESS_TEXT, buffer);
    }
    RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    return pos;
}

// Adds a line at the end of the progress text. Unlike showprogress it reads the argument first, so
// a bad argument creates no window.
const char* executeAppendProgress(SymbolTable* table, Sheet* source, Sheet* destination, const char* pos, char* buffer,
                                  int capacity)
{
    char found = 0;
    pos = readArgument(table, source, destination, pos, buffer, capacity, ";", &found);
    if (!pos)
        return nullptr;
    HWND window = progressWindow(destination, "Progess Dialog");
    if (!window)
        return nullptr;
    HWND edit = GetDlgItem(window, IDC_PROGRESS_TEXT);
    int length = GetWindowTextLengthA(edit);
    // GetWindowTextA also writes a terminator, hence the extra character, which the resize takes
    // off again.
    std::string current(static_cast<size_t>(length) + 1, '\0');
    GetWindowTextA(edit, current.data(), length + 1);
    current.resize(static_cast<size_t>(length));
    size_t lineStart = current.find_last_of('\n');
    lineStart = lineStart == std::string::npos ? 0 : lineStart + 1;
    // A line break goes in front only if the last line holds text. After "one" the line starts at
    // 0 and the size is 3, so a break is added; after "one\r\n" both are 5, and the text goes
    // straight in. An empty field gets no break either.
    std::string insert = current.size() > lineStart ? std::string("\r\n") + buffer : std::string(buffer);
    // An empty selection at the very end makes EM_REPLACESEL insert there and leave the existing
    // text alone.
    SendMessageA(edit, EM_SETSEL, length, length);
    SendMessageA(edit, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(insert.c_str()));
    return pos;
}

// Sets the title and text where given, then presses the window's pause button. The title gets an
// array of its own because buffer is needed for the second argument, and both must be kept until
// the window is known.
const char* executePauseProgress(SymbolTable* table, Sheet* source, Sheet* destination, const char* pos, char* buffer,
                                 int capacity)
{
    char title[kTitleCapacity];
    char found = 0;
    pos = readArgument(table, source, destination, pos, title, sizeof title, ",;", &found);
    if (!pos)
        return nullptr;
    // Emptied so that a statement without a second argument leaves the window's text as it is.
    buffer[0] = '\0';
    if (found == ',') {
        pos = readArgument(table, source, destination, pos, buffer, capacity, ",;", &found);
        if (!pos)
            return nullptr;
    }
    HWND window = userProgressWindow && IsWindow(userProgressWindow) ? userProgressWindow : nullptr;
    if (!window) {
        window = progressWindow(destination, title);
        // Without a window the script goes on; the failure was reported.
        if (!window)
            return pos;
    }
    if (title[0])
        SetWindowTextA(window, title);
    if (buffer[0])
        setProgressText(window, buffer);
    // Acts like a click on the button. SendMessageA returns only after the window procedure has
    // handled it, so the statement lasts as long as that handler does.
    SendMessageA(window, WM_COMMAND, MAKEWPARAM(IDC_PROGRESS_PAUSE, BN_CLICKED), 0);
    return pos;
}

const char* executeOpenWindow(SymbolTable* table, Sheet* source, Sheet* destination, const char* pos, char* buffer,
                              int capacity)
{
    char found = 0;
    pos = readArgument(table, source, destination, pos, buffer, capacity, ";", &found, "Missing ';' for openwindow");
    if (!pos)
        return nullptr;
    std::string name = trimmed(buffer);
    // A null destination or an empty name also ends in this message, since the lookup answers
    // false for both.
    if (!openSheetWindowByName(destination, name.c_str(), nullptr, nullptr)) {
        reportScriptError("No window named %s found for openwindow", name.c_str());
        return nullptr;
    }
    return pos;
}

// Has three forms: nothing before the ';' shows the library for the active child window or the
// frame; a title opens that sheet window and shows the library for it; title.field starts a
// picture search for one dialog item. Without the matching hook the statement still succeeds.
const char* executePictureLibrary(SymbolTable* table, Sheet* source, Sheet* destination, const char* pos, char* buffer,
                                  int capacity)
{
    char found = 0;
    pos = readArgument(table, source, destination, pos, buffer, capacity, ";", &found,
                       "Missing ';' for picturelibrary");
    if (!pos)
        return nullptr;
    std::string text = trimmed(buffer);
    if (text.empty()) {
        HWND active = appState.mdiClient ? (HWND)SendMessageA(appState.mdiClient, WM_MDIGETACTIVE, 0, 0) : nullptr;
        if (scriptHooks.showPictureLibrary)
            scriptHooks.showPictureLibrary(active ? active : appState.frameWindow);
        return pos;
    }
    // The first dot splits the text: "Main.Portrait" has it at 4 and gives "Main" and "Portrait",
    // so a title that contains a dot cannot be named here. Without a dot, substr takes the whole
    // text. "Main." leaves the field empty and counts as a title alone.
    size_t dot = text.find('.');
    std::string title = trimmed(text.substr(0, dot));
    std::string field = dot == std::string::npos ? std::string() : trimmed(text.substr(dot + 1));
    HWND window = nullptr;
    SheetDialog* dialog = nullptr;
    if (!openSheetWindowByName(destination, title.c_str(), &window, &dialog)) {
        reportScriptError("No dialog named %s exists in this character sheet.", title.c_str());
        return nullptr;
    }
    if (field.empty()) {
        if (scriptHooks.showPictureLibrary)
            scriptHooks.showPictureLibrary(window);
        return pos;
    }
    // The dialog is null when the title opened a list window; that case, an unknown field and an
    // item that is not a picture share one message.
    DlgItem* item = dialog ? findDlgItemByName(dialog, field.c_str()) : nullptr;
    if (!item || item->kind != KW_picture) {
        reportScriptError("No picture dialog item named %s in %s.", field.c_str(), title.c_str());
        return nullptr;
    }
    if (scriptHooks.searchPictureLibrary)
        scriptHooks.searchPictureLibrary(destination, window, item);
    return pos;
}

namespace {

constexpr int kPathCapacity = 260;

// The variable of that name (the running subroutine's locals first), made with "0"
// when missing; null after "Unable define %s for getfilename".
Variable* fileNameVariable(SymbolTable* table, const std::string& name)
{
    Variable* v = findVariableLocalFirst(table, name.c_str());
    if (!v && !(v = defineVariable(table, name.c_str(), "0", nullptr, nullptr, nullptr)))
        reportScriptError("Unable define %s for getfilename", name.c_str());
    return v;
}

// A variable that holds no string, or a string value with a null text, reads as empty, so callers
// need no check of the kind.
std::string stringOf(const Variable* v)
{
    return v->kind == VAR_SCALAR && v->value.type == EXPR_STRING && v->value.text ? v->value.text : "";
}

bool holdsString(const Variable* v) { return v->kind == VAR_SCALAR && v->value.type == EXPR_STRING; }

void replaceAll(std::string& text, char from, char to)
{
    for (char& c : text)
        if (c == from)
            c = to;
}

// Works on a temporary copy that is released before the outcome is tested, so both outcomes free
// it. False comes back only after a message was shown.
bool setString(SymbolTable* table, Variable* v, const std::string& text)
{
    char* copy = _strdup(text.c_str());
    if (!copy) {
        showOutOfMemory();
        return false;
    }
    // The variable keeps a copy of its own.
    ExprValue value = makeStringValue(copy);
    int set = setVariableValue(table, v, value);
    freeValue(value);
    if (set != 0) {
        reportScriptError("Error setting '%s'", v->name);
        return false;
    }
    return true;
}

}   // namespace

// Takes variable, title and filter, or directory variable, file variable, title and filter. The
// three-argument form stores one path, relative to sourceDirectory where possible; the
// four-argument form stores directory and file name apart. Missing variables are defined before
// the dialog opens, so they exist even if the user cancels.
const char* executeGetFileName(SymbolTable* table, Sheet* source, Sheet* destination, const char* pos, char* buffer,
                               int capacity)
{
    std::vector<std::string> arguments;
    pos = readArgumentList(table, source, destination, pos, buffer, capacity, arguments);
    if (!pos)
        return nullptr;
    if (arguments.size() != 3 && arguments.size() != 4) {
        reportScriptError("Incorrect number of arguments for getfilename.");
        return nullptr;
    }
    const bool split = arguments.size() == 4;
    Variable* directoryVariable = split ? fileNameVariable(table, trimmed(arguments[0])) : nullptr;
    if (split && !directoryVariable)
        return nullptr;
    Variable* fileVariable = fileNameVariable(table, trimmed(arguments[split ? 1 : 0]));
    if (!fileVariable)
        return nullptr;
    const std::string& title = arguments[split ? 2 : 1];
    std::string filter = arguments[split ? 3 : 2];
    // The dialog wants its filter as strings split by null characters with an empty one at the
    // end. "Text|*.txt" becomes "Text", null, "*.txt" and two nulls. The length is carried by the
    // std::string, so the inner nulls do not cut it.
    replaceAll(filter, '|', '\0');
    filter.append(2, '\0');

    char file[kPathCapacity] = "";
    char fileTitle[kPathCapacity] = "";
    std::string initialDirectory;
    std::string offered;
    std::string current = stringOf(fileVariable);
    // With one variable its present value is taken as a path below sourceDirectory, unless it is
    // absolute, and is offered as the starting choice.
    if (!split) {
        initialDirectory = sourceDirectory;
        if (!current.empty()) {
            offered = isRelativePath(current.c_str()) ? sourceDirectory + "/" + current : current;
            snprintf(fileTitle, sizeof fileTitle, "%s", current.c_str());
        }
    } else {
        std::string directory = stringOf(directoryVariable);
        if (holdsString(directoryVariable)) {
            initialDirectory = directory;
            replaceAll(initialDirectory, '/', '\\');
        }
        // A file is offered only if both variables hold text; a file name alone still fills the
        // title buffer.
        if (!directory.empty() && !current.empty())
            offered = joinPath(directory, current);
        if (!current.empty())
            snprintf(fileTitle, sizeof fileTitle, "%s", current.c_str());
    }
    // Scripts keep paths with '/', the dialog takes '\'; the way back is converted after the
    // choice.
    replaceAll(offered, '/', '\\');
    // A path too long for the dialog is not offered rather than cut.
    if (offered.size() < sizeof file)
        memcpy(file, offered.c_str(), offered.size() + 1);

    OPENFILENAMEA ofn{};
    ofn.lStructSize = sizeof ofn;
    ofn.hwndOwner = GetActiveWindow();
    ofn.lpstrFilter = filter.c_str();
    ofn.nFilterIndex = 1;
    ofn.lpstrFile = file;
    ofn.nMaxFile = sizeof file;
    ofn.lpstrFileTitle = fileTitle;
    ofn.nMaxFileTitle = sizeof fileTitle;
    ofn.lpstrInitialDir = initialDirectory.empty() ? nullptr : initialDirectory.c_str();
    ofn.lpstrTitle = title.c_str();
    ofn.Flags = OFN_HIDEREADONLY | OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST;
    DWORD error = 0;
    if (showOpenFileDialog(&ofn, &error)) {
        std::string chosen = file;
        if (!split) {
            const std::string& root = sourceDirectory;
            // The character after the root must be a separator, or the root "C:\data" would also
            // match "C:\database\x". For "C:\data\a\b.txt" the root has 7 characters and the one
            // at 7 is '\', so the text from 8, "a\b.txt", is kept and stored as "a/b.txt". A file
            // outside the root keeps its full path.
            if (!root.empty() && chosen.size() > root.size() &&
                _strnicmp(chosen.c_str(), root.c_str(), root.size()) == 0 &&
                (chosen[root.size()] == '\\' || chosen[root.size()] == '/'))
                chosen = chosen.substr(root.size() + 1);
            replaceAll(chosen, '\\', '/');
            return setString(table, fileVariable, chosen) ? pos : nullptr;
        }
        size_t cut = chosen.find_last_of("\\/");
        std::string name = cut == std::string::npos ? chosen : chosen.substr(cut + 1);
        std::string directory;
        extractDirectory(chosen.c_str(), directory);
        replaceAll(directory, '\\', '/');
        // The file variable is set first; if the directory then fails, the file variable already
        // has its new value.
        return setString(table, fileVariable, name) && setString(table, directoryVariable, directory) ? pos : nullptr;
    }
    // Reached when the dialog gives no file. The file variable becomes 0, which a script can test,
    // and the directory variable keeps its value. The script goes on even after a reported error;
    // an error of 0 brings no message.
    setVariableExpression(table, fileVariable, "0");
    if (error == 12290)
        reportScriptError("Illegal file name specified.");
    else if (error != 0)
        reportScriptError("Can't get file name: %d.", static_cast<int>(error));
    return pos;
}

namespace {

// Gives an empty string, not null, when the sheet or its game system is missing.
const char* gameSystemNameOf(const Sheet* sheet) { return sheet && sheet->gameSystem ? sheet->gameSystem->name : ""; }

// Shows the topic of the keyword from the help file; false when the file is not found.
bool showHelpKeyword(const char* helpFile, const char* gameSystemName, const std::string& keyword)
{
    std::string path;
    if (!helpFile || !*helpFile || !locateHelpFile(helpFile, path, true, gameSystemName))
        return false;
    scriptHooks.showHelp(appState.frameWindow, path.c_str(), keyword.c_str(), false);
    return true;
}

// "category: item": the help topic of a data-sheet item, from the help file of the data
// sheet it came from, else the destination's. False when any step finds nothing.
bool showItemHelp(Sheet* destination, const std::string& text)
{
    // Split at the first colon: "Weapons: Sword" asks for the item Sword in the category Weapons,
    // and further colons belong to the item's name.
    size_t colon = text.find(':');
    if (colon == std::string::npos || !destination)
        return false;
    std::string categoryName = trimmed(text.substr(0, colon));
    std::string itemName = trimmed(text.substr(colon + 1));
    Category* category = findSheetCategory(destination, categoryName.c_str());
    Item* item = category ? findDataSheetItem(category, itemName.c_str()) : nullptr;
    if (!item)
        return false;
    // The destination's help file is the default. It gives way only when the item carries a data
    // sheet id, that sheet is found loaded and its own help name is not empty.
    const char* helpFile = destination->help;
    if (item->dataSheetId && destination->gameSystem)
        if (DataFileEntry* entry = findLoadedDataSheetById(destination->gameSystem, item->dataSheetId);
            entry && entry->help[0])
            helpFile = entry->help;
    if (!*helpFile)
        return false;
    std::string keyword;
    if (!findItemHelpKeyword(GetActiveWindow(), destination, helpFile, category->name, item->name, keyword, false) ||
        keyword.empty())
        return false;
    return showHelpKeyword(helpFile, gameSystemNameOf(destination), keyword);
}

}   // namespace

// Tries the text as an item reference first and falls back to a topic search in the source sheet's
// help. A failed item lookup is therefore no error; only a source without a help file that can be
// located ends the statement, with scriptQuiet set.
const char* executeShowHelp(SymbolTable* table, Sheet* source, Sheet* destination, const char* pos, char* buffer,
                            int capacity)
{
    char found = 0;
    pos = readArgument(table, source, destination, pos, buffer, capacity, ";", &found, nullptr, true);
    if (!pos)
        return nullptr;
    std::string text = buffer;
    if (showItemHelp(destination, text))
        return pos;
    // The whole text as a topic of the source sheet's help file.
    if (!source || !source->help[0]) {
        scriptRun.scriptQuiet = true;
        return nullptr;
    }
    std::string path;
    // Only checks that the file can be found; path is not used further, and the hook below is
    // given the help name from the sheet.
    if (!locateHelpFile(source->help, path, true, gameSystemNameOf(source))) {
        scriptRun.scriptQuiet = true;
        return nullptr;
    }
    scriptHooks.findHelpTopic(appState.frameWindow, source, source->help, gameSystemNameOf(source), "", text.c_str());
    return pos;
}

// Rolls the given specification and, after a ',', stores the result in the named variable. Without
// a name the roll still takes place and its result is dropped.
const char* executeDieRoller(SymbolTable* table, Sheet* source, Sheet* destination, const char* pos, char* buffer,
                             int capacity)
{
    char found = 0;
    pos = readArgument(table, source, destination, pos, buffer, capacity, ";,", &found, nullptr, true);
    if (!pos)
        return nullptr;
    // Copied because reading the variable name overwrites buffer.
    std::string spec = buffer;
    std::string name;
    if (found == ',') {
        pos = readArgument(table, source, destination, pos, buffer, capacity, ";", &found, nullptr, true);
        if (!pos)
            return nullptr;
        name = trimmed(buffer);
    }
    std::string result;
    if (scriptHooks.rollWithDieRoller)
        scriptHooks.rollWithDieRoller(spec.c_str(), result);
    if (name.empty())
        return pos;
    // Looked up only after the roll, with the running subroutine's locals first; a missing
    // variable is defined as 0 before it is set.
    Variable* v = findVariableLocalFirst(table, name.c_str());
    if (!v && !(v = defineVariable(table, name.c_str(), "0", nullptr, nullptr, nullptr))) {
        reportScriptError("Error defining '%s'", name.c_str());
        return nullptr;
    }
    int set;
    // A result that reads as a number is stored as an integer, so "17" becomes the value 17; other
    // text is stored as a string.
    if (isNumberText(result.c_str())) {
        set = setVariableValue(table, v, makeIntegerValue((int32_t)strtol(result.c_str(), nullptr, 10)));
    } else {
        char* text = _strdup(result.c_str());
        if (!text) {
            reportScriptError("Out of memory in dieroller.");
            return nullptr;
        }
        // The variable keeps a copy of its own.
        set = setVariableValue(table, v, makeStringValue(text));
        free(text);
    }
    if (set != 0) {
        reportScriptError("Error setting '%s' in dieroller.", name.c_str());
        return nullptr;
    }
    return pos;
}
