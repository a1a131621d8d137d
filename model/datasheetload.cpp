/*
 * Reads data sheets from disk into the game systems and keeps the records of what is loaded. A
 * request by name is resolved to a path, the opened file is read through a temporary Sheet, and
 * the data sheets it lists are loaded first through the same functions, so the calls recurse. A
 * record is appended only after a successful read, and later requests check those records before
 * opening a file.
 */
#include "model/datasheetload.h"

#include <windows.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "model/datafileentry.h"
#include "model/datasheetfile.h"
#include "model/filekinds.h"
#include "model/itemfind.h"
#include "model/searchpath.h"
#include "model/sheetdefines.h"
#include "model/tokenfile.h"
#include "resource.h"
#include "services/appstate.h"
#include "services/messages.h"
#include "services/strutil.h"

namespace {

// Names reported as not found in this run (compared without regard to case).
std::vector<std::string>& notFoundNames()
{
    // Constructed on first use and shared by loadDataSheetByName, which adds names, and
    // clearNotFoundDataSheets, which empties it.
    static std::vector<std::string> names;
    return names;
}

}   // namespace

// Reading --------------------------------------------------------------------------------

int readDataSheetFile(Sheet* context, GameSystem** list, int* dataSheetId, int loadListed, int loadMode, int* level)
{
    if (loadListed) {
        char name[24] = "";
        DataFileEntry* listed = nullptr;
        HANDLE file = context->io.handle;
        // An already open file is identified through its handle; a context without a usable
        // handle, or with sheetFileObjectHandle, is identified by its path instead.
        if (file && file != INVALID_HANDLE_VALUE && file != sheetFileObjectHandle)
            identifyOpenFile(file, context->path, name, sizeof name, nullptr, &listed);
        else
            identifyFile(context->path, name, sizeof name, nullptr, &listed);
        GameSystem* gs = listed ? findGameSystem(name, list) : nullptr;
        // The results are not checked: a listed data sheet that fails to load doesn't stop this
        // one from being read. The null sheet and the 0 mean that no name is recorded in a
        // document.
        for (DataFileEntry* e = listed; gs && e; e = e->next)
            loadDataSheetByName(nullptr, gs, e->fileName, 0);
        freeDataFileList(listed);
    }
    if (!readDataSheet(context, list, dataSheetId, loadMode, level))
        return 0;
    if (loadListed && context->defines && context->gameSystem) {
        defineValuesInOpenSheets(context->gameSystem->name, context->defines);
        DefineValue** tail = &context->gameSystem->defines;
        while (*tail)
            tail = &(*tail)->next;
        *tail = context->defines;
        // The chain now belongs to the game system. Without this reset readOpenDataSheet would
        // free the defines just handed over.
        context->defines = nullptr;
    }
    return 1;
}

// Records --------------------------------------------------------------------------------

int addLoadedDataSheet(const char* gameSystemName, const char* path, int dataSheetId, const char* help, int level)
{
    GameSystem* gs = findGameSystem(gameSystemName, &gameSystems);
    if (!gs)
        return 0;
    const char* fileName = findFileName(path);
    if (!fileName) {
        showMessage("'%s' is a bad data sheet name", path ? path : "");
        return 0;
    }
    DataFileEntry* entry = newDataFileEntry(fileName);
    if (!entry) {
        showMessage("%s", "Can't allocate memory for open data sheet structure");
        return 0;
    }
    if (help && *help)
        copyBounded(entry->help, help, sizeof entry->help);
    entry->dataSheetId = dataSheetId;
    entry->level = level;
    // Appending keeps load order. If A lists B, B finishes first, so the chain holds B and then A;
    // reloadAllDataSheets relies on this order.
    DataFileEntry** tail = &gs->dataSheets;
    while (*tail)
        tail = &(*tail)->next;
    *tail = entry;
    return 1;
}

DataFileEntry* findLoadedDataSheet(const char* name, GameSystem** gameSystem)
{
    for (GameSystem* gs = gameSystems; gs; gs = gs->next) {
        DataFileEntry* e = findGameSystemDataSheet(gs, name);
        if (e) {
            if (gameSystem)
                *gameSystem = gs;
            return e;
        }
    }
    return nullptr;
}

void clearNotFoundDataSheets() { notFoundNames().clear(); }

int loadDataSheetByName(Sheet* sheet, GameSystem* gs, const char* name, int record)
{
    const char* fileName = findFileName(name);
    if (!fileName)
        fileName = name ? name : "";
    if (sheet && fileNamesEqual(sheet->name, fileName))
        return 1;
    // Recording comes before the check for a loaded copy, so the document lists the name even when
    // nothing has to be read.
    if (record && sheet && !recordDataFileName(sheet, fileName))
        return 0;
    if (gs) {
        // Only this game system's records count; a copy loaded in another one doesn't satisfy the
        // request.
        for (DataFileEntry* e = gs->dataSheets; e; e = e->next)
            if (fileNamesEqual(e->fileName, fileName))
                return 1;
    }
    char path[260];
    if (!findOnSearchPathBuf(gs, name, path, sizeof path)) {
        // A name already in the list skips only the message box; the search above runs again on
        // each request, so a file that turns up later is still loaded.
        for (const std::string& n : notFoundNames())
            if (fileNamesEqual(n.c_str(), name))
                return 0;
        notFoundNames().push_back(name ? name : "");
        showMessageBox(appState.frameWindow, "Data Sheet Not Found", MB_OK | MB_ICONEXCLAMATION,
                       "The data sheet file %s cannot be found. It should be located in the directory where the "
                       "application was installed.",
                       name ? name : "");
        return 0;
    }
    HANDLE file = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        showMessageId(MB_ICONEXCLAMATION, IDS_CANT_OPEN_CHARSHEET, path);
        return 0;
    }
    int result = readOpenDataSheet(file, findFileName(path), path);
    CloseHandle(file);
    return result;
}

int readOpenDataSheet(HANDLE file, const char* name, const char* path)
{
    // The zeroed Sheet serves only as reading context and is freed before returning; what must
    // last has by then been moved to the game system.
    auto* context = static_cast<Sheet*>(calloc(1, sizeof(Sheet)));
    if (!context) {
        showOutOfMemory();
        return 0;
    }
    context->io.handle = file;
    context->kind = FILE_DATASHEET;
    copyBounded(context->name, name, sizeof context->name);
    copyBounded(context->path, path, sizeof context->path);
    int id = 0, level = 0;
    int result = readDataSheetFile(context, &gameSystems, &id, 1, 1, &level);
    // Must run before the context is released, since the game system name and the help file name
    // are taken from it.
    if (result)
        result = addLoadedDataSheet(context->gameSystemName, path, id, context->help, level);
    // After a successful hand-over this list is already null; otherwise the defines still belong
    // to the context and are freed here.
    freeDefineValueList(context->defines);
    context->defines = nullptr;
    freeSheetContents(context);
    free(context);
    return result;
}

int loadListedDataSheet(Sheet* sheet, GameSystem* gs, const char* name)
{
    return loadDataSheetByName(sheet, gs, name, 1);
}
