/*
 * Keeps the identified files in one linked list, cacheHead, and fills list and combo boxes from
 * it. Each fill first refreshes the list by mark and sweep: entries of the pattern lose their seen
 * flag, the directory scans set it on unchanged files and add new ones, and entries still unseen
 * are freed. Boxes carry plain pointers to entries as item data, so the functions that take a box
 * index look the pointer up in the list before following it.
 */
#include "model/filetypecache.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "model/gamesystem.h"
#include "model/itemfind.h"
#include "model/searchpath.h"
#include "services/messages.h"
#include "services/stringclasses.h"
#include "services/strutil.h"

namespace {

FileTypeEntry* cacheHead = nullptr;
long identifyCount = 0;

// The pattern's extension: after its first '.', or the whole pattern.
const char* patternExtension(const char* pattern)
{
    // The pattern should hold a single ".": "*.a.b" gives "a.b", which can never equal the text
    // after a path's last ".".
    const char* dot = strchr(pattern, '.');
    return dot ? dot + 1 : pattern;
}

bool entryMatchesPattern(const FileTypeEntry* entry, const char* extension)
{
    const char* dot = strrchr(entry->path, '.');
    return lstrcmpiA(dot ? dot + 1 : "", extension) == 0;
}

bool isDataSheetKind(FileKind kind) { return kind == KIND_DATASHEET || kind == KIND_MACRO_DATASHEET; }

// A filter (7) and a script (8) match each other, but neither matches a data sheet (6). Among the
// other kinds it is the pattern's extension that keeps the files apart.
bool kindsMatch(FileKind a, FileKind b) { return a == b || isDataSheetKind(a) == isDataSheetKind(b); }

const char* fileNamePart(const char* path)
{
    const char* name = findFileName(path);
    return name ? name : "";
}

void freeEntry(FileTypeEntry* entry)
{
    // The path comes from _strdup and needs free; the summary and the entry come from new.
    delete entry->info;
    free(entry->path);
    delete entry;
}

void deleteEntry(FileTypeEntry* entry)
{
    // Walks the links rather than the entries, so removing the head needs no special case. An
    // entry that is not in the list is left alone.
    for (FileTypeEntry** link = &cacheHead; *link; link = &(*link)->next)
        if (*link == entry) {
            *link = entry->next;
            freeEntry(entry);
            return;
        }
}

FileTypeEntry* findEntryByPath(const char* relativePath)
{
    for (FileTypeEntry* entry = cacheHead; entry; entry = entry->next)
        if (lstrcmpiA(entry->path, relativePath) == 0)
            return entry;
    return nullptr;
}

bool isCacheEntry(const void* data)
{
    // Compares addresses only and never reads through the given pointer, so item data of a freed
    // entry can be tested too.
    for (FileTypeEntry* entry = cacheHead; entry; entry = entry->next)
        if (entry == data)
            return true;
    return false;
}

// One directory below the source directory (none: the source directory itself).
void scanDirectory(const char* directory, const char* pattern, FileKind kind)
{
    std::string search = directory && *directory ? sourceDirectory + "\\" + directory + "\\" + pattern
                                                 : sourceDirectory + "\\" + pattern;
    WIN32_FIND_DATAA found;
    HANDLE handle = FindFirstFileA(search.c_str(), &found);
    // A missing directory or one without matching files adds nothing and is not reported.
    if (handle == INVALID_HANDLE_VALUE)
        return;
    do {
        if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
            continue;
        std::string relative = directory && *directory ? std::string(directory) + "\\" + found.cFileName
                                                       : std::string(found.cFileName);
        if (FileTypeEntry* cached = findEntryByPath(relative.c_str())) {
            // Any difference in time counts, so a file replaced by an older copy is read again
            // too. A directory reached twice in one refresh also ends here, without a second
            // reading of its cached files.
            if (CompareFileTime(&cached->lastWrite, &found.ftLastWriteTime) == 0) {
                cached->seen = true;
                continue;
            }
            // Removed before the new reading, or the duplicate test below would find the file's
            // own former entry and drop the new one.
            deleteEntry(cached);
        }
        std::string full = sourceDirectory + "\\" + relative;
        char gameSystem[24] = "";
        FileInfo* info = nullptr;
        ++identifyCount;
        // From here the summary belongs to this loop until an entry takes it over, so each early
        // way out deletes it.
        FileKind fileKind = identifyFile(full.c_str(), gameSystem, sizeof gameSystem, &info, nullptr);
        if (!kindsMatch(fileKind, kind)) {
            delete info;
            continue;
        }
        if (gameSystem[0])
            registerGameSystemName(gameSystem);
        // The first file of a name and game system met wins.
        bool duplicate = false;
        for (FileTypeEntry* entry = cacheHead; entry && !duplicate; entry = entry->next)
            duplicate = lstrcmpiA(fileNamePart(entry->path), found.cFileName) == 0 &&
                        lstrcmpiA(entry->info ? entry->info->gameSystem : "", gameSystem) == 0;
        if (duplicate) {
            delete info;
            continue;
        }
        auto* entry = new (std::nothrow) FileTypeEntry{};
        char* path = _strdup(relative.c_str());
        // Some kinds, such as text files, come without a summary. They get one holding just the
        // game system, so that entries added here have an info.
        if (!info) {
            info = new (std::nothrow) FileInfo();
            if (info)
                copyBounded(info->gameSystem, gameSystem, sizeof info->gameSystem);
        }
        // The three allocations are checked together, since delete and free both accept null.
        // Leaving by break, not return, still closes the find handle.
        if (!entry || !path || !info) {
            delete entry;
            free(path);
            delete info;
            showOutOfMemory();
            break;
        }
        entry->kind = fileKind;
        entry->info = info;
        entry->path = path;
        entry->lastWrite = found.ftLastWriteTime;
        entry->seen = true;
        entry->next = cacheHead;
        cacheHead = entry;
    } while (FindNextFileA(handle, &found));
    FindClose(handle);
}

void scanSearchPath(const GameSystem* gs, const char* pattern, FileKind kind)
{
    // Accepting null here lets refreshCache pass the second game system without checking it.
    if (!gs || !gs->searchPath)
        return;
    StringTokenizer tokens(gs->searchPath, ";");
    std::string directory;
    while (tokens.next(directory)) {
        trimString(directory);
        // A blank piece of the path must be skipped, because scanDirectory takes an empty name as
        // the source directory itself. "a; b; " scans "a" and "b" only.
        if (!directory.empty())
            scanDirectory(directory.c_str(), pattern, kind);
    }
}

void refreshCache(const char* gameSystem, const char* secondGameSystem, const char* pattern, FileKind kind)
{
    GameSystem* gs = gameSystem ? findGameSystem(gameSystem, &gameSystems) : nullptr;
    GameSystem* gs2 = secondGameSystem ? findGameSystem(secondGameSystem, &gameSystems) : nullptr;
    const char* extension = patternExtension(pattern);
    // Only entries with this extension are marked, so refreshing "*.cds" leaves the "*.flt"
    // entries, and the boxes that point to them, intact.
    for (FileTypeEntry* entry = cacheHead; entry; entry = entry->next)
        if (entryMatchesPattern(entry, extension))
            entry->seen = false;
    if (gameSystem) {
        if (gs) {
            scanSearchPath(gs, pattern, kind);
            scanSearchPath(gs2, pattern, kind);
        }
    } else {
        // Without a game system name the search directories of all known game systems are scanned.
        for (GameSystem* each = gameSystems; each; each = each->next)
            scanSearchPath(each, pattern, kind);
    }
    // Scanned last, so of two new files with the same name and game system, the one in a search
    // directory gets the entry.
    scanDirectory(nullptr, pattern, kind);
    // The sweep moves the link on only past an entry that stays; after a removal the same link
    // already leads to the next one.
    for (FileTypeEntry** link = &cacheHead; *link;) {
        FileTypeEntry* entry = *link;
        if (entryMatchesPattern(entry, extension) && !entry->seen) {
            *link = entry->next;
            freeEntry(entry);
        } else {
            link = &entry->next;
        }
    }
}

LRESULT boxItemData(HWND box, int combo, int index)
{
    return SendMessageA(box, combo ? CB_GETITEMDATA : LB_GETITEMDATA, (WPARAM)index, 0);
}

}   // namespace

void fillFileTypeList(HWND box, int combo, const char* gameSystem, const char* secondGameSystem, const char* pattern,
                      FileKind kind)
{
    if (!pattern)
        return;
    // The refresh must come before the box is filled, since it may free entries. Strings already
    // in the box are not cleared here.
    refreshCache(gameSystem, secondGameSystem, pattern, kind);
    const char* extension = patternExtension(pattern);
    for (FileTypeEntry* entry = cacheHead; entry; entry = entry->next) {
        if (!entryMatchesPattern(entry, extension))
            continue;
        const char* entrySystem = entry->info ? entry->info->gameSystem : "";
        const char* entrySecond = entry->info ? entry->info->secondGameSystem : "";
        // A null name sets no limit; a given one must equal the entry's, ignoring case.
        if (secondGameSystem && lstrcmpiA(entrySecond, secondGameSystem) != 0)
            continue;
        if (gameSystem && lstrcmpiA(entrySystem, gameSystem) != 0)
            continue;
        if (!kindsMatch(entry->kind, kind))
            continue;
        const char* name = fileNamePart(entry->path);
        // A sorted box may insert anywhere, so the entry is attached at the index the box returns.
        // A negative result means that nothing was added.
        LRESULT at = SendMessageA(box, combo ? CB_ADDSTRING : LB_ADDSTRING, 0, (LPARAM)name);
        if (at >= 0)
            SendMessageA(box, combo ? CB_SETITEMDATA : LB_SETITEMDATA, (WPARAM)at, (LPARAM)entry);
    }
}

std::string getFileTypeListDescription(HWND box, int combo, int index)
{
    if (index == -1)
        return std::string();
    LRESULT data = boxItemData(box, combo, index);
    // An index outside the box yields the error value, which is ruled out here so that it is not
    // reported as a bad pointer below.
    if (data == 0 || data == (combo ? CB_ERR : LB_ERR))
        return std::string();
    // The box holds pointers into the cache; only those still in it are followed.
    if (!isCacheEntry((const void*)data)) {
        showInternalError("filetype", 377);
        return std::string();
    }
    const FileTypeEntry* entry = (const FileTypeEntry*)data;
    return entry->info ? entry->info->description : std::string();
}

const FileInfo* getFileTypeListInfo(HWND box, int combo, int index)
{
    if (index < 0)
        return nullptr;
    LRESULT data = boxItemData(box, combo, index);
    // Unlike the description, a pointer that is not in the cache gives null without a report; this
    // covers the box's error value too. The result still belongs to the cache and lasts only as
    // long as its entry.
    if (data == 0 || !isCacheEntry((const void*)data))
        return nullptr;
    return ((const FileTypeEntry*)data)->info;
}

bool getCachedFileGameSystem(const char* relativePath, char* buffer, int size)
{
    // The path must use the stored form, with "\" between directory and name, as only case is
    // ignored.
    const FileTypeEntry* entry = relativePath ? findEntryByPath(relativePath) : nullptr;
    if (!entry)
        return false;
    if (buffer && size > 0)
        copyBounded(buffer, entry->info ? entry->info->gameSystem : "", size);
    return true;
}

void freeFileTypeCache()
{
    while (cacheHead) {
        FileTypeEntry* entry = cacheHead;
        // The head moves on first, because the entry's next link is gone once it is freed.
        cacheHead = entry->next;
        freeEntry(entry);
    }
}

const FileTypeEntry* fileTypeCacheHead() { return cacheHead; }

long fileTypeIdentifyCount() { return identifyCount; }

bool endsWithNoCase(const char* text, const char* suffix)
{
    if (!text || !suffix)
        return false;
    size_t n = strlen(text), m = strlen(suffix);
    // The length test comes first so that the offset cannot run below zero: "x.clist" (7) against
    // ".clist" (6) compares from offset 1, while "abc" is refused at once.
    return m <= n && lstrcmpiA(text + n - m, suffix) == 0;
}

bool isCharacterListFile(const char* name) { return endsWithNoCase(name, ".clist") || endsWithNoCase(name, ".group"); }
