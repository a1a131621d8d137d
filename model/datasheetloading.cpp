/*
 * Replaces, unloads and reloads whole data sheets in the running program, and loads the remembered
 * ones from the settings. Loading a file first removes a copy of the same file name from its game
 * system, then passes the opened file to readOpenDataSheet. Unloading takes out both the
 * contributed data and the record, found by file name. Reloading notes and unloads everything
 * before it loads the first file again.
 */
#include "model/datasheetloading.h"

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "lang/symtab.h"
#include "model/datafileentry.h"
#include "model/datasheetfile.h"
#include "model/datasheetload.h"
#include "model/filekinds.h"
#include "model/gamesystem.h"
#include "model/itemfind.h"
#include "model/searchpath.h"
#include "model/sheet.h"
#include "resources/resource.h"
#include "services/appmessages.h"
#include "services/appstate.h"
#include "services/messages.h"
#include "services/paths.h"
#include "services/settings.h"
#include "services/strutil.h"

namespace {

// The items the select-item window shows may belong to the data sheet that changes.
void closeSelectItemWindow()
{
    // SendMessageA returns only after the window has handled the message, so the caller can free
    // items afterwards.
    if (appState.frameWindow)
        SendMessageA(appState.frameWindow, kMsgCloseSelectItem, 0, 0);
}

// Gives an empty string instead of null, so that the result can be compared and copied directly.
const char* fileNamePart(const char* name)
{
    const char* part = findFileName(name);
    return part ? part : "";
}

DataFileEntry* findLoadedIn(GameSystem* gs, const char* fileName)
{
    for (DataFileEntry* e = gs ? gs->dataSheets : nullptr; e; e = e->next)
        if (fileNamesEqual(e->fileName, fileName))
            return e;
    return nullptr;
}

// The game system of that name without creating it: the default record for the empty
// name, else one of the program's list.
GameSystem* existingGameSystem(const char* name)
{
    if (!name || !*name)
        return defaultGameSystem();
    for (GameSystem* gs = gameSystems; gs; gs = gs->next)
        if (lstrcmpiA(gs->name, name) == 0)
            return gs;
    return nullptr;
}

// The game system holding a loaded copy of the file name: the named one (created when
// missing), or any when the file names none.
GameSystem* gameSystemWithCopy(FileKind kind, const char* systemName, const char* fileName)
{
    // With a negative kind or no system name the file doesn't say where it belongs, so the
    // program's list is searched first and the default record last.
    if (kind < 0 || !*systemName) {
        for (GameSystem* gs = gameSystems; gs; gs = gs->next)
            if (findLoadedIn(gs, fileName))
                return gs;
        return findLoadedIn(defaultGameSystem(), fileName) ? defaultGameSystem() : nullptr;
    }
    GameSystem* gs = findGameSystem(systemName, &gameSystems);
    return findLoadedIn(gs, fileName) ? gs : nullptr;
}

// Drops the game system's symbol table; findGameSystem makes a new one on next use.
void freeGameSystemSymbols(GameSystem* gs)
{
    // The defines point at variables in the table, so these pointers are cleared before it is
    // freed. The game system's own sheet holds the same table and loses its pointer too.
    for (DefineValue* d = gs->defines; d; d = d->next)
        d->variable = nullptr;
    freeSymbolTable(gs->symbols);
    gs->symbols = nullptr;
    gs->sheet.symbols = nullptr;
}

// Unloads the game system's data sheet of that file name; 1 when there was one.
int unloadFrom(GameSystem* gs, const char* fileName)
{
    const char* namePart = fileNamePart(fileName);
    // Walking the links rather than the entries lets the match be cut out without a special case
    // for the head of the chain.
    for (DataFileEntry** link = gs ? &gs->dataSheets : nullptr; link && *link; link = &(*link)->next) {
        DataFileEntry* entry = *link;
        if (!fileNamesEqual(entry->fileName, namePart))
            continue;
        unloadDataSheetData(gs, entry->dataSheetId);
        *link = entry->next;
        // The caller's fileName may point into this entry, as it does in reloadAllDataSheets, so
        // neither it nor namePart may be used after this.
        free(entry);
        return 1;
    }
    return 0;
}

// Holds a copy of the name because the record it comes from is freed during unloading; the game
// system itself stays and later supplies the search path.
struct ReloadNote {
    std::string fileName;
    GameSystem* gameSystem;
};

}   // namespace

int loadDataSheetFile(const char* fullPath, const char* fileName)
{
    if (!fullPath)
        return 0;
    if (!fileName || !*fileName)
        fileName = fileNamePart(fullPath);
    const char* namePart = fileNamePart(fileName);
    closeSelectItemWindow();

    char systemName[24] = "";
    FileKind kind = identifyFile(fullPath, systemName, sizeof systemName, nullptr, nullptr);
    // The old copy goes first, since reading would otherwise add the same items a second time
    // under a new id.
    if (GameSystem* holder = gameSystemWithCopy(kind, systemName, namePart))
        unloadDataSheet(holder->name, namePart);

    HANDLE file = CreateFileA(fullPath, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        showMessageId(MB_ICONEXCLAMATION, IDS_CANT_OPEN_DATASHEET, fileName);
        return 0;
    }
    setWaitCursor(1);
    int result = readOpenDataSheet(file, fileName, fullPath);
    CloseHandle(file);
    setWaitCursor(0);
    return result;
}

int unloadDataSheet(const char* gameSystemName, const char* fileName)
{
    closeSelectItemWindow();
    if (!fileName)
        return 0;
    return unloadFrom(existingGameSystem(gameSystemName), fileName);
}

// Works in two passes. Loading during the first one would add records to the chains it is
// emptying.
void reloadAllDataSheets()
{
    std::vector<ReloadNote> notes;
    for (GameSystem* gs = gameSystems; gs; gs = gs->next) {
        // The head is taken each time until the chain is empty; unloadFrom removes the first
        // match, so the loop advances without a saved next pointer.
        while (DataFileEntry* entry = gs->dataSheets) {
            try {
                notes.push_back(ReloadNote{entry->fileName, gs});
            } catch (const std::bad_alloc&) {
                showOutOfMemory();
                return;
            }
            closeSelectItemWindow();
            unloadFrom(gs, entry->fileName);
        }
        // Comes after the unloading, which still has to remove the data sheets' variables from the
        // table.
        freeGameSystemSymbols(gs);
    }
    // Keeps the earlier load order. With A listing B the notes are B, A: B is loaded, then A finds
    // it present. In the order A, B, reading A would load B and the second note would replace it
    // again.
    for (const ReloadNote& note : notes) {
        std::string path;
        findOnSearchPath(note.gameSystem, note.fileName.c_str(), path);
        loadDataSheetFile(path.c_str(), note.fileName.c_str());
    }
}

void loadRememberedDataSheets()
{
    HKEY key = openSettingsKey();
    // Settings are numbered from 0 and the first empty value ends the loop: with 0, 1 and 3
    // filled, number 3 is not reached.
    for (int n = 0;; n++) {
        char name[32];
        snprintf(name, sizeof name, setting::dataSheet.name, n);
        char value[260];
        readSettingString(key, setting::dataSheet.section, name, setting::dataSheet.defaultText, value,
                          setting::dataSheet.size);
        if (!*value)
            break;
        std::string fullPath;
        // The stored value is taken relative to sourceDirectory, while the value itself is passed
        // on as the name shown in messages.
        joinPath(sourceDirectory.c_str(), value, fullPath);
        loadDataSheetFile(fullPath.c_str(), value);
    }
    closeSettingsKey(key);
}
