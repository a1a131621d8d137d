/*
 * Tests item values against an integer and counts the items of a tree that pass.
 * countMatchingItems recurses through sublists and hands items to compareItemvalue with a null
 * sheet, so its comparisons read stored costs and levels and parse no value text.
 */
#include "items/itemcompare.h"

#include "items/catpattern.h"
#include "items/itemlinks.h"
#include "items/itemvalue.h"
#include "lang/exprapi.h"
#include "lang/exprerror.h"
#include "services/messages.h"

bool compareItemvalue(Item* item, int op, int value, Sheet* sheet)
{
    if (op < 1 || op > 5) {
        showMessage("error in compareItemvalue");
        return false;
    }
    ExprValue own{};
    const ExprValue* current;
    const char* formula = getCostFormula(item);
    ExprValue cost = makeRealValue(item->totalCost);
    if (!formula || !*formula) {
        current = &cost;
    } else if (item->sheet || !sheet) {
        current = &item->levelResult;
    } else {
        const char* text = item->level ? item->level : "";
        if (parseItemExp(sheetSymbolTable(sheet), item, item, text, &own) != 0) {
            showExpressionError(text);
            return false;
        }
        current = &own;
    }
    // `current` may point at `own`, so the comparison has to finish before `own` is freed; the
    // other two branches leave `own` zeroed.
    int order = compareValues(*current, makeIntegerValue(value));
    freeValue(own);
    switch (op) {
    case 1: return order < 0;
    case 2: return order <= 0;
    case 3: return order == 0;
    case 4: return order >= 0;
    default: return order > 0;
    }
}

int countMatchingItems(Item* first, const Item* excluded, const char* pattern, int op, int value)
{
    if (pattern && *pattern == '*')
        ++pattern;
    int count = 0;
    for (Item* item = first; item; item = item->next) {
        if (item != excluded && (!op || compareItemvalue(item, op, value, nullptr)) &&
            (!pattern || itemMatchesCategories(item, pattern)))
            ++count;
        // The children of an excluded or non-matching sublist are still counted, since only the
        // sublist itself was passed over.
        if (item->kind == ITEM_SUBLIST)
            count += countMatchingItems(item->firstChild, excluded, pattern, op, value);
    }
    return count;
}
