/*
 * Finds the filter file for a sheet, loads it, runs it and hands the output to the caller as a
 * global memory handle. The path comes from the caller, from the sheet's own filter or from a
 * dialog, with the game system's search path as fallback. Separately, setFilterFileVars keeps two
 * file variables in the game system's symbol table.
 */
#include "windows/printing/filtercharsheet.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "lang/symtab.h"
#include "model/gamesystem.h"
#include "model/searchpath.h"
#include "model/sheet.h"
#include "resources/resource.h"
#include "services/appstate.h"
#include "services/paths.h"
#include "services/strutil.h"
#include "windows/printing/filterchoice.h"
#include "windows/printing/filterfile.h"
#include "windows/printing/filterrun.h"
#include "windows/printing/setfiltersdialog.h"

namespace {

// The path of the filter to run; empty when none was chosen.
std::string chooseFilterPath(HWND owner, Sheet* sheet, const char* path)
{
    std::string found;
    // A path given by the caller wins over the preference, so the dialog opens only when there is
    // none.
    if (appPreferences.askForFilters && (!path || !*path)) {
        char name[256];
        copyBounded(name, sheet->filter, sizeof name);
        if (askForFilter(owner, sheet, name, sizeof name, "*.flt", IDS_USE_COPY_FILTER, KIND_FILTER) != IDOK)
            return "";
        found = joinPath(sourceDirectory, name);
        // The list also holds filters of the game system's own folders.
        if (!pathExists(found))
            findOnSearchPath(sheet->gameSystem, name, found);
        return found;
    }
    std::string name = path && *path ? path : sheet->filter;
    // Without a path or a stored filter the user is asked to choose, and the sheet's field is read
    // again for the result.
    if (name.empty() && chooseFilters(owner, sheet))
        name = sheet->filter;
    if (name.empty())
        return "";
    if (pathExists(name))
        return name;
    findOnSearchPath(sheet->gameSystem, name.c_str(), found);
    return found;
}

}   // namespace

HGLOBAL filterCharsheet(HWND owner, Sheet* sheet, PrintFilter* filter, int plainText, const char* path)
{
    if (!sheet || !filter)
        return nullptr;
    std::string filterPath = chooseFilterPath(owner, sheet, path);
    if (filterPath.empty() || !loadFilter(sheet, filterPath.c_str(), filter))
        return nullptr;
    std::string relative;
    makeSourceRelativePath(filterPath.c_str(), relative);
    const char* fileName = findFileName(filterPath.c_str());
    // Set before the run, because line traces and debugger frames take the source name from
    // filterRun. A path relative to the source folder is preferred, then the bare file name.
    filterRun.sourceName = relative != filterPath ? relative : fileName ? fileName : filterPath;
    HGLOBAL output = runFilter(sheet, filter, plainText);
    freeFilter(filter);
    return output;
}

void setFilterFileVars(GameSystem* gameSystem, const char* fileName)
{
    SymbolTable* table = gameSystem ? gameSystem->symbols : nullptr;
    if (!table)
        return;
    // An existing variable is reset to "0" and not defined a second time.
    if (Variable* current = findVariable(table, "currentFile"))
        setVariableExpression(table, current, "0");
    else
        defineVariable(table, "currentFile", "0", nullptr, nullptr, nullptr);
    Variable* output = findVariable(table, "outputFileName");
    // A null file name removes outputFileName, so no name from an earlier call stays behind; an
    // empty one is still stored as a string.
    if (!fileName) {
        if (output)
            deleteVariable(table, output);
        return;
    }
    if (!output)
        output = defineVariable(table, "outputFileName", "0", nullptr, nullptr, nullptr);
    if (!output)
        return;
    // The copy gives writable characters and lives until the value has been set.
    std::string text = fileName;
    setVariableValue(table, output, makeStringValue(text.data()));
}
