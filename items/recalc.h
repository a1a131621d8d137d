// Recalculate: every item of a sheet computed again from its value text and cost
// formula, in every list and in the list fields of the sheet's dialogs, then the totals.
// The sheet is not marked changed by it.
#pragma once
#include "model/item.h"
#include "model/sheet.h"

void recalcCharsheet(Sheet* sheet);
// One list (or a dialog's list field, which has the same record).
void recalcList(Sheet* sheet, SheetList* list);
void recalcItem(Item* item);
void recalcSublist(Item* sublist);
