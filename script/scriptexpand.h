// The dollar references of script statement arguments. Before a statement hands its
// argument text to the expression language or uses it as a name, expandScriptText
// replaces in place: $# the line, $$name a script variable, $*name a variable of the
// source sheet, $@name one of the destination sheet, $c $l $o $n $v facts of the current
// item and option, and the $+ functions (randselect, inlist, insourcelist, available,
// value, selectedIndex, listCount, currentWindow, currentField, date, tickcount,
// canceled). A "$" before any other character stays as it is.
#pragma once
#include <string>

struct SymbolTable;
struct Sheet;
struct Item;

// Expands the buffer in place (capacity counts the NUL). 1, or 0 after reporting; the
// buffer may then hold a partial result. A result that does not fit fails with
// "Expression overflow"; nothing is cut silently.
int expandScriptText(SymbolTable* table, Sheet* source, Sheet* destination, char* buffer, int capacity);

// Reads a variable name at `pos` with its optional prefixes ("~" the value without its
// adjustment, "&" the adjustment) and appends the text of its value to `out`. `item` is
// the context item of "@" names; with `localsFirst` the running subroutine's locals are
// searched before the table. The position after the name, or null when the name is too
// long.
const char* expandVariableReference(SymbolTable* table, const char* pos, std::string& out, Item* item,
                                    bool localsFirst);

// Copies a name (letters, digits, '_', an '@' only first) of at most capacity - 1
// characters; the position after it, or null when it is longer.
const char* readScriptName(const char* pos, char* buffer, int capacity);

// The item of that name (ignoring case) in the chain or, depth first, among the members
// of its sublists; sublists themselves never match.
Item* findListItemByName(Item* chain, const char* name);
