/*
 * Reorders one chain of items by relinking its nodes, and rewrites the rows of a list box that
 * shows it to match. sortItemList stores the settings in currentSortSettings and runs sortChain,
 * which copies the chain into an array, sorts that through compareItemsForSort and then sets
 * links, positions and row data in one pass. The settings travel through the global because the
 * comparison callback takes just the two elements. fillSortOptionCombo stands apart and gathers
 * option names.
 */
#include "items/listsort.h"

#include <new>
#include <vector>

#include "items/attrlookup.h"
#include "items/listinsert.h"
#include "lang/exprvalue.h"
#include "model/itemfind.h"
#include "services/collator.h"
#include "services/messages.h"

SortSettings currentSortSettings;

namespace {

bool hasText(const char* text) { return text && *text; }

// A missing text comes first whatever the order: the result is final, not reversed.
bool compareMissing(const char* a, const char* b, int* result)
{
    bool ha = hasText(a), hb = hasText(b);
    if (ha && hb)
        return false;
    *result = ha == hb ? 0 : (ha ? 1 : -1);
    return ha != hb;
}

// The caller must release the result with freeValue. When the lookup fails, whatever it left in
// the value is freed and a zeroed value returned, so items without the option can still be
// compared.
ExprValue optionValueOf(const Item* item, const std::string& name)
{
    ExprValue value{};
    char text[256];
    Item* target = const_cast<Item*>(item);
    if (!findItemOptionValue(name.c_str(), item->sheet, target, text, sizeof text, &value, 1)) {
        freeValue(value);
        value = ExprValue{};
    }
    return value;
}

int compareNames(const Item* a, const Item* b)
{
    if (!a->name || !b->name)
        return 0;
    return ignoreInitialCollator().compare(a->name, b->name);
}

// With these closed, the chain's rows are adjacent and the item at position n sits on row firstRow
// + n; the descendants of an open sublist would take rows in between.
void closeShownSublists(HWND listBox, Item* first)
{
    for (Item* item = first; item; item = item->next)
        if (item->kind == ITEM_SUBLIST && (item->flags1 & ITEM_OPEN) && item->listBox == listBox && item->row >= 0)
            closeSublistRows(item);
}

bool sortChain(Sheet* sheet, HWND listBox, Item** head)
{
    if (!*head)
        return true;
    int firstRow = -1;
    if (listBox && (*head)->listBox == listBox) {
        SendMessageA(listBox, LB_SETSEL, FALSE, -1);
        SendMessageA(listBox, WM_SETREDRAW, FALSE, 0);
        closeShownSublists(listBox, *head);
        firstRow = (*head)->row;
    }
    std::vector<Item*> items;
    try {
        for (Item* item = *head; item; item = item->next)
            items.push_back(item);
    } catch (const std::bad_alloc&) {
        if (listBox)
            SendMessageA(listBox, WM_SETREDRAW, TRUE, 0);
        showOutOfMemory();
        return false;
    }
    shellSort(items.data(), items.size(), sizeof(Item*), [](const void* a, const void* b) {
        return compareItemsForSort(*static_cast<Item* const*>(a), *static_cast<Item* const*>(b));
    });
    Item** link = head;
    int position = 0;
    for (Item* item : items) {
        *link = item;
        link = &item->next;
        item->position = position;
        // Row data and item->row are set together, as each must lead to the other: with firstRow
        // 4, the item at position 2 gets row 6.
        if (firstRow >= 0) {
            SendMessageA(listBox, LB_SETITEMDATA, firstRow + position, (LPARAM)item);
            item->row = firstRow + position;
            item->listBox = listBox;
        }
        position++;
    }
    *link = nullptr;
    // When the chain is shown, its sublists were closed above, so their members have no rows to
    // update and are sorted without a list box.
    if (currentSortSettings.recursive)
        for (Item* item : items)
            if (item->kind == ITEM_SUBLIST && !sortChain(sheet, nullptr, &item->firstChild))
                return false;
    if (firstRow >= 0) {
        SendMessageA(listBox, WM_SETREDRAW, TRUE, 0);
        InvalidateRect(listBox, nullptr, TRUE);
        SendMessageA(listBox, LB_SETCARETINDEX, firstRow, FALSE);
        SendMessageA(listBox, LB_SETSEL, TRUE, firstRow);
    }
    return true;
}

}   // namespace

int compareItemsForSort(const Item* a, const Item* b)
{
    const SortSettings& s = currentSortSettings;
    bool sa = a->kind == ITEM_SUBLIST, sb = b->kind == ITEM_SUBLIST;
    if (s.sublistPosition != SUBLISTS_INTERSPERSED && sa != sb) {
        // A sublist against a plain item gives -1 under SUBLISTS_FIRST and -1 * -1 = 1 under
        // SUBLISTS_LAST; reverse negates this result too.
        int result = (sa ? -1 : 1) * (s.sublistPosition == SUBLISTS_FIRST ? 1 : -1);
        return s.reverse ? -result : result;
    }
    int result = 0;
    switch (s.type) {
    case SORT_BY_CLASS:
        if (compareMissing(a->className, b->className, &result))
            return result;
        // Past compareMissing both texts are present or both are missing; in the second case
        // result stays 0 and the names decide.
        if (hasText(a->className))
            result = lstrcmpiA(a->className, b->className);
        break;
    case SORT_BY_CATEGORY:
        if (compareMissing(a->cat, b->cat, &result))
            return result;
        if (hasText(a->cat))
            result = lstrcmpiA(a->cat, b->cat);
        break;
    // Compared rather than subtracted, since a difference such as 0.4 would become 0 as an int.
    case SORT_BY_COST: result = a->totalCost < b->totalCost ? -1 : (a->totalCost > b->totalCost ? 1 : 0); break;
    case SORT_BY_LEVEL: result = compareValues(a->levelResult, b->levelResult); break;
    case SORT_BY_OPTION: {
        ExprValue va = optionValueOf(a, s.optionName);
        ExprValue vb = optionValueOf(b, s.optionName);
        result = compareValues(va, vb);
        freeValue(va);
        freeValue(vb);
        break;
    }
    default: break;
    }
    if (result == 0)
        result = compareNames(a, b);
    return s.reverse ? -result : result;
}

bool sortItemList(Sheet* sheet, HWND listBox, Item** head, const SortSettings& settings)
{
    if (!head || !*head)
        return true;
    currentSortSettings = settings;
    bool sorted = sortChain(sheet, listBox, head);
    if (sorted)
        markSheetModified(sheet, 1);
    return sorted;
}

void fillSortOptionCombo(HWND combo, const Item* first)
{
    for (const Item* item = first; item; item = item->next) {
        // The search from -1 covers the whole box and ignores case, so names that differ in case
        // alone are added once, in the spelling met first.
        for (const OptionLeaf* option = item->options; option; option = option->next)
            if (option->name && SendMessageA(combo, CB_FINDSTRINGEXACT, (WPARAM)-1, (LPARAM)option->name) == CB_ERR)
                SendMessageA(combo, CB_ADDSTRING, 0, (LPARAM)option->name);
        if (item->kind == ITEM_SUBLIST)
            fillSortOptionCombo(combo, item->firstChild);
    }
}
