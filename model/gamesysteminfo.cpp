/*
 * Loads the ini-format descriptions in the source directory into game-system records and serves
 * the file extensions they declare as a file dialog filter. The loader walks the directory and
 * hands each file to the reader, which fetches the texts through the Windows profile functions and
 * stores them in the record found by name. The filter functions walk the program-wide list
 * afterwards, so they reflect only what has been read by then.
 */
#include "model/gamesysteminfo.h"

#include <windows.h>

#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "model/gamesystem.h"
#include "model/itemfind.h"
#include "model/searchpath.h"
#include "services/messages.h"

namespace {

const int kValueSize = 256;
const int kKeyListSize = 1024;

// A missing file, section or key gives an empty string, which replaceWhenGiven takes as "not
// given". The profile call cuts values longer than 255 characters.
std::string readValue(const char* section, const char* key, const char* path)
{
    char text[kValueSize] = "";
    GetPrivateProfileStringA(section, key, "", text, sizeof text, path);
    return text;
}

// A non-empty value replaces the record's text; the old text stays when no copy can
// be made.
void replaceWhenGiven(char*& slot, const std::string& value)
{
    if (value.empty())
        return;
    char* copy = strdup(value.c_str());
    if (!copy) {
        showOutOfMemory();
        return;
    }
    // Freed only once the copy exists, so a failed strdup leaves the slot pointing at valid text.
    free(slot);
    slot = copy;
}

}   // namespace

int readGameSystemInfo(const char* path)
{
    std::string name = readValue("Configuration", "GameSystem", path);
    std::string coreSystem = readValue("Configuration", "CoreSystem", path);
    std::string searchPath = readValue("Configuration", "SearchPath", path);
    std::string helpFile = readValue("Help", "File", path);

    GameSystem* gs = findGameSystem(name.c_str(), &gameSystems);
    if (!gs)
        return 0;
    replaceWhenGiven(gs->searchPath, searchPath);
    replaceWhenGiven(gs->helpFile, helpFile);
    replaceWhenGiven(gs->coreSystem, coreSystem);

    // The key names come as one list of zero-terminated texts ended by an empty one.
    char keys[kKeyListSize] = "";
    // A null key name asks for the names of the section's keys instead of one value. For keys abc
    // and xyz the buffer holds abc, 0, xyz, 0, 0, and the loop below steps 4 bytes at a time until
    // it meets the empty text.
    GetPrivateProfileStringA("Extensions", nullptr, "", keys, sizeof keys, path);
    if (!keys[0])
        return 1;
    try {
        if (!gs->extensions)
            gs->extensions = new std::vector<ExtensionPair>();
        for (const char* key = keys; *key; key += strlen(key) + 1)
            gs->extensions->push_back(ExtensionPair{key, readValue("Extensions", key, path)});
    } catch (const std::bad_alloc&) {
        // Pairs appended before memory ran out stay in the record, and the file still counts as
        // read.
        showOutOfMemory();
    }
    return 1;
}

void loadGameSystemInfoFiles()
{
    WIN32_FIND_DATAA data;
    HANDLE search = FindFirstFileA(joinPath(sourceDirectory, "*.gsi").c_str(), &data);
    if (search == INVALID_HANDLE_VALUE)
        return;
    do {
        if (!(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
            readGameSystemInfo(joinPath(sourceDirectory, data.cFileName).c_str());
    } while (FindNextFileA(search, &data));
    FindClose(search);
}

int getExtensionFilterLength()
{
    // Must stay in step with buildExtensionFilter: the 4 are the zero after the description, the
    // two characters "*." and the zero after the extension.
    int length = 0;
    for (const GameSystem* gs = gameSystems; gs; gs = gs->next)
        if (gs->extensions)
            for (const ExtensionPair& pair : *gs->extensions)
                length += static_cast<int>(pair.description.size() + pair.extension.size()) + 4;
    return length;
}

char* buildExtensionFilter(char* out)
{
    for (const GameSystem* gs = gameSystems; gs; gs = gs->next)
        if (gs->extensions)
            for (const ExtensionPair& pair : *gs->extensions) {
                memcpy(out, pair.description.c_str(), pair.description.size() + 1);
                out += pair.description.size() + 1;
                memcpy(out, "*.", 2);
                memcpy(out + 2, pair.extension.c_str(), pair.extension.size() + 1);
                // The extension, its zero and the "*." before it: for "chr" that is 3 + 3 = 6
                // characters.
                out += pair.extension.size() + 3;
            }
    return out;
}

// The result points into the pair's own string, so it holds only while the game system's extension
// list is unchanged.
const char* findExtensionDescription(const char* extension)
{
    if (!extension)
        return nullptr;
    for (const GameSystem* gs = gameSystems; gs; gs = gs->next)
        if (gs->extensions)
            for (const ExtensionPair& pair : *gs->extensions)
                if (lstrcmpiA(pair.extension.c_str(), extension) == 0)
                    return pair.description.c_str();
    return nullptr;
}
