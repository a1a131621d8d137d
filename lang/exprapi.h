// The entry points through which code outside the expression language evaluates a
// text: it is compiled, run once and thrown away, so no dependencies are recorded
// (variables that must follow their inputs are defined through lang/symtab.h).
//
// A text result lives in the evaluator's result buffer until the next parseExp that
// yields a text: a caller that keeps it copies it. Freeing or converting such a value
// leaves the buffer alone.
#pragma once
#include "lang/exprengine.h"

// Compiles and runs the text with the names of the table (none: constants only). 0 with
// the value, or -1 with the value untouched and lastExprError saying why. When the
// result buffer cannot be made, "Out of memory in parseExp" is shown and -1 returned;
// the value then holds its own heap text, which the caller owns.
int parseExp(SymbolTable* table, const char* text, ExprValue* value);

// parseExp with the table's two item contexts set to `item` and `item2` for the
// evaluation (restored afterwards, also on failure). -1 at once, the error state
// unchanged, when there is no table.
int parseItemExp(SymbolTable* table, Item* item, Item* item2, const char* text, ExprValue* value);

// Where the kept code of one fixed text was last found, so that evaluating that text
// again goes straight to it without hashing or comparing the text. A handle belongs to
// one text: callers keep it beside the text and use it with nothing else.
struct ExprCodeHandle {
    int slot = -1;
    unsigned long long serial = 0;
};

// parseExp and parseItemExp through a handle: the same results, errors and kept code as
// without one; the handle is renewed whenever the text's code is kept anew.
int parseExpKept(SymbolTable* table, const char* text, ExprCodeHandle& handle, ExprValue* value);
int parseItemExpKept(SymbolTable* table, Item* item, Item* item2, const char* text, ExprCodeHandle& handle,
                     ExprValue* value);

// Releases the result buffer and the built-ins' reusable buffer (at program exit).
void freeExprBuffers();
