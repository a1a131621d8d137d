// The built-ins that reach the sheet an expression runs for and its game system: the
// game system's variables (getglobal, setglobal), configuration parameters (configparam,
// setconfigparam), the sheet's file and keyed text files (getfilepath, getfilevalue,
// extracttext, textsectionexists), item data stores (getdatastore), help keywords
// (helpkeywordavailable), and sortelements, which sorts with the program's Shell sort.
//
// Without a sheet (the running table has no owner) each gives integer 0.
#pragma once

// Puts these built-ins into the expression language's function table (wireProgram).
void registerSheetBuiltins();
