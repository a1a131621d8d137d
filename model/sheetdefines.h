// The defines that data sheets give to character sheets: a sheet holds its own copy of
// each define of its game system, defined in the sheet's symbol table. The definitions
// of a definition file (model/deffile.h) enter a sheet the same way.
#pragma once
#include "model/gamesystem.h"
#include "model/sheet.h"

// The sheet's define of the same name (compared up to the first "[" or "(" without
// regard to case), or a new copy defined in the sheet (its Variable null when the
// definition failed); null when out of memory.
DefineValue* defineSheetValue(Sheet* sheet, const DefineValue* define);
// defineSheetValue for each define of the chain; a failed definition is reported and
// the rest go on. 0 only when out of memory.
int defineGameSystemValues(Sheet* sheet, const DefineValue* first);
// Defines them in every open character-sheet window of that game system.
void defineValuesInOpenSheets(const char* gameSystemName, const DefineValue* first);
