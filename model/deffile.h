// Definition files: a plain text file of variable, array and function definitions that
// a character sheet or template names in its `defile` entry. Reading the sheet reads the
// file (found along the game system's search path) and enters every definition in the
// sheet's define list and symbol table, as if the sheet defined it itself; a definition
// the sheet already has keeps the sheet's.
//
//     # comments run from '#' to the end of the line (not inside quotes)
//     var name;                 a variable of value 0
//     var name = expression;    a variable with that expression
//     var name { statements }   a variable whose expression is the block, braces kept
//     array name[n];            an array without elements
//     array name[] = 1, 2;      an array with its elements
//     func name(a, b) { body }  a user function
//
// Braces do not nest: the first '}' outside quotes ends a block; quoted texts ('...' or
// "...") are taken whole wherever they stand.
//
// Errors show the box "Definition File Error" with the file name as the sheet names it,
// the line of the definition and the message. A faulty definition is skipped and the
// read goes on; a missing or unreadable file, an unknown definition word and a lack of
// memory end it with 0, and the sheet's reading fails. Text quoted from the file is cut
// to quoteLimit characters; a file with more faults than readMessageLimit stops after
// the last message (services/messages.h).
#pragma once
#include <cstdarg>

#include "model/gamesystem.h"
#include "model/sheet.h"
#include "model/sheetdefines.h"

// The state of one read.
struct DefFileReader {
    int line;               // the line of the definition being read (from 1)
    char* text;             // the whole file, NUL-terminated; owned, freed at the end
    const char* fileName;   // the name as the sheet gives it
    SymbolTable* table;
    Sheet* sheet;
    const char* position;        // the read position in `text`
    SheetDefineEntry* defines;   // enters the definitions into the sheet
};

// Reads the definition file into the sheet (`table` is the sheet's own symbol table).
// 1 when the whole file was read, 0 otherwise (reported).
int readDefinitionFile(Sheet* sheet, SymbolTable* table, const char* fileName);
// The box "Definition File Error" with "%s:%d: %s." (file name, the reader's line, the
// formatted message); a running script then adds no failure message of its own.
void reportDefinitionError(const DefFileReader* reader, const char* format, ...) __attribute__((format(printf, 2, 3)));
