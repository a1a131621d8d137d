// What the symbol tables need of the expression lexer, compiler and interpreter: the
// token record and the four operations they call. The engine's own headers include this
// one, so there is one declaration of each.
#pragma once
#include <cstdint>

#include "lang/exprvalue.h"

struct SymbolTable;
struct Item;

// One token as the lexer returns it. `kind` is a token kind, which is also the opcode
// that the compiler writes (lang/bytecode.h).
struct ExpToken {
    int32_t kind;
    union {
        int32_t integer;   // kind 8
        double real;       // kind 21
        struct {
            const char* start;   // kind 25: first character inside the quotes, in the source
            int32_t length;      // characters between the quotes
        } text;
        Variable* variable;   // compiler: kinds 7, 28, 30, 35, 36
        Item* item;           // compiler: kind 59
    };
};

// Reads one token at `text`; names and numbers are copied into the buffer (at most
// size - 1 characters). Returns the position after the token; null at the end of the
// text (kind 11), for an unclosed string (last error -10) and an unclosed backquote.
const char* readExpToken(const char* text, ExpToken* token, char* name, int size);

// True for a built-in function name or one of the twelve keywords, without regard to
// case.
bool isReservedWord(const char* name);

// Compiles the text in the table (null: no names allowed) into the code buffer, which
// the compiler grows (growTextBuffer); the caller frees it. `paramNames` are the
// parameters of a user function body (numbered from 1), else null and 0. `constant`
// ends 1 when the text named nothing. Returns the code length (> 0) or a negative error
// code, and stores it as lastExprError.
int compileExp(SymbolTable* table, const char* text, char*& code, int& capacity, char** paramNames, int paramCount,
               int& constant);

// Runs the code. On success frees the old content of `result` (which must be a valid
// value), moves the value into it and returns 0; on failure returns the negative code
// (also lastExprError) and leaves `result` untouched. `label` names the run in the
// interruption prompt and errors; `args` are a user function's argument values; `item`
// is the current item for the run's duration (null: none).
int runExpCode(SymbolTable* table, const char* label, const char* code, ExprValue& result, ExprValue* args,
               int argCount, Item* item);
