/*
 * Keeps a list box of character files in step with a set of their paths, and opens character
 * sheets for it. Files arrive singly, from the file dialog or from group files, and all pass
 * through addFile, which records the path, notes the game system and inserts the entry. The item
 * data of each entry owns a malloc'ed copy of the path, freed by removeAt or clear, while paths_
 * serves to detect duplicates. attachListBox must come before anything is added, and again after
 * clear.
 */
#include "model/charlist.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "model/charsheetfile.h"
#include "model/filekinds.h"
#include "model/filetypecache.h"
#include "model/groupfile.h"
#include "model/searchpath.h"
#include "model/sheet.h"
#include "resources/resource.h"
#include "services/appstate.h"
#include "services/fileservices.h"
#include "services/messages.h"
#include "services/paths.h"
#include "services/strutil.h"

namespace {

bool isSingleSelection(HWND box) { return !(GetWindowLongA(box, GWL_STYLE) & (LBS_MULTIPLESEL | LBS_EXTENDEDSEL)); }

// The associated file's name made absolute relative to the sheet's own file.
std::string resolveAgainstSheet(const Sheet* sheet, const std::string& name)
{
    // A sheet "C:\pc\a.chr" that names "..\b.chr" gives "C:\b.chr", a form the duplicate check in
    // addFile can compare. A result too long for the buffer falls back to the joined name.
    std::string joined = name;
    if (isRelativePath(name.c_str())) {
        std::string directory;
        extractDirectory(sheet->path, directory);
        joined = joinPath(directory, name);
    }
    char full[MAX_PATH];
    DWORD n = GetFullPathNameA(joined.c_str(), sizeof full, full, nullptr);
    return n > 0 && n < sizeof full ? std::string(full) : joined;
}

}   // namespace

CharacterList::~CharacterList() { clear(); }

void CharacterList::attachListBox(HWND listBox)
{
    clear();
    listBox_ = listBox;
    commonGameSystem_.clear();
    haveGameSystem_ = mixed_ = false;
}

// Tracks the one game system the files share. addFile has already recorded the path, so a count of
// 1 marks the first file. After "A" and "a" the name is still "A"; a following "B" clears it and
// sets mixed_, and later names are then ignored.
void CharacterList::noteGameSystem(const char* name)
{
    // The first file of an empty list decides, whatever name was set before.
    bool first = paths_.count() == 1;
    if (mixed_ && !first)
        return;
    if (!haveGameSystem_ || first) {
        mixed_ = false;
        commonGameSystem_ = name ? name : "";
        haveGameSystem_ = true;
    } else if (lstrcmpiA(commonGameSystem_.c_str(), name ? name : "") != 0) {
        commonGameSystem_.clear();
        mixed_ = true;
    }
}

void CharacterList::setCommonGameSystem(const char* name)
{
    commonGameSystem_ = name ? name : "";
    // An empty name counts as none, so the next file added supplies it.
    haveGameSystem_ = !commonGameSystem_.empty();
    mixed_ = false;
}

// Returns the index of the new entry, -2 for a path already known and -1 for a failure. A failure
// in an associated file also gives -1, although the sheet's own entry is still inserted.
int CharacterList::addFile(const char* path, int open)
{
    if (!listBox_ || !path)
        return -1;
    if (paths_.contains(path))
        return -2;
    // Recording the path before the recursion below stops sheets that name each other: when B
    // names A again, A is already known and gives -2.
    paths_.add(path);

    int result = 0;
    if (open) {
        Sheet* sheet = openSheetFile(GetParent(listBox_), path);
        if (!sheet)
            return -1;
        noteGameSystem(sheet->gameSystemName);
        // The names are copied out so that the sheet can be freed before the recursion, which
        // keeps a chain of associated files from holding all its sheets in memory.
        std::vector<std::string> associated;
        if (sheet->assocFiles)
            for (const auto& entry : *sheet->assocFiles)
                associated.push_back(resolveAgainstSheet(sheet, entry.first));
        freeSheet(sheet);
        for (const std::string& file : associated)
            if (addFile(file.c_str(), open) == -1 && result == 0)
                result = -1;
    } else {
        char gameSystem[24] = "";
        identifyFile(path, gameSystem, sizeof gameSystem, nullptr, nullptr);
        noteGameSystem(gameSystem);
    }

    char* copy = _strdup(path);
    if (!copy)
        return -1;
    // The entry goes below the selected one, or to the top when none is selected. A
    // single-selection box then selects it, so files added in a row keep their order.
    LRESULT selected = SendMessageA(listBox_, LB_GETCURSEL, 0, 0);
    int at = selected == LB_ERR ? 0 : (int)selected + 1;
    const char* name = findFileName(path);
    LRESULT index = SendMessageA(listBox_, LB_INSERTSTRING, (WPARAM)at, (LPARAM)(name ? name : path));
    if (index == LB_ERR || index == LB_ERRSPACE) {
        free(copy);
        return -1;
    }
    SendMessageA(listBox_, LB_SETITEMDATA, (WPARAM)index, (LPARAM)copy);
    if (isSingleSelection(listBox_))
        SendMessageA(listBox_, LB_SETCURSEL, (WPARAM)index, 0);
    return result == -1 ? -1 : (int)index;
}

void CharacterList::readListFile(HWND owner, const char* listPath, int open)
{
    // Groups are written with lines of any length; they are read the same way.
    std::vector<std::string> lines;
    if (!readListLines(listPath, lines)) {
        showMessageBox(owner, "Cannot Open File", MB_OK | MB_ICONEXCLAMATION,
                       "The character list file cannot be opened: %s.", listPath ? listPath : "");
        return;
    }
    // Missing files are reported once after the loop, whereas a -1 from addFile ends the reading;
    // a duplicate's -2 passes silently.
    bool missing = false;
    for (std::string& path : lines) {
        // The test comes before trimming, so only a "?" in the first column skips a line.
        if (!path.empty() && path[0] == '?')
            continue;
        trimString(path);
        if (path.empty())
            continue;
        char full[MAX_PATH];
        DWORD got = GetFullPathNameA(path.c_str(), sizeof full, full, nullptr);
        if (got == 0 || got >= sizeof full || !fileExists(full)) {
            missing = true;
            continue;
        }
        if (addFile(full, open) == -1) {
            showMessageBox(owner, "Error", MB_OK | MB_ICONEXCLAMATION, "Unable to add file %s to list.", full);
            break;
        }
    }
    if (missing)
        showMessageBox(owner, "Files Not Found", MB_OK | MB_ICONEXCLAMATION,
                       "One or more of the files referenced in %s cannot be found.", listPath);
}

void CharacterList::SelectFiles(HWND owner, const char* title, DWORD helpContext, int open)
{
    if (!listBox_) {
        showMessageBox(owner, "Internal Error", MB_OK | MB_ICONSTOP, "%s", "Listbox not initialized for SelectFiles.");
        return;
    }
    std::vector<char> buffer;
    try {
        buffer.assign(32000, 0);
    } catch (const std::bad_alloc&) {
        showOutOfMemory();
        return;
    }
    char directory[MAX_PATH] = "";
    GetCurrentDirectoryA(sizeof directory, directory);
    // Zeros separate labels and patterns; the literal's own terminator adds the second zero that
    // ends the list.
    static const char filter[] = "Character Sheet\0*.chr;*.clist;*.group\0Group File\0*.clist;*.group\0";
    OPENFILENAMEA ofn{};
    ofn.lStructSize = sizeof ofn;
    ofn.hwndOwner = owner;
    ofn.lpstrFilter = filter;
    ofn.nFilterIndex = 1;
    ofn.lpstrFile = buffer.data();
    ofn.nMaxFile = (DWORD)buffer.size();
    ofn.lpstrTitle = title;
    ofn.lpstrInitialDir = directory;
    ofn.lpstrDefExt = "chr";
    ofn.Flags = OFN_ALLOWMULTISELECT | OFN_SHOWHELP | OFN_HIDEREADONLY | OFN_EXPLORER;
    if (helpContext)
        appState.currentHelpContext = (int)helpContext;
    DWORD error = 0;
    if (!showOpenFileDialog(&ofn, &error)) {
        if (error)
            showMessage("Can't get file names (error %ld)", (long)error);
        return;
    }
    if (ofn.nFileOffset >= 261) {
        showMessage("Illegal file name.");
        return;
    }
    const char* first = buffer.data();
    // With several files the buffer holds the folder and then the names, each ended by a zero. The
    // folder "C:\pc" puts the first name at offset 6 with a zero before it, where a single
    // "C:\pc\a.chr" has a backslash.
    bool several = ofn.nFileOffset > 0 && buffer[ofn.nFileOffset - 1] == '\0';
    if (!several) {
        if (isCharacterListFile(first))
            readListFile(owner, first, open);
        else
            addFile(first, open);
        return;
    }
    std::string folder = first;
    for (const char* name = first + ofn.nFileOffset; *name; name += strlen(name) + 1) {
        char path[MAX_PATH * 2];
        snprintf(path, sizeof path, "%s\\%s", folder.c_str(), name);
        if (isCharacterListFile(name)) {
            // readListFile resolves relative names against the current directory, so the list's
            // folder is made current while it is read.
            char saved[MAX_PATH] = "";
            GetCurrentDirectoryA(sizeof saved, saved);
            SetCurrentDirectoryA(folder.c_str());
            readListFile(owner, path, open);
            SetCurrentDirectoryA(saved);
        } else {
            addFile(path, open);
        }
    }
}

void CharacterList::removeAt(int index)
{
    const char* path = pathAt(index);
    if (!path)
        return;
    // The path must leave paths_ before its memory is freed, since remove still reads it.
    paths_.remove(path);
    free(const_cast<char*>(path));
    SendMessageA(listBox_, LB_DELETESTRING, (WPARAM)index, 0);
}

void CharacterList::removeCurrent()
{
    int index = currentIndex();
    if (index >= 0)
        removeAt(index);
}

// The copies are freed before LB_RESETCONTENT drops the entries that hold their pointers, so the
// window must still exist. listBox_ is cleared last because count and pathAt need it.
void CharacterList::clear()
{
    if (listBox_) {
        int n = count();
        for (int i = 0; i < n; ++i)
            free(const_cast<char*>(pathAt(i)));
        SendMessageA(listBox_, LB_RESETCONTENT, 0, 0);
    }
    paths_.clear();
    listBox_ = nullptr;
}

int CharacterList::count() const
{
    if (!listBox_)
        return -1;
    LRESULT n = SendMessageA(listBox_, LB_GETCOUNT, 0, 0);
    return n == LB_ERR ? 0 : (int)n;
}

int CharacterList::currentIndex() const
{
    if (!listBox_)
        return -1;
    LRESULT n = SendMessageA(listBox_, LB_GETCURSEL, 0, 0);
    return n == LB_ERR ? -1 : (int)n;
}

const char* CharacterList::pathAt(int index) const
{
    if (!listBox_ || index < 0 || index >= count())
        return nullptr;
    LRESULT data = SendMessageA(listBox_, LB_GETITEMDATA, (WPARAM)index, 0);
    return data == LB_ERR || data == 0 ? nullptr : (const char*)data;
}

// The caller owns the returned sheet and releases it with freeSheet. A file that reads well but
// has no dialogs is refused with a message and gives null.
Sheet* openSheetFile(HWND owner, const char* path)
{
    HANDLE file = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        showMessageBox(owner, "", MB_OK | MB_ICONEXCLAMATION, "Cannot open file %s", path ? path : "");
        return nullptr;
    }
    auto* sheet = static_cast<Sheet*>(calloc(1, sizeof(Sheet)));
    if (!sheet) {
        CloseHandle(file);
        showOutOfMemory();
        return nullptr;
    }
    sheet->tag = liveSheetTag;
    sheet->kind = FILE_CHARSHEET;
    sheet->io.handle = file;
    copyBounded(sheet->path, path, sizeof sheet->path);
    const char* name = findFileName(path);
    copyBounded(sheet->name, name ? name : path, sizeof sheet->name);
    int ok = readCharsheetFile(sheet);
    CloseHandle(file);
    // The handle is closed on every path from here, so the sheet must not keep it.
    sheet->io.handle = nullptr;
    if (ok && sheet->dialogCount > 0)
        return sheet;
    if (ok)
        showMessageId(MB_ICONEXCLAMATION, IDS_NO_DIALOGS);
    freeSheet(sheet);
    return nullptr;
}

namespace {

struct EnableRequest {
    BOOL enable;
    HWND except;
};

BOOL CALLBACK enableChild(HWND child, LPARAM data)
{
    auto* request = reinterpret_cast<EnableRequest*>(data);
    if (child != request->except)
        EnableWindow(child, request->enable);
    return TRUE;
}

}   // namespace

// EnumChildWindows returns only after its last callback, so the request can live on the stack. It
// also visits nested children, while the window itself keeps its state.
void enableChildWindows(HWND window, BOOL enable, HWND except)
{
    EnableRequest request{enable, except};
    EnumChildWindows(window, enableChild, reinterpret_cast<LPARAM>(&request));
}
