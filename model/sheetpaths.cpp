/*
 * Translates between the names a sheet stores for other files and the paths used to open them.
 * resolveSheetPath joins the sheet's folder to a relative name, and makeSheetRelativePath takes it
 * off again. Both derive the folder from sheet->path on each call, so stored names follow the
 * sheet's current path.
 */
#include "model/sheetpaths.h"

#include <windows.h>

#include <cctype>

#include "services/paths.h"
#include "services/strutil.h"

namespace {

bool isSeparator(char c) { return c == '\\' || c == '/'; }

// Whether `path` begins with `folder` followed by a separator (ignoring case, either
// slash), so "C:\Sx\a.chr" is not taken to lie in "C:\S".
bool liesBelow(const std::string& path, const std::string& folder)
{
    // The length test comes first, so the index is in range and something is left after the
    // separator: "C:\S\" is not below "C:\S".
    if (folder.empty() || path.size() <= folder.size() + 1 || !isSeparator(path[folder.size()]))
        return false;
    for (size_t i = 0; i < folder.size(); i++) {
        char a = path[i], b = folder[i];
        if (isSeparator(a) && isSeparator(b))
            continue;
        if (tolower((unsigned char)a) != tolower((unsigned char)b))
            return false;
    }
    return true;
}

bool isTitled(const Sheet* sheet) { return sheet && !(sheet->flags & SHEET_UNTITLED) && sheet->path[0]; }

}   // namespace

void resolveSheetPath(const Sheet* sheet, const std::string& name, std::string& path)
{
    if (!isRelativePath(name.c_str())) {
        path = name;
        return;
    }
    if (isTitled(sheet)) {
        std::string folder;
        extractDirectory(sheet->path, folder);
        path = joinPath(folder, name);
        return;
    }
    char full[MAX_PATH];
    DWORD n = GetFullPathNameA(name.c_str(), sizeof full, full, nullptr);
    // GetFullPathNameA gives 0 on failure and the size it needs when the buffer is too small;
    // either way the name stays as it was.
    path = n > 0 && n < sizeof full ? std::string(full) : name;
}

void makeSheetRelativePath(const Sheet* sheet, const std::string& path, std::string& name)
{
    if (isTitled(sheet)) {
        std::string folder;
        extractDirectory(sheet->path, folder);
        if (liesBelow(path, folder)) {
            name = path.substr(folder.size() + 1);
            return;
        }
    }
    name = path;
}

int getMapKeys(const AssocFileMap* map, std::vector<std::string>& keys)
{
    keys.clear();
    if (!map)
        return 0;
    for (const auto& entry : *map)
        keys.push_back(entry.first);
    return (int)keys.size();
}
