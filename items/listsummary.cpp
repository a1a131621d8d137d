/*
 * Turns the category counts of an item tree into rows, texts and script arrays.
 * collectCategoryCounts builds a chain that its callers here release with freeCategoryCounts;
 * buildListSummary copies it into sorted rows, fillListCategoryArrays into array variables and
 * collectItemCategories into a sorted list of names. The uncategorised items are found by a
 * separate walk, so holdsCountedName has to agree with collectCategoryCounts on which names count.
 * summaryRowTexts and summaryCountText format a finished summary.
 */
#include "items/listsummary.h"

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>

#include "items/itemcompare.h"
#include "items/itemlinks.h"
#include "items/prereqcheck.h"
#include "lang/symtab.h"
#include "model/keywords.h"
#include "services/messages.h"
#include "services/numformat.h"

namespace {

// Whether the category text holds a name that is counted: names are split at every ';',
// and only those that begin with '*' are not counted (an empty text is one empty name).
bool holdsCountedName(const char* categories)
{
    if (!categories)
        return false;
    const char* p = categories;
    for (;;) {
        // "*a;b" skips to the ';' and finds b, so true; "*a" runs to the end, so false; "*a;"
        // leaves an empty name after the ';', which counts, so true.
        if (*p != '*')
            return true;
        while (*p && *p != ';')
            p++;
        if (!*p)
            return false;
        p++;
    }
}

bool isCategorised(const Item* item)
{
    if (item->kind == ITEM_SUBLIST)
        return false;
    if (holdsCountedName(item->cat))
        return true;
    for (const OptionLeaf* option = item->options; option; option = option->next)
        if (holdsCountedName(option->cat))
            return true;
    return false;
}

}   // namespace

bool buildListSummary(SheetList* list, ListSummary& summary)
{
    summary = ListSummary{};
    if (!list)
        return true;
    CategoryCount* counts = nullptr;
    bool complete = collectCategoryCounts(list->items, &counts, nullptr, 0, 0, nullptr) != 0;
    try {
        for (const CategoryCount* c = counts; c; c = c->next)
            summary.rows.push_back({c->name, c->count, c->total});
    } catch (const std::bad_alloc&) {
        // A failed collection has already shown the message, so it is not repeated. The rows
        // copied so far stay and are still sorted below.
        if (complete)
            showOutOfMemory();
        complete = false;
    }
    freeCategoryCounts(counts);
    sortCategoryRows(summary.rows);
    summary.itemCount = countMatchingItems(list->items, nullptr, nullptr, 0, 0);
    // Counted directly: comparing the sum of the category counts with the item count
    // misses a bare item whenever another item carries two categories.
    summary.uncategorised = countUncategorisedItems(list->items);
    return complete;
}

int fillListCategoryArrays(Sheet* sheet, const char* listName, Variable* names, Variable* totals, Variable* counts)
{
    SheetList* list = findListByPrefix(sheet, listName);
    if (!list)
        return 0;
    CategoryCount* chain = nullptr;
    collectCategoryCounts(list->items, &chain, nullptr, 0, 0, nullptr);
    int n = 0;
    for (const CategoryCount* c = chain; c; c = c->next)
        n++;
    bool sized = true;
    for (Variable* array : {names, totals, counts})
        if (array) {
            clearArrayVariable(array);
            // The call stands before the && so that every given array is emptied and sized even
            // after an earlier one has failed.
            sized = sizeArrayVariable(array, n) && sized;
        }
    if (!sized) {
        freeCategoryCounts(chain);
        return -1;
    }
    int j = 0;
    for (const CategoryCount* c = chain; c; c = c->next, j++) {
        if (totals)
            setArrayVariableElement(totals, j, makeRealValue(c->total));
        if (counts)
            setArrayVariableElement(counts, j, makeIntegerValue(c->count));
        if (names) {
            // The element needs a copy of its own, because the chain that holds c->name is freed
            // before returning.
            char* copy = _strdup(c->name);
            if (!copy) {
                showOutOfMemory();
                freeCategoryCounts(chain);
                return -1;
            }
            setArrayVariableElement(names, j, makeStringValue(copy));
        }
    }
    freeCategoryCounts(chain);
    return n;
}

// Adds to what names already holds, which must be in sorted order, so several trees can be
// gathered by repeated calls.
bool collectItemCategories(Item* first, std::vector<std::string>& names, RuleSet* rules)
{
    CategoryCount* chain = nullptr;
    bool complete = collectCategoryCounts(first, &chain, nullptr, 0, 0, rules) != 0;
    try {
        for (const CategoryCount* c = chain; c; c = c->next)
            insertCategoryName(names, c->name);
    } catch (const std::bad_alloc&) {
        if (complete)
            showOutOfMemory();
        complete = false;
    }
    freeCategoryCounts(chain);
    return complete;
}

// A sublist holding one item of category "a" and one without any gives 2: the sublist itself and
// the bare item.
int countUncategorisedItems(const Item* first)
{
    int n = 0;
    for (const Item* item = first; item; item = item->next) {
        if (!isCategorised(item))
            n++;
        if (item->kind == ITEM_SUBLIST)
            n += countUncategorisedItems(item->firstChild);
    }
    return n;
}

void sortCategoryRows(std::vector<CategorySummaryRow>& rows)
{
    std::stable_sort(rows.begin(), rows.end(), [](const CategorySummaryRow& a, const CategorySummaryRow& b) {
        return lstrcmpiA(a.name.c_str(), b.name.c_str()) < 0;
    });
}

std::vector<std::string> summaryRowTexts(const ListSummary& summary)
{
    std::vector<std::string> texts;
    std::vector<char> line;
    for (const CategorySummaryRow& row : summary.rows) {
        char total[kNumberTextSize];
        formatNumber(total, row.total);
        // The 32 extra bytes cover the count (at most 11 characters), the tab, the space, the
        // parentheses and the terminator.
        line.resize(row.name.size() + sizeof total + 32);
        snprintf(line.data(), line.size(), "%d\t%s (%s)", row.count, row.name.c_str(), total);
        texts.emplace_back(line.data());
    }
    if (summary.uncategorised > 0) {
        char text[48];
        snprintf(text, sizeof text, "%d\t(In no category)", summary.uncategorised);
        texts.emplace_back(text);
    }
    return texts;
}

// Items in no category add to the first number but not to the second, which counts the category
// rows alone.
std::string summaryCountText(const ListSummary& summary)
{
    char text[64];
    snprintf(text, sizeof text, "%d items in %d categories", summary.itemCount, (int)summary.rows.size());
    return text;
}

bool insertCategoryName(std::vector<std::string>& names, const char* name)
{
    if (!name || !*name)
        return false;
    // With "Armor" and "Shield" present, "melee" stops at "Shield" and goes in at index 1, while
    // "armor" equals the first entry and is refused.
    auto at = names.begin();
    for (; at != names.end(); ++at) {
        int order = lstrcmpiA(at->c_str(), name);
        if (order == 0)
            return false;
        if (order > 0)
            break;
    }
    names.insert(at, name);
    return true;
}

std::vector<SummaryListChoice> summaryListChoices(Sheet* sheet)
{
    std::vector<SummaryListChoice> choices;
    if (!sheet)
        return choices;
    // The choices point at the sheet's own lists and names, so they are valid only while those
    // stay in place.
    for (int i = 0; i < sheet->listCount && i < maxSheetLists; i++)
        choices.push_back({sheet->lists[i].name, &sheet->lists[i]});
    for (int d = 0; d < sheet->dialogCount && d < maxSheetDialogs; d++)
        for (DlgItem* field = sheet->dialogs[d].items; field; field = field->next)
            if (field->kind == KW_list && field->list)
                choices.push_back({field->list->name, field->list});
    return choices;
}

// When a dialog's list has the same name as a list of the sheet, the sheet's is found, since
// summaryListChoices puts those first.
int findSummaryListChoice(const std::vector<SummaryListChoice>& choices, const char* name)
{
    for (size_t i = 0; i < choices.size(); i++)
        if (lstrcmpiA(choices[i].name, name) == 0)
            return (int)i;
    return -1;
}
