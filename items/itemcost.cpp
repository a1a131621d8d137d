/*
 * Turns an item's base cost into its total cost. computeItemModifiers gathers the options into the
 * item's multiplier, addition and auxiliary cost, and computeItemTotalCost then reads those three
 * fields, so it has to run second. Option formulas are filled in as text, with tokens and
 * references replaced, before they are parsed; an evaluation may come back here to read a cost,
 * and inEvaluation stops that recursion. Sublists that pass options on recompute their children by
 * the same two steps and then take their sum.
 */
#include "items/itemcost.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "items/itemlinks.h"
#include "items/itemvalue.h"
#include "items/numtext.h"
#include "items/optionrefs.h"
#include "items/optionvalue.h"
#include "lang/exprapi.h"
#include "lang/exprerror.h"
#include "lang/symtab.h"
#include "services/messages.h"
#include "services/strutil.h"

namespace {

// The options whose modifier values are being evaluated, program-wide: a formula that
// reads its own item's cost must not evaluate the same option again.
std::vector<const OptionLeaf*> inEvaluation;

ItemFieldReader fieldReader = nullptr;

bool onEvaluationChain(const OptionLeaf* option)
{
    for (const OptionLeaf* o : inEvaluation)
        if (o == option)
            return true;
    return false;
}

// Uses %f so that the number enters a formula without an exponent: 1.5 becomes "1.500000". The
// largest double needs 309 digits before the point, which the 400 characters hold.
std::string fixedText(double value)
{
    char buffer[400];
    snprintf(buffer, sizeof buffer, "%f", value);
    return buffer;
}

// The modifier number of a fraction, multiplier or addition option: its formula's
// result, else its resolved value as a fraction number; `fallback` when neither reads.
double modifierNumber(Item* item, const OptionLeaf* option, const std::string& resolved, bool multiplier,
                      double fallback)
{
    if (option->exp && *option->exp) {
        ExprValue result{};
        if (!evaluateModifierFormula(item, option, resolved.c_str(), &result))
            return fallback;
        double n = valueAsDouble(result);
        freeValue(result);
        return n;
    }
    const char* text = resolved.c_str();
    // One leading multiplication sign is dropped after blanks, so that "*1.5" reads as 1.5; the
    // other kinds go to the number reader unchanged.
    if (multiplier) {
        while (*text == ' ' || *text == '\t')
            text++;
        if (*text == '*' || (unsigned char)*text == 215)
            text++;
    }
    double value = 0;
    if (!readFractionNumber(text, &value, nullptr, nullptr, nullptr, nullptr))
        return fallback;
    return value;
}

int countChildren(const Item* item)
{
    int n = 0;
    if (item->kind == ITEM_SUBLIST)
        for (const Item* c = item->firstChild; c; c = c->next)
            n++;
    return n;
}

}   // namespace

ItemFieldReader setItemFieldReader(ItemFieldReader reader)
{
    ItemFieldReader old = fieldReader;
    fieldReader = reader;
    return old;
}

// Walks the item's own options and then those of its ancestors, sums each kind separately, and
// combines the sums into one multiplier only at the end.
int computeOptionModifierParts(Item* item, ModifierParts* parts)
{
    if (!item)
        return 0;
    double percent = 0, product = 1.0, positiveFractions = 0, negativeFractions = 0;
    double addition = 0, positiveAdditions = 0, negativeAdditions = 0;
    item->auxCost = 0;
    // Evaluations nest, so only the entries pushed after this mark are removed at the end;
    // clearing the whole vector would unprotect the options of outer calls.
    size_t mark = inEvaluation.size();
    int result = 1;
    // The climb goes on only while each ancestor has ITEM_INHERITOPTS; the first without it ends
    // the climb, even if one further up has the flag.
    for (Item* holder = item; holder && result; holder = holder->parent) {
        if (holder != item && !(holder->flags1 & ITEM_INHERITOPTS))
            break;
        for (OptionLeaf* option = holder->options; option; option = option->next) {
            if (holder != item && (option->flags & OPT_NOINHERIT))
                continue;
            if (isOptionSwitchedOff(option))
                continue;
            // Meeting an option already under evaluation leaves out the rest of this holder's
            // options, but the climb to the parent goes on.
            if (onEvaluationChain(option))
                break;
            inEvaluation.push_back(option);
            std::string resolved;
            switch (option->kind) {
            case OPT_FRAC:
            case OPT_MULT:
            case OPT_ADD:
            case OPT_PERCENT:
            case OPT_AUXCOST:
                // References are resolved for the item being costed, not for the holder, so an
                // inherited option can give each child a different number.
                if (!resolveOptionValue(item, option->kind, option->itemRef, option->value, &resolved, nullptr, nullptr,
                                        nullptr))
                    resolved.clear();
                break;
            default: break;
            }
            if (option->kind == OPT_FRAC) {
                double n = modifierNumber(item, option, resolved, false, 0.0);
                if (n >= 0)
                    positiveFractions += n;
                else
                    negativeFractions += -n;
            } else if (option->kind == OPT_MULT) {
                product *= modifierNumber(item, option, resolved, true, 1.0);
            } else if (option->kind == OPT_ADD) {
                double n = modifierNumber(item, option, resolved, false, 0.0);
                addition += n;
                if (n >= 0)
                    positiveAdditions += n;
                else
                    negativeAdditions += n;
            } else if (option->kind == OPT_PERCENT) {
                if (option->exp && *option->exp) {
                    ExprValue r{};
                    if (evaluateModifierFormula(item, option, resolved.c_str(), &r)) {
                        percent += valueAsInt(r);
                        freeValue(r);
                    }
                } else {
                    // Percentages add as whole numbers: atoi takes 12 from "12.5" and 0 from text
                    // without a leading number.
                    percent += atoi(resolved.c_str());
                }
            } else if (option->kind == OPT_AUXCOST) {
                // "x" stands for the resolved value here, where the other kinds use "o": formula
                // "x*2" with value "3" is evaluated as "3*2".
                std::string formula = option->exp ? option->exp : "";
                replaceTokenInString(formula, "x", resolved.c_str());
                ExprValue r{};
                if (parseItemExp(itemSymbolTable(item), item, nullptr, formula.c_str(), &r) != 0) {
                    showExpressionError(formula.c_str());
                    // The break ends this holder's options and the cleared result ends the climb;
                    // the sums gathered so far still go into `parts`.
                    result = 0;
                    break;
                }
                if (r.type == EXPR_INTEGER || r.type == EXPR_REAL) {
                    item->auxCost += valueAsDouble(r);
                } else {
                    freeValue(r);
                    showMessage("Bad value type");
                    result = 0;
                    break;
                }
            }
        }
    }
    // With 50 percent, a multiplier of 2 and fractions of +0.5 and -0.25 the result is 1.5 * 2 *
    // 1.5 / 1.25 = 3.6. Negative fractions divide by one plus their magnitude, so they shrink the
    // multiplier without bringing it to zero.
    double multiplier = 1.0;
    if (percent != 0)
        multiplier *= (100 + percent) / 100;
    if (product != 1.0)
        multiplier *= product;
    if (positiveFractions != 0)
        multiplier *= 1 + positiveFractions;
    if (negativeFractions != 0)
        multiplier /= 1 + negativeFractions;
    if (parts) {
        parts->multiplier = multiplier;
        parts->addition = addition;
        parts->percent = percent;
        parts->positiveFractions = positiveFractions;
        parts->negativeFractions = negativeFractions;
        parts->positiveAdditions = positiveAdditions;
        parts->negativeAdditions = negativeAdditions;
        parts->multipliers = product;
    }
    inEvaluation.resize(mark);
    return result;
}

void computeItemModifiers(Item* item)
{
    if (!item)
        return;
    // These neutral values stand if the function returns early or a formula fails, so an old
    // multiplier or addition cannot survive a recomputation.
    item->optionAddition = 0;
    item->optionMultiplier = 1.0;
    item->auxCost = 0;
    // A sublist that passes its options on leaves them to its children and gets no modifiers
    // itself, unless ITEM_SETLISTCOST is set. The children are recomputed here only when the sheet
    // is complete and the sublist's value is bound.
    if (item->kind == ITEM_SUBLIST && (item->flags1 & ITEM_INHERITOPTS)) {
        if (item->sheet && (item->sheet->flags2 & SHEET2_COMPLETE) && (item->flags2 & ITEM2_VALUE_BOUND))
            recomputeSublistChildren(item);
        if (!(item->flags1 & ITEM_SETLISTCOST))
            return;
    }
    if (item->options || item->parent || (item->flags1 & ITEM_INHERITOPTS)) {
        ModifierParts parts;
        if (computeOptionModifierParts(item, &parts)) {
            item->optionMultiplier = parts.multiplier;
            item->optionAddition = parts.addition;
        }
    }
}

// The modes differ on halves and small remainders: 2.5 gives 3 under ROUND_UP but 2 under
// ROUND_DOWN, which goes up only above one half. ROUND_CEILING ignores a remainder under 0.001, so
// 2.0005 stays 2 while 2.01 becomes 3. Working on the magnitude makes -2.5 round to -3 under
// ROUND_UP.
double roundCost(double value, int mode)
{
    double r = std::fabs(value);
    double f = std::floor(r);
    double rounded;
    switch (mode) {
    case ROUND_UP: rounded = std::floor(r + 0.5); break;
    case ROUND_FLOOR: rounded = f; break;
    case ROUND_CEILING: rounded = r - f < 0.001 ? f : std::ceil(r); break;
    default: rounded = r - f > 0.5 ? f + 1 : f; break;
    }
    return value >= 0 ? rounded : -rounded;
}

double evaluateCostFunction(Item* item, double baseCost)
{
    if (!item)
        return baseCost;
    const char* function = item->totalCostFormula;
    if ((!function || !*function) && item->sheet)
        function = item->sheet->totalCostFormula;
    if (!function || !*function)
        return baseCost;
    std::string formula = function;
    // "a" is replaced before "aux", which relies on replaceTokenInString matching whole names; a
    // plain text search would damage "aux".
    replaceTokenInString(formula, "c", fixedText(baseCost).c_str());
    replaceTokenInString(formula, "a", fixedText(item->optionAddition).c_str());
    replaceTokenInString(formula, "m", fixedText(item->optionMultiplier).c_str());
    replaceTokenInString(formula, "aux", fixedText(item->auxCost).c_str());
    substituteOptionReferences(item->sheet, item, formula, nullptr, 1, 1);
    ExprValue result{};
    if (parseItemExp(itemSymbolTable(item), item, nullptr, formula.c_str(), &result) != 0) {
        showExpressionError(formula.c_str());
        return baseCost;
    }
    // A function may yield text, whose leading number is then the cost; text without one gives 0.
    double total = result.type == EXPR_STRING ? atof(result.text ? result.text : "") : valueAsDouble(result);
    freeValue(result);
    return total;
}

void computeItemTotalCost(Item* item)
{
    if (!item)
        return;
    // A cost function replaces the whole computation below, rounding included.
    if ((item->totalCostFormula && *item->totalCostFormula) ||
        (item->sheet && item->sheet->totalCostFormula && *item->sheet->totalCostFormula)) {
        item->totalCost = evaluateCostFunction(item, item->cost);
    } else {
        int mode = item->sheet ? item->sheet->rounding : ROUND_DOWN;
        // With an auxiliary cost the modifiers act on that cost alone and the base is added
        // unrounded: base 10, auxiliary 4, addition 1 and multiplier 1.5 give 7.5, which
        // ROUND_DOWN makes 7, plus 10 = 17. Without it they act on the base: 1.5 * 11 = 16.5,
        // rounded to 16. An item without modifiers keeps its base cost unrounded.
        if (item->auxCost != 0)
            item->totalCost = roundCost(item->optionMultiplier * (item->auxCost + item->optionAddition), mode) +
                              item->cost;
        else if (item->optionAddition == 0 && item->optionMultiplier == 1.0)
            item->totalCost = item->cost;
        else
            item->totalCost = roundCost(item->optionMultiplier * (item->cost + item->optionAddition), mode);
    }
    noteListShareChanged(item);
}

int evaluateModifierFormula(Item* item, const OptionLeaf* option, const char* valueText, ExprValue* out)
{
    if (!option || !option->exp || !*option->exp)
        return 0;
    std::string formula = option->exp;
    replaceTokenInString(formula, "o", valueText ? valueText : "");
    substituteOptionReferences(item ? item->sheet : nullptr, item, formula, nullptr, 1, 1);
    ExprValue result{};
    if (parseItemExp(itemSymbolTable(item), item, nullptr, formula.c_str(), &result) != 0) {
        showExpressionError(option->exp);
        return 0;
    }
    if (out) {
        // `out` receives its own copy, which the caller frees after success; the local result is
        // freed on either path.
        if (!copyValue(*out, result)) {
            freeValue(result);
            return 0;
        }
    }
    freeValue(result);
    return 1;
}

void recomputeSublistChildren(Item* sublist)
{
    if (!sublist)
        return;
    for (Item* child = sublist->firstChild; child; child = child->next) {
        computeItemModifiers(child);
        computeItemTotalCost(child);
        // The flag is put back as it was found rather than cleared, so that a child already being
        // set stays marked.
        DWORD saved = child->flags1 & ITEM_SETTING_VALUE;
        child->flags1 |= ITEM_SETTING_VALUE;
        std::string level = child->level ? child->level : "";
        setItemValue(child->sheet, child->list, child, level.c_str(), 1, 0);
        child->flags1 = (child->flags1 & ~ITEM_SETTING_VALUE) | saved;
    }
    // The children have to be finished first, because the total is taken from them.
    sumSublistTotal(sublist);
}

int evaluateOptionFormula(Sheet* sheet, Item* item, const char* formula, std::string& out, ExprValue* value)
{
    out.clear();
    std::string text = formula ? formula : "";
    if (item) {
        // Both values are those stored on the item, so its total cost has to be current before the
        // call.
        replaceTokenInString(text, "c", numberText(item->totalCost).c_str());
        replaceTokenInString(text, "x", valueText(item->levelResult).c_str());
        if (!substituteOptionReferences(item->sheet, item, text, nullptr, 1, 1))
            return 0;
    }
    ExprValue result{};
    if (sheet) {
        if (parseItemExp(sheetSymbolTable(sheet), item, nullptr, text.c_str(), &result) != 0) {
            showExpressionError(text.c_str());
            return 0;
        }
    }
    out = valueText(result);
    if (value && !copyValue(*value, result)) {
        freeValue(result);
        return 0;
    }
    freeValue(result);
    return 1;
}

int evaluateOptionFormula(Sheet* sheet, Item* item, const char* formula, char* out, int size, ExprValue* value)
{
    std::string text;
    int r = evaluateOptionFormula(sheet, item, formula, text, value);
    if (out && size > 0)
        copyBounded(out, text.c_str(), size);
    return r;
}

int getItemCostAttributeText(Item* item, const char* name, std::string& out)
{
    out.clear();
    if (!item || !name)
        return 0;
    auto is = [&](const char* n) { return lstrcmpiA(name, n) == 0; };
    char buffer[64];
    if (is("v")) {
        out = valueText(item->levelResult);
    } else if (is("c")) {
        out = numberText(item->totalCost);
    } else if (is("bc")) {
        out = numberText(item->cost);
    } else if (is("fm") || is("fd") || is("m") || is("p") || is("a") || is("ao") || is("so") || is("mo")) {
        ModifierParts parts;
        // The parts are summed afresh instead of read from the item, which also resets and refills
        // the item's auxCost.
        computeOptionModifierParts(item, &parts);
        double n = is("fm")   ? parts.positiveFractions
                   : is("fd") ? parts.negativeFractions
                   : is("m")  ? parts.multiplier
                   : is("p")  ? parts.percent
                   : is("a")  ? parts.addition
                   : is("ao") ? parts.positiveAdditions
                   : is("so") ? parts.negativeAdditions
                              : parts.multipliers;
        out = numberText(n);
    } else if (is("d")) {
        out = item->defaultValue ? item->defaultValue : "0";
    } else if (is("nc")) {
        snprintf(buffer, sizeof buffer, "%d", countChildren(item));
        out = buffer;
    } else if (is("n") || is("name")) {
        out = item->name ? item->name : "";
    } else if (is("cat")) {
        out = item->cat ? item->cat : "";
    } else if (is("exc")) {
        out = (item->flags1 & ITEM_EXCLUDED) ? "1" : "0";
    } else if (is("bod")) {
        out = (item->flags2 & ITEM2_DEFBASED) ? "1" : "0";
    } else if (is("iid")) {
        snprintf(buffer, sizeof buffer, "*0x%X", (unsigned)(uintptr_t)item);
        out = buffer;
    } else {
        std::string field = name;
        if (field.size() >= 2 && field.front() == '`' && field.back() == '`')
            field = field.substr(1, field.size() - 2);
        if (!fieldReader || !fieldReader(item, field.c_str(), out))
            return 0;
    }
    return 1;
}

int getItemCostAttributeText(Item* item, const char* name, char* out, int size)
{
    std::string text;
    int r = getItemCostAttributeText(item, name, text);
    if (r && out && size > 0) {
        // Text that does not fit makes the call fail and leaves `out` untouched instead of being
        // cut: a size of 4 takes three characters.
        if ((int)text.size() >= size)
            return 0;
        copyBounded(out, text.c_str(), size);
    }
    return r;
}
