// Die specifications: short texts such as 3d6+2, 4:6d6, 2d10!7, 5p52 or 6*3d6 that say
// which dice to roll and how to combine them, evaluated into a result text.
//
// Terms combine strictly left to right with + - x > >= < <= = <> # (comparisons give
// 1 or 0); ';' starts a new result group, '*' repeats the rest of the text, and u or p
// after a count list distinct numbers or playing cards. Blanks are ignored and text
// after the last term that is no operator is ignored.
//
// Every failure is shown in a message box (exclamation icon) before the call fails.
// Random numbers come from services/random.h.
#pragma once
#include <string>

#include "lang/dicetray.h"

constexpr int dieNumberLimit = 32767;         // largest number a specification may hold
constexpr int keepDiceLimit = 1000;           // dice rolled by one keep-highest term
constexpr int distinctRangeLimit = 1000;      // largest die that distinct values are drawn from
constexpr int dicePerRollLimit = 100000;      // dice one evaluation may roll in all
constexpr int repeatsPerRollLimit = 100000;   // repetitions ('*') in one evaluation

// The die roller's "Draw Dice" option: while on, a fudge die showing 0 is written as a
// blank so that the drawn face stays empty.
extern bool dieRollerDrawDice;

// Evaluates a specification into `result` (replaced), recording every die rolled in
// the tray when one is given. False after a failure, which has been shown; `result`
// then holds what was produced before it and the tray the dice rolled so far.
bool rollDieSpec(const char* spec, std::string& result, DiceTray* tray);

// Reads one term (a number, NdS with its variants, T:NdS, NcS or NsS) at `pos`, a text
// without blanks. Returns the position after it with its value, or null after a failure
// has been shown.
const char* parseDieTerm(const char* pos, int& value, DiceTray* tray);

// Reads decimal digits (none gives 0). Null after "Die values cannot be greater than
// 32767." has been shown.
const char* parseDieNumber(const char* pos, int& value);

// Reads a die size after its letter: zeros (d0 = 0-9, d00 = 0-99), a number (1 is a
// coin, 0 or 1), F (fudge: -1, 0, +1) or nothing (six sides). Null after a failure.
const char* parseDieSize(const char* pos, int& sides, int& offset);

// Draws `count` different values from a die of `sides` sides (kind dieNumbered or
// dieCard). Each is added to *sum and appended to *result (joined by ",") when those
// are given, and recorded in the tray. A range above 1000 or a count above the range
// is shown and nothing is drawn; the evaluation goes on.
void drawDistinctDice(int kind, int sides, int count, int offset, int* sum, DiceTray* tray, std::string* result);
// The same, appending the formatted values to the result text.
void listDistinctDice(int kind, int sides, int count, int offset, DiceTray* tray, std::string& result);

// The text a die shows: the value, a fudge die's "-", "0" or "+", or a card such as
// "10H", "AS" or a joker "J", "J1", "J2".
std::string formatDieValue(int sides, int offset, int value, bool card);

// Rolls n dice of the given sides and offset and sums the highest `keep`. With a tray
// every die is recorded, highest first (equal dice in the order rolled). 0 when n or
// sides is below 1, or keep is 0 or less.
int rollDice(int keep, int n, int sides, int offset, DiceTray* tray);
