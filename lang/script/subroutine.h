// Script subroutine definitions. The script runner keeps a current list of definitions
// (new ones are put at its head); a sheet keeps the list of its own script, freed with it.
#pragma once

struct SymbolTable;

struct SubroutineParam {
    SubroutineParam* next;
    char* name;                  // owned
};

struct Subroutine {
    Subroutine* next;            // next definition of the list
    char* name;                  // owned; at most 63 characters
    char* body;                  // owned; the text after the opening brace through the closing one
    char* file;                  // owned; the script file it was defined in
    int line;                    // line of the opening brace
    SubroutineParam* params;     // owned, in declaration order
    int paramCount;
    int active;                  // 1 while a call of it runs
    SymbolTable* locals;         // the running call's local table, or null
};

// The current list, and a swap that gives back the previous one.
Subroutine* currentSubroutines();
Subroutine* setCurrentSubroutines(Subroutine* list);
// Frees every definition of the list (null: the current list) with its texts, local
// table and parameters. The current list is empty afterwards when it was the one freed.
void freeSubroutines(Subroutine* list);
