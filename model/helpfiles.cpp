/*
 * Finds the file behind a help file name and keeps the Windows registry's list of help folders up
 * to date. Names ending in ".help" are looked up only in the source directory. Others are tried on
 * the game system's search path or among the data files, then in the folder registered earlier,
 * and at last the user is asked.
 */
#include "model/helpfiles.h"

#include <windows.h>

#include <cstring>

#include "model/gamesystem.h"
#include "model/searchpath.h"
#include "services/appstate.h"
#include "services/messages.h"
#include "services/paths.h"

namespace {

constexpr const char* kHelpRegistryKey = "SOFTWARE\\Microsoft\\Windows\\Help";

bool endsWithNoCase(const char* text, const char* suffix)
{
    // The length test comes first so that the pointer below never lands before the start of the
    // text.
    size_t n = strlen(text), m = strlen(suffix);
    return n >= m && lstrcmpiA(text + n - m, suffix) == 0;
}

bool isFile(const std::string& path)
{
    DWORD attributes = GetFileAttributesA(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// Only looks: an unknown or empty name gives null and creates no record.
const GameSystem* gameSystemNamed(const char* name)
{
    if (!name || !*name)
        return nullptr;
    for (const GameSystem* gs = gameSystems; gs; gs = gs->next)
        if (lstrcmpiA(gs->name, name) == 0)
            return gs;
    return nullptr;
}

std::string registeredFolder(HKEY key, const char* name)
{
    char folder[261] = "";
    // One byte is held back because registry strings may be stored without their ending zero,
    // which is added below. A longer value makes the query fail and counts as not registered.
    DWORD size = sizeof folder - 1, type = 0;
    if (!key || RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE*>(folder), &size) != ERROR_SUCCESS ||
        type != REG_SZ)
        return "";
    folder[size < sizeof folder ? size : sizeof folder - 1] = '\0';
    return folder;
}

}   // namespace

bool locateHelpFile(const char* name, std::string& path, bool offer, const char* gameSystemName)
{
    if (!name || !*name)
        return false;
    if (endsWithNoCase(name, ".help")) {
        path = sourceDirectory + "/" + name;
        return isFile(path);
    }
    // A registry that cannot be opened or written is passed over.
    HKEY key = nullptr;
    // Without write access to this machine-wide key the call fails, and then the registered folder
    // is neither consulted nor updated.
    if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, kHelpRegistryKey, 0, nullptr, 0, KEY_READ | KEY_WRITE, nullptr, &key,
                        nullptr) != ERROR_SUCCESS)
        key = nullptr;
    const std::string registered = registeredFolder(key, name);

    std::string folder;
    const GameSystem* gs = gameSystemNamed(gameSystemName);
    if (gs && findOnSearchPath(gs, name, path)) {
        char directory[260] = "";
        getDirectoryPart(path.c_str(), directory, sizeof directory);
        folder = directory;
    } else {
        findDataFile(name, path, &folder);
    }
    bool found = false;
    if (isFile(path)) {
        // Records where the file was found this time, replacing an older folder; the size includes
        // the ending zero, as REG_SZ data requires.
        if (key && !folder.empty())
            RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(folder.c_str()),
                           (DWORD)folder.size() + 1);
        found = true;
    } else if (!registered.empty() && isFile(registered + "\\" + name)) {
        path = registered + "\\" + name;
        found = true;
    } else {
        int answer = showMessageBox(
            appState.frameWindow, "Help Not Found", MB_ICONEXCLAMATION | MB_OKCANCEL,
            "The help file %s cannot be found in the source directory (%s).\r\n\r\nTo fix this, reinstall or use the "
            "Utilities | Preferences dialog to set the source directory to the location where the application was "
            "installed.%s",
            name, sourceDirectory.c_str(),
            offer ? "\r\n\r\nClick OK to try to find the file through Windows Help." : "");
        if (answer == IDOK) {
            // The bare name is handed back unchecked, so a true result does not promise that
            // `path` names an existing file.
            path = name;
            found = true;
        }
    }
    if (key)
        RegCloseKey(key);
    return found;
}
