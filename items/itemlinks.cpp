/*
 * Answers where an item stands by following the item's own pointers: up through its parents to a
 * list, or across to its sheet and symbol table. Nothing is cached, so an answer holds for the
 * links as they are at the call. Two searches go the other way, down from a sheet or a chain to a
 * list or an item by name; they ignore case, and the first match in order wins.
 */
#include "items/itemlinks.h"

#include <cctype>
#include <cstring>

#include "model/keywords.h"
#include "services/appstate.h"

namespace {

bool beginsWithNoCase(const char* text, const char* prefix)
{
    size_t n = strlen(prefix);
    // The length test must come first: CompareStringA is told to read n characters, which would
    // run past the end of a shorter text.
    return strlen(text) >= n &&
           CompareStringA(LOCALE_USER_DEFAULT, NORM_IGNORECASE, text, (int)n, prefix, (int)n) == CSTR_EQUAL;
}

}   // namespace

SheetList* listHoldingItem(const Item* item)
{
    for (const Item* at = item; at; at = at->parent)
        if (at->list)
            return at->list;
    return nullptr;
}

Item* firstItemOfList(const Item* item)
{
    SheetList* list = listHoldingItem(item);
    return list ? list->items : nullptr;
}

Item* chainOfItem(Item* item)
{
    if (!item)
        return nullptr;
    // The parent is asked before the list, so an item inside a sublist yields its siblings even
    // when it has a list pointer too.
    if (item->parent)
        return item->parent->firstChild;
    if (item->list)
        return item->list->items;
    return item;
}

SymbolTable* sheetSymbolTable(const Sheet* sheet)
{
    if (sheet && sheet->symbols)
        return sheet->symbols;
    return appState.fallbackSymbolTable;
}

SymbolTable* itemSymbolTable(const Item* item) { return sheetSymbolTable(item ? item->sheet : nullptr); }

SheetList* findListByPrefix(Sheet* sheet, const char* text)
{
    if (!sheet || !text)
        return nullptr;
    // The sheet's own lists are all tried before any dialog field, so they win when both have a
    // fitting name.
    for (int i = 0; i < sheet->listCount && i < maxSheetLists; i++)
        if (beginsWithNoCase(sheet->lists[i].name, text))
            return &sheet->lists[i];
    for (int d = 0; d < sheet->dialogCount && d < maxSheetDialogs; d++)
        for (DlgItem* field = sheet->dialogs[d].items; field; field = field->next)
            if (field->kind == KW_list && field->list && beginsWithNoCase(field->list->name, text))
                return field->list;
    return nullptr;
}

namespace {

// Whether two names may be equal without regard to case: two ASCII first characters
// that differ rule it out at once, anything else is left to the full comparison.
bool mayBeSameName(const char* a, const char* b)
{
    // Unsigned, so that a byte such as 0xE9 counts as 233 and goes to the full comparison; as a
    // negative char it would pass for ASCII and be out of range for tolower.
    unsigned char x = (unsigned char)*a, y = (unsigned char)*b;
    if (x < 128 && y < 128)
        return tolower(x) == tolower(y);
    return true;
}

}   // namespace

Item* findItemWithVarName(Item* first, const char* name)
{
    if (!name)
        return nullptr;
    for (Item* item = first; item; item = item->next) {
        if (item->kind == ITEM_SUBLIST) {
            // A sublist's own variable name is not tested, just those of the items inside it.
            if (Item* found = findItemWithVarName(item->firstChild, name))
                return found;
            continue;
        }
        if (item->varName && mayBeSameName(item->varName, name) && lstrcmpiA(item->varName, name) == 0)
            return item;
    }
    return nullptr;
}

void redrawListFooter(SheetList* list)
{
    if (list && list->window && IsWindow(list->window))
        InvalidateRect(list->window, nullptr, FALSE);
}
