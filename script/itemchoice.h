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

struct OptionLeaf;

// While one lives, "@" names in expressions of the table are attributes of the item
// made current with setLookupItem; the item current before comes back at its end.
class ItemLookupScope {
public:
    ItemLookupScope(Sheet* sheet, SymbolTable* table);
    ~ItemLookupScope();
    ItemLookupScope(const ItemLookupScope&) = delete;
    ItemLookupScope& operator=(const ItemLookupScope&) = delete;

private:
    Item* item_ = nullptr;
    OptionLeaf* option_ = nullptr;
};

// The items of the chain (sublists and their members, depth first) whose filter is empty
// or evaluates, with the item as item context on the table (inside an ItemLookupScope), to an integer other than 0;
// in chain order. A filter that cannot be evaluated counts as not matching.
void collectMatchingItems(SymbolTable* table, Item* chain, const std::string& filter, std::vector<Item*>& out);
