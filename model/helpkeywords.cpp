/*
 * Answers whether a help keyword exists by finding the help file without messages, opening its
 * index and probing keys from most to least specific. isSheetHelpKeywordAvailable splits a
 * "category: item" keyword, picks the help file of the item's data sheet and passes the parts to
 * isHelpKeywordAvailable, which does the finding and probing. Nothing is cached here, so each
 * question searches for the file and opens the index again.
 */
#include "model/helpkeywords.h"

#include <windows.h>

#include <cstring>
#include <string>

#include "model/datafileentry.h"
#include "model/gamesystem.h"
#include "model/itemfind.h"
#include "model/searchpath.h"
#include "model/sheet.h"
#include "services/helpindex.h"
#include "services/paths.h"

namespace {

bool endsWithNoCase(const char* text, const char* suffix)
{
    size_t n = strlen(text), m = strlen(suffix);
    return n >= m && lstrcmpiA(text + n - m, suffix) == 0;
}

bool isFile(const std::string& path)
{
    DWORD attributes = GetFileAttributesA(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// The folder Windows has recorded for a help file's name, when it holds the file.
bool findRegisteredHelpFile(const char* name, std::string& path)
{
    HKEY key;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Microsoft\\Windows\\Help", 0, KEY_READ, &key) != ERROR_SUCCESS)
        return false;
    char folder[MAX_PATH] = "";
    // One byte less than the buffer: a registry string may come without a terminator, and the
    // zero-filled last byte then ends it.
    DWORD size = sizeof folder - 1, type = 0;
    LONG status = RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE*>(folder), &size);
    RegCloseKey(key);
    if (status != ERROR_SUCCESS || type != REG_SZ || !folder[0])
        return false;
    joinPath(folder, name, path);
    return isFile(path);
}

// Finds the help file without asking anyone.
bool locateHelpFileQuietly(const char* name, const GameSystem* gs, std::string& path)
{
    if (!name || !*name)
        return false;
    if (endsWithNoCase(name, ".help")) {
        path = sourceDirectory + "/" + name;
        return isFile(path);
    }
    // A name with a folder or drive in it is taken as it stands if it is a file; otherwise the
    // searches below still get it.
    if (strpbrk(name, "\\/:") && isFile(name)) {
        path = name;
        return true;
    }
    if (findOnSearchPath(gs, name, path) && isFile(path))
        return true;
    if (findDataFile(name, path) && isFile(path))
        return true;
    return findRegisteredHelpFile(name, path);
}

}   // namespace

bool isHelpKeywordAvailable(const Sheet* sheet, const char* helpFile, const char* category, const char* text)
{
    std::string path;
    if (!text || !locateHelpFileQuietly(helpFile, sheet ? sheet->gameSystem : nullptr, path))
        return false;
    HelpIndex index;
    if (!index.open(path.c_str()))
        return false;
    if (category) {
        std::string key;
        // With category "Skill", sheet type "Hero" and text "Climb", the keys tried are "Skill:
        // Hero: Climb", "Skill: Climb" and "Climb".
        if (sheet && sheet->sheetType[0]) {
            key = std::string(category) + ": " + sheet->sheetType + ": " + text;
            if (index.hasKeyword(key.c_str()) >= 0)
                return true;
        }
        key = std::string(category) + ": " + text;
        if (index.hasKeyword(key.c_str()) >= 0)
            return true;
    }
    return index.hasKeyword(text) >= 0;
}

bool isSheetHelpKeywordAvailable(const Sheet* sheet, const char* keyword)
{
    if (!sheet || !keyword)
        return false;
    if (const char* colon = strchr(keyword, ':')) {
        std::string categoryName(keyword, colon);
        std::string itemText = colon + 1;
        // Blanks around the item's name are dropped, so "Skill: Climb " looks for item "Climb" in
        // category "Skill". A text of blanks alone becomes empty.
        size_t first = itemText.find_first_not_of(" \t\r\n");
        size_t last = itemText.find_last_not_of(" \t\r\n");
        itemText = first == std::string::npos ? std::string() : itemText.substr(first, last - first + 1);
        GameSystem* gs = sheet->gameSystem;
        Category* category = gs ? findCategory(gs, categoryName.c_str(), 1) : nullptr;
        Item* item = category ? findItem(category->items, itemText.c_str(), 0) : nullptr;
        if (item) {
            const DataFileEntry* source = item->dataSheetId ? findLoadedDataSheetById(gs, item->dataSheetId) : nullptr;
            // An item without a data sheet, or whose data sheet is not loaded or names no help
            // file, falls back on the sheet's own.
            const char* file = source && source->help[0] ? source->help : sheet->help;
            if (file[0] && isHelpKeywordAvailable(sheet, file, categoryName.c_str(), itemText.c_str()))
                return true;
        }
    }
    return isHelpKeywordAvailable(sheet, sheet->help, nullptr, keyword);
}
