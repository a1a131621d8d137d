#include "model/datasheetload.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "lang/exprerror.h"
#include "lang/symtab.h"
#include "model/charsheetfile.h"
#include "model/datafileentry.h"
#include "model/datasheetfile.h"
#include "model/dynoptions.h"
#include "model/itemcopy.h"
#include "model/itemdata.h"
#include "model/itemfind.h"
#include "model/keywordindex.h"
#include "model/searchpath.h"
#include "resource.h"
#include "services/appstate.h"
#include "services/messages.h"
#include "services/modaldialog.h"
#include "services/picture.h"
#include "services/strutil.h"
#include "services/windowutil.h"

namespace {

// Names reported as not found in this run (compared without regard to case).
std::vector<std::string>& notFoundNames()
{
    static std::vector<std::string> names;
    return names;
}

bool fileNamesEqual(const char* a, const char* b) { return lstrcmpiA(a ? a : "", b ? b : "") == 0; }

}   // namespace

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
    DataFileEntry** tail = &gs->dataSheets;
    while (*tail)
        tail = &(*tail)->next;
    *tail = entry;
    return 1;
}

DataFileEntry* findGameSystemDataSheet(GameSystem* gs, const char* name)
{
    const char* fileName = findFileName(name);
    if (!fileName) {
        showMessage("%s is a bad data sheet name", name ? name : "");
        return nullptr;
    }
    for (DataFileEntry* e = gs ? gs->dataSheets : nullptr; e; e = e->next)
        if (fileNamesEqual(e->fileName, fileName))
            return e;
    return nullptr;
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

DataFileEntry* findLoadedDataSheetById(GameSystem* gs, int dataSheetId)
{
    for (DataFileEntry* e = gs ? gs->dataSheets : nullptr; e; e = e->next)
        if (e->dataSheetId == dataSheetId)
            return e;
    return nullptr;
}

int removeLoadedDataSheet(GameSystem* gs, const char* name)
{
    const char* fileName = findFileName(name);
    if (!gs || !fileName)
        return 0;
    for (DataFileEntry** link = &gs->dataSheets; *link; link = &(*link)->next)
        if (fileNamesEqual((*link)->fileName, fileName)) {
            DataFileEntry* e = *link;
            *link = e->next;
            free(e);
            return 1;
        }
    return 0;
}

int recordDataFileName(Sheet* sheet, const char* fileName)
{
    DataFileEntry** tail = &sheet->dataFiles;
    for (; *tail; tail = &(*tail)->next)
        if (fileNamesEqual((*tail)->fileName, fileName))
            return 1;
    DataFileEntry* entry = newDataFileEntry(fileName);
    if (!entry)
        return 0;
    *tail = entry;
    return 1;
}

void clearNotFoundDataSheets() { notFoundNames().clear(); }

int loadDataSheetByName(Sheet* sheet, GameSystem* gs, const char* name, int record)
{
    const char* fileName = findFileName(name);
    if (!fileName)
        fileName = name ? name : "";
    if (sheet && fileNamesEqual(sheet->name, fileName))
        return 1;
    if (record && sheet && !recordDataFileName(sheet, fileName))
        return 0;
    if (gs) {
        for (DataFileEntry* e = gs->dataSheets; e; e = e->next)
            if (fileNamesEqual(e->fileName, fileName))
                return 1;
    }
    char path[260];
    if (!findOnSearchPathBuf(gs, name, path, sizeof path)) {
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
    auto* context = static_cast<Sheet*>(calloc(1, sizeof(Sheet)));
    if (!context) {
        CloseHandle(file);
        showOutOfMemory();
        return 0;
    }
    context->io.handle = file;
    context->kind = FILE_DATASHEET;
    copyBounded(context->name, findFileName(path), sizeof context->name);
    copyBounded(context->path, path, sizeof context->path);
    int id = 0, level = 0;
    int result = readDataSheetFile(context, &gameSystems, &id, 1, 1, &level);
    if (result)
        result = addLoadedDataSheet(context->gameSystemName, path, id, context->help, level);
    freeDefineValueList(context->defines);
    context->defines = nullptr;
    freeSheetContents(context);
    free(context);
    CloseHandle(file);
    return result;
}

int loadListedDataSheet(Sheet* sheet, GameSystem* gs, const char* name)
{
    return loadDataSheetByName(sheet, gs, name, 1);
}

// Unloading ------------------------------------------------------------------------------

namespace {

// Takes the data sheet's items out of the category's chain and keyword index and frees
// them. The index is cleaned in one pass per keyword, so that unloading a small data
// sheet beside a large one costs what the small one holds.
void removeItemsOf(Category* category, int dataSheetId)
{
    std::vector<Item*> gone;
    unlinkDataSheetItems(category, dataSheetId, gone);
    if (gone.empty())
        return;
    if (category->keywordIndex)
        category->keywordIndex->removeItems(gone);
    for (Item* item : gone)
        freeItem(item, 1);
}

void removeOptionDefsOf(OptionDef** head, int dataSheetId)
{
    for (OptionDef** link = head; *link;) {
        OptionDef* def = *link;
        if (isOptionFolder(def)) {
            removeOptionDefsOf(&def->children, dataSheetId);
        } else if (def->leaf.dataSheetId == dataSheetId) {
            *link = def->next;
            def->next = nullptr;
            freeOptionDef(def);
            continue;
        }
        link = &def->next;
    }
}

}   // namespace

void unloadDataSheetData(GameSystem* gs, int dataSheetId)
{
    if (!gs)
        return;
    for (Category* c = gs->categories; c; c = c->next) {
        removeItemsOf(c, dataSheetId);
        if (c->itemData)
            c->itemData->removeDataSheet(dataSheetId);
    }
    removeOptionDefsOf(&gs->optionDefs, dataSheetId);
    // Later defines may rest on earlier ones: deleting them last to first leaves no
    // placeholder behind.
    std::vector<DefineValue*> gone;
    for (DefineValue** link = &gs->defines; *link;) {
        DefineValue* d = *link;
        if (d->dataSheetId == dataSheetId) {
            *link = d->next;
            gone.push_back(d);
        } else {
            link = &d->next;
        }
    }
    for (auto it = gone.rbegin(); it != gone.rend(); ++it) {
        if ((*it)->variable && gs->symbols)
            deleteVariable(gs->symbols, (*it)->variable);
        freeDefineValue(*it);
    }
    if (gs->dynamicOptions)
        gs->dynamicOptions->removeDataSheet(dataSheetId);
}

// Defines ----------------------------------------------------------------------------------

namespace {

// The part of a define's name up to its first "[" or "(", at most 255 characters.
std::string baseName(const char* name)
{
    std::string s(name ? name : "");
    size_t cut = s.find_first_of("[(");
    if (cut != std::string::npos)
        s.resize(cut);
    if (s.size() > 255)
        s.resize(255);
    return s;
}

}   // namespace

DefineValue* defineSheetValue(Sheet* sheet, const DefineValue* define)
{
    std::string base = baseName(define->name);
    for (DefineValue* d = sheet->defines; d; d = d->next)
        if (lstrcmpiA(baseName(d->name).c_str(), base.c_str()) == 0)
            return d;
    DefineValue* copy = newDefineValue(define->kind, define->name, define->value, define->dataSheetId);
    if (!copy) {
        showOutOfMemory();
        return nullptr;
    }
    copy->flags = define->flags;
    switch (copy->kind) {
    case DEFINE_VAR:
        copy->variable = defineVariable(sheet->symbols, copy->name, copy->value, nullptr, nullptr, nullptr);
        break;
    case DEFINE_FUNC: copy->variable = defineFunction(sheet->symbols, copy->name, copy->value); break;
    case DEFINE_ARRAY: copy->variable = defineArray(sheet->symbols, copy->name, copy->value); break;
    default:
        showInternalError("Fileio", 1986);
        freeDefineValue(copy);
        return nullptr;
    }
    DefineValue** tail = &sheet->defines;
    while (*tail)
        tail = &(*tail)->next;
    *tail = copy;
    return copy;
}

int defineGameSystemValues(Sheet* sheet, const DefineValue* first)
{
    for (const DefineValue* d = first; d; d = d->next) {
        DefineValue* made = defineSheetValue(sheet, d);
        if (!made)
            return 0;
        if (!made->variable) {
            char error[256];
            getExprErrorText(error, sizeof error);
            showMessage("Error defining data sheet value in character sheet: '%s': '%s': %s", error, d->name,
                        d->value ? d->value : "");
        }
    }
    return 1;
}

namespace {

struct OpenSheetDefines {
    const char* gameSystemName;
    const DefineValue* first;
    bool failed;
};

BOOL CALLBACK defineInChild(HWND window, LPARAM param)
{
    auto* work = reinterpret_cast<OpenSheetDefines*>(param);
    char className[64] = "";
    GetClassNameA(window, className, sizeof className);
    if (strcmp(className, "MdiCharsheetChild") != 0)
        return TRUE;
    auto* sheet = reinterpret_cast<Sheet*>(GetWindowLongA(window, 30));
    if (!sheet || sheet->tag != liveSheetTag || lstrcmpiA(sheet->gameSystemName, work->gameSystemName) != 0)
        return TRUE;
    if (!defineGameSystemValues(sheet, work->first)) {
        work->failed = true;
        return FALSE;
    }
    return TRUE;
}

}   // namespace

void defineValuesInOpenSheets(const char* gameSystemName, const DefineValue* first)
{
    if (!first || !appState.frameWindow)
        return;
    HWND client = FindWindowExA(appState.frameWindow, nullptr, "MDICLIENT", nullptr);
    if (!client)
        return;
    OpenSheetDefines work{gameSystemName ? gameSystemName : "", first, false};
    EnumChildWindows(client, defineInChild, reinterpret_cast<LPARAM>(&work));
}

void dispatchWaitingMessages()
{
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (msg.message == WM_QUIT) {
            PostQuitMessage((int)msg.wParam);
            return;
        }
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
}

bool waitForCopyright(DWORD startTick, int delayMs)
{
    for (;;) {
        DWORD elapsed = GetTickCount() - startTick;
        if (delayMs <= 0 || elapsed >= (DWORD)delayMs)
            return false;
        DWORD remaining = (DWORD)delayMs - elapsed;
        if (!appState.startupFinished) {
            Sleep(remaining);
            continue;
        }
        MsgWaitForMultipleObjects(0, nullptr, FALSE, remaining, QS_ALLINPUT);
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            switch (msg.message) {
            case WM_KEYDOWN:
            case WM_SYSKEYDOWN:
            case WM_LBUTTONDOWN:
            case WM_LBUTTONUP:
            case WM_RBUTTONDOWN:
            case WM_RBUTTONUP: return true;
            case WM_QUIT: PostQuitMessage((int)msg.wParam); return false;
            default: TranslateMessage(&msg); DispatchMessageA(&msg);
            }
        }
    }
}
