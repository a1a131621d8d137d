/*
 * Answers what an expression is worth in another sheet file, trying in turn a sheet shown in a
 * window, the values stored for that path, and a sheet opened for the purpose. Stored values are
 * copies of their own, so the opened sheets can be closed without losing them. A request answered
 * from the cache also records the caller's sheet id, and refreshFileValues uses those ids to
 * recalculate dependents once the new values are in place. Opening a file can lead back into
 * getFileValue, so both maps must stay consistent while openSheetFile runs.
 */
#include "model/filevalues.h"

#include <cstdlib>
#include <cstring>
#include <map>
#include <new>
#include <set>
#include <string>
#include <vector>

#include "lang/exprapi.h"
#include "model/charlist.h"
#include "model/hooks.h"
#include "model/opensheets.h"
#include "model/searchpath.h"
#include "model/sheet.h"
#include "resources/resource.h"
#include "services/messages.h"
#include "services/paths.h"
#include "services/strutil.h"

namespace {

struct FileValue {
    char* expression;   // heap copy
    ExprValue value;    // owned
};

struct FileValueSet {
    std::string path;                          // lower-cased full path
    std::map<std::string, FileValue> values;   // by exact expression text
    std::set<int> sheetIds;                    // sheets that used these values
};

std::map<std::string, Sheet*>& sheetCache()
{
    static std::map<std::string, Sheet*> sheets;
    return sheets;
}

std::map<std::string, FileValueSet*>& valueCache()
{
    static std::map<std::string, FileValueSet*> sets;
    return sets;
}

// Tick of the last newly computed value, not of the last request: cache hits leave it alone, so
// steady reuse of old values does not keep the opened sheets open.
DWORD lastNewValue = 0;
OpenWindowSheetFinder windowSheetFinder = nullptr;
TickSource tickSource = nullptr;

DWORD now() { return tickSource ? tickSource() : GetTickCount(); }

std::string lowered(std::string text)
{
    CharLowerBuffA(text.data(), (DWORD)text.size());
    return text;
}

bool fullPathOf(const std::string& name, std::string& out)
{
    char full[MAX_PATH + 1];
    DWORD n = GetFullPathNameA(name.c_str(), sizeof full, full, nullptr);
    // GetFullPathNameA gives 0 on failure and the size it needs when the buffer is too small. With
    // 261 bytes a path of 260 characters passes, and a longer one is refused rather than cut.
    if (n == 0 || n > MAX_PATH)
        return false;
    out = full;
    return true;
}

void freeFileValue(FileValue& record)
{
    free(record.expression);
    freeValue(record.value);
}

void freeValueSet(FileValueSet* set)
{
    for (auto& entry : set->values)
        freeFileValue(entry.second);
    delete set;
}

// The value of the expression in the sheet, copied; integer 0 when it fails.
ExprValue evaluateIn(Sheet* sheet, const char* expression)
{
    ExprValue result{};
    if (sheet && sheet->symbols && parseExp(sheet->symbols, expression, &result) == 0) {
        // The cache frees its values later, so it needs text of its own; when copying fails,
        // whatever the copy already holds is freed and integer 0 takes its place.
        ExprValue copy{};
        if (copyValue(copy, result))
            return copy;
        freeValue(copy);
    }
    return makeIntegerValue(0);
}

// The sheet opened for values from that file; none while it is being opened (a file
// whose values refer to itself stops here) or when it cannot be opened.
Sheet* openCachedSheet(HWND owner, const std::string& path)
{
    std::string key = lowered(path);
    auto& sheets = sheetCache();
    auto found = sheets.find(key);
    if (found != sheets.end())
        return found->second;
    if (!fileExists(path.c_str()))
        return nullptr;
    sheets[key] = nullptr;
    Sheet* sheet = openSheetFile(owner, path.c_str());
    // Set and erased by key, not through an iterator kept from before the opening: a nested
    // request can run closeCachedSheets, which clears the map along with the null marker.
    if (sheet)
        sheets[key] = sheet;
    else
        sheets.erase(key);
    return sheet;
}

}   // namespace

int getFileValue(HWND owner, Sheet* caller, const char* fileName, const char* expression, ExprValue* value)
{
    *value = makeIntegerValue(0);
    if (!fileName || !*fileName)
        return 1;
    if (!expression)
        expression = "";
    std::string name = fileName;
    if (isRelativePath(fileName) && caller && !(caller->flags & SHEET_UNTITLED) && caller->path[0]) {
        std::string directory;
        extractDirectory(caller->path, directory);
        name = directory + "\\" + fileName;
    }
    std::string path;
    if (!fullPathOf(name, path))
        return 1;
    path = lowered(path);

    // The window's sheet comes before the caches, so edits not yet saved count. When the
    // expression fails there, the integer 0 set at the start remains and the call still returns 1.
    if (windowSheetFinder) {
        if (Sheet* live = windowSheetFinder(path.c_str())) {
            // Like a cached value, the result is not the caller's: its text stays in the
            // evaluator's result buffer until the caller copies it.
            ExprValue result{};
            if (parseExp(live->symbols, expression, &result) == 0)
                *value = result;
            return 1;
        }
    }

    auto& sets = valueCache();
    FileValueSet*& set = sets[path];
    if (!set) {
        set = new (std::nothrow) FileValueSet();
        if (!set) {
            // Without this the map would keep a null set, which refreshFileValues and freeValueSet
            // would dereference.
            sets.erase(path);
            return 0;
        }
        set->path = path;
    }
    auto found = set->values.find(expression);
    if (found == set->values.end()) {
        Sheet* sheet = openCachedSheet(owner, path);
        FileValue record{};
        record.expression = _strdup(expression);
        if (!record.expression) {
            showMessageId(MB_ICONEXCLAMATION, IDS_NO_MEMORY);
            record.value = makeIntegerValue(0);
        } else {
            record.value = evaluateIn(sheet, expression);
        }
        auto placed = set->values.emplace(expression, record);
        if (!placed.second)
            freeFileValue(record);   // computed meanwhile by the opening of the file itself
        found = placed.first;
        lastNewValue = now();
    } else if (!sheetCache().empty() && now() - lastNewValue > 30000) {
        // The subtraction is unsigned and so survives the wrap of the tick count: from 0xFFFFFF00
        // to 0x00000100 it gives 512. Only sheets are closed, so the record in found stays valid.
        closeCachedSheets();
    }
    if (caller)
        set->sheetIds.insert(caller->sheetId);
    *value = found->second.value;
    return 1;
}

void refreshFileValues(HWND /*owner*/, const char* path, Sheet* savedSheet)
{
    if (!path)
        return;
    std::string full;
    if (!fullPathOf(path, full))
        return;
    full = lowered(full);
    auto& sheets = sheetCache();
    auto cached = sheets.find(full);
    // The cached sheet shows the file as it was before the save; once it is gone, the next
    // expression not yet stored opens the file again. The entry leaves the map before freeSheet,
    // so no lookup can return a sheet being freed.
    if (cached != sheets.end()) {
        Sheet* sheet = cached->second;
        sheets.erase(cached);
        if (sheet)
            freeSheet(sheet);
    }
    auto& sets = valueCache();
    auto found = sets.find(full);
    if (found == sets.end())
        return;
    FileValueSet* set = found->second;
    for (auto& entry : set->values) {
        ExprValue fresh = evaluateIn(savedSheet, entry.second.expression ? entry.second.expression : "");
        freeValue(entry.second.value);
        entry.second.value = fresh;
    }
    // Runs after the values are replaced, so a recalculated sheet that asks again gets the new
    // ones. Ids added to the set during a recalculation do not invalidate the iterator.
    for (auto id = set->sheetIds.begin(); id != set->sheetIds.end();) {
        if (Sheet* user = findOpenSheet(*id)) {
            modelHooks.recalcSheet(user);
            ++id;
        } else {
            id = set->sheetIds.erase(id);
        }
    }
    // With no open sheet left to serve, the whole set goes; a later request starts a new one from
    // the saved file.
    if (set->sheetIds.empty()) {
        sets.erase(found);
        freeValueSet(set);
    }
}

void closeCachedSheets()
{
    auto& sheets = sheetCache();
    // Freeing a sheet may evaluate nothing that asks for values, but take the map
    // apart first so that no entry is seen half-freed.
    std::vector<Sheet*> closing;
    for (auto& entry : sheets)
        if (entry.second)
            closing.push_back(entry.second);
    sheets.clear();
    for (Sheet* sheet : closing)
        freeSheet(sheet);
}

void freeFileValueCache()
{
    auto& sets = valueCache();
    for (auto& entry : sets)
        freeValueSet(entry.second);
    sets.clear();
    closeCachedSheets();
}

OpenWindowSheetFinder setOpenWindowSheetFinder(OpenWindowSheetFinder finder)
{
    OpenWindowSheetFinder previous = windowSheetFinder;
    windowSheetFinder = finder;
    return previous;
}
void setFileValueClock(TickSource clock) { tickSource = clock; }
// A file still being opened counts too, through its null entry.
int cachedValueSheetCount() { return (int)sheetCache().size(); }
int cachedValueFileCount() { return (int)valueCache().size(); }
