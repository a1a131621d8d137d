// The expression compiler: turns expression text into the bytecode of lang/bytecode.h
// in one pass with an operator-precedence parser (compileExp, declared in
// exprengine.h). Names are resolved while compiling: the code holds Variable addresses,
// constants for the names the table's lookup hook or the sheet's system variables
// answer, and numbers for parameters and locals. A text beginning with `{` is a block
// of statements (locals, assignments, if, while, return) compiled with jumps.
//
// The code buffer belongs to the caller, who frees it also after a failure; the
// compiler grows it (never beyond 65000 bytes: -3). Placeholder variables created for
// unknown names stay in the table whether or not the compilation succeeds.
#pragma once
#include <string>
#include <vector>

#include "lang/exprengine.h"

struct Sheet;

// Entries of the compiler's operator stack; one more push fails with -7.
constexpr int kOperatorStackSize = 40;
// Locals one block may declare: their numbers are one signed byte.
constexpr int kMaxBlockLocals = 127;

// The names declared by a block's `local` line, numbered from 0 in their order.
using LocalNames = std::vector<std::string>;

// Where the compiler writes: the caller's buffer, grown as needed.
struct CodeBuffer {
    char*& code;
    int& capacity;
};

// How a compilation resolved the names that the table decides (every name that is no
// built-in, parameter or block local), so that the code can be reused for the same text
// while each would resolve alike: whether the table's lookup hook answered it, with the
// constant it gave and where that lies in the code, or else whether the table's local
// table held it.
struct NameSite {
    std::string name;
    bool answered = false;   // the lookup hook gave the constant below
    int kind = 0;            // its token kind
    int offset = -1;         // code position of its instruction
    std::string text;        // a text constant as the hook gave it
};
struct CompileRecord {
    std::vector<NameSite> sites;
    bool reusable = true;   // false when something else decided a name (system variables)
    int pending = -1;       // the site whose constant is written next
};

// The names a compilation resolves and what it writes into.
struct CompileContext {
    SymbolTable* table;   // none: no names allowed (-19)
    CodeBuffer out;
    char** paramNames;   // parameters of a user function body, numbered from 1
    int paramCount;
    const LocalNames* locals;          // locals of the block being compiled, or none
    int* constant;                     // cleared by every name
    CompileRecord* record = nullptr;   // filled when given
};

// compileExp for an expression of no parameters, filling the record.
int compileExpRecorded(SymbolTable* table, const char* text, char*& code, int& capacity, int& constant,
                       CompileRecord& record);

// The constant token of a value: integer 8, real 21, text 25 (its text and length),
// array reference 30, item reference 59; false for any other type.
bool valueToToken(ExpToken& token, const ExprValue& value);

// The number of the local of that name (without regard to case), -1 when none.
int findLocalName(const LocalNames* locals, const char* name);

// Compiles one expression at code position `position`, reading until the end of the
// text, a `;` or a token of `stopKind` (11 whole expression, 13 a condition, where a `)`
// stops only outside parentheses, 53 inside statements). The stop token is left
// unread; a `;` that is not the stop kind is consumed. Returns the new position, or a
// negative error code (also lastExprError); on success `text` is the first unread
// character.
int compileOperators(CompileContext& cx, const char*& text, int position, int stopKind);

// Compiles a block `{ ... }` at `position`; returns the new position or a negative
// error code.
int compileStatements(CompileContext& cx, const char*& text, int position);

// Compiles one statement of a block; `kind` receives the kind of its first token.
int compileStatement(CompileContext& cx, const char*& text, int position, int& kind);

// The system variables a name beginning with '@' reads while the table has an owner
// sheet: non-zero with the value when `name` (without '@') is one; a text stays the
// source's. Installed by the subsystem that knows them; without one every such name
// compiles to the integer 0.
using SystemVariableSource = int (*)(Sheet* sheet, const char* name, ExprValue* value);
void setSystemVariableSource(SystemVariableSource source);
