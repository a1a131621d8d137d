#include "items/recalc.h"

#include <string>

#include "items/itemcost.h"
#include "items/itemlinks.h"
#include "items/itemvalue.h"
#include "items/valuecheck.h"

namespace {

// Sets the item's value again from its value text while settingValue is held on.
void setAgain(Item* item, int adjust)
{
    DWORD saved = item->flags1 & ITEM_SETTING_VALUE;
    item->flags1 |= ITEM_SETTING_VALUE;
    if (adjust && item->costVariable) {
        adjustLevelToCheck(item->costVariable, item);
    } else {
        std::string level = item->level ? item->level : "";
        setItemValue(item->sheet, item->list, item, level.c_str(), adjust, 0);
    }
    item->flags1 = (item->flags1 & ~ITEM_SETTING_VALUE) | saved;
}

}  // namespace

void recalcItem(Item* item)
{
    if (!item)
        return;
    if (item->kind == ITEM_SUBLIST) {
        recalcSublist(item);
        return;
    }
    computeItemModifiers(item);
    computeItemTotalCost(item);
    setAgain(item, 1);
}

void recalcSublist(Item* sublist)
{
    if (!sublist)
        return;
    for (Item* child = sublist->firstChild; child; child = child->next)
        recalcItem(child);
    sumSublistTotal(sublist);
    computeItemModifiers(sublist);
    computeItemTotalCost(sublist);
    setAgain(sublist, 0);
}

void recalcList(Sheet* sheet, SheetList* list)
{
    if (!list)
        return;
    RecalcScope scope;
    for (Item* item = list->items; item; item = item->next)
        recalcItem(item);
    sumListTotal(sheet, list);
    if (list->window)
        redrawListFooter(list);
}

void recalcCharsheet(Sheet* sheet)
{
    if (!sheet)
        return;
    RecalcScope scope;
    for (int i = 0; i < sheet->listCount && i < maxSheetLists; i++)
        recalcList(sheet, &sheet->lists[i]);
    for (int d = 0; d < sheet->dialogCount && d < maxSheetDialogs; d++)
        for (DlgItem* field = sheet->dialogs[d].items; field; field = field->next)
            if (field->kind == 13 && field->list)
                recalcList(sheet, field->list);
}
