/*
 * Wraps number formatting and value conversion in functions that return strings or plain numbers,
 * and reads short digit-only texts without evaluating them.
 */
#include "items/numtext.h"

#include "lang/valuetext.h"
#include "services/numformat.h"

std::string numberText(double value)
{
    char buffer[kNumberTextSize];
    formatNumber(buffer, value);
    return buffer;
}

std::string plainNumberText(double value)
{
    char buffer[kNumberTextSize];
    formatPlainNumber(buffer, value);
    return buffer;
}

std::string valueText(const ExprValue& value)
{
    std::string out;
    formatValueString(value, out);
    return out;
}

double valueAsDouble(const ExprValue& value) { return valueToDouble(value); }

int valueAsInt(const ExprValue& value) { return valueToInt(value); }

bool plainIntegerText(const char* text, int* value)
{
    if (!text)
        return false;
    int n = 0;
    int digits = 0;
    for (const char* p = text; *p; p++, digits++) {
        // Refusing a tenth digit keeps n at 999999999 or less, which fits an int. A sign or a
        // space fails too, and *value is then left unchanged.
        if (*p < '0' || *p > '9' || digits == 9)
            return false;
        n = n * 10 + (*p - '0');
    }
    if (digits == 0)
        return false;
    *value = n;
    return true;
}
