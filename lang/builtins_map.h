// The built-ins of the named maps: putmap, getmap (a value, or the smallest, largest,
// sum or count of a map), listmap and clearmap. The maps are those of the running
// symbol table (lang/valuearray.h).
#pragma once
#include "lang/builtins.h"

// Puts these built-ins into the function table, indexed by built-in number.
void registerMapBuiltins(BuiltinFunction* functions);
