// An item's total cost: its base cost changed by its modifier options (fractions,
// multipliers, additions, percentages, auxiliary costs, and the options a sublist with
// inheritopts passes on), rounded by the sheet's rounding mode, or given by a cost
// function of the item or its sheet instead.
//
// Every place that adds, edits or reads an item recomputes through
// computeItemModifiers and then computeItemTotalCost.
#pragma once
#include <string>

#include "lang/exprvalue.h"
#include "model/item.h"

struct Sheet;

// The rounding modes of a sheet (`rounding`).
enum : int { ROUND_UP = 0, ROUND_DOWN = 1, ROUND_FLOOR = 2, ROUND_CEILING = 3 };

// The sums the modifier computation gathers; each output is written when given.
struct ModifierParts {
    double multiplier = 1.0;   // combined multiplier
    double addition = 0.0;     // sum of additions
    double percent = 0.0;      // integer sum of percentages
    double positiveFractions = 0.0;
    double negativeFractions = 0.0;   // sum of magnitudes
    double positiveAdditions = 0.0;
    double negativeAdditions = 0.0;
    double multipliers = 1.0;   // product of multipliers
};

// Recomputes the item's option multiplier, option addition and auxiliary cost.
void computeItemModifiers(Item* item);
// Recomputes the item's total cost from its base cost and modifiers.
void computeItemTotalCost(Item* item);
// Sums the modifier options of the item and those it inherits; resets and fills the
// item's auxiliary cost. 1, or 0 when an auxiliary-cost formula failed (shown).
int computeOptionModifierParts(Item* item, ModifierParts* parts);
// The option's expression with "o" as the value text, references substituted,
// evaluated for the item. 1, or 0 without an expression or after an error (shown).
int evaluateModifierFormula(Item* item, const OptionLeaf* option, const char* valueText, ExprValue* out);
// The item's or its sheet's cost function for the base cost (the base cost itself when
// there is none or it fails).
double evaluateCostFunction(Item* item, double baseCost);
// Rounds by mode on the magnitude, keeping the sign (modes outside 0-3 count as 1).
double roundCost(double value, int mode);
// For each child of a sublist: modifiers, total cost and its value set again without
// validation; then the sublist's total from its children.
void recomputeSublistChildren(Item* sublist);
// Evaluates an option formula ("c" the item's total cost, "x" its level value,
// references substituted) and writes the result. 1, or 0 (an expression error shown).
// Without a sheet the value is 0.
int evaluateOptionFormula(Sheet* sheet, Item* item, const char* formula, std::string& out, ExprValue* value);
int evaluateOptionFormula(Sheet* sheet, Item* item, const char* formula, char* out, int size, ExprValue* value);
// The text of a cost attribute of the item (v c bc fm fd m p a ao so mo d nc n name cat
// exc bod iid, case-insensitive), else of a named item field through the installed
// field reader. 1, or 0 for no item or an unknown field.
int getItemCostAttributeText(Item* item, const char* name, std::string& out);
int getItemCostAttributeText(Item* item, const char* name, char* out, int size);

// The reader of the other named item fields (the printing engine's field names),
// installed by the output code; none by default.
using ItemFieldReader = bool (*)(Item* item, const char* field, std::string& out);
ItemFieldReader setItemFieldReader(ItemFieldReader reader);
