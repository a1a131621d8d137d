/*
 * Walks a chain of items depth first, evaluates a filter expression for each ordinary item and
 * passes those with a nonzero result to a visitor. visitMatches opens the item lookup on the
 * symbol table, and the recursive walk and the filter test run while that scope lives.
 * collectTexts uses the same walk with a visitor that evaluates a second expression per item and
 * hands its text over in lines.
 */
#include "items/itemsearch.h"

#include "items/attrlookup.h"
#include "lang/exprapi.h"
#include "lang/exprvalue.h"
#include "lang/symtab.h"
#include "lang/valuetext.h"
#include "model/item.h"
#include "model/sheet.h"

namespace {

// Evaluates the text for the item as the walks do; false when it fails.
bool evaluateFor(SymbolTable* table, Item* item, const char* text, ExprValue& value)
{
    // The lookup scope spans the whole walk, so the item it answers for is moved along before each
    // evaluation.
    setLookupItem(item, nullptr);
    value = ExprValue{};
    return parseItemExp(table, item, item, text, &value) == 0;
}

// Hands the text over cut at each "\r\n" after its first character.
void visitLines(TextVisitor& visitor, const std::string& text)
{
    // "\r\nA\r\nB" comes out as "\r\nA" and "B": the search begins at index 1 and so misses the
    // break at index 0.
    size_t start = 0;
    for (size_t end = text.find("\r\n", 1); end != std::string::npos; end = text.find("\r\n", start)) {
        visitor.visit(text.substr(start, end - start).c_str());
        start = end + 2;
    }
    visitor.visit(text.c_str() + start);
}

class TextLineVisitor : public ItemVisitor {
public:
    TextLineVisitor(SymbolTable* table, TextVisitor& lines, const char* display)
        : table_(table), lines_(lines), display_(display ? display : "")
    {
    }
    bool visit(Item* item) override
    {
        ExprValue value;
        if (evaluateFor(table_, item, display_, value)) {
            std::string text;
            formatValueString(value, text);
            visitLines(lines_, text);
        }
        freeValue(value);
        return true;
    }

private:
    SymbolTable* table_;
    TextVisitor& lines_;
    const char* display_;
};

}   // namespace

ItemSearch::ItemSearch(Sheet* sheet, const char* filter) : sheet_(sheet), filter_(filter ? filter : "") {}

bool ItemSearch::passes(SymbolTable* table, Item* item)
{
    if (filter_.empty())
        return true;
    ExprValue value;
    bool pass = evaluateFor(table, item, filter_.c_str(), value) && valueToInt(value) != 0;
    freeValue(value);
    return pass;
}

bool ItemSearch::walk(SymbolTable* table, ItemVisitor& visitor, Item* first)
{
    for (Item* item = first; item; item = item->next) {
        if (item->kind == ITEM_SUBLIST) {
            // A visitor's stop inside a sublist has to end the levels above as well.
            if (!walk(table, visitor, item->firstChild))
                return false;
        } else if (passes(table, item) && !visitor.visit(item)) {
            return false;
        }
    }
    return true;
}

bool ItemSearch::visitMatches(SymbolTable* table, ItemVisitor& visitor, Item* first)
{
    ItemLookupScope lookup(table ? table->owner : sheet_, table);
    return walk(table, visitor, first);
}

void ItemSearch::collectTexts(SymbolTable* table, TextVisitor& visitor, Item* first, const char* display)
{
    TextLineVisitor lines(table, visitor, display);
    visitMatches(table, lines, first);
}
