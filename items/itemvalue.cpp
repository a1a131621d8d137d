/*
 * Gives items their values and keeps what hangs on them in step: value and cost variables, option
 * adjustments, dependent items, and the totals of sublists and lists. setItemValue drives a
 * change: it takes old adjustments off, binds the new text through setItemValueVariable, puts
 * adjustments back on, sets dependents again and passes the cost upward with updateItemTotals.
 * Callbacks on the variables carry later changes of their results into the item. RecalcScope holds
 * totals back until the outermost scope ends, while ListTotalScope lets a list total follow single
 * shares instead of being summed anew.
 */
#include "items/itemvalue.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "items/adjust.h"
#include "items/catpattern.h"
#include "items/itemcost.h"
#include "items/itemindex.h"
#include "items/itemlinks.h"
#include "items/numtext.h"
#include "items/optionadjust.h"
#include "items/optionrefs.h"
#include "items/valuecheck.h"
#include "lang/exprapi.h"
#include "lang/exprerror.h"
#include "lang/symtab.h"
#include "resources/resource.h"
#include "services/messages.h"
#include "services/strutil.h"

// Nonzero lets costChangedCallback refit the level of an item that has a check expression. Sheets
// with SHEET2_CONSTCOST take another branch, whatever this holds.
int autoLevelAdjust = 1;

namespace {

// Put before the variable name of an ITEM2_USEDEFVARNAME item while its default is in use: "abc"
// is then bound as "_default_abc".
const char kDefaultPrefix[] = "_default_";

// Holds the busy cursor for a scope.
struct BusyCursor {
    BusyCursor() { showBusyCursor(1); }
    ~BusyCursor() { showBusyCursor(0); }
};

// Holds an item's settingValue flag on for a scope and restores it.
struct SettingValue {
    // Null when the hold was not asked for; the destructor then leaves the flags alone.
    Item* item;
    DWORD saved;
    explicit SettingValue(Item* i, bool on = true)
        : item(on ? i : nullptr), saved(i ? i->flags1 & ITEM_SETTING_VALUE : 0)
    {
        if (item)
            item->flags1 |= ITEM_SETTING_VALUE;
    }
    ~SettingValue()
    {
        // The bit goes back to what it was, not simply to off, so a hold that ends inside another
        // one leaves the outer hold in force.
        if (item)
            item->flags1 = (item->flags1 & ~ITEM_SETTING_VALUE) | saved;
    }
};

// An ExprValue that owns a deep copy.
struct OwnedValue {
    ExprValue value{};
    OwnedValue() = default;
    explicit OwnedValue(const ExprValue& v)
    {
        // When the copy fails the value is reset to an empty one, so the destructor has nothing to
        // free.
        if (!copyValue(value, v))
            value = ExprValue{};
    }
    ~OwnedValue() { release(); }
    void release()
    {
        if (value.type == EXPR_STRING && value.text)
            freeValue(value);
        value = ExprValue{};
    }
    OwnedValue(const OwnedValue&) = delete;
    OwnedValue& operator=(const OwnedValue&) = delete;
};

void setLevelResult(Item* item, const ExprValue& v)
{
    // The copy is made before the old result is freed. A failed copy thus keeps the old result,
    // and v may even be the item's own levelResult.
    ExprValue copy{};
    if (!copyValue(copy, v))
        return;
    if (item->levelResult.type == EXPR_STRING && item->levelResult.text)
        freeValue(item->levelResult);
    item->levelResult = copy;
}

bool flagSet(DWORD flags, DWORD bit) { return (flags & bit) != 0; }

void removeVariable(SymbolTable* table, Variable*& variable)
{
    if (!variable)
        return;
    // The callback is detached first, so nothing during the deletion can call back with this item.
    setVariableCallback(variable, nullptr, nullptr);
    deleteVariable(table, variable);
    variable = nullptr;
}

bool isWordChar(char c) { return isalnum((unsigned char)c) || c == '_'; }

// Whether a field of a default text names the changed item: its variable name at the
// field's start, or "cat:" and a delimited category pattern that the item matches.
bool fieldNames(const std::string& field, Item* changed)
{
    // The name must end where a word ends: for a changed item "str", the field "Str-2" names it
    // but "strong" does not. Case is ignored.
    size_t n = strlen(changed->varName);
    if (field.size() >= n && _strnicmp(field.c_str(), changed->varName, n) == 0 &&
        (field.size() == n || !isWordChar(field[n])))
        return true;
    if (field.size() > 5 && _strnicmp(field.c_str(), "cat:", 4) == 0) {
        // The character after "cat:" serves as the delimiter: "cat:/Melee/-2" yields the pattern
        // "Melee". Without a second delimiter the rest of the field is the pattern.
        char delimiter = field[4];
        size_t end = field.find(delimiter, 5);
        std::string pattern = field.substr(5, end == std::string::npos ? std::string::npos : end - 5);
        if (pattern.size() > 63)
            pattern.resize(63);
        return itemMatchesCategories(changed, pattern.c_str());
    }
    return false;
}

bool dependsOn(Sheet* sheet, Item* item, Item* changed)
{
    // The options are substituted in a copy, so the stored default text keeps its references. When
    // that fails a message is shown and the item's own options are still looked at.
    if (flagSet(item->flags2, ITEM2_DEFBASED) && item->defaultValue) {
        std::string text = item->defaultValue;
        if (!substituteOptionReferences(sheet, item, text, nullptr, 1, 1)) {
            showMessage("Error replacing options in defaultValue: %s", item->defaultValue);
        } else {
            size_t start = 0;
            for (;;) {
                // Each ';' ends one alternative, and each is tested from its own start:
                // "dx-5;iq-4" is looked at as "dx-5" and then "iq-4".
                size_t semi = text.find(';', start);
                if (fieldNames(text.substr(start, semi == std::string::npos ? std::string::npos : semi - start),
                               changed))
                    return true;
                if (semi == std::string::npos)
                    break;
                start = semi + 1;
            }
        }
    }
    // An option whose value starts with "?!" ties the item to the one whose variable name its
    // itemRef holds.
    for (OptionLeaf* option = item->options; option; option = option->next)
        if (option->value && option->value[0] == '?' && option->value[1] == '!' && option->itemRef &&
            strcmp(option->itemRef, changed->varName) == 0)
            return true;
    return false;
}

// Sets one dependent again: with its own value text, or with the level that keeps its
// cost when that text no longer passes its check.
void setDependentAgain(Item* item, Item* changed)
{
    std::string level = item->level ? item->level : "";
    std::string found;
    if (checkItemValue(item->sheet, item, level.c_str(), nullptr) == 0 && findLevelForCost(item, found))
        level = found;
    // Adjusting is on, so the dependent's old adjustments are replaced, and validating is off, as
    // the check was already made above. The call also updates the dependent's own dependents.
    setItemValue(changed->sheet, changed->list, item, level.c_str(), 1, 0);
}

bool mayDepend(const Item* item, Item* changed)
{
    // A nonzero updateDepth means the item's own dependents are being updated further up the call
    // stack. Skipping it ends cycles: if A and B depend on each other, setting A sets B, and B
    // then finds A busy.
    return item != changed && item->kind != ITEM_SUBLIST && item->updateDepth == 0;
}

void updateChainDependents(Sheet* sheet, Item* chain, Item* changed)
{
    for (Item* item = chain; item; item = item->next) {
        if (item->kind == ITEM_SUBLIST) {
            updateChainDependents(sheet, item->firstChild, changed);
            continue;
        }
        if (mayDepend(item, changed) && dependsOn(sheet, item, changed))
            setDependentAgain(item, changed);
    }
}

// A recalculation in progress (see RecalcScope).
struct RecalcBatch {
    // The vectors keep the order in which totals became stale; the sets beside them keep a list or
    // sublist from being queued twice.
    std::vector<Item*> dirtySublists;
    std::unordered_set<Item*> dirtySublistSet;
    std::vector<SheetList*> dirtyLists;
    std::unordered_set<SheetList*> dirtyListSet;
    // Per chain: whether any of its items (sublists' children too) can depend on another.
    std::unordered_map<const Item*, bool> chainsWithDependents;
};
// Null while no recalculation runs. Set and cleared by the outermost RecalcScope; when it is set,
// updateItemTotals queues instead of summing.
RecalcBatch* batch = nullptr;

// Whether an item of the chain is of a kind that dependsOn can find: a default-based
// item with a default text, or an item with a "?!" option naming a target.
bool chainMayHoldDependents(const Item* chain)
{
    // No particular target is looked for. True only means that a search is worth while; false lets
    // the search be skipped for whichever item changed.
    for (const Item* item = chain; item; item = item->next) {
        if (item->kind == ITEM_SUBLIST) {
            if (chainMayHoldDependents(item->firstChild))
                return true;
            continue;
        }
        if (flagSet(item->flags2, ITEM2_DEFBASED) && item->defaultValue)
            return true;
        for (const OptionLeaf* option = item->options; option; option = option->next)
            if (option->value && option->value[0] == '?' && option->value[1] == '!' && option->itemRef)
                return true;
    }
    return false;
}

// The same, looked at once per chain while a recalculation is in progress (its items
// keep their defaults and options meanwhile).
bool batchChainMayHoldDependents(const Item* chain)
{
    // The chain's first item is the key, so the answer holds for as long as the batch lives and
    // the chain keeps that head.
    auto found = batch->chainsWithDependents.find(chain);
    if (found != batch->chainsWithDependents.end())
        return found->second;
    bool may = chainMayHoldDependents(chain);
    batch->chainsWithDependents.emplace(chain, may);
    return may;
}

void updateIndexedDependents(Sheet* sheet, SheetList* list, Item* changed)
{
    std::vector<Item*> candidates;
    // The index only narrows the search. mayDepend and dependsOn are still asked right before each
    // candidate is set, since setting an earlier one may have changed the answer.
    indexedDependentCandidates(list, changed, candidates);
    for (Item* item : candidates)
        if (mayDepend(item, changed) && dependsOn(sheet, item, changed))
            setDependentAgain(item, changed);
}

// --- List totals followed item by item (ListTotalScope) ---
int totalScopes = 0;
// Raised by each full count, so shares noted in an earlier count of the same list no longer match.
unsigned totalGenerations = 0;

// Whole numbers below these bounds are added and taken away exactly, in any order.
constexpr double kExactShare = 2147483648.0;       // 2^31
// A double holds whole numbers exactly up to 2^53. Staying below 2^52 leaves room for one more
// share without rounding.
constexpr double kExactSum = 4503599627370496.0;   // 2^52

bool followed(const SheetList* list)
{
    // self must point back to this very list: stopFollowing clears it, and in a copied list it
    // would still name the original. An old epoch means the count dates from before the current
    // outermost scope.
    return totalScopes > 0 && list->counted.self == list && list->counted.epoch == countedTotalEpoch;
}

bool countedIn(const Item* item, const SheetList* list)
{
    // The share must come from the list's latest count, belong to this item and not to one it was
    // copied from, and the item must still stand at the top level of that list.
    return item->counted.self == item && item->counted.generation == list->counted.generation && item->list == list &&
           !item->parent;
}

// A cost of 12.5 fails here: repeated adding and taking away of fractions could drift from a full
// sum.
bool exactPart(double part) { return part == std::floor(part) && std::fabs(part) <= kExactShare; }

// What the item adds to its list total; false when that cannot be added and taken away
// exactly.
bool listShare(const Item* item, double* share)
{
    *share = 0;
    // An excluded item has the exact share 0, whatever its costs are.
    if (flagSet(item->flags1, ITEM_EXCLUDED))
        return true;
    // Children count beside the sublist's own cost only when they are kept separate: a total cost
    // of 10 with a child total of 25 then makes a share of 35.
    double children = item->kind == ITEM_SUBLIST && flagSet(item->flags2, ITEM2_CHILDCOSTSSEPARATE) ? item->childTotal
                                                                                                    : 0;
    if (!exactPart(item->totalCost) || !exactPart(children))
        return false;
    *share = item->totalCost + children;
    return true;
}

// With self cleared the list is summed in full from here on, until sumAndCount can count it again.
void stopFollowing(SheetList* list) { list->counted.self = nullptr; }

// Moves the item's counted share to its share now; false when the list can no longer be
// followed.
bool recount(SheetList* list, Item* item)
{
    double share;
    if (!listShare(item, &share)) {
        stopFollowing(list);
        return false;
    }
    CountedTotal& total = list->counted;
    // The sum keeps the sign and the magnitude does not. With both at 100, a share going from 10
    // to -4 leaves a sum of 86 and a magnitude of 94. The magnitude bounds partial sums that
    // positive and negative shares would otherwise hide.
    total.sum += share - item->counted.amount;
    total.magnitude += std::fabs(share) - std::fabs(item->counted.amount);
    item->counted.amount = share;
    if (total.magnitude >= kExactSum) {
        stopFollowing(list);
        return false;
    }
    return true;
}

// One item's step of a full sum.
void addToTotal(double& total, const Item* item)
{
    // These terms must match listShare, or a followed total would differ from a full sum.
    if (flagSet(item->flags1, ITEM_EXCLUDED))
        return;
    total += item->totalCost;
    if (item->kind == ITEM_SUBLIST && flagSet(item->flags2, ITEM2_CHILDCOSTSSEPARATE))
        total += item->childTotal;
}

double chainTotal(const Item* first)
{
    double total = 0;
    for (const Item* item = first; item; item = item->next)
        addToTotal(total, item);
    return total;
}

Item* topLevelItem(Item* item)
{
    while (item && item->parent)
        item = item->parent;
    return item;
}

// The cost of an item by its cost formula in force with "x" written as the value.
int evaluateCostFormulaAt(Item* item, const char* formula, const ExprValue& value, double* cost)
{
    // Used for items without a value variable, where the formula has no name to refer to. With the
    // value 3, "x*2" is evaluated as "3*2". On failure *cost keeps its old number.
    std::string text = formula;
    std::string valueString = valueText(value);
    if (valueString.size() > 130)
        valueString.resize(130);
    replaceTokenInString(text, "x", valueString.c_str());
    ExprValue result{};
    if (parseItemExp(itemSymbolTable(item), item, nullptr, text.c_str(), &result) != 0) {
        showExpressionError(text.c_str());
        return 0;
    }
    *cost = valueAsDouble(result);
    freeValue(result);
    return 1;
}

// The cost while the default value is in force: the default formula's value, or 0.
int bindDefaultCost(SymbolTable* table, Item* item)
{
    item->flags2 |= ITEM2_DEFAULT_BOUND;
    refreshLevelValue(item);
    // On the default the cost is a plain number worked out once, so a cost variable left from the
    // normal formula must go, along with its callback.
    removeVariable(table, item->costVariable);
    item->cost = 0;
    if (item->defFormula && *item->defFormula) {
        ExprValue result{};
        if (parseItemExp(table, item, nullptr, item->defFormula, &result) != 0) {
            showExpressionError(item->defFormula);
            return 0;
        }
        item->cost = valueAsDouble(result);
        freeValue(result);
    }
    return 1;
}

// Binds the value variable of an item with a variable name.
int bindValueVariable(SymbolTable* table, Item* item, const char* value)
{
    bool useDefault = flagSet(item->flags1, ITEM_USEDEFAULT);
    bool defaultBound = flagSet(item->flags2, ITEM2_DEFAULT_BOUND);
    // ITEM2_DEFAULT_BOUND records the mode the variables were bound in. If it differs from the
    // mode wanted now, the variable's name or the cost formula no longer fits, so both variables
    // are dropped and made again. An item bound on its own formula that has since become
    // default-based is such a case.
    bool otherMode = (flagSet(item->flags2, ITEM2_DEFBASEABLE) &&
                      defaultBound != flagSet(item->flags2, ITEM2_DEFBASED)) ||
                     (flagSet(item->flags2, ITEM2_USEDEFVARNAME) && defaultBound != useDefault);
    if (otherMode) {
        removeVariable(table, item->costVariable);
        removeVariable(table, item->levelVariable);
    }
    // Catches a variable that still carries the default name after the item has gone back to its
    // own value.
    if (flagSet(item->flags2, ITEM2_USEDEFVARNAME) && !useDefault && item->levelVariable && item->levelVariable->name &&
        strncmp(item->levelVariable->name, kDefaultPrefix, 8) == 0) {
        removeVariable(table, item->costVariable);
        removeVariable(table, item->levelVariable);
    }
    // A variable that still fits keeps its name and only gets the new expression, so the steps
    // below for finding a name are not needed.
    if (item->levelVariable) {
        if (setVariableExpression(table, item->levelVariable, value) != 0) {
            showExpressionError(value);
            return 0;
        }
        setVariableCallback(item->levelVariable, valueChangedCallback, item);
        setVariableItem(item->levelVariable, item);
        return 1;
    }
    std::string name = useDefault && flagSet(item->flags2, ITEM2_USEDEFVARNAME)
                           ? std::string(kDefaultPrefix) + item->varName
                           : std::string(item->varName);
    if (name.size() > 130)
        name.resize(130);
    Variable* existing = findVariable(table, name.c_str());
    Variable* v = nullptr;
    if (!existing) {
        v = defineVariable(table, name.c_str(), value, valueChangedCallback, item, item);
    } else if ((existing->flags & VAR_PLACEHOLDER) ||
               ((existing->flags & VAR_ADJUSTED) && existing->value.type == EXPR_INTEGER &&
                existing->value.integer == 0 && existing->kind == VAR_SCALAR)) {
        // An entry that holds no other item's value is taken over instead of getting a rival under
        // a second name: a placeholder, or an adjusted scalar whose value is integer 0.
        setVariableCallback(existing, valueChangedCallback, item);
        setVariableItem(existing, item);
        if (setVariableExpression(table, existing, value) == 0)
            v = existing;
    } else {
        // The name already stands for something else, so the value goes under a new one.
        char unique[kMaxVariableName + 1];
        if (makeUniqueVariableName(table, item->varName, unique, sizeof unique)) {
            // Only ITEM_UNIQUEVAR items take the new name as their own. For the others varName
            // stays as it was, and the name in use must be read from levelVariable.
            if (flagSet(item->flags1, ITEM_UNIQUEVAR)) {
                // Copied before the old name is freed, so running out of memory leaves the item
                // with a valid name.
                char* copy = _strdup(unique);
                if (!copy) {
                    showOutOfMemory();
                    return 0;
                }
                free(item->varName);
                item->varName = copy;
            }
            v = defineVariable(table, unique, value, valueChangedCallback, item, item);
        }
    }
    if (!v) {
        showExpressionError(value);
        return 0;
    }
    item->levelVariable = v;
    return 1;
}

// Defines (when missing) the cost variable of the cost formula in force.
int bindCostVariable(SymbolTable* table, Item* item, const char* formula)
{
    // Needs levelVariable bound already, as its name goes into the formula. For a value variable
    // "str" and the formula "x*2", the variable "c_str" is defined as "str*2". An existing cost
    // variable keeps the expression it was defined with.
    if (!item->costVariable) {
        char valueName[kMaxVariableName + 1];
        getVariableName(item->levelVariable, valueName, sizeof valueName);
        std::string wanted = std::string("c_") + valueName;
        if (wanted.size() > kMaxVariableName)
            wanted.resize(kMaxVariableName);
        char name[kMaxVariableName + 1];
        if (!makeUniqueVariableName(table, wanted.c_str(), name, sizeof name))
            copyBounded(name, wanted.c_str(), sizeof name);
        std::string expression = formula;
        replaceTokenInString(expression, "x", valueName);
        // Defined without a callback, so costChangedCallback does not run for an item that is only
        // half bound; the callback is attached below and the cost is read directly.
        Variable* v = defineVariable(table, name, expression.c_str(), nullptr, nullptr, item);
        if (!v) {
            showExpressionError(expression.c_str());
            return 0;
        }
        item->costVariable = v;
    }
    setVariableCallback(item->costVariable, costChangedCallback, item);
    setVariableItem(item->costVariable, item);
    item->cost = valueAsDouble(item->costVariable->value);
    return 1;
}

void addAssociatedFiles(Item* item)
{
    Sheet* sheet = item->sheet;
    if (!sheet)
        return;
    for (OptionLeaf* option = item->options; option; option = option->next) {
        if (optionEditDlg(option) != 1 || !option->value || !*option->value)
            continue;
        // Both the creation of the map and the insertion can run out of memory. The value is key
        // and content alike, so a file named by two options is entered once.
        try {
            if (!sheet->assocFiles)
                sheet->assocFiles = new AssocFileMap;
            (*sheet->assocFiles)[option->value] = option->value;
        } catch (const std::bad_alloc&) {
            showOutOfMemory();
            return;
        }
    }
}

bool hasOptionOfKind(const Item* item, int kind)
{
    for (const OptionLeaf* option = item->options; option; option = option->next)
        if (option->kind == kind)
            return true;
    return false;
}

}   // namespace

const char* getCostFormula(const Item* item)
{
    if (!item)
        return nullptr;
    // There is no fallback: a default-based item with an empty default formula has no cost
    // formula, even if its own formula is set.
    return flagSet(item->flags2, ITEM2_DEFBASED) ? item->defFormula : item->formula;
}

void refreshLevelValue(Item* item)
{
    Variable* v = item ? item->levelVariable : nullptr;
    if (!v)
        return;
    // This is a shallow copy, of which only the number is changed; setLevelResult makes the deep
    // one. An integer 12 with an adjustment of 2 becomes 14, an integer's adjustment loses its
    // fraction, and a text stays as it is.
    ExprValue value = v->value;
    double a = v->adjustment;
    if (value.type == EXPR_REAL)
        value.real += a;
    else if (value.type == EXPR_INTEGER)
        value.integer += (int)a;
    setLevelResult(item, value);
}

void redrawListItem(Item* item)
{
    // The row and the window are those the item was last shown with, and the list box may have
    // been destroyed since.
    if (!item || !item->listBox || item->row < 0 || !IsWindow(item->listBox))
        return;
    RECT rect;
    if (SendMessageA(item->listBox, LB_GETITEMRECT, item->row, (LPARAM)&rect) != LB_ERR)
        InvalidateRect(item->listBox, &rect, FALSE);
}

int valueChangedCallback(Variable* variable, void* data)
{
    Item* item = static_cast<Item*>(data);
    if (!item)
        return 0;
    // With a cost formula in force the item is left to costChangedCallback, as the cost variable's
    // expression names this one. Only items with no formula, or on their default, are refreshed
    // here.
    const char* formula = getCostFormula(item);
    if (!formula || !*formula || flagSet(item->flags1, ITEM_USEDEFAULT)) {
        refreshLevelValue(item);
        redrawListItem(item);
    }
    return 0;
}

int costChangedCallback(Variable* variable, void* data)
{
    Item* item = static_cast<Item*>(data);
    // While the sheet is closing, no levels or totals are worked out again.
    if (!item || (item->sheet && flagSet(item->sheet->flags, SHEET_CLOSING)))
        return 0;
    // The flag is on while setItemValue binds a value. Without this test the callback could
    // replace the very level being set.
    if (!flagSet(item->flags1, ITEM_SETTING_VALUE)) {
        bool hasCheck = item->checkExp && *item->checkExp;
        bool emptyValue = !item->level || !*item->level;
        if (item->sheet && flagSet(item->sheet->flags2, SHEET2_CONSTCOST)) {
            if (emptyValue && hasCheck) {
                adjustLevelToCheck(variable, item);
            } else if (!flagSet(item->flags1, ITEM_USEDEFAULT)) {
                // On such a sheet the cost is what stays fixed, so a changed formula result moves
                // the level instead. If no level gives that cost, the old level remains.
                std::string level;
                if (findLevelForCost(item, level))
                    setItemLevel(variable, item, (int)parseDecimal(level.c_str()));
            }
        } else if (autoLevelAdjust && hasCheck &&
                   (flagSet(item->flags1, ITEM_LEVEL_FOUND) || emptyValue ||
                    checkItemValue(item->sheet, item, item->level, nullptr) <= 0)) {
            adjustLevelToCheck(variable, item);
        }
    }
    // Taken after any change of level above, so the comparison covers only what this recomputation
    // does to the total.
    double before = item->totalCost;
    item->cost = valueAsDouble(variable->value);
    computeItemTotalCost(item);
    redrawListItem(item);
    if (item->totalCost != before)
        updateItemTotals(item);
    else
        redrawListFooter(listHoldingItem(topLevelItem(item)));
    return 0;
}

// Binds a value text and works out the level result and the cost from it. Items with a variable
// name go through variables, whose callbacks report later changes; the others are evaluated once
// here. Returns 0 on a failed expression, and may then have changed part of the item, which is why
// setItemValue puts the old adjustments back.
int setItemValueVariable(Sheet* sheet, SheetList* list, Item* item, const char* value)
{
    if (!item)
        return 0;
    if (!sheet)
        sheet = item->sheet;
    // An empty text counts as 0, so the item still gets a level result and a cost.
    if (!value || !*value)
        value = "0";
    SymbolTable* table = sheetSymbolTable(sheet);
    bool useDefault = flagSet(item->flags1, ITEM_USEDEFAULT);
    const char* formula = getCostFormula(item);
    bool formulaInForce = formula && *formula;
    if (item->varName && *item->varName && table) {
        if (!bindValueVariable(table, item, value))
            return 0;
        setLevelResult(item, item->levelVariable->value);
        item->flags2 &= ~ITEM2_DEFAULT_BOUND;
        if (useDefault) {
            if (!bindDefaultCost(table, item))
                return 0;
        } else {
            if (flagSet(item->flags2, ITEM2_DEFBASEABLE)) {
                // Notes which of the two formulas the cost is bound by; the next bindValueVariable
                // compares this to decide whether the variables still fit.
                if (flagSet(item->flags2, ITEM2_DEFBASED))
                    item->flags2 |= ITEM2_DEFAULT_BOUND;
                else
                    item->flags2 &= ~ITEM2_DEFAULT_BOUND;
            }
            if (formulaInForce && !bindCostVariable(table, item, formula))
                return 0;
        }
    } else {
        ExprValue result{};
        int plain = 0;
        if (table && plainIntegerText(value, &plain)) {
            // Most levels are plain numbers: their value without compiling them, and the
            // error state a successful evaluation leaves.
            result = makeIntegerValue(plain);
            lastExprError = 0;
        } else if (parseItemExp(table, item, nullptr, value, &result) != 0) {
            showExpressionError(value);
            return 0;
        }
        setLevelResult(item, result);
        freeValue(result);
        item->flags2 &= ~ITEM2_DEFAULT_BOUND;
        if (useDefault) {
            if (!bindDefaultCost(table, item))
                return 0;
        } else {
            if (flagSet(item->flags2, ITEM2_DEFBASEABLE)) {
                if (flagSet(item->flags2, ITEM2_DEFBASED))
                    item->flags2 |= ITEM2_DEFAULT_BOUND;
                else
                    item->flags2 &= ~ITEM2_DEFAULT_BOUND;
            }
            // Works from the levelResult set just above, so the order of the two steps matters.
            if (formulaInForce && !evaluateCostFormulaAt(item, formula, item->levelResult, &item->cost))
                return 0;
        }
    }
    computeItemModifiers(item);
    computeItemTotalCost(item);
    redrawListItem(item);
    // Only a default-based item has a base; an id left over from an earlier mode would point to
    // the wrong one.
    if (!flagSet(item->flags2, ITEM2_DEFBASED))
        item->baseItemId = 0;
    addAssociatedFiles(item);
    return 1;
}

// Takes adjustments off with apply 0 and puts them on with 1. Taking off needs the level and total
// cost they were put on with, or the two do not cancel. A nonzero quiet keeps the item's own level
// from moving meanwhile.
void adjustItem(Sheet* sheet, SheetList* list, Item* item, int apply, const ExprValue* level, double totalCost,
                int quiet)
{
    if (!item)
        return;
    SettingValue hold(item, quiet != 0);
    applyOptionAdjustments(item, apply, level, totalCost, 0);
    if (!list)
        list = listHoldingItem(item);
    if (list && list->bonuses)
        applyListBonuses(sheet ? sheet : item->sheet, list, item, apply);
}

// The order is what matters here: check the text, take the old adjustments off, bind, pass
// differences on, put the new adjustments on, check again, then update dependents and totals. A
// refused or failed change returns 0. Setting dependents leads back into this function for each of
// them.
int setItemValue(Sheet* sheet, SheetList* list, Item* item, const char* value, int adjust, int validate)
{
    if (!item)
        return 0;
    if (!sheet)
        sheet = item->sheet;
    BusyCursor busy;
    noteItemSet(listHoldingItem(item), item);
    std::string text = value ? value : "";
    // A deep copy, because binding frees the old levelResult, and its value is still needed to
    // undo adjustments and to restore the item.
    OwnedValue oldLevel(item->levelResult);
    double oldTotal = item->totalCost;

    int failedCheck = 0;
    if (validate && !flagSet(item->flags1, ITEM_USEDEFAULT) && item->checkExp && *item->checkExp && !text.empty() &&
        !validateItemValue(sheet, list, item, text.c_str(), &failedCheck))
        return 0;
    // On the default, the text passed in gives way to the item's default text, which is not
    // checked.
    if (flagSet(item->flags1, ITEM_USEDEFAULT) && item->defaultValue)
        text = item->defaultValue;
    // Only a value that was bound has its adjustments on the sheet: an item just read,
    // or whose variables were released, has none to undo, and undoing them anyway would
    // cancel the ones it is about to apply.
    bool undone = adjust && flagSet(item->flags2, ITEM2_VALUE_BOUND);
    if (undone)
        adjustItem(sheet, list, item, 0, &oldLevel.value, oldTotal, 0);
    // The item's own change is no change "through dependencies": its cost callback must
    // not move the level it is being given.
    int bound;
    {
        SettingValue hold(item);
        bound = setItemValueVariable(sheet, list, item, text.c_str());
    }
    if (!bound) {
        // What was undone above stays paired: the adjustments go back on with the values
        // they were undone with.
        if (undone)
            adjustItem(sheet, list, item, 1, &oldLevel.value, oldTotal, 0);
        return 0;
    }
    bool adjustmentOptions = hasOptionOfKind(item, OPT_ADJ);
    bool levelChanged = hasOptionOfKind(item, OPT_ADJDISTLEVEL) &&
                        compareValues(oldLevel.value, item->levelResult) != 0;
    bool costChanged = hasOptionOfKind(item, OPT_ADJDISTCOST) && oldTotal != item->totalCost;
    // Kept for the way back: the figures of this change are needed again if the second check
    // refuses it.
    OwnedValue newLevel(item->levelResult);
    double newTotal = item->totalCost;
    // The old and new figures go along so that the difference can be passed on: 10 and 14 for a
    // cost rising by 4. The way back below gives them as 14 and 10.
    if (costChanged)
        distAdj(nullptr, OPT_ADJDISTCOST, item, -1, (int)oldTotal, (int)newTotal);
    if (levelChanged)
        distAdj(nullptr, OPT_ADJDISTLEVEL, item, -1, valueAsInt(oldLevel.value), valueAsInt(newLevel.value));
    if (adjust)
        adjustItem(sheet, list, item, 1, &item->levelResult, item->totalCost, 0);

    bool moved = costChanged || levelChanged || adjustmentOptions || (item->adj && *item->adj);
    // The adjustments just made can influence the item's own check, so a value that passed before
    // may fail now. Nothing is asked again when nothing moved, or when the first check already
    // reported a failure.
    if (adjust && validate && !failedCheck && moved && item->checkExp && *item->checkExp &&
        !validateItemValue(sheet, list, item, text.c_str(), nullptr)) {
        // The steps are undone in reverse: adjustments off, differences handed back with old and
        // new swapped, the old value bound, and its adjustments on again.
        adjustItem(sheet, list, item, 0, &newLevel.value, newTotal, 0);
        if (costChanged)
            distAdj(nullptr, OPT_ADJDISTCOST, item, -1, (int)newTotal, (int)oldTotal);
        if (levelChanged)
            distAdj(nullptr, OPT_ADJDISTLEVEL, item, -1, valueAsInt(newLevel.value), valueAsInt(oldLevel.value));
        std::string old = valueText(oldLevel.value);
        if (old.size() > 63)
            old.resize(63);
        {
            SettingValue hold(item);
            setItemValueVariable(sheet, list, item, old.c_str());
        }
        if (undone)
            adjustItem(sheet, list, item, 1, &oldLevel.value, oldTotal, 0);
        recheckItemValue(item);
        return 0;
    }
    updateDependentItems(sheet, list, firstItemOfList(item), item);
    // Setting the dependents may have put adjustments on this item, so its total is worked out
    // once more before it goes upward.
    computeItemTotalCost(item);
    updateItemTotals(item);
    // Set only after success; it tells the next call that there are adjustments on the sheet to
    // undo.
    item->flags2 |= ITEM2_VALUE_BOUND;
    return 1;
}

void updateDependentItems(Sheet* sheet, SheetList* list, Item* chain, Item* changed)
{
    if (!changed)
        return;
    // Removal updates the dependents of the item it has just taken out of its chain.
    noteItemMayBeUnlinked(listHoldingItem(changed), changed);
    if (!chain || !changed->varName || !*changed->varName)
        return;
    // A recalculation sets many items of a chain that has no dependents at all; knowing
    // that once spares each of them the search.
    if (batch && !batchChainMayHoldDependents(chain))
        return;
    SheetList* holder = listHoldingItem(changed);
    if (!holder)
        holder = list;
    // Marks the item as busy for mayDepend during the update. A counter rather than a flag keeps
    // the mark in place if updates of the same item nest.
    changed->updateDepth++;
    // The index covers a list's whole chain. When the chain given is a different one, it is
    // searched item by item.
    if (holder && holder->items == chain)
        updateIndexedDependents(sheet, holder, changed);
    else
        updateChainDependents(sheet, chain, changed);
    changed->updateDepth--;
}

namespace {

// The list's total summed in full; while totals are followed, every item's share is
// counted on the way.
double sumAndCount(SheetList* list)
{
    if (totalScopes == 0)
        return chainTotal(list->items);
    CountedTotal& counted = list->counted;
    // A new generation makes the shares of the previous count worthless at once, without visiting
    // them.
    counted = CountedTotal{list, countedTotalEpoch, ++totalGenerations, 0, 0, 0, nullptr};
    bool exact = true;
    double total = 0;
    for (Item* item = list->items; item; item = item->next) {
        addToTotal(total, item);
        double share;
        // listShare stands before the && so that it runs for each item, even after an earlier one
        // proved inexact.
        exact = listShare(item, &share) && exact;
        item->counted = CountedShare{item, counted.generation, share};
        counted.magnitude += std::fabs(share);
        counted.count++;
        counted.last = item;
    }
    counted.sum = total;
    // The returned total is still the full sum; the list is merely not followed further.
    if (!exact || counted.magnitude >= kExactSum)
        stopFollowing(list);
    return total;
}

void setListTotal(Sheet* sheet, SheetList* list, double total)
{
    list->total = total;
    // The list's variable carries the total to expressions that use it.
    if (list->variable)
        setVariableValue(sheetSymbolTable(sheet ? sheet : list->sheet), list->variable, makeRealValue(list->total));
}

}   // namespace

void sumListTotal(Sheet* sheet, SheetList* list)
{
    if (!list)
        return;
    setListTotal(sheet, list, sumAndCount(list));
}

ListTotalScope::ListTotalScope()
{
    // A list counted in an earlier scope may have changed in any way since.
    if (totalScopes++ == 0)
        renewCountedTotals();
}

ListTotalScope::~ListTotalScope() { totalScopes--; }

void noteListShareChanged(Item* item)
{
    // An item inside a sublist has no share of its own in the list; it counts through the sublist
    // that holds it.
    if (totalScopes == 0 || !item || !item->list || item->parent)
        return;
    SheetList* list = item->list;
    if (followed(list) && countedIn(item, list))
        recount(list, item);
}

void noteItemLinkedToList(Item* item)
{
    SheetList* list = item->list;
    if (!list || item->parent || !followed(list))
        return;
    CountedTotal& counted = list->counted;
    double share;
    // An item that already counts here would be added twice, and an inexact share could not be
    // taken away again later.
    if (countedIn(item, list) || !listShare(item, &share)) {
        stopFollowing(list);
        return;
    }
    item->counted = CountedShare{item, counted.generation, share};
    counted.sum += share;
    counted.magnitude += std::fabs(share);
    counted.count++;
    // An item put in the middle leaves the last item as it was.
    if (!item->next)
        counted.last = item;
    if (counted.magnitude >= kExactSum)
        stopFollowing(list);
}

void noteItemUnlinkedFromList(Item* item, Item* previous)
{
    // Saved before it is cleared, because the amount must still be taken out of the sum below.
    CountedShare share = item->counted;
    // Out of its chain through the list code, it is no longer counted anywhere.
    item->counted = CountedShare{};
    SheetList* list = item->list;
    if (!list || item->parent || !followed(list))
        return;
    // An item that was never counted shows that the chain and the count no longer agree, so the
    // next total is summed in full.
    if (share.self != item || share.generation != list->counted.generation) {
        stopFollowing(list);
        return;
    }
    CountedTotal& counted = list->counted;
    counted.sum -= share.amount;
    counted.magnitude -= std::fabs(share.amount);
    counted.count--;
    if (counted.last == item) {
        // The last item is never one that could be freed unnoticed.
        if (previous && !countedIn(previous, list))
            stopFollowing(list);
        counted.last = previous;
    }
}

Item* followedLastItem(const SheetList* list, int* count)
{
    if (!list || !followed(list))
        return nullptr;
    const CountedTotal& counted = list->counted;
    Item* last = counted.last;
    // The remembered item counts as last only if nothing follows it and its position, counted from
    // 0, fits: with 5 items it must be at 4. On null, *count is not written and the caller has to
    // walk the chain.
    if (!last || last->next || !countedIn(last, list) || last->position != counted.count - 1)
        return nullptr;
    *count = counted.count;
    return last;
}

void sumSublistTotal(Item* sublist)
{
    if (!sublist)
        return;
    sublist->childTotal = chainTotal(sublist->firstChild);
    // With ITEM_SETLISTCOST the sublist keeps the cost it was given. Otherwise its formula
    // decides, or the sum of its children when it has none; a failing formula leaves the former
    // cost.
    if (!flagSet(sublist->flags1, ITEM_SETLISTCOST)) {
        const char* formula = getCostFormula(sublist);
        if (formula && *formula) {
            ExprValue result{};
            if (parseItemExp(itemSymbolTable(sublist), sublist, nullptr, formula, &result) != 0) {
                showExpressionError(formula);
            } else {
                sublist->cost = valueAsDouble(result);
                freeValue(result);
            }
        } else {
            sublist->cost = sublist->childTotal;
        }
    }
    computeItemTotalCost(sublist);
    redrawListItem(sublist);
    // Carries the change one level up. Through sumSublistTotal and this call, a nested change
    // climbs until it reaches the list.
    updateItemTotals(sublist);
}

void updateItemTotals(Item* item)
{
    if (!item)
        return;
    if (batch) {
        // Summed once when the recalculation ends.
        if (item->list) {
            // insert reports whether the list was new, so many changed items in one list cost one
            // sum.
            if (batch->dirtyListSet.insert(item->list).second)
                batch->dirtyLists.push_back(item->list);
        } else if (item->parent) {
            if (batch->dirtySublistSet.insert(item->parent).second)
                batch->dirtySublists.push_back(item->parent);
        }
        return;
    }
    if (item->list) {
        SheetList* list = item->list;
        Sheet* sheet = item->sheet ? item->sheet : list->sheet;
        // A followed list needs only this item's share moved. If recount gives up, the full sum
        // takes over, so both ways end with a total.
        if (!item->parent && followed(list) && countedIn(item, list) && recount(list, item))
            setListTotal(sheet, list, list->counted.sum);
        else
            sumListTotal(sheet, list);
        if (item->listBox)
            redrawListFooter(list);
    } else if (item->parent) {
        sumSublistTotal(item->parent);
    }
}

void updateTotalsAfterRemoval(Item* item)
{
    if (!item)
        return;
    SheetList* list = item->list;
    // During a recalculation, or when the list is not followed, the sum does not reflect the
    // removal yet, so the normal way is taken.
    if (batch || !list || item->parent || !followed(list)) {
        updateItemTotals(item);
        return;
    }
    // The removal took the item's share out already.
    setListTotal(item->sheet ? item->sheet : list->sheet, list, list->counted.sum);
    if (item->listBox)
        redrawListFooter(list);
}

int setItemCostFromText(HWND dialog, Sheet* sheet, SheetList* list, Item* item, char* buffer, int size)
{
    if (!item || !buffer || size <= 0)
        return 0;
    if (!sheet)
        sheet = item->sheet;
    if (dialog) {
        GetDlgItemTextA(dialog, IDC_ITEM_COST, buffer, size);
        if (!*buffer)
            copyBounded(buffer, "0", size);
    }
    if (item->checkExp && *item->checkExp && !validateItemValue(sheet, list, item, buffer, nullptr)) {
        // A refused cost is replaced by the one in force, in the buffer as well as in the dialog,
        // so the caller does not go on with the refused text.
        copyBounded(buffer, numberText(item->cost).c_str(), size);
        if (dialog)
            SetDlgItemTextA(dialog, IDC_ITEM_COST, buffer);
        return 0;
    }
    ExprValue result{};
    if (parseItemExp(sheetSymbolTable(sheet), item, nullptr, buffer, &result) != 0) {
        showMessage("Illegal value: %s", buffer);
        return 0;
    }
    item->cost = valueAsDouble(result);
    freeValue(result);
    computeItemTotalCost(item);
    // The children may be checked against this item's cost. Those with a cost variable have their
    // level refitted; the others are set again with their own text, unvalidated.
    for (Item* child = item->firstChild; child; child = child->next) {
        if (child->costVariable) {
            adjustLevelToCheck(child->costVariable, child);
        } else {
            std::string level = child->level ? child->level : "";
            setItemValue(child->sheet, child->list, child, level.c_str(), 1, 0);
        }
    }
    if (item->kind == ITEM_SUBLIST)
        sumSublistTotal(item);
    if (dialog)
        SendMessageA(dialog, WM_COMMAND, 198, 0);
    return 1;
}

RecalcScope::RecalcScope() : outer_(batch != nullptr)
{
    // Only the outermost scope makes the batch; inner ones share it and leave the summing to that
    // scope.
    if (!outer_)
        batch = new RecalcBatch;
}

RecalcScope::~RecalcScope()
{
    if (outer_)
        return;
    // Sublists deepest first, each summing into the one above it, then the lists.
    while (!batch->dirtySublists.empty()) {
        std::vector<Item*> sublists;
        // Swapped out first, because summing a sublist queues its parent in the batch while this
        // set is being gone through.
        sublists.swap(batch->dirtySublists);
        batch->dirtySublistSet.clear();
        std::stable_sort(sublists.begin(), sublists.end(),
                         [](const Item* a, const Item* b) { return a->depth > b->depth; });
        int depth = sublists.front()->depth;
        for (Item* sublist : sublists) {
            // Only the deepest level is summed in a pass; the rest go back into the queue, where
            // the set drops those just added as parents. With dirty sublists at depths 3, 3 and 2,
            // both threes come first and the two is summed once, after its children.
            if (sublist->depth == depth) {
                sumSublistTotal(sublist);
            } else if (batch->dirtySublistSet.insert(sublist).second) {
                batch->dirtySublists.push_back(sublist);
            }
        }
    }
    std::vector<SheetList*> lists;
    lists.swap(batch->dirtyLists);
    // The batch ends before the lists are summed. Setting a list's total variable can set off
    // further updates, and those must be summed at once, as no scope would be left to empty the
    // queue.
    delete batch;
    batch = nullptr;
    for (SheetList* list : lists) {
        sumListTotal(list->sheet, list);
        redrawListFooter(list);
    }
}
