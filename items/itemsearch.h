// The items of a chain (a list's or a data-sheet category's) that pass a filter
// expression, and the lines of a display expression's text for each. The item-search
// dialog offers the same items; scripts walk them without a dialog.
#pragma once
#include <string>

#include "model/charsheetfile.h"

struct Item;
struct Sheet;
struct SymbolTable;

// Receives texts one by one.
class TextVisitor {
public:
    TextVisitor() = default;
    virtual ~TextVisitor() = default;
    virtual void visit(const char* text) = 0;
};

class ItemSearch {
public:
    // An empty filter lets every item pass.
    ItemSearch(Sheet* sheet, const char* filter);

    // Visits every ordinary item of the chain, the members of each sublist where the
    // sublist stands (sublists themselves are not visited), that passes the filter: the
    // filter is empty, or evaluates in the table, with the item as both item contexts and
    // as the "@" item, to a value that is nonzero as an integer (a text by its leading
    // number, any other non-empty text counting as 1). An item whose filter fails to
    // evaluate is left out. False when the visitor stopped the walk.
    bool visitMatches(SymbolTable* table, ItemVisitor& visitor, Item* first);
    // The same walk; for each item that passes, the display expression is evaluated the
    // same way and its value's text handed over line by line: cut at every "\r\n" but
    // one at the very start, the rest after the last one handed over too, also when it
    // is empty. An item whose display expression fails is left out.
    void collectTexts(SymbolTable* table, TextVisitor& visitor, Item* first, const char* display);

private:
    // Whether the item passes the filter (the item lookup already opened on the table).
    bool passes(SymbolTable* table, Item* item);
    bool walk(SymbolTable* table, ItemVisitor& visitor, Item* first);

    Sheet* sheet_;
    std::string filter_;   // empty: every item
};
