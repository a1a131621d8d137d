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

// After a character sheet is read: every item of its lists and list fields set again
// from its level text (sublists' children after their sublist) and the totals summed,
// under one busy cursor. 1, or 0 after "Unable to set list item '%s' for list '%s'".
int recomputeSheetLists(Sheet* sheet);
