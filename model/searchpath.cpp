/*
 * Resolves data file names by trying the directories of a game system's search path in order and
 * then the source directory, and lists those directories for callers. Splitting, trimming and
 * skipping empty entries happen in forEachSearchDir, whose visitor returns false to stop the walk.
 * getGameSystemDir does not use it and takes the first entry raw.
 */
#include "model/searchpath.h"

#include <windows.h>

#include <cstring>

#include "model/gamesystem.h"
#include "services/paths.h"
#include "services/stringclasses.h"
#include "services/strutil.h"

namespace {

// A null buffer or a size of 0 or less is left alone, so a caller may ask only whether the file
// exists.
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

}   // namespace

bool findOnSearchPath(const GameSystem* gameSystem, const char* name, std::string& path)
{
    const char* n = name ? name : "";
    // An absolute path is looked for, and named, as written.
    if (*n && !isRelativePath(n)) {
        path = n;
        return pathExists(path);
    }
    bool found = false;
    if (gameSystem)
        forEachSearchDir(gameSystem->searchPath, [&](const std::string& dir) {
            joinPath(sourceDirectory, dir + "\\" + n).swap(path);
            found = pathExists(path);
            // Stopping on a hit keeps the matching candidate in path; after a miss the next
            // directory overwrites it.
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
    // Copied on failure too, so the buffer then names the source-directory candidate.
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
                // Only the first game system of that name counts.
                break;
            }
    dirs.add(sourceDirectory.c_str());
}

void getGameSystemDir(const GameSystem* gameSystem, std::string& out)
{
    out = sourceDirectory;
    const char* searchPath = gameSystem ? gameSystem->searchPath : nullptr;
    // The test for an empty path also keeps searchPath + 1 below within the string.
    if (!searchPath || !*searchPath)
        return;
    // The first entry as written: a ';' at the very start does not end it.
    const char* semicolon = strchr(searchPath + 1, ';');
    // "a;b" gives "a", while ";a;b" gives ";a".
    std::string first = semicolon ? std::string(searchPath, semicolon - searchPath) : std::string(searchPath);
    out += "\\" + first;
}
