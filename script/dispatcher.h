// The statement dispatcher and the statements that steer a run: if, for, while, return,
// exit, error and warn, subroutine definitions and calls. Every statement handler takes
// the run's table, the source and destination sheets, the text position after its
// keyword and the run's token buffer with its capacity, and gives the position after
// the statement, or null after one report (or with the exit, return or exec flag set).
// A null result ends every enclosing block and the run, which keeps every change made
// before the failing statement.
#pragma once
#include <string>
#include <vector>

#include "lang/exprvalue.h"

struct SymbolTable;
struct Sheet;
struct Item;

using StatementHandler = const char* (*)(SymbolTable* table, Sheet* source, Sheet* destination, const char* pos,
                                         char* buffer, int capacity);

// Runs the statement whose keyword (token `code`) was just read; the position after it,
// or null. Calls the debugger hook first and fails with "User canceled." once the user
// has cancelled.
const char* executeStatement(SymbolTable* table, Sheet* source, Sheet* destination, const char* pos, char* buffer,
                             int capacity, int code);

// The item-removal callback of a run: a removed item stops being the current item, the
// last item added and any entry of the item stack.
bool scriptItemDeleted(Item* item);

// When the current item is read-only: "The current item is read-only and cannot be
// modified." and true.
bool refuseReadOnlyItem();

// Stores an integer in a script variable (the running subroutine's locals first), made
// with "0" when missing; nothing for an empty name. False after reporting "Error
// defining '%s'" or "Error setting '%s'".
bool setScriptIntVariable(SymbolTable* table, const char* name, int value);

// Reads a comma-separated argument list up to its ';' (each argument expanded, unquoted
// and folded); the position after the ';', or null ("Missing ';' for getitem" at the end
// of the text).
const char* readArgumentList(SymbolTable* table, Sheet* source, Sheet* destination, const char* pos, char* buffer,
                             int capacity, std::vector<std::string>& arguments);

// A text that begins with a double quote is cut to what stands between it and the next
// double quote; without the closing quote "Missing end quote on name" is reported and the
// result is false (the text is left as it was).
bool unquoteName(char* text);
// Every pair of single quotes becomes one double quote.
void foldQuotes(char* text);

// Whether a value counts as true in loops: a real other than 0.0, a non-empty text, any
// other value other than 0.
bool isScriptTrue(const ExprValue& value);
