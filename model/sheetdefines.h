// The defines that data sheets give to character sheets: a sheet holds its own copy of
// each define of its game system, defined in the sheet's symbol table. The definitions
// of a definition file (model/deffile.h) enter a sheet the same way.
#pragma once
#include <string>
#include <unordered_map>

#include "model/gamesystem.h"
#include "model/sheet.h"

// Enters many defines into one sheet: the sheet's defines are indexed by name once, so
// that a file of many definitions enters in near-linear time. Nothing else may change
// the sheet's define chain while it is in use.
class SheetDefineEntry {
public:
    explicit SheetDefineEntry(Sheet* sheet);
    // As defineSheetValue; *created (when given) tells whether the define is new.
    DefineValue* enter(const DefineValue* define, bool* created = nullptr);

private:
    Sheet* sheet_;
    std::unordered_map<std::string, DefineValue*> byName_;   // by base name, lower case
    DefineValue** tail_;                                     // the chain's end
};

// The sheet's define of the same name (compared up to the first "[" or "(" without
// regard to case), or a new copy defined in the sheet (its Variable null when the
// definition failed); null when out of memory.
DefineValue* defineSheetValue(Sheet* sheet, const DefineValue* define);
// defineSheetValue for each define of the chain; a failed definition is reported and
// the rest go on. 0 only when out of memory.
int defineGameSystemValues(Sheet* sheet, const DefineValue* first);
// Defines them in every open character-sheet window of that game system.
void defineValuesInOpenSheets(const char* gameSystemName, const DefineValue* first);
