// Declarations and assignments of the script language: `var`, `local`, `array` and
// `func` define script variables, arrays and functions; an assignment (a statement that
// begins with a name) stores a value into a script variable, into a variable of the
// destination sheet that is saved with the sheet ("$@name"), into a dialog field
// (dialog.field) or into a list item (list.item); `resetfield` puts a field back to its
// default. Handlers follow the statement contract of script/dispatcher.h.
#pragma once
#include <string>

#include "lang/exprvalue.h"

struct SymbolTable;
struct Sheet;
struct Variable;

// `var` (and `local` inside a subroutine); a name followed by '[' makes it `array`.
const char* executeVar(SymbolTable* table, Sheet* source, Sheet* destination, const char* pos, char* buffer,
                       int capacity);
const char* executeArray(SymbolTable* table, Sheet* source, Sheet* destination, const char* pos, char* buffer,
                         int capacity);
const char* executeFunc(SymbolTable* table, Sheet* source, Sheet* destination, const char* pos, char* buffer,
                        int capacity);
// The assignment, read from the first character of its target.
const char* executeAssignment(SymbolTable* table, Sheet* source, Sheet* destination, const char* pos, char* buffer,
                              int capacity);
// The assignment of the record (ready) at its target: what executeAssignment does there.
struct AssignmentRecord;
const char* executeKeptAssignment(SymbolTable* table, Sheet* source, Sheet* destination, AssignmentRecord& kept,
                                  char* buffer, int capacity);
const char* executeResetField(SymbolTable* table, Sheet* source, Sheet* destination, const char* pos, char* buffer,
                              int capacity);

// The value of an assignment's right side: the return value of a subroutine when the
// text names one before its '(', else the text evaluated for the current item. `out`
// (integer 0 on entry) receives an owned value. False after reporting. `buffer` must not
// hold `text`.
bool evaluateAssignedValue(SymbolTable* table, Sheet* source, Sheet* destination, const char* text, ExprValue& out,
                           char* buffer, int capacity);

// defineArray, except that an empty element text gives the declared number of
// elements, all integer 0 (`array a[10];`).
Variable* defineDeclaredArray(SymbolTable* table, const char* header, const char* elements);

// A value written as source text that evaluates back to it: a number as formatted, a
// text in double quotes, or in single quotes when it holds a double quote; a text
// holding both kinds is joined with concat() from pieces that each fit one kind.
std::string quoteValueText(const ExprValue& value);
