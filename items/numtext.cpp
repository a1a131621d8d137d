#include "items/numtext.h"

#include "model/services/numformat.h"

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

double valueAsDouble(const ExprValue& value)
{
    return valueToDouble(value);
}

int valueAsInt(const ExprValue& value)
{
    return valueToInt(value);
}
