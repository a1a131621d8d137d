// The adjustments of an item's options and its own adjustment text, applied and undone
// as a pair around every change of the item; and distributed adjustments, whose option
// values are integer shares of the item's level (adjdistlevel) or total cost
// (adjdistcost) that are re-apportioned when the total moves.
#pragma once
#include <windows.h>

#include <string>

#include "lang/exprvalue.h"
#include "model/item.h"

// Applies (`adding` 1) or undoes (0) every adjustment of the item: its adjustment
// options (not those switched off), then its own adjustment text ("v" its variable
// name, "c" the total cost, "x" the level), and with `recurse` those of a sublist's
// children. "?@" option values are evaluated once, on the first pass, and replace the
// value text for good. Nothing is done for an item (or parent sublist) marked noadj.
void applyOptionAdjustments(Item* item, int adding, const ExprValue* level, double totalCost, int recurse);
// Applies or undoes one option's adjustment with "x" the option's value, "c" the total
// cost, "q" its qualifier, "@v@" the level and "v" the level variable's name.
void applyOptionAdjustment(Item* item, const OptionLeaf* option, Variable* levelVariable, double totalCost, int adding,
                           const ExprValue* level);

// Re-apportions the shares of the item's options of `kind` (121 or 122), leaving out
// the option at chain position `leftOut` (-1: none), from the old total to the new
// one, so that they again add up to the new total. Remainders go to the largest
// fractional parts, the earlier option first among equal ones. With a list window,
// each option whose value changes has its line rewritten.
void distAdj(HWND window, int kind, Item* item, int leftOut, int oldTotal, int newTotal);
// Limits an entered share (the value text of an option being edited) to the total:
// a single option of the kind takes the whole total; a share of the other sign is 0.
void clampDistributedShare(int kind, int total, Item* item, std::string& value);
// Re-apportions the adjdistcost shares after the item's total cost moved from
// `oldCost`; with `undoAndReapply` their adjustments are undone first and applied again
// afterwards.
void redistributeCostShares(HWND window, Item* item, double oldCost, int undoAndReapply);

// The option list of an item editor rewrites an option's line through this, installed
// by the editor; none by default.
using OptionLineWriter = void (*)(HWND window, Item* item, OptionLeaf* option, int position);
OptionLineWriter setOptionLineWriter(OptionLineWriter writer);
