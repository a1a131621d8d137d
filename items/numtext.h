// Number and value texts as the item computations write them, as strings (the forms
// of services/numformat.h).
#pragma once
#include <string>

#include "lang/exprvalue.h"

// The display form of a number (fraction glyphs while "UseFractions" is on).
std::string numberText(double value);
// The editing form of a number, without glyphs.
std::string plainNumberText(double value);
// The text of any expression value (integer "%d", real as numberText, a string as it
// is, an array's name, an item reference "*0x%X").
std::string valueText(const ExprValue& value);
// A value as a real (a string by the number at its start) and as an integer (a real
// truncated; a string by its leading integer when it begins with a digit or sign,
// else 1 when non-empty, 0 when empty).
double valueAsDouble(const ExprValue& value);
int valueAsInt(const ExprValue& value);
// A text of 1 to 9 decimal digits and nothing else (as most level texts are): true, with
// the integer that evaluating the text as an expression gives. False for any other text.
bool plainIntegerText(const char* text, int* value);
