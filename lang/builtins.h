// The built-in functions of the expression language: the table of their 91 names
// (reserved words, found without regard to case), the calling convention between the
// interpreter and a built-in, the item a built-in looks at, and the user-interrupt check
// that the interpreter runs at every start and every jump.
#pragma once
#include "lang/exprengine.h"

struct Sheet;

// One row of the table: the name expressions call, the built-in's number (0 to 90) and
// its calling class, which is also the opcode the compiler writes for a call (6 one
// argument, 5 two, 33 three, 55 four, 37 any number).
struct BuiltinRow {
    const char* name;
    int id;
    int callClass;
};

constexpr int kBuiltinCount = 91;

// The row of that name, compared without regard to case; none when there is none.
const BuiltinRow* findBuiltin(const char* name);
// The row of a built-in number; none outside 0 to 90.
const BuiltinRow* findBuiltinById(int id);
// The table in its sorted order (kBuiltinCount rows).
const BuiltinRow* builtinTable();

// A built-in computes from `args` (count values, the first argument first) into
// `result`, which holds integer 0 on entry. It may convert, free or take over its
// arguments; whatever strings are left in them afterwards are freed by the caller, so a
// built-in that moves an argument's text into its result sets that argument to integer
// 0. Returns 0, or a negative code after setting the expression error (setExprError).
// A string result is a fresh heap text.
using BuiltinFunction = int (*)(SymbolTable* table, ExprValue* args, int count, ExprValue& result);

// True when built-in `id` exists in this build.
bool isBuiltinBuilt(int id);
// Installs the function of built-in `id` from a layer above the expression language:
// the built-ins that need sheets or items are handed over by wireProgram. Numbers
// outside 0 to 90 are ignored.
void installBuiltin(int id, BuiltinFunction function);

// Runs built-in `id` called with opcode `callClass` on its arguments. Fails with -26
// ("Internal error") for a number the class does not know, and with -26 for a
// built-in that does not exist in this build yet (lastExprErrorName names it).
// The arguments are freed as described above in every case.
int callBuiltin(int callClass, int id, SymbolTable* table, ExprValue* args, int count, ExprValue& result);

// The item the item built-ins look at: the item the running evaluation was started
// for, else the table's first item context, else none.
Item* builtinItem(SymbolTable* table);
// The sheet the sheet built-ins use: the table's owner, or none.
Sheet* builtinSheet(SymbolTable* table);

// True when the user chose to abort the evaluation named `label`: only while the
// Ctrl+Break key is down is the user asked ("User Interrupt", Yes/No/Cancel); Yes sets
// error -35 with the label as its name. Pending key presses are discarded first.
// Checks run at every evaluation: the ones whose probe answer is known to be "not
// down" (the keyboard's probe reads the clock at every few checks only) cost a count.
extern unsigned quietInterruptChecks;
bool checkUserInterruptNow(const char* label);
inline bool checkUserInterrupt(const char* label)
{
    if (quietInterruptChecks != 0) {
        quietInterruptChecks--;
        return false;
    }
    return checkUserInterruptNow(label);
}
// Replaces the probe of the Ctrl+Break key (tests); none restores the keyboard.
using InterruptKeyProbe = bool (*)();
void setInterruptKeyProbe(InterruptKeyProbe probe);

// The built-ins' one reusable text buffer, at least `size` bytes; none when it cannot
// grow (the old contents then kept). Valid until the next call or freeBuiltinBuffers.
char* reserveBuiltinBuffer(int size);
// Releases the reusable buffer (at program exit).
void freeBuiltinBuffers();
