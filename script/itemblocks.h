// The script statements that run a block for other items or with another symbol table,
// and those that run script text from elsewhere: foreach, item, context, include, exec
// and runitemscript. What a block changes of the run state is saved on the item stack
// or in the block and put back on every way out. Handlers follow the statement contract
// of script/dispatcher.h.
#pragma once

struct SymbolTable;
struct Sheet;
struct Item;

const char* executeForeach(SymbolTable* table, Sheet* source, Sheet* destination, const char* pos, char* buffer,
                           int capacity);
const char* executeItemBlock(SymbolTable* table, Sheet* source, Sheet* destination, const char* pos, char* buffer,
                             int capacity);
const char* executeContext(SymbolTable* table, Sheet* source, Sheet* destination, const char* pos, char* buffer,
                           int capacity);
const char* executeInclude(SymbolTable* table, Sheet* source, Sheet* destination, const char* pos, char* buffer,
                           int capacity);
// Replaces the running script by the file's statements: always null, with the exec flag
// set when the run is to go on at scriptPosition.text. The replaced text stays in
// memory until the run ends, since blocks being left may still hold positions in it.
const char* executeExec(SymbolTable* table, Sheet* source, Sheet* destination, const char* pos, char* buffer,
                        int capacity);
const char* executeRunItemScript(SymbolTable* table, Sheet* source, Sheet* destination, const char* pos, char* buffer,
                                 int capacity);

// Frees the script texts exec replaced (at the end of the outermost run).
void releaseRetiredScriptTexts();

// The item-removal callback of a running foreach: the foreach item is forgotten, a next
// item (of every foreach running) moves on to the removed item's successor, and then
// what scriptItemDeleted does.
bool foreachItemDeleted(Item* item);
