// Value checks: an item's check expression (and its options' checks) decide which
// values it accepts; a refused value is explained to the user, who may accept it anyway
// unless the check is strict. Level searches find the next or nearest acceptable level
// and the level at which the cost formula gives the item's cost.
//
// In check expressions "x" is the proposed value, "&x" the adjustment of the item's
// value variable, "d" the default text and "c" the cost at the proposed value; in an
// option's check "o" is the option's value.
#pragma once
#include <windows.h>

#include <string>

#include "model/item.h"
#include "model/sheet.h"

struct SymbolTable;

// 1 the value passes (also without a check or a value), 0 it fails (the option's
// message, if any, in `message`), -1 an expression error (shown).
int checkItemValue(Sheet* sheet, Item* item, const char* value, std::string* message);
// 1 accept, 0 refuse. `failed` becomes 1 whenever the check failed, even when the user
// accepted the value.
int validateItemValue(Sheet* sheet, SheetList* list, Item* item, const char* value, int* failed);
// Re-runs the check on the current value (a sublist's on its cost) for the failure mark.
void recheckItemValue(Item* item);
// Asks the user about a refused value ("Unacceptable Value"); the button (1 OK,
// 2 Cancel). A non-strict refusal the user accepted is not asked again for the same
// item and message until another item is asked about.
int confirmUnacceptableValue(HWND owner, Item* item, const char* message, bool strict);
// Forgets the accepted refusals (an item edit dialog was chosen, or Try It pressed).
void forgetAcceptedMessages();
bool isValueCheckStrict(const Item* item);
// The check formula for a proposed value. 1, or 0 after an error message.
int prepareCheckFormula(Sheet* sheet, Item* item, std::string& out, const char* value, const char* formula);
// A message that begins with "$" is an expression giving the text; others unchanged.
std::string expandCheckMessage(Sheet* sheet, Item* item, const char* message, const char* value);
// The item's checkmsg, else the message of the first option with usemsg, expanded for
// the value; false when there is none.
bool findOptionCheckMessage(Item* item, const char* value, std::string& out);

// The next acceptable level from `level` in steps of `step` (level + step when none of
// the sheet's maxAttempts, default 50, candidates passes).
int stepItemLevel(Sheet* sheet, Item* item, int level, int step);
// The nearest acceptable level around the item's level (up first, then down; maxAttempts
// or 200 each way). 1 with it (and levelFound set); 0 with the start level when none
// passes or an expression fails.
int findAcceptableLevel(Sheet* sheet, Item* item, int* level);
// The value at which the cost formula in force gives the item's base cost, searched in
// steps of 1. 1 with its text; 1 at once when the formula does not depend on the value;
// 0 when no such level is found ("Can't Adjust Level" names the costs around it) or the
// formula fails ("Can't parse formula!").
int findLevelForCost(Item* item, std::string& out);
// Moves the item to its nearest acceptable level, or to the given level, without its
// cost variable's callback firing meanwhile.
int adjustLevelToCheck(Variable* costVariable, Item* item);
void setItemLevel(Variable* costVariable, Item* item, int level);
// The cost the cost formula in force gives at a level. 1, or 0 without a formula or
// after "Can't parse formula!".
int costAtLevel(Sheet* sheet, Item* item, int level, double* cost);
// The name itself when free (or only a placeholder), else the name followed by the
// first number from 0 that no variable has. 0 when the name has size - 1 characters or
// more, or no numbered name fits or is free.
int makeUniqueVariableName(SymbolTable* table, const char* name, char* out, int size);
