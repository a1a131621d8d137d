/*
 * Applies or takes back the adjustments that an item's options and its own adj text make, and
 * splits a total over the options that share it. Each adjustment is a text whose tokens are
 * replaced by current values before applyAdjustmentText receives it with the adding flag. Because
 * the text is built anew on each call, taking an adjustment back needs the same option values as
 * adding it did. redistributeCostShares therefore undoes the cost shares before distAdj rewrites
 * them, and applies them again afterwards.
 */
#include "items/optionadjust.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "items/adjust.h"
#include "items/itemlinks.h"
#include "items/numtext.h"
#include "items/optionrefs.h"
#include "items/optionvalue.h"
#include "lang/exprapi.h"
#include "lang/exprerror.h"
#include "lang/symtab.h"
#include "model/itemfind.h"
#include "services/messages.h"
#include "services/strutil.h"

namespace {

// While this is null, distAdj changes the option values without reporting the changed lines.
OptionLineWriter lineWriter = nullptr;

bool isAdjustmentKind(int kind) { return kind == OPT_ADJ || kind == OPT_ADJDISTLEVEL || kind == OPT_ADJDISTCOST; }

// Evaluates a "?@" value once and keeps the result as the value text.
void fixOneShotValue(Item* item, OptionLeaf* option)
{
    ExprValue result{};
    // The text after "?@" is evaluated, so "?@2+3" becomes "5" and later calls reuse that result.
    // After an error the old text stays and is evaluated again next time.
    if (parseItemExp(itemSymbolTable(item), item, nullptr, option->value + 2, &result) != 0) {
        showExpressionError(option->value + 2);
        return;
    }
    std::string text = valueText(result);
    freeValue(result);
    if (text.size() > 1999)
        text.resize(1999);
    // The copy is made before the old text is freed, so the option keeps a valid value when memory
    // runs out.
    char* copy = _strdup(text.c_str());
    if (!copy) {
        showOutOfMemory();
        return;
    }
    free(option->value);
    option->value = copy;
}

int readShare(const char* text)
{
    if (!text)
        return 0;
    return atoi(text);
}

}   // namespace

OptionLineWriter setOptionLineWriter(OptionLineWriter writer)
{
    OptionLineWriter old = lineWriter;
    lineWriter = writer;
    return old;
}

// The order of the replacements matters: the value goes in for "x" first, so tokens inside the
// value are replaced by the later steps, and option references come last, so those brought in by
// the value or qualifier are resolved too.
void applyOptionAdjustment(Item* item, const OptionLeaf* option, Variable* levelVariable, double totalCost, int adding,
                           const ExprValue* level)
{
    if (!item || !option || !option->exp)
        return;
    std::string text = option->exp;
    std::string value;
    if (!resolveOptionValue(item, option->kind, option->itemRef, option->value, &value, nullptr, nullptr, nullptr))
        value.clear();
    replaceTokenInString(text, "x", value.c_str());
    replaceTokenInString(text, "c", numberText(totalCost).c_str());
    if (option->qual)
        replaceTokenInString(text, "q", option->qual);
    // Done before "v" is replaced, while the "@v@" marker is still whole.
    if (level)
        replaceTokenInString(text, "@v@", valueText(*level).c_str());
    if (levelVariable) {
        char name[kMaxVariableName + 1];
        getVariableName(levelVariable, name, sizeof name);
        replaceTokenInString(text, "v", name);
    }
    substituteOptionReferences(item->sheet, item, text, nullptr, 1, 1);
    applyAdjustmentText(item->sheet, item, adding, text.c_str(), 0);
}

void applyOptionAdjustments(Item* item, int adding, const ExprValue* level, double totalCost, int recurse)
{
    if (!item || isNoAdjust(item))
        return;
    // One-shot values are fixed for options of any kind, before the option's adjustment is built
    // from its value.
    for (OptionLeaf* option = item->options; option; option = option->next) {
        if (option->value && option->value[0] == '?' && option->value[1] == '@')
            fixOneShotValue(item, option);
        if (option->exp && *option->exp && isAdjustmentKind(option->kind) && !isOptionSwitchedOff(option))
            applyOptionAdjustment(item, option, item->levelVariable, totalCost, adding, level);
    }
    if (item->adj && *item->adj) {
        std::string text = item->adj;
        if (item->varName && *item->varName)
            replaceTokenInString(text, "v", item->varName);
        replaceTokenInString(text, "c", numberText(totalCost).c_str());
        if (substituteOptionReferences(item->sheet, item, text, nullptr, 1, 1))
            applyAdjustmentText(item->sheet, item, adding, text.c_str(), level ? valueAsInt(*level) : 0);
        else
            showMessageBox(GetActiveWindow(), "Error", MB_ICONWARNING,
                           "There was an error replacing the options in the adjustments for %s",
                           item->name ? item->name : "");
    }
    // Each child uses its own level and cost. The final 0 stops the descent, so only direct
    // children are reached from here.
    if (recurse && item->kind == ITEM_SUBLIST)
        for (Item* child = item->firstChild; child; child = child->next)
            applyOptionAdjustments(child, adding, &child->levelResult, child->totalCost, 0);
}

namespace {

constexpr int kMostDistributedShares = 20;

}   // namespace

// Scales the shares to the new total and hands out what truncation lost by largest fraction.
// Shares 5, 3, 2 of 10 taken to 7 give 3.5, 2.1 and 1.4; cut to 3, 2, 1 they sum to 6, and the
// missing 1 goes to the first, giving 4, 2, 1. `leftOut` is a position among all the item's
// options, not just those of the kind; -1 leaves none out.
void distAdj(HWND window, int kind, Item* item, int leftOut, int oldTotal, int newTotal)
{
    if (!item)
        return;
    int signN = newTotal < 0 ? -1 : 1;
    double n = std::fabs((double)newTotal);
    int signP = oldTotal < 0 ? -1 : 1;
    double p = std::fabs((double)oldTotal);
    // Without an old total the new one is the divisor, so existing shares start at about their old
    // size. When both are 0, the ratio below is set to 0.
    if (p == 0)
        p = n;

    // The position is kept because sorting by fraction loses the option order, and the line writer
    // needs it.
    struct Entry {
        OptionLeaf* option;
        int position;
        int oldShare;
        int newShare;
        double fraction;
    };
    std::vector<Entry> entries;
    int zeros = 0;
    double sum = 0;
    int position = 0;
    for (OptionLeaf* option = item->options; option; option = option->next, position++) {
        // The shares are apportioned in a table of kMostDistributedShares entries; an item
        // with more is refused whole rather than handled in part.
        if ((int)entries.size() == kMostDistributedShares) {
            showMessage("distAdj: error -- too many distributed adjustments");
            return;
        }
        if (option->kind != kind || position == leftOut)
            continue;
        Entry e{option, position, readShare(option->value), 0, 0};
        if (e.oldShare == 0)
            zeros++;
        double ratio = p != 0 ? signP * e.oldShare / p : 0;
        double product = n * ratio;
        double cut = std::trunc(product);
        e.newShare = (int)std::min(cut, n);
        e.fraction = product - cut;
        sum += e.newShare;
        entries.push_back(e);
    }
    if (entries.empty())
        return;
    // With every share 0 there is no proportion to keep, so the total is split evenly: 7 over
    // three options is 2 each, and the first gets the remaining 1.
    if (zeros == (int)entries.size()) {
        double ratio = n / (double)entries.size();
        sum = 0;
        for (Entry& e : entries) {
            e.newShare = (int)std::trunc(ratio);
            e.fraction = ratio - std::trunc(ratio);
            sum += e.newShare;
        }
    }
    // The stable sort keeps equal fractions in option order, so earlier options receive the
    // leftover units first.
    std::stable_sort(entries.begin(), entries.end(),
                     [](const Entry& a, const Entry& b) { return a.fraction > b.fraction; });
    for (Entry& e : entries) {
        if (sum >= n)
            break;
        e.newShare++;
        sum++;
    }
    for (Entry& e : entries) {
        int share = e.newShare * signN;
        // An option without a value reads as share 0 but is still written, so that it ends up with
        // the text "0".
        if (share == e.oldShare && e.option->value)
            continue;
        char text[32];
        snprintf(text, sizeof text, "%d", share);
        char* copy = _strdup(text);
        if (!copy) {
            showOutOfMemory();
            return;
        }
        free(e.option->value);
        e.option->value = copy;
        if (window && lineWriter)
            lineWriter(window, item, e.option, e.position);
    }
}

// For a total of 10, "12" becomes "10" and "-3" becomes "0"; for -4, "-6" becomes "-4". Zero
// counts as positive here. With fewer than two options of the kind there is nothing to share with,
// so a value of the right sign becomes the whole total.
void clampDistributedShare(int kind, int total, Item* item, std::string& value)
{
    int v = atoi(value.c_str());
    bool sameSign = (total < 0 && v < 0) || (total >= 0 && v >= 0);
    char text[32];
    if (!sameSign) {
        value.assign(1, '0');
        return;
    }
    int count = 0;
    for (OptionLeaf* option = item ? item->options : nullptr; option; option = option->next)
        count += option->kind == kind;
    if (count < 2 || (total >= 0 && total < v) || (total < 0 && v < total)) {
        snprintf(text, sizeof text, "%d", total);
        value = text;
    }
}

void redistributeCostShares(HWND window, Item* item, double oldCost, int undoAndReapply)
{
    if (!item || oldCost == item->totalCost)
        return;
    bool any = false;
    for (OptionLeaf* option = item->options; option; option = option->next)
        any = any || option->kind == OPT_ADJDISTCOST;
    if (!any)
        return;
    // The undo has to run before distAdj, while the options still hold the shares that were
    // applied.
    if (undoAndReapply)
        for (OptionLeaf* option = item->options; option; option = option->next)
            if (option->kind == OPT_ADJDISTCOST)
                applyOptionAdjustment(item, option, item->levelVariable, oldCost, 0, nullptr);
    // Costs are cut to whole numbers for sharing, so a change from 7.2 to 7.9 passes 7 as both
    // totals.
    distAdj(window, OPT_ADJDISTCOST, item, -1, (int)oldCost, (int)item->totalCost);
    if (undoAndReapply)
        for (OptionLeaf* option = item->options; option; option = option->next)
            if (option->kind == OPT_ADJDISTCOST)
                applyOptionAdjustment(item, option, item->levelVariable, oldCost, 1, nullptr);
}
