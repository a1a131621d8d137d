#include "model/sheetfilechooser.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "model/filetypecache.h"
#include "model/sheetpaths.h"
#include "services/appstate.h"
#include "services/fileservices.h"
#include "services/messages.h"
#include "services/paths.h"
#include "services/strutil.h"

namespace {

// Longest path a sheet can store and read back.
constexpr size_t kMaxPathLength = MAX_PATH - 1;
constexpr DWORD kFileNameBufferSize = 32000;
// A directory longer than this cannot precede a file name.
constexpr WORD kMaxFileNameOffset = 260;

const char kDefaultFileTypes[] = "Character Sheet\0*.chr;*.clist;*.group\0";
const char kSheetFileTypes[] = "Character Sheet\0*.chr\0";

// The current directory for the lifetime of the object, then the previous one again.
class CurrentDirectoryScope {
public:
    explicit CurrentDirectoryScope(const std::string& folder)
    {
        DWORD n = GetCurrentDirectoryA(sizeof saved_, saved_);
        if (n == 0 || n >= sizeof saved_)
            saved_[0] = 0;
        if (!folder.empty())
            SetCurrentDirectoryA(folder.c_str());
    }
    ~CurrentDirectoryScope()
    {
        if (saved_[0])
            SetCurrentDirectoryA(saved_);
    }
    CurrentDirectoryScope(const CurrentDirectoryScope&) = delete;
    CurrentDirectoryScope& operator=(const CurrentDirectoryScope&) = delete;

private:
    char saved_[MAX_PATH] = "";
};

// The help context the common dialog's Help button shows, for the lifetime of the object.
class HelpContextScope {
public:
    explicit HelpContextScope(int context) : saved_(appState.currentHelpContext)
    {
        appState.currentHelpContext = context;
    }
    ~HelpContextScope() { appState.currentHelpContext = saved_; }
    HelpContextScope(const HelpContextScope&) = delete;
    HelpContextScope& operator=(const HelpContextScope&) = delete;

private:
    int saved_;
};

bool isExistingFile(const char* path)
{
    DWORD attributes = GetFileAttributesA(path);
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// No path fits in a longer line, blanks and all; the rest is skipped, not kept.
constexpr size_t kLineLimit = 4096;

// Reads one line without its end; false at the end of the file. `cut` tells that the
// line was longer than kLineLimit.
bool readLine(FILE* file, std::string& line, bool& cut)
{
    line.clear();
    cut = false;
    int c;
    bool any = false;
    while ((c = getc(file)) != EOF) {
        any = true;
        if (c == '\n')
            break;
        if (line.size() < kLineLimit)
            line += (char)c;
        else
            cut = true;
    }
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    return any;
}

// A chosen file: list files give what they list, other files themselves.
void addChosenFile(HWND owner, const std::string& path, std::vector<std::string>& paths)
{
    if (path.size() > kMaxPathLength) {
        showMessageBox(owner, "Error", MB_OK | MB_ICONEXCLAMATION, "The file name is too long: %s", path.c_str());
        return;
    }
    if (isCharacterListFile(path.c_str())) {
        std::string folder;
        extractDirectory(path.c_str(), folder);
        // Relative entries name files beside the list file.
        CurrentDirectoryScope inFolder(folder);
        readCharacterListFiles(owner, path.c_str(), paths);
        return;
    }
    paths.push_back(path);
}

}   // namespace

void readCharacterListFiles(HWND owner, const char* listFile, std::vector<std::string>& paths)
{
    FILE* file = listFile ? fopen(listFile, "rb") : nullptr;
    if (!file) {
        showMessageBox(owner, "Cannot Open File", MB_OK | MB_ICONEXCLAMATION,
                       "The character list file cannot be opened: %s.", listFile ? listFile : "");
        return;
    }
    bool missing = false;
    std::string line;
    bool cut;
    while (readLine(file, line, cut)) {
        if (!line.empty() && line[0] == '?')
            continue;
        trimString(line);
        if (line.empty())
            continue;
        // A path cut to fit would name another file: a line too long names none.
        char full[MAX_PATH];
        DWORD n = cut || line.size() > kMaxPathLength ? 0 : GetFullPathNameA(line.c_str(), sizeof full, full, nullptr);
        if (n == 0 || n >= sizeof full || !isExistingFile(full)) {
            missing = true;
            continue;
        }
        try {
            paths.push_back(full);
        } catch (const std::bad_alloc&) {
            showMessageBox(owner, "Error", MB_OK | MB_ICONEXCLAMATION, "Unable to add file %s to list.", full);
            break;
        }
    }
    fclose(file);
    if (missing)
        showMessageBox(owner, "Files Not Found", MB_OK | MB_ICONEXCLAMATION,
                       "One or more of the files referenced in %s cannot be found.", listFile);
}

int chooseFiles(HWND owner, std::vector<std::string>& paths, const char* title, const char* fileTypes)
{
    std::vector<char> buffer;
    try {
        buffer.assign(kFileNameBufferSize, 0);
    } catch (const std::bad_alloc&) {
        showOutOfMemory();
        return 0;
    }
    OPENFILENAMEA ofn{};
    ofn.lStructSize = sizeof ofn;
    ofn.hwndOwner = owner;
    ofn.lpstrFilter = fileTypes ? fileTypes : kDefaultFileTypes;
    ofn.nFilterIndex = 1;
    ofn.lpstrFile = buffer.data();
    ofn.nMaxFile = kFileNameBufferSize;
    ofn.lpstrTitle = title;
    ofn.lpstrDefExt = "chr";
    ofn.Flags = OFN_ALLOWMULTISELECT | OFN_SHOWHELP | OFN_HIDEREADONLY;
    DWORD error = 0;
    if (!showOpenFileDialog(&ofn, &error)) {
        if (error)
            showMessage("Can't get file names (error %ld)", (long)error);
        return 0;
    }
    // The dialog's answer is trusted no further than the buffer: it ends in zeros.
    buffer[kFileNameBufferSize - 2] = buffer[kFileNameBufferSize - 1] = 0;
    if (ofn.nFileOffset > kMaxFileNameOffset || ofn.nFileOffset == 0) {
        showMessage("Illegal file name.");
        return 0;
    }
    const char* first = buffer.data();
    // One file: the directory and its name are one path, separated by a backslash.
    if (buffer[ofn.nFileOffset - 1] != 0) {
        addChosenFile(owner, first, paths);
        return 1;
    }
    std::string folder = first;
    for (const char* name = first + ofn.nFileOffset; *name; name += strlen(name) + 1)
        addChosenFile(owner, joinPath(folder, name), paths);
    return 1;
}

int chooseAssociatedFile(HWND owner, const Sheet* sheet, int helpContext, std::string& name)
{
    char file[MAX_PATH];
    copyBounded(file, name.c_str(), sizeof file);
    std::string folder;
    if (sheet && !(sheet->flags & SHEET_UNTITLED) && sheet->path[0])
        extractDirectory(sheet->path, folder);
    OPENFILENAMEA ofn{};
    ofn.lStructSize = sizeof ofn;
    ofn.hwndOwner = owner;
    ofn.lpstrFilter = kSheetFileTypes;
    ofn.nFilterIndex = 1;
    ofn.lpstrFile = file;
    ofn.nMaxFile = sizeof file;
    ofn.lpstrInitialDir = folder.empty() ? nullptr : folder.c_str();
    ofn.lpstrTitle = "Character Sheet File Name";
    ofn.Flags = OFN_HIDEREADONLY | OFN_PATHMUSTEXIST | OFN_SHOWHELP;
    HelpContextScope help(helpContext);
    DWORD error = 0;
    if (!showOpenFileDialog(&ofn, &error)) {
        if (error)
            showMessage("Can't get file name (error %ld)", (long)error);
        return 0;
    }
    file[sizeof file - 1] = 0;
    makeSheetRelativePath(sheet, file, name);
    return 1;
}

int addAssociatedFiles(HWND owner, const Sheet* sheet, int helpContext, std::vector<std::string>& names)
{
    std::vector<std::string> paths;
    int chosen;
    {
        HelpContextScope help(helpContext);
        chosen = chooseFiles(owner, paths, "Add Associated Files");
    }
    for (const std::string& path : paths) {
        std::string name;
        makeSheetRelativePath(sheet, path, name);
        names.push_back(name);
    }
    return chosen;
}
