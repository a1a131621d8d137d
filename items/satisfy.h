// Satisfying an item's unmet requirements for the user: for each kept term that fails,
// add the required item to its list, raise an item's value, give an item a required
// option, set a dialog field, or let the user pick enough items of a category.
// Expression terms, list counts ('#n,list') and category counts ('#n,m,list') are never
// satisfied automatically, nor are NOT terms.
//
// An item that satisfying adds for another is pushed on the AddItemLink chain while its
// own requirements are satisfied in turn, so that a requirement leading back to an item
// already on its way is recognised ("Recursive item requirement for '%s'").
//
// Satisfying changes the sheet at once, item by item, and marks it changed (which empties
// its undo stack); a term that fails leaves what was added for it.
#pragma once
#include <windows.h>

#include <vector>

#include "items/prereq.h"
#include "model/item.h"
#include "model/sheet.h"
#include "services/messages.h"

struct AddItemLink;
struct Category;

// The failure messages reportSatisfyFailure has shown. The requirements dialog's
// Satisfy All sets it to 0 first: quiet runs then show a full list only while it is
// still 0, and the final summary only when nothing was shown.
extern int satisfyFailureCount;

// Shows the formatted text titled "Unable to Satisfy Requirement" with the message box
// flags and counts it in satisfyFailureCount; the button pressed.
int reportSatisfyFailure(HWND owner, UINT flags, const char* format, ...) RW_PRINTF(3, 4);

// The level that satisfies the term's comparison, also written into the buffer as text:
// the compare value made an integer, minus 1 for '<', plus 1 for '>'. A string compare
// value is only taken with '=' (the buffer gets the string, the level is 0); with any
// other operator "Only equals allowed in requirements using string values: %s" is shown
// and *failed (when given) set.
int setLevel(const Prereq* term, char* buffer, int size, int* failed);
// Moves an item with a check and a cost formula to the level findAcceptableLevel finds
// (value text, cost, level); any other item stays as it is. 0 only when memory ran out.
int setItemAcceptableLevel(Sheet* sheet, Item* item);

// Satisfies one term of the requirement of `item` (in `list`): 1 when the term is
// satisfied (its PREREQ_SATISFIED flag set), else 0. Items named in the chain count as
// present. `quiet`: a full list is reported only while no failure was reported yet.
int satisfyPrereq(HWND owner, Sheet* sheet, SheetList* list, Item* item, Prereq* term, AddItemLink* chain, int quiet);
// Satisfies the chain of kept terms quietly by the stage rules: in each stage the
// branches are tried in order until one holds fully. Nonzero when every stage the chain
// closes is satisfied afterwards.
int satisfyPrereqChain(HWND owner, Sheet* sheet, SheetList* list, Item* item, Prereq* first, AddItemLink* chain);
// Before `item` is added to `target` to satisfy `term`: satisfies the item's own
// requirements with the item pushed on the chain for the time of the call. 0 after
// "Recursive item requirement for '%s'" when the chain names the item for the list
// already; otherwise 1 (after trying, or when they already held).
int satisfyItemRequirements(HWND owner, Sheet* sheet, SheetList* target, Prereq* term, Item* item, AddItemLink* chain);
// Term '#n,list:category': 1 at once when n items of the category are present (the item
// itself not counted) or for a NOT term; otherwise the satisfy-category dialog's result;
// 0 after a message (no list, full list, no category).
int satisfyCategoryCount(HWND owner, Sheet* sheet, SheetList* list, Item* item, Prereq* term, AddItemLink* chain,
                         int quiet);

// What the satisfy-category dialog works on.
struct SatisfyCategoryContext {
    Sheet* sheet;
    SheetList* target;     // the term's list, where chosen items go
    SheetList* itemList;   // the list of the item whose requirement this is
    Category* category;    // the category of the target list
    Prereq* term;          // a '#n,list:category' term
    HWND listBox;          // where new items are inserted and shown, or null
    Item* item;            // the item whose requirement this is
    AddItemLink* chain;    // the items being added, or null
};

// The items of the target list that the term counts (the context's item left out).
int presentCategoryCount(const SatisfyCategoryContext& context);
// The items of the category the dialog offers, in tree order: those the active rules
// allow (when "ApplyRules" is on) that match the term's category, are not the item
// itself, are not on the chain for the target list, and either are not in the target
// list yet (unless their own requirement leads back to the chain) or are there with a
// value that fails the term's comparison.
void collectCategoryCandidates(const SatisfyCategoryContext& context, std::vector<Item*>& out);
// Adds (or, when present, raises to the term's level) the candidate for the term; 1 on
// success, 0 after a failure or a circular requirement.
int addCategoryCandidate(HWND owner, const SatisfyCategoryContext& context, Item* candidate);
// Whether the candidate's unsatisfied item terms lead back, directly or through the
// requirements of the category's items they name, to an item the chain (which holds the
// candidate) names for the target list.
bool requirementLeadsBack(Sheet* sheet, SheetList* target, Item* categoryItems, Item* candidate, AddItemLink* chain);
