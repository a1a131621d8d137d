// An item's value ("level") and cost as variables of its sheet, and the totals of lists
// and sublists.
//
// setItemValue is the one path of every change of an item's value: it checks the value,
// undoes the item's adjustments, binds the value and cost variables, re-apportions
// distributed adjustments, applies the adjustments again, and, when the value fails its
// check only because of what the adjustments did, rolls all of it back. Then the items
// of the same list that depend on the item are set again and the totals follow.
//
// The value variable is named by the item's varname (or "_default_" and the varname
// while the default value is in force for a usedefvarname item); the cost variable is
// "c_" and that name, computed by the cost formula in force with "x" standing for the
// value variable. Their change callbacks keep the item's value, cost and totals up to
// date when something they depend on changes.
#pragma once
#include <windows.h>

#include "lang/exprvalue.h"
#include "model/item.h"
#include "model/sheet.h"

// While 0, cost changes do not move levels to acceptable ones (the sheet reader clears
// it while it sets up a loaded sheet's lists). 1 at start.
extern int autoLevelAdjust;

// Sets the item's value text. With `adjust` the item's adjustments are undone (when a
// value of it was bound before: until then none are applied) and applied again around
// the change; with `validate` the value is checked first and the
// user may refuse it, and a value that then fails only through its own adjustments is
// rolled back completely. 1 when the value was set, else 0 (refused, invalid, or an
// expression error already shown). `list` may be null for an item in a sublist.
int setItemValue(Sheet* sheet, SheetList* list, Item* item, const char* value, int adjust, int validate);
// The binding step alone: the value and cost variables (or a direct evaluation for an
// item without a variable name), the modifiers and total cost. 1, or 0 after a message.
int setItemValueVariable(Sheet* sheet, SheetList* list, Item* item, const char* value);
// Applies (`apply` non-zero) or undoes the item's adjustments for a value and total
// cost, then the bonuses of its list (null: the list that holds it). With `quiet` the
// item's settingValue flag is held on meanwhile.
void adjustItem(Sheet* sheet, SheetList* list, Item* item, int apply, const ExprValue* level, double totalCost,
                int quiet);

// After an item changed: its list's total (and footer), or its parent sublist's.
void updateItemTotals(Item* item);
// After an item was taken out of its chain (it still names the list or sublist that held
// it): the total (and footer) of that list, or that sublist's.
void updateTotalsAfterRemoval(Item* item);
// The list's total over its items not excluded (a childcostsseparate sublist adds its
// children's total too), stored and given to the list's total variable.
void sumListTotal(Sheet* sheet, SheetList* list);
// A sublist's total of its children; unless setlistcost, its cost from its cost
// formula or that total; then its total cost and the totals above it.
void sumSublistTotal(Item* sublist);
// Sets again every item of the chain (sublists included) whose default text or "?!"
// option names the changed item, once each.
void updateDependentItems(Sheet* sheet, SheetList* list, Item* chain, Item* changed);
// Sets an item's (usually a sublist's) base cost from a text, read from control 103 of
// the dialog when one is given. 1, or 0 after a message.
int setItemCostFromText(HWND dialog, Sheet* sheet, SheetList* list, Item* item, char* buffer, int size);
// Invalidates the item's row in its list box.
void redrawListItem(Item* item);
// The evaluated value becomes the value variable's value plus its adjustment.
void refreshLevelValue(Item* item);
// The change callbacks of the value and cost variables (user data: the item).
int valueChangedCallback(Variable* variable, void* item);
int costChangedCallback(Variable* variable, void* item);
// The cost formula in force: defFormula for a defbased item, else formula; may be null.
const char* getCostFormula(const Item* item);

// While one is alive, list totals follow their items one by one instead of being summed
// over the whole list at every change: a list's first sum counts every item's share, and
// later an item's change (its total cost, or what updateItemTotals sees), its link into
// the list's own chain (insertItemInChain) and its removal (items/listinsert.h) move the
// total by that item's difference alone. The totals are exactly those a full sum gives:
// a list whose shares are not all whole numbers of moderate size is summed in full as
// before. Code that changes a chain in any other way sums the list with sumListTotal,
// which counts it anew; freeing an item still counted makes every list be summed anew.
class ListTotalScope {
public:
    ListTotalScope();
    ~ListTotalScope();
    ListTotalScope(const ListTotalScope&) = delete;
    ListTotalScope& operator=(const ListTotalScope&) = delete;
};
// After an item's total cost changed: a followed list total takes the difference at once.
void noteListShareChanged(Item* item);
// After the item was linked into its list's own chain (item->list, no parent).
void noteItemLinkedToList(Item* item);
// After the item was taken out of its chain by the list code; `previous` is the item that
// was before it (null when it was first).
void noteItemUnlinkedFromList(Item* item, Item* previous);
// The last item of the list's own chain while its total is followed and knows it (with
// the number of items in *count); null otherwise.
Item* followedLastItem(const SheetList* list, int* count);

// While one is alive, a recalculation is in progress: list and sublist totals are
// summed once when the outermost scope ends instead of after every item, and the items
// that may depend on a changed item are found through an index of each chain made once
// (not at all in a chain that holds no item able to depend on another).
// Items must not be added, removed or given new options or defaults meanwhile.
class RecalcScope {
public:
    RecalcScope();
    ~RecalcScope();
    RecalcScope(const RecalcScope&) = delete;
    RecalcScope& operator=(const RecalcScope&) = delete;

private:
    bool outer_;
};
