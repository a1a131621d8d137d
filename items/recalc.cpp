#include "items/recalc.h"

#include <string>

#include "items/itemcost.h"
#include "items/itemlinks.h"
#include "items/itemvalue.h"
#include "items/valuecheck.h"
#include "model/keywords.h"
#include "services/appstate.h"
#include "services/messages.h"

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

}   // namespace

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
            if (field->kind == KW_list && field->list)
                recalcList(sheet, field->list);
}

namespace {

// Sets the items of a chain again from their level texts, sublists' children after
// their sublist. 1, or 0 after "Unable to set list item".
int recomputeChain(Sheet* sheet, SheetList* list, Item* first)
{
    int position = 0;
    for (Item* item = first; item; item = item->next, position++) {
        item->position = position;
        item->flags1 |= ITEM_SETTING_VALUE;
        int ok = setItemValue(sheet, list, item, item->level ? item->level : "", 1, 1);
        item->flags1 &= ~ITEM_SETTING_VALUE;
        recheckItemValue(item);
        if (!ok) {
            showMessage("Unable to set list item '%s' for list '%s'", item->name ? item->name : "", list->name);
            return 0;
        }
        if (item->levelResult.type == EXPR_REAL)
            item->levelValue = item->levelResult.real;
        else if (item->levelResult.type == EXPR_INTEGER)
            item->levelValue = item->levelResult.integer;
        if (item->kind == ITEM_SUBLIST && item->firstChild && !recomputeChain(sheet, list, item->firstChild))
            return 0;
    }
    return 1;
}

int recomputeList(Sheet* sheet, SheetList* list)
{
    DWORD constCost = sheet->flags2 & SHEET2_CONSTCOST;
    int savedAdjust = autoLevelAdjust;
    sheet->flags2 &= ~SHEET2_CONSTCOST;
    autoLevelAdjust = 0;
    int ok;
    {
        // The list's and its sublists' totals are summed once when the scope ends, not
        // over the whole list again after every item.
        RecalcScope scope;
        ok = recomputeChain(sheet, list, list->items);
    }
    if (ok)
        sumListTotal(sheet, list);
    sheet->flags2 |= constCost;
    autoLevelAdjust = savedAdjust;
    return ok;
}

// The hourglass for a whole recomputation. The value setter would switch the cursor on
// and off again for every item, which can cost more than setting the values; it stays
// on once instead, and the per-item switches are held back meanwhile.
class OneBusyCursor {
public:
    OneBusyCursor() : saved_(appPreferences.showHourGlass)
    {
        showBusyCursor(1);
        appPreferences.showHourGlass = 0;
    }
    ~OneBusyCursor()
    {
        appPreferences.showHourGlass = saved_;
        showBusyCursor(0);
    }
    OneBusyCursor(const OneBusyCursor&) = delete;
    OneBusyCursor& operator=(const OneBusyCursor&) = delete;

private:
    int saved_;
};

}   // namespace

int recomputeSheetLists(Sheet* sheet)
{
    OneBusyCursor busy;
    for (int i = 0; i < sheet->listCount && i < maxSheetLists; i++)
        if ((sheet->lists[i].flags & LIST_IN_USE) && !recomputeList(sheet, &sheet->lists[i]))
            return 0;
    for (int d = 0; d < sheet->dialogCount && d < maxSheetDialogs; d++) {
        if (!(sheet->dialogs[d].flags & DIALOG_IN_USE))
            continue;
        for (DlgItem* field = sheet->dialogs[d].items; field; field = field->next)
            if (field->kind == KW_list && field->list && !recomputeList(sheet, field->list))
                return 0;
    }
    return 1;
}
