// The statements of conversion scripts and of the lists as a whole: `list` and
// `options` walk the items of a source list and the options of the current item and run
// the first clause that takes each; the copy statements carry items, options, notes,
// lists, dialog values, defines and sheet information into the destination
// (script/sheetcopy.h); `unconverted` lists what no clause took; `autoconversion` and
// `renamefile` set how options match and which files the sheet names; `sortlist`,
// `opensublist` and `closesublist` act on the destination's list windows. Handlers
// follow the statement contract of script/dispatcher.h.
#pragma once

struct SymbolTable;
struct Sheet;

const char* executeList(SymbolTable* table, Sheet* source, Sheet* destination, const char* pos, char* buffer,
                        int capacity);
const char* executeOptions(SymbolTable* table, Sheet* source, Sheet* destination, const char* pos, char* buffer,
                           int capacity);
const char* executeCopyItem(SymbolTable* table, Sheet* source, Sheet* destination, const char* pos, char* buffer,
                            int capacity);
const char* executeCopyOption(Sheet* source, Sheet* destination, const char* pos);
const char* executeCopyNotes(const char* pos);
const char* executeCopyList(SymbolTable* table, Sheet* source, Sheet* destination, const char* pos, char* buffer,
                            int capacity);
const char* executeCopyDialog(SymbolTable* table, Sheet* source, Sheet* destination, const char* pos, char* buffer,
                              int capacity);
const char* executeCopyDefines(Sheet* source, Sheet* destination, const char* pos);
const char* executeCopyAll(Sheet* source, Sheet* destination, const char* pos);
const char* executeUnconverted(SymbolTable* table, Sheet* source, Sheet* destination, const char* pos, char* buffer,
                               int capacity);
const char* executeAutoconversion(SymbolTable* table, Sheet* source, Sheet* destination, const char* pos, char* buffer,
                                  int capacity);
const char* executeRenameFile(SymbolTable* table, Sheet* source, Sheet* destination, const char* pos, char* buffer,
                              int capacity);
const char* executeSortList(SymbolTable* table, Sheet* source, Sheet* destination, const char* pos, char* buffer,
                            int capacity);
// `opensublist` (open = true) and `closesublist`.
const char* executeOpenSublist(SymbolTable* table, Sheet* source, Sheet* destination, const char* pos, char* buffer,
                               int capacity, bool open);
// `createcharsheet` [game-system ','] template ';' and `opencharsheet` path [','
// script [',' argument]] ';': post the request to the frame window and end the run as a
// success; the sheet appears once the run is over.
const char* executeCreateCharsheet(SymbolTable* table, Sheet* source, Sheet* destination, const char* pos, char* buffer,
                                   int capacity);
const char* executeOpenCharsheet(SymbolTable* table, Sheet* source, Sheet* destination, const char* pos, char* buffer,
                                 int capacity);
