/*
 * Finds the text to show for an item's evaluated level by searching text and value pairs for the
 * first value equal to levelResult. The pairs come either from a list written in the item itself
 * or from an array variable of its sheet. The result is borrowed: it points into one shared
 * buffer, which the next inline lookup overwrites, or into the array's own element. Null means no
 * text was found.
 */
#include "items/levellookup.h"

#include <string>

#include "lang/exprapi.h"
#include "lang/exprerror.h"
#include "lang/symtab.h"
#include "lang/valuetext.h"
#include "model/item.h"
#include "model/sheet.h"
#include "services/strutil.h"

namespace {

// The lookup result buffer: the text getLookupText returns lives here.
char lookupResult[128];

// Evaluates an item expression of the item; false, after showing the error, when it
// fails.
bool evaluateForItem(Item* item, const char* text, ExprValue* value)
{
    *value = ExprValue{};
    if (parseItemExp(item->sheet->symbols, item, nullptr, text, value) != 0) {
        showExpressionError(text);
        return false;
    }
    return true;
}

const char* lookupInline(Item* item, const char* list)
{
    char work[128];
    const char* p = list;
    while (*p) {
        // With "Low;1;High;2" and a level of 2, the first pass reads "Low" and 1, the second
        // "High" and 2, and "High" is returned.
        p = copyUntil(lookupResult, sizeof lookupResult, p, ";");
        if (*p != ';')
            break;   // a last text without a value
        p = copyUntil(work, sizeof work, p + 1, ";");
        if (*p == ';')
            p++;
        ExprValue value;
        // A value that fails to evaluate ends the whole search, so later pairs are not tried.
        if (!evaluateForItem(item, work, &value))
            return nullptr;
        bool match = compareValues(value, item->levelResult) == 0;
        freeValue(value);
        if (!match)
            continue;
        if (lookupResult[0] != '$')
            return lookupResult;
        // The text is itself an expression: its value is what is shown.
        std::string expression = lookupResult + 1;
        // The earlier value must already be freed here, since evaluateForItem overwrites it
        // without freeing.
        if (!evaluateForItem(item, expression.c_str(), &value))
            return nullptr;
        formatValue(value, lookupResult, sizeof lookupResult);
        freeValue(value);
        return lookupResult;
    }
    return nullptr;
}

const char* lookupArray(Item* item, const char* name)
{
    Variable* array = findVariable(item->sheet->symbols, name);
    // Elements alternate text and value, so an odd count is rejected.
    if (!array || array->kind != VAR_ARRAY || array->count % 2 != 0)
        return nullptr;
    for (int i = 0; i + 1 < array->count; i += 2) {
        const ExprValue& text = array->elements[i];
        if (text.type != EXPR_STRING)
            return nullptr;
        if (compareValues(array->elements[i + 1], item->levelResult) == 0)
            return text.text;
    }
    return nullptr;
}

}   // namespace

const char* getLookupText(Item* item)
{
    if (!item || !item->sheet || !item->sheet->symbols || !item->lookupArray)
        return nullptr;
    if (item->lookupArray[0] == '$')
        return lookupInline(item, item->lookupArray + 1);
    return lookupArray(item, item->lookupArray);
}
