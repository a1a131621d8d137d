// Helpers for the tests of character sheet files: sheets read from and written to
// texts in memory, inside a settings sandbox whose source directory holds the files a
// sheet names, with the game systems a test made freed afterwards.
#pragma once
#include <cstdlib>
#include <cstring>
#include <string>

#include "model/charsheetfile.h"
#include "model/gamesystem.h"
#include "model/opensheets.h"
#include "model/sheet.h"
#include "model/tokenfile.h"
#include "support/filetestutil.h"

// The settings sandbox (source directory = a fresh temp folder) and, afterwards, no
// game system left over.
// Data sheets named by the sheets are only recorded, not loaded.
class CharsheetSandbox {
public:
    CharsheetSandbox() : loader_(setCharsheetDataSheetLoader(nullptr)) { freeGameSystems(); }
    ~CharsheetSandbox()
    {
        freeGameSystems();
        setCharsheetDataSheetLoader(loader_);
    }
    TempFolder& folder() { return sandbox_.folder(); }
    // Copies a fixture of tests/fixtures/charsheet into the source directory.
    void addFixture(const std::string& name)
    {
        sandbox_.folder().write(name, readWholeFile(fixturePath("charsheet", name)));
    }

private:
    DataSheetLoader loader_;
    SettingsSandbox sandbox_;
};

// A zero-filled sheet record of the kind, named for messages.
inline Sheet* newSheetRecord(const char* name, int kind)
{
    auto* sheet = static_cast<Sheet*>(calloc(1, sizeof(Sheet)));
    snprintf(sheet->name, sizeof sheet->name, "%s", name);
    snprintf(sheet->path, sizeof sheet->path, "C:\\sheets\\%s", name);
    sheet->kind = kind;
    return sheet;
}

// Reads a sheet from the bytes; the sheet, or null after its read failed (the half-read
// record is then freed, as the caller of the reader does).
inline Sheet* readSheetBytes(const std::string& bytes, const char* name = "hero.chr", int kind = FILE_CHARSHEET,
                             int* result = nullptr)
{
    Sheet* sheet = newSheetRecord(name, kind);
    MemorySheetFile file(bytes);
    sheet->io.handle = sheetFileObjectHandle;
    sheet->io.fileObject = &file;
    int ok = readCharsheetFile(sheet);
    sheet->io.fileObject = nullptr;
    sheet->io.handle = nullptr;
    if (result)
        *result = ok;
    if (!ok) {
        freeSheet(sheet);
        return nullptr;
    }
    return sheet;
}

// Writes the sheet in the form asked for (a template always comes out as text); the
// bytes written, with the writer's result in `result`.
inline std::string writeSheetBytes(Sheet* sheet, bool binary, int* result = nullptr)
{
    MemorySheetFile file;
    sheet->io.handle = sheetFileObjectHandle;
    sheet->io.fileObject = &file;
    if (binary)
        sheet->flags |= SHEET_BINARY;
    else
        sheet->flags &= ~SHEET_BINARY;
    int r = writeCharsheet(sheet);
    sheet->io.fileObject = nullptr;
    sheet->io.handle = nullptr;
    if (result)
        *result = r;
    return file.data();
}

// The text of a fixture of tests/fixtures/charsheet.
inline std::string charsheetFixture(const std::string& name) { return readWholeFile(fixturePath("charsheet", name)); }

// Frees a sheet when the test ends.
struct SheetHolder {
    Sheet* sheet;
    explicit SheetHolder(Sheet* s = nullptr) : sheet(s) {}
    ~SheetHolder()
    {
        if (sheet)
            freeSheet(sheet);
    }
    SheetHolder(const SheetHolder&) = delete;
    SheetHolder& operator=(const SheetHolder&) = delete;
    Sheet* operator->() const { return sheet; }
    Sheet* get() const { return sheet; }
    explicit operator bool() const { return sheet != nullptr; }
};
