// The script statements that let the user choose items and that ask the requirement
// rules about items: getitem, itemsearch, insertitem, selectitem, checkreq, showreq,
// checkallreq and showallreq. The dialogs and checks are the item layer's and the
// windows'; these resolve their arguments, call them and put the results into script
// variables. Handlers follow the statement contract of script/dispatcher.h.
#pragma once
#include <string>
#include <vector>

struct SymbolTable;
struct Sheet;
struct Item;
struct Category;

const char* executeGetItem(SymbolTable* table, Sheet* source, Sheet* destination, const char* pos, char* buffer,
                           int capacity);
const char* executeItemSearch(SymbolTable* table, Sheet* source, Sheet* destination, const char* pos, char* buffer,
                              int capacity);
const char* executeInsertItem(SymbolTable* table, Sheet* source, Sheet* destination, const char* pos, char* buffer,
                              int capacity);
const char* executeSelectItem(SymbolTable* table, Sheet* source, Sheet* destination, const char* pos, char* buffer,
                              int capacity);
// `checkreq` (show false) and `showreq` (show true).
const char* executeCheckReq(SymbolTable* table, Sheet* source, Sheet* destination, const char* pos, char* buffer,
                            int capacity, bool show);
const char* executeCheckAllReq(SymbolTable* table, Sheet* destination, const char* pos);
const char* executeShowAllReq(Sheet* destination, const char* pos);
