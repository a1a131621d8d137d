/*
 * Edits text files and clears out leftover files as the setup information asks. For an Append
 * section, the target's lines are read into memory, changed entry by entry and written back
 * through a temporary file, so a later entry sees the result of earlier ones. For deletion,
 * obsoletePaths turns a comma-separated list into full paths inside one directory, and both the
 * existence check and the deletion work from that result. The install directory, parsed sections
 * and log come from the shared setupState, which must be filled before appendToFiles runs.
 */
#include "setup/fileedits.h"

#include <cstddef>
#include <cstdio>

#include "resources/setupres.h"
#include "setup/keywords.h"
#include "setup/setupmessages.h"
#include "setup/setuppaths.h"
#include "setup/setupstate.h"
#include "setup/setuptext.h"

namespace {

bool readLines(const std::string& path, std::vector<std::string>& lines)
{
    DWORD attributes = GetFileAttributesA(path.c_str());
    // A missing file counts as read with no lines, so the edit goes on to create it; another
    // error, such as denied access, is a failure.
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return GetLastError() == ERROR_FILE_NOT_FOUND || GetLastError() == ERROR_PATH_NOT_FOUND;
    // A file one may not write is not edited.
    if (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY))
        return false;
    FILE* file = fopen(path.c_str(), "rb");
    if (!file)
        return false;
    std::string line;
    while (readLine(file, line))
        lines.push_back(line);
    bool good = !ferror(file);
    fclose(file);
    return good;
}

// Writes the lines beside the file and puts them in its place.
bool replaceLines(const std::string& path, const std::vector<std::string>& lines)
{
    std::string temporary = path + ".new";
    FILE* file = fopen(temporary.c_str(), "wb");
    if (!file)
        return false;
    bool good = true;
    // Every line gets CR LF, whatever ended it when it was read, and so does a last line that had
    // no ending. After one failed write the rest are skipped.
    for (const std::string& line : lines)
        good = good && fwrite(line.data(), 1, line.size(), file) == line.size() && fputs("\r\n", file) >= 0;
    // fclose stands first so that the file is closed even after a failed write; it also flushes,
    // so a full disk may show only here. The move below needs the file closed.
    good = fclose(file) == 0 && good;
    if (good)
        good = MoveFileExA(temporary.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING) != 0;
    if (!good)
        DeleteFileA(temporary.c_str());
    return good;
}

void applyLine(std::vector<std::string>& lines, const std::string& edit)
{
    // The "!" counts only as the very first character: "! device=x" removes the line "device=x",
    // while a blank before the "!" makes the whole text a line to add.
    bool remove = !edit.empty() && edit[0] == '!';
    std::string wanted = trimText(remove ? edit.substr(1) : edit);
    for (size_t i = 0; i < lines.size(); i++) {
        if (equalNoCase(trimText(lines[i]), wanted)) {
            if (remove)
                lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(i));
            return;
        }
    }
    // The line is added as written, with its indentation; trimming served only the comparison.
    if (!remove)
        lines.push_back(edit);
}

std::string fullPath(const std::string& path)
{
    char full[MAX_PATH * 2] = "";
    DWORD length = GetFullPathNameA(path.c_str(), sizeof full, full, nullptr);
    // A result that does not fit returns the size needed, so this catches both failure and a path
    // too long for the buffer.
    if (length == 0 || length >= sizeof full)
        return "";
    std::string result = full;
    // Stopping at three characters keeps the root "C:\" whole, while "C:\App\" becomes "C:\App".
    while (result.size() > 3 && (result.back() == '\\' || result.back() == '/'))
        result.pop_back();
    return result;
}

}   // namespace

bool appendToFiles(HWND owner)
{
    SetupState& s = setupState;
    bool logged = false;
    for (size_t i = 0; i < s.info.sectionCount(); i++) {
        const InfSection* section = s.info.sectionAt(i);
        if (!startsWithNoCase(section->name, "Append:"))
            continue;
        // The first colon is the one of "Append:", so a drive's colon survives: "Append:C:\a.txt"
        // gives "C:\a.txt".
        std::string name = trimText(section->name.substr(section->name.find(':') + 1));
        if (name.empty())
            continue;
        std::string path;
        if (name.find('%') != std::string::npos)
            path = expandKeywords(owner, name);
        else
            path = makeFilePath(s.installDirectory, name);
        std::vector<std::string> lines;
        if (!checkPathLength(owner, path))
            return false;
        // A failure ends the whole run, but files edited for earlier sections keep their changes.
        if (!readLines(path, lines)) {
            showStringMessage(owner, MB_OK | MB_ICONHAND, IDS_SETUP_APPEND_FAILED, path.c_str());
            return false;
        }
        for (const InfEntry& entry : section->entries)
            applyLine(lines, entry.line);
        if (!replaceLines(path, lines)) {
            showStringMessage(owner, MB_OK | MB_ICONHAND, IDS_SETUP_APPEND_FAILED, path.c_str());
            return false;
        }
        // The heading is written once, before the first edited file, and not at all when nothing
        // was edited.
        if (!logged)
            writeInstallLog(s.log, "[Files]\n");
        logged = true;
        writeInstallLog(s.log, "%s\n", path.c_str());
    }
    return true;
}

std::vector<std::string> obsoletePaths(HWND owner, const std::string& directory, const std::string& deleteList)
{
    std::vector<std::string> paths;
    std::string inside = fullPath(directory);
    if (inside.empty())
        return paths;
    size_t start = 0;
    // With "a,,b" start goes 0, 2, 3, 5 and the loop ends as 5 exceeds the length 4; the empty
    // middle item is skipped below.
    while (start <= deleteList.size()) {
        size_t comma = deleteList.find(',', start);
        if (comma == std::string::npos)
            comma = deleteList.size();
        std::string item = trimText(deleteList.substr(start, comma - start));
        start = comma + 1;
        if (item.empty() || item == "." || item == "..")
            continue;
        std::string path = item.find_first_of("\\/") == std::string::npos ? directory + "\\" + item
                                                                          : expandKeywords(owner, item);
        // Resolving ".." before the comparison matters: "C:\App\..\x" becomes "C:\x" and fails the
        // prefix test.
        std::string full = fullPath(path);
        // The closing backslash keeps a sibling out: "C:\AppData\x" does not start with "C:\App\".
        // A root already ends in one.
        std::string prefix = inside.back() == '\\' ? inside : inside + "\\";
        // Only what lies inside the directory: never the directory itself or beyond it.
        if (full.size() > prefix.size() && startsWithNoCase(full, prefix))
            paths.push_back(full);
    }
    return paths;
}

bool anyFileToDelete(HWND owner, const std::string& directory, const std::string& deleteList)
{
    for (const std::string& path : obsoletePaths(owner, directory, deleteList))
        if (GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES)
            return true;
    return false;
}

void deleteOldFiles(HWND owner, const std::string& directory, const std::string& deleteList)
{
    for (const std::string& path : obsoletePaths(owner, directory, deleteList)) {
        DWORD attributes = GetFileAttributesA(path.c_str());
        if (attributes == INVALID_FILE_ATTRIBUTES)
            continue;
        if (attributes & FILE_ATTRIBUTE_DIRECTORY)
            deleteDirectory(path);
        else
            DeleteFileA(path.c_str());
    }
}

void deleteDirectory(const std::string& path)
{
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA(makeFilePath(path, "*.*").c_str(), &found);
    if (search != INVALID_HANDLE_VALUE) {
        do {
            std::string name = found.cFileName;
            // Skipped subdirectories stay in place, and then so does the directory, since
            // RemoveDirectoryA takes only an empty one.
            if (name == "." || name == ".." || (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
                continue;
            DeleteFileA(makeFilePath(path, name).c_str());
        } while (FindNextFileA(search, &found));
        // The search must be closed first, because its open handle would keep the directory from
        // being removed.
        FindClose(search);
    }
    RemoveDirectoryA(path.c_str());
}
