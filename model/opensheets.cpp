/*
 * Keeps one map from sheet id to open sheet, shared by the three functions. It stores plain
 * pointers and frees no sheet, so a sheet must be unregistered before it is freed.
 */
#include "model/opensheets.h"

#include <map>

#include "model/sheet.h"

namespace {
std::map<int, Sheet*>& openSheets()
{
    static std::map<int, Sheet*> sheets;
    return sheets;
}
}   // namespace

void registerOpenSheet(Sheet* sheet)
{
    if (sheet)
        openSheets()[sheet->sheetId] = sheet;
}

Sheet* findOpenSheet(int sheetId)
{
    auto& sheets = openSheets();
    auto it = sheets.find(sheetId);
    return it == sheets.end() ? nullptr : it->second;
}

void unregisterOpenSheet(Sheet* sheet)
{
    if (!sheet)
        return;
    auto& sheets = openSheets();
    auto it = sheets.find(sheet->sheetId);
    // A sheet whose id has since been taken over by another must not remove its successor.
    if (it != sheets.end() && it->second == sheet)
        sheets.erase(it);
}
