// What the manual programs share: a character sheet read from a file on its own, without
// the frame, for showing a dialog or window over it.
#pragma once
#include <windows.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "model/charsheetfile.h"
#include "model/sheet.h"
#include "services/paths.h"

// The sheet of the file, or null when it cannot be opened or read (the reader has then
// reported why).
inline Sheet* readSheet(const std::string& path)
{
    HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return nullptr;
    auto* sheet = static_cast<Sheet*>(calloc(1, sizeof(Sheet)));
    sheet->tag = liveSheetTag;
    sheet->kind = FILE_CHARSHEET;
    sheet->io.handle = file;
    strncpy(sheet->name, findFileName(path.c_str()), sizeof sheet->name - 1);
    strncpy(sheet->path, path.c_str(), sizeof sheet->path - 1);
    int ok = readCharsheetFile(sheet);
    CloseHandle(file);
    sheet->io.handle = nullptr;
    if (!ok) {
        freeSheet(sheet);
        return nullptr;
    }
    return sheet;
}
