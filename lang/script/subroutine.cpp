/*
 * Tracks the current subroutine list and frees whole lists with all their nodes own; switching
 * lists frees nothing and hands back the previous one.
 */
#include "lang/script/subroutine.h"

#include <cstdlib>

#include "lang/symtab.h"

namespace {
Subroutine* current = nullptr;
}

Subroutine* currentSubroutines() { return current; }

Subroutine* setCurrentSubroutines(Subroutine* list)
{
    Subroutine* previous = current;
    current = list;
    return previous;
}

void freeSubroutines(Subroutine* list)
{
    // Null stands for the current list. Clearing `current` here keeps it from pointing at freed
    // nodes; freeing another list leaves it alone.
    if (!list || list == current) {
        list = current;
        current = nullptr;
    }
    while (list) {
        Subroutine* next = list->next;
        free(list->name);
        free(list->body);
        free(list->file);
        for (SubroutineParam* p = list->params; p;) {
            SubroutineParam* n = p->next;
            free(p->name);
            free(p);
            p = n;
        }
        freeSymbolTable(list->locals);
        free(list);
        list = next;
    }
}
