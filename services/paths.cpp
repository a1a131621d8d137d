/*
 * Keeps the two base directories and does the path arithmetic around them: joining, splitting,
 * looking for files and shortening paths for display. initProgramDirectory has to run before a
 * lookup can fall back to the program directory, and the lookups read both globals afresh at each
 * call. A lookup builds its candidates with joinPath and tests them with pathExists. The splitting
 * functions work on the text alone and never touch the disk. The globals are used without a lock.
 */
#include "services/paths.h"

#include <windows.h>

#include <cstring>

#include "services/strutil.h"

std::string programDirectory;
std::string sourceDirectory;

namespace {

const size_t kMaxDirectory = 259;

bool isSeparator(char c) { return c == '\\' || c == '/'; }

void copyCut(const std::string& text, char* buffer, int size)
{
    if (buffer && size > 0)
        copyBounded(buffer, text.c_str(), size);
}

}   // namespace

void initProgramDirectory()
{
    // The empty initial text matters: should the call write nothing, extractDirectory finds no
    // separator and programDirectory ends up empty. A null module means the executable of the
    // process, so "C:\Apps\view.exe" gives "C:\Apps".
    char path[MAX_PATH] = "";
    GetModuleFileNameA(nullptr, path, sizeof path);
    extractDirectory(path, programDirectory);
    if (programDirectory.size() > kMaxDirectory)
        programDirectory.resize(kMaxDirectory);
}

void joinPath(const char* directory, const char* name, std::string& out)
{
    // The directory is copied and each joined text is built in full before it is assigned, so
    // either argument may point into `out`.
    std::string dir = directory ? directory : "";
    const char* n = name ? name : "";
    if (dir.empty())
        out = n;
    else if (dir.back() == '\\')
        out = dir + n;
    else
        out = dir + "\\" + n;
}

std::string joinPath(const std::string& directory, const std::string& name)
{
    std::string out;
    joinPath(directory.c_str(), name.c_str(), out);
    return out;
}

bool pathExists(const std::string& path)
{
    return !path.empty() && GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

bool fileExists(const char* path, int)
{
    if (!path || !*path)
        return false;
    WIN32_FIND_DATAA data;
    HANDLE search = FindFirstFileA(path, &data);
    if (search == INVALID_HANDLE_VALUE)
        return false;
    FindClose(search);
    return true;
}

bool findDataFile(const char* name, std::string& path, std::string* directory)
{
    // An absolute path is looked for, and named, as written.
    if (name && *name && !isRelativePath(name)) {
        path = name;
        if (directory)
            extractDirectory(name, *directory);
        return pathExists(path);
    }
    joinPath(sourceDirectory.c_str(), name, path);
    if (directory)
        *directory = sourceDirectory;
    if (pathExists(path))
        return true;
    // The second lookup is skipped when both directories are the same but for case, since it would
    // test the same file again.
    if (lstrcmpiA(sourceDirectory.c_str(), programDirectory.c_str()) != 0) {
        // The second candidate has its own text so that a failed search still leaves the
        // source-directory path in `path`.
        std::string candidate;
        joinPath(programDirectory.c_str(), name, candidate);
        if (pathExists(candidate)) {
            path = candidate;
            if (directory)
                *directory = programDirectory;
            return true;
        }
    }
    return false;
}

bool findDataFileBuf(const char* name, char* buffer, int size, std::string* directory)
{
    std::string path;
    bool found = findDataFile(name, path, directory);
    copyCut(path, buffer, size);
    return found;
}

// `out` is cleared before the path is read, so `path` must not point into it. A ':' does not count
// here: "C:a.bmp" gives the empty text, while "C:\data\a.bmp" gives "C:\data".
void extractDirectory(const char* path, std::string& out)
{
    out.clear();
    if (!path)
        return;
    const char* last = nullptr;
    for (const char* p = path; *p; p++)
        if (isSeparator(*p))
            last = p;
    if (last)
        out.assign(path, last - path);
}

// The result points into `path` and lives only as long as that text. "C:\data\" gives a pointer to
// its terminator, not null.
const char* findFileName(const char* path)
{
    if (!path || !*path)
        return nullptr;
    const char* name = path;
    for (const char* p = path; *p; p++)
        if (isSeparator(*p) || *p == ':')
            name = p + 1;
    return name;
}

// With "C:\data" as source directory, "c:\DATA\pics\a.bmp" becomes "pics\a.bmp".
// "C:\database\a.bmp" matches the first seven characters too, but the next one is 'b' and no
// separator, so it stays whole.
void makeSourceRelativePath(const char* path, std::string& out)
{
    out = path ? path : "";
    size_t n = sourceDirectory.size();
    if (n == 0 || out.size() < n)
        return;
    if (CompareStringA(LOCALE_USER_DEFAULT, NORM_IGNORECASE, out.c_str(), static_cast<int>(n), sourceDirectory.c_str(),
                       static_cast<int>(n)) != CSTR_EQUAL)
        return;
    if (out.size() == n)
        out.clear();
    else if (isSeparator(out[n]))
        out.erase(0, n + 1);
}

namespace {

// The index of the last separator of the path, ':' included; never 0, so that a path
// that begins with a separator is not split there. npos when there is none.
size_t lastPartSeparator(const std::string& path)
{
    for (size_t i = path.size(); i > 1; i--) {
        char c = path[i - 1];
        if (isSeparator(c) || c == ':')
            return i - 1;
    }
    return std::string::npos;
}

// All or nothing, unlike copyCut: a name of 5 characters needs a capacity of 6, and with 5 the
// result is -1 and an empty text.
int copyPart(const std::string& part, char* out, int capacity)
{
    if (static_cast<int>(part.size()) >= capacity) {
        if (out && capacity > 0)
            *out = '\0';
        return -1;
    }
    memcpy(out, part.c_str(), part.size() + 1);
    return 0;
}

}   // namespace

int getDirectoryPart(const char* path, char* out, int capacity)
{
    std::string text = path ? path : "";
    size_t at = lastPartSeparator(text);
    if (at == std::string::npos) {
        if (out && capacity > 0)
            *out = '\0';
        return -1;
    }
    return copyPart(text.substr(0, text[at] == ':' ? at + 1 : at), out, capacity);
}

void getFileNameString(const char* path, std::string& out)
{
    std::string text = path ? path : "";
    size_t at = lastPartSeparator(text);
    out = at == std::string::npos ? text : text.substr(at + 1);
}

int getFileNamePart(const char* path, char* out, int capacity)
{
    std::string name;
    getFileNameString(path, name);
    return copyPart(name, out, capacity);
}

int untitledCounter = 0;

void makeUntitledName(std::string& out)
{
    out = untitledCounter <= 0 ? std::string("Untitled") : "Untitled " + std::to_string(untitledCounter);
    untitledCounter++;
}
