// Expression values as text and as numbers, in the display forms of services/numformat.h.
#pragma once
#include <string>

#include "lang/exprvalue.h"

// The value's text cut to size - 1 characters and terminated: an integer "%d", a real
// in the display form, a text as it is, an array reference the array's name, an item
// reference "*0x%X"; any other type the empty text.
void formatValue(const ExprValue& value, char* buffer, int size);
// The same without a length limit.
void formatValueString(const ExprValue& value, std::string& out);

// A real: itself; a text by the runtime's atof; other types their integer field.
double valueToDouble(const ExprValue& value);
// An integer: a real truncated toward zero (kept inside the 32-bit range); a text that
// begins with a digit or sign by its leading integer, any other non-empty text 1 and
// the empty text 0; other types their integer field.
int valueToInt(const ExprValue& value);
