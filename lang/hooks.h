// The calls the expression language makes into the layers above it. wireProgram
// (windows/frame/wiring.cpp) sets every one before anything else runs, in the program and in the
// tests alike; nothing else sets them.
#pragma once

struct Sheet;
struct SymbolTable;

struct LangHooks {
    // The variables of the sheet (a symbol table's owner), null when it has none: eval
    // may evaluate there.
    SymbolTable* (*sheetSymbols)(Sheet* sheet);
};
extern LangHooks langHooks;
