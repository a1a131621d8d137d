// The statement that runs one of the program's menu commands by name, as if the user
// had chosen it from the menu, optionally with argument strings for the command. The
// handler follows the statement contract of script/dispatcher.h.
#pragma once

struct SymbolTable;
struct Sheet;

// `menucommand` name ';' or `menucommand` name ':' argument [',' argument]... ';': the
// command has run when the statement returns.
const char* executeMenuCommand(SymbolTable* table, Sheet* source, Sheet* destination, const char* pos, char* buffer,
                               int capacity);
