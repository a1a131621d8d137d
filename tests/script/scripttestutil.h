// Helpers of the script language tests: a sheet to run scripts on, running a text or a
// fixture as an item script, reading variables back, and a debugger stand-in that
// watches the hooks.
#pragma once
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "lang/exprapi.h"
#include "lang/symtab.h"
#include "lang/valuetext.h"
#include "model/item.h"
#include "model/itemcopy.h"
#include "model/sheet.h"
#include "script/debughooks.h"
#include "script/scriptrun.h"
#include "script/scripttokenizer.h"
#include "services/numformat.h"
#include "support/dialogseam.h"

// A fresh sheet with its symbol table, freed with everything it owns.
struct ScriptSheet {
    Sheet* sheet = nullptr;
    ScriptSheet()
    {
        sheet = static_cast<Sheet*>(calloc(1, sizeof(Sheet)));
        initNewSheet(sheet);
        snprintf(sheet->name, sizeof sheet->name, "%s", "test.chr");
    }
    ~ScriptSheet() { freeSheet(sheet); }
    ScriptSheet(const ScriptSheet&) = delete;
    ScriptSheet& operator=(const ScriptSheet&) = delete;
    Sheet* operator->() const { return sheet; }
    operator Sheet*() const { return sheet; }

    // Adds a list of that name with plain items (name, level), returning it.
    SheetList* addList(const char* name, std::vector<std::pair<std::string, std::string>> items = {})
    {
        SheetList* list = &sheet->lists[sheet->listCount++];
        snprintf(list->name, sizeof list->name, "%s", name);
        list->sheet = sheet;
        Item** tail = &list->items;
        for (auto& [itemName, level] : items) {
            Item* item = newItem(ITEM_ORDINARY);
            dupOptionalText(&item->name, itemName.c_str());
            if (!level.empty())
                dupOptionalText(&item->level, level.c_str());
            item->sheet = sheet;
            item->list = list;
            item->row = -1;
            *tail = item;
            tail = &item->next;
        }
        return list;
    }
};

// Runs the text as the script of an item (none by default) of the sheet; 1 on success.
inline int runText(Sheet* sheet, const std::string& text, int* canceled = nullptr, Item* item = nullptr)
{
    return executeScriptText(sheet, item, "test.scp", text.c_str(), text.c_str(), 1, canceled);
}

// A scalar of the table as text ("<none>" when it does not exist).
inline std::string variableText(SymbolTable* table, const char* name)
{
    Variable* v = table ? findVariable(table, name) : nullptr;
    if (!v)
        return "<none>";
    if (v->kind == VAR_ARRAY)
        return "<array>";
    std::string out;
    formatValueString(v->value, out);
    return out;
}

inline std::string scriptVariable(Sheet* sheet, const char* name) { return variableText(sheet->scriptContext, name); }

inline std::string fixturePath(const std::string& name)
{
    const char* root = getenv("RW_SOURCE_DIR");
    return std::string(root ? root : ".") + "\\tests\\fixtures\\scripts\\" + name;
}

inline std::string readFixture(const std::string& name)
{
    std::ifstream in(fixturePath(name), std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// A fresh folder under the temp directory, removed with its files.
struct TempFolder {
    std::string path;
    TempFolder()
    {
        char temp[MAX_PATH];
        GetTempPathA(sizeof temp, temp);
        char name[MAX_PATH];
        snprintf(name, sizeof name, "%srwscript%lu_%lu", temp, GetCurrentProcessId(), GetTickCount());
        path = name;
        static int serial = 0;
        path += "_" + std::to_string(++serial);
        CreateDirectoryA(path.c_str(), nullptr);
    }
    ~TempFolder()
    {
        WIN32_FIND_DATAA data;
        HANDLE h = FindFirstFileA((path + "\\*").c_str(), &data);
        if (h != INVALID_HANDLE_VALUE) {
            do {
                if (!(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
                    DeleteFileA((path + "\\" + data.cFileName).c_str());
            } while (FindNextFileA(h, &data));
            FindClose(h);
        }
        RemoveDirectoryA(path.c_str());
    }
    std::string write(const std::string& name, const std::string& text) const
    {
        std::string file = path + "\\" + name;
        std::ofstream out(file, std::ios::binary);
        out << text;
        return file;
    }
};

// Stands in for the debugger window: records what the hooks report and may run code at
// each statement.
class WatchingDebugger : public ScriptDebugger {
public:
    WatchingDebugger() { openScriptDebugger = this; }
    bool isStopped() const override { return false; }
    ~WatchingDebugger() override { openScriptDebugger = nullptr; }
    void setSource(const char* file, const char*) override { sources.emplace_back(file ? file : ""); }
    int pushFrame(const char* entry, const char*, int, SymbolTable*, SymbolTable*, Sheet*, Sheet*) override
    {
        frames.emplace_back(entry ? entry : "");
        depth++;
        return 1;
    }
    void traceLine(const char*, int line, const char* errorText) override
    {
        lines.push_back(line);
        if (errorText)
            errors.emplace_back(errorText);
        if (onLine)
            onLine(line);
    }
    void popFrame(SymbolTable*) override { depth--; }

    std::vector<std::string> sources;
    std::vector<std::string> frames;
    std::vector<int> lines;
    std::vector<std::string> errors;
    int depth = 0;
    std::function<void(int)> onLine;
};
