// Helpers for the tests of data sheets and the data game systems keep: a token context
// over a text in memory, array variables, and the texts of a category.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "lang/symtab.h"
#include "model/gamesystem.h"
#include "model/sheet.h"
#include "model/tokenfile.h"

// A zero-filled context over a text in memory, text or binary.
struct MemoryContext {
    std::unique_ptr<Sheet> sheet = std::make_unique<Sheet>();
    MemorySheetFile file;
    explicit MemoryContext(std::string content = {}, bool binary = false) : file(std::move(content))
    {
        *sheet = Sheet{};
        sheet->io.handle = sheetFileObjectHandle;
        sheet->io.fileObject = &file;
        strcpy(sheet->name, "test.cds");
        if (binary) {
            sheet->flags |= SHEET_BINARY;
            setSheetRealSize(sheet.get(), 8);
        }
    }
    Sheet* get() { return sheet.get(); }
};

// A symbol table with array variables made on demand; freed with the object.
struct ArrayTable {
    SymbolTable* table = newSymbolTable();
    ~ArrayTable() { freeSymbolTable(table); }
    Variable* array(const char* name)
    {
        Variable* v = findVariable(table, name);
        if (!v) {
            v = addVariable(table, name);
            v->kind = VAR_ARRAY;
        }
        return v;
    }
};

// The elements of an array as "i:12", "r:1.5", "s:text".
inline std::vector<std::string> elements(const Variable* array)
{
    std::vector<std::string> out;
    for (int i = 0; i < array->count; i++) {
        const ExprValue& v = array->elements[i];
        char buffer[64];
        switch (v.type) {
        case EXPR_INTEGER:
            snprintf(buffer, sizeof buffer, "i:%d", v.integer);
            out.push_back(buffer);
            break;
        case EXPR_REAL:
            snprintf(buffer, sizeof buffer, "r:%g", v.real);
            out.push_back(buffer);
            break;
        case EXPR_STRING: out.push_back(std::string("s:") + v.text); break;
        default: out.push_back("?"); break;
        }
    }
    return out;
}
