// Script subroutines: `sub name(params) { body }` records a definition in the current
// list; a call (`call name(...)`, a bare `name(...)`, or the right side of an
// assignment) binds the arguments to the parameters in a fresh local table, runs the
// body's statements and gives back the value of its `return`. A subroutine never calls
// itself, directly or through others. Inside a call, names resolve to the call's locals
// first and the caller's locals are not visible.
//
// The script runner keeps a current list of definitions (new ones are put at its
// head); a sheet keeps the list of its own scripts, freed with it.
#pragma once

#include <cstddef>
#include <memory>

#include "lang/exprvalue.h"

struct CallRecord;
struct ExprCodeHandle;

struct SymbolTable;
struct Variable;
struct Sheet;

struct SubroutineParam {
    SubroutineParam* next;
    char* name;      // owned
    bool reserved;   // the name (as a variable keeps it) is a reserved word
};

struct Subroutine {
    Subroutine* next;   // next definition of the list
    char* name;         // owned; at most 63 characters
    char* body;         // owned; the text after the opening brace through the closing one
    size_t bodyLength;
    char* file;                // owned; the script file it was defined in
    int line;                  // line of the opening brace
    SubroutineParam* params;   // owned, in declaration order
    int paramCount;
    int active;            // 1 while a call of it runs
    SymbolTable* locals;   // the running call's local table, or null
};

// The current list, and a swap that gives back the previous one.
Subroutine* currentSubroutines();
Subroutine* setCurrentSubroutines(Subroutine* list);
// Frees every definition of the list (null: the current list) with its texts, local
// table and parameters. The current list is empty afterwards when it was the one freed.
void freeSubroutines(Subroutine* list);

// Reads a definition after `sub`: a name, an optional parameter list and a body in
// braces, recorded at the head of the current list. The position after the '}', or null
// after reporting ("Expected subroutine name", "Subroutine %s redefined", "Illegal
// parameter name: parameter %d", "Expected comma after parameter %d", "Expected { for
// subroutine definition.", "Missing semicolon on treelist in subroutine %s", "Missing }
// at end of subroutine definition for %s").
const char* defineSubroutine(SymbolTable* table, Sheet* source, Sheet* destination, const char* pos, char* buffer,
                             int capacity);

// Calls the subroutine named at `pos` (a name, or a '$' text expanded to one) with the
// parenthesised arguments after it, each evaluated in the caller's scope. The position
// after the ')' and an optional ';', or null on an error (reported) or cancellation.
// When the body ends with `return`, its value goes to *result (when given; the caller
// frees it); a body that reaches its '}' leaves *result untouched. `buffer` is the token
// buffer for the body's statements and must not hold the text at `pos`.
const char* callSubroutine(SymbolTable* table, Sheet* source, Sheet* destination, const char* pos, char* buffer,
                           int capacity, ExprValue* result);
// callSubroutine on a text that is no position of the running script (an assignment's
// right side kept with its statement), keeping what it read in *kept (made when null)
// and reading it from there the next times.
const char* callKeptSubroutine(SymbolTable* table, Sheet* source, Sheet* destination, const char* text, char* buffer,
                               int capacity, ExprValue* result, std::unique_ptr<CallRecord>& kept);

// Frees the emptied local tables that finished calls leave for later ones (at the end
// of the outermost run).
void releaseLocalTables();

// The definition of that name (ignoring case) in the current list, or null.
Subroutine* findSubroutine(const char* name);
// 1 while a subroutine runs.
int inSubroutine();
// The variable in the running subroutine's local table, else in the table; null when
// neither has it (or without a table).
Variable* findVariableLocalFirst(SymbolTable* table, const char* name);
// What findVariableLocalFirst found for a name, with the states of the tables it
// searched: the same answer holds while none of them gained or lost a variable.
struct KeptVariable {
    SymbolTable* table = nullptr;
    SymbolTable* locals = nullptr;
    SymbolTable* tableLocals = nullptr;
    unsigned long long tableGeneration = 0;
    unsigned long long localsGeneration = 0;
    unsigned long long tableLocalsGeneration = 0;
    Variable* variable = nullptr;
};
// findVariableLocalFirst through the kept answer, which it renews.
Variable* findVariableLocalFirstKept(SymbolTable* table, const char* name, KeptVariable& kept);
// Defines a local of the running subroutine: an array (kind 30) from its header and
// element text, or a scalar (kind 7) whose expression is evaluated once in the table.
// 1, or 0 after reporting ("Local variable named %s already exists.", "Unable to
// define local variable %s (%s)").
// With a handle (scalars only), the value text is that handle's text; *reserved (when
// given, scalars only) keeps whether the name is a reserved word, -1 until known.
int defineLocal(SymbolTable* table, int kind, const char* name, const char* valueText, ExprCodeHandle* handle = nullptr,
                int* reserved = nullptr);
// A local of the running subroutine as a value: an array as a reference to it, a
// scalar its current value (shared, not copied). 1 when the name is a local.
int lookupScriptValue(const char* name, ExprValue* value);
// The lookup callback installed on the table during calls: the running subroutine's
// locals, then the callback that was installed before.
int subroutineLookup(const char* name, ExprValue* value);

// For its lifetime, names compiled in the table do not see the running subroutine's
// locals: definitions that outlive the call (functions) must not name them.
class OutsideLocals {
public:
    explicit OutsideLocals(SymbolTable* table);
    ~OutsideLocals();
    OutsideLocals(const OutsideLocals&) = delete;
    OutsideLocals& operator=(const OutsideLocals&) = delete;

private:
    SymbolTable* table_;
    SymbolTable* locals_ = nullptr;
    bool swapped_ = false;
    int (*lookup_)(const char*, ExprValue*) = nullptr;
};
