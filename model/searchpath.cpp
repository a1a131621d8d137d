#include "model/searchpath.h"

#include <windows.h>

#include <cstring>

#include "model/gamesystem.h"
#include "model/settings.h"
#include "model/services/stringclasses.h"
#include "model/services/strutil.h"

std::string programDirectory;
std::string sourceDirectory;

namespace {

const size_t kMaxDirectory = 259;

bool isSeparator(char c)
{
    return c == '\\' || c == '/';
}

void copyCut(const std::string& text, char* buffer, int size)
{
    if (buffer && size > 0)
        copyBounded(buffer, text.c_str(), size);
}

// Calls `visit` with each directory of the search path, trimmed; empty entries skipped.
template <class Visit>
void forEachSearchDir(const char* searchPath, Visit visit)
{
    if (!searchPath)
        return;
    StringTokenizer tokens(searchPath, ";");
    std::string dir;
    while (tokens.next(dir)) {
        trimString(dir);
        if (!dir.empty() && !visit(dir))
            return;
    }
}

void appendSearchDirs(const GameSystem* gs, StringList& dirs)
{
    forEachSearchDir(gs->searchPath, [&](const std::string& dir) {
        dirs.add(joinPath(sourceDirectory, dir).c_str());
        return true;
    });
}

}  // namespace

void initProgramDirectory()
{
    char path[MAX_PATH] = "";
    GetModuleFileNameA(nullptr, path, sizeof path);
    extractDirectory(path, programDirectory);
    if (programDirectory.size() > kMaxDirectory)
        programDirectory.resize(kMaxDirectory);
}

void loadSourceDirectory()
{
    sourceDirectory = programDirectory;
    char text[setting::sourceDirectory.size];
    HKEY key = openSettingsKey();
    readSettingString(key, setting::sourceDirectory.section, setting::sourceDirectory.name,
                      programDirectory.c_str(), text, sizeof text);
    closeSettingsKey(key);
    sourceDirectory = text;
}

void joinPath(const char* directory, const char* name, std::string& out)
{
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

bool findDataFile(const char* name, std::string& path, std::string* directory)
{
    joinPath(sourceDirectory.c_str(), name, path);
    if (directory)
        *directory = sourceDirectory;
    if (pathExists(path))
        return true;
    if (lstrcmpiA(sourceDirectory.c_str(), programDirectory.c_str()) != 0) {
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

bool findOnSearchPath(const GameSystem* gameSystem, const char* name, std::string& path)
{
    const char* n = name ? name : "";
    bool found = false;
    if (gameSystem)
        forEachSearchDir(gameSystem->searchPath, [&](const std::string& dir) {
            joinPath(sourceDirectory, dir + "\\" + n).swap(path);
            found = pathExists(path);
            return !found;
        });
    if (found)
        return true;
    joinPath(sourceDirectory.c_str(), n, path);
    return pathExists(path);
}

bool findOnSearchPathBuf(const GameSystem* gameSystem, const char* name, char* buffer, int size)
{
    std::string path;
    bool found = findOnSearchPath(gameSystem, name, path);
    copyCut(path, buffer, size);
    return found;
}

void listAllSearchDirs(StringList& dirs)
{
    for (const GameSystem* gs = gameSystems; gs; gs = gs->next)
        appendSearchDirs(gs, dirs);
    dirs.add(sourceDirectory.c_str());
}

void listSearchDirs(const char* gameSystemName, StringList& dirs)
{
    if (gameSystemName && *gameSystemName)
        for (const GameSystem* gs = gameSystems; gs; gs = gs->next)
            if (lstrcmpiA(gs->name, gameSystemName) == 0) {
                appendSearchDirs(gs, dirs);
                break;
            }
    dirs.add(sourceDirectory.c_str());
}

void getGameSystemDir(const GameSystem* gameSystem, std::string& out)
{
    out = sourceDirectory;
    const char* searchPath = gameSystem ? gameSystem->searchPath : nullptr;
    if (!searchPath || !*searchPath)
        return;
    // The first entry as written: a ';' at the very start does not end it.
    const char* semicolon = strchr(searchPath + 1, ';');
    std::string first = semicolon ? std::string(searchPath, semicolon - searchPath) : std::string(searchPath);
    out += "\\" + first;
}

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

void makeSourceRelativePath(const char* path, std::string& out)
{
    out = path ? path : "";
    size_t n = sourceDirectory.size();
    if (n == 0 || out.size() < n)
        return;
    if (CompareStringA(LOCALE_USER_DEFAULT, NORM_IGNORECASE, out.c_str(), static_cast<int>(n),
                       sourceDirectory.c_str(), static_cast<int>(n)) != CSTR_EQUAL)
        return;
    if (out.size() == n)
        out.clear();
    else if (isSeparator(out[n]))
        out.erase(0, n + 1);
}
