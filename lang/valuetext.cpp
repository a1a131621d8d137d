/*
 * Turns an expression value into display text or a number by switching on its type. The bounded
 * text form is cut from the unlimited one, so the two differ only in length. The value itself is
 * never changed, and a null text or array name reads as empty.
 */
#include "lang/valuetext.h"

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "lang/symtab.h"
#include "services/numformat.h"
#include "services/strutil.h"

void formatValue(const ExprValue& value, char* buffer, int size)
{
    if (!buffer || size <= 0)
        return;
    std::string text;
    formatValueString(value, text);
    copyBounded(buffer, text.c_str(), size);
}

void formatValueString(const ExprValue& value, std::string& out)
{
    char buffer[kNumberTextSize];
    switch (value.type) {
    case EXPR_INTEGER:
        snprintf(buffer, sizeof buffer, "%d", value.integer);
        out = buffer;
        break;
    case EXPR_REAL:
        formatNumber(buffer, value.real);
        out = buffer;
        break;
    case EXPR_STRING: out = value.text ? value.text : ""; break;
    case EXPR_ARRAY: out = value.array && value.array->name ? value.array->name : ""; break;
    case EXPR_ITEM:
        snprintf(buffer, sizeof buffer, "*0x%X", static_cast<unsigned>(reinterpret_cast<uintptr_t>(value.item)));
        out = buffer;
        break;
    default: out.clear(); break;
    }
}

double valueToDouble(const ExprValue& value)
{
    switch (value.type) {
    case EXPR_REAL: return value.real;
    case EXPR_STRING: return value.text ? atof(value.text) : 0.0;
    default: return value.integer;
    }
}

int valueToInt(const ExprValue& value)
{
    switch (value.type) {
    case EXPR_REAL: return truncateToInt(value.real);
    case EXPR_STRING: {
        const char* t = value.text ? value.text : "";
        // The unsigned cast matters because isdigit is undefined for negative char values, which
        // characters above 127 can give.
        unsigned char first = static_cast<unsigned char>(*t);
        // "12 men" gives 12 and "-x" gives 0, while "men" and " 5", whose first character is a
        // blank, fall through to 1.
        if (isdigit(first) || first == '-' || first == '+') {
            // strtol keeps a long digit run inside the range (long is 32 bits here).
            return static_cast<int>(strtol(t, nullptr, 10));
        }
        return *t ? 1 : 0;
    }
    default: return value.integer;
    }
}
