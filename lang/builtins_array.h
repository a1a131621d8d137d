// The built-ins of indexed arrays and of the associative pairs kept in them (sizeof,
// index, addelement, insertelement, setelement, removeelement, removeallelements,
// definearray, listdirectory, lookup, getassoc, putassoc), and those that reach the
// running table's variables and the file system without a sheet (setvariable,
// getsourcedir, fileexists, filetimestamp).
//
// An array argument must be an array reference; anything else stops the evaluation
// with -6. Elements are numbered from 1; stored elements are deep copies.
#pragma once
#include "lang/builtins.h"

// Puts these built-ins into the function table, indexed by built-in number.
void registerArrayBuiltins(BuiltinFunction* functions);

// The indexed array an argument refers to, or none (the caller then fails with -6).
Variable* arrayArgument(const ExprValue& value);
