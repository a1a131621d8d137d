/*
 * Walks the items of a sheet to clear, count and use the marks of a conversion. One traversal
 * reaches the sheet's lists and then the list fields of its dialogs, and the clearing and counting
 * functions each hand it a small callback. Listing leftovers works on a single chain instead and
 * writes new items into another sheet. It sets the converted mark as it goes, so a second pass
 * over the same chain adds nothing for them.
 */
#include "script/convertmarks.h"

#include <string>

#include "items/itemvalue.h"
#include "model/item.h"
#include "model/itemcopy.h"
#include "model/sheet.h"
#include "services/messages.h"

namespace {

// Calls fn on a sublist before its members, so members are visited in the place where their
// sublist stands. The recursion follows nesting to its full depth.
template <class Fn>
void forEachItem(Item* chain, Fn fn)
{
    for (Item* item = chain; item; item = item->next) {
        fn(item);
        if (item->kind == ITEM_SUBLIST)
            forEachItem(item->firstChild, fn);
    }
}

template <class Fn>
void forEachSheetItem(Sheet* sheet, Fn fn)
{
    for (int i = 0; i < sheet->listCount && i < maxSheetLists; i++)
        forEachItem(sheet->lists[i].items, fn);
    for (int d = 0; d < sheet->dialogCount && d < maxSheetDialogs; d++)
        for (DlgItem* field = sheet->dialogs[d].items; field; field = field->next)
            if (field->kind == 13 && field->list)
                forEachItem(field->list->items, fn);
}

void clearOptionMarks(Item* item)
{
    for (OptionLeaf* option = item->options; option; option = option->next)
        option->flags &= ~optionSetByScriptFlag;
}

}   // namespace

void markUnconverted(Sheet* sheet)
{
    forEachSheetItem(sheet, [](Item* item) {
        item->flags1 &= ~itemConvertedFlag;
        clearOptionMarks(item);
    });
}

int countUnconverted(Sheet* sheet)
{
    int count = 0;
    forEachSheetItem(sheet, [&](Item* item) {
        if (item->kind != ITEM_SUBLIST && !(item->flags1 & itemConvertedFlag))
            count++;
        clearOptionMarks(item);
    });
    return count;
}

void clearScriptOptionMarks(Sheet* sheet) { forEachSheetItem(sheet, clearOptionMarks); }

bool addUnconvertedItems(Item* chain, Sheet* destination, SheetList* list)
{
    for (Item* item = chain; item; item = item->next) {
        if (item->kind == ITEM_SUBLIST) {
            if (!addUnconvertedItems(item->firstChild, destination, list))
                return false;
            continue;
        }
        if (item->flags1 & itemConvertedFlag)
            continue;
        std::string name = "Unconverted: ";
        name += item->name ? item->name : "";
        bool hasLevel = item->level && *item->level;
        if (hasLevel) {
            name += "-";
            name += item->level;
        }
        Item* added = newItem(ITEM_ORDINARY);
        if (!added || !dupOptionalText(&added->name, name.c_str()) ||
            (hasLevel && !dupOptionalText(&added->level, item->level))) {
            freeItem(added, 1);
            showOutOfMemory();
            return false;
        }
        added->sheet = destination;
        added->list = list;
        added->row = -1;
        // Finds the end of the list and counts on the way: with three items present, the new one
        // gets position 3.
        Item** tail = &list->items;
        int position = 0;
        while (*tail) {
            tail = &(*tail)->next;
            position++;
        }
        added->position = position;
        *tail = added;
        // Marked before the value is set, so an item whose value fails is not listed again by a
        // later call.
        item->flags1 |= itemConvertedFlag;
        if (!setItemValue(destination, list, added, hasLevel ? item->level : "0", 0, 0))
            return false;
    }
    return true;
}
