#include "items/numtext.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/appglobals.h"
#include "lang/symtab.h"

std::string numberText(double x)
{
    if (x == 0)
        return "0";
    if (std::fabs(std::log10(std::fabs(x))) > 100)
        return "#Display Error";
    double i = std::trunc(x);
    double f = x - i;
    const double e = 1e-13;
    char buffer[160];
    if (appPreferences.useFractions) {
        std::string whole;
        if (i != 0) {
            snprintf(buffer, sizeof buffer, "%-1.0f", std::fabs(i));
            whole = buffer;
        }
        std::string sign = x < 0 ? "-" : "";
        double af = std::fabs(f);
        if (std::fabs(af - 0.5) <= e)
            return sign + whole + (char)189;
        if (std::fabs(af - 0.25) <= e)
            return sign + whole + (char)188;
        if (std::fabs(af - 0.75) <= e)
            return sign + whole + (char)190;
    }
    if (std::fabs(f) < e) {
        snprintf(buffer, sizeof buffer, "%-1.0f", i);
        return buffer;
    }
    snprintf(buffer, sizeof buffer, "%-9.7f", x);
    std::string s = buffer;
    size_t n = s.size();
    bool cut = false;
    while (n > 1 && (s[n - 1] == '0' || s[n - 1] == ' ')) {
        n--;
        cut = true;
    }
    if (cut && n > 1 && s[n - 1] == '.')
        n--;
    s.resize(n);
    return s;
}

std::string plainNumberText(double x)
{
    char buffer[400];
    if (x == 0)
        return "0";
    if (x >= -2147483647.0 && x <= 2147483647.0 && x == std::trunc(x)) {
        snprintf(buffer, sizeof buffer, "%ld", (long)x);
        return buffer;
    }
    if (std::fabs(x) >= 0.00001) {
        snprintf(buffer, sizeof buffer, "%10.8f", x);
        std::string s = buffer;
        while (!s.empty() && s.back() == '0')
            s.pop_back();
        size_t start = s.find_first_not_of(' ');
        return start == std::string::npos ? s : s.substr(start);
    }
    snprintf(buffer, sizeof buffer, "%18.16f", x);
    std::string s = buffer;
    size_t start = s.find_first_not_of(' ');
    return start == std::string::npos ? s : s.substr(start);
}

std::string valueText(const ExprValue& value)
{
    char buffer[160];
    switch (value.type) {
    case EXPR_INTEGER:
        snprintf(buffer, sizeof buffer, "%d", (int)value.integer);
        return buffer;
    case EXPR_REAL:
        return numberText(value.real);
    case EXPR_STRING:
        return value.text ? value.text : "";
    case EXPR_ARRAY:
        return value.array && value.array->name ? value.array->name : "";
    case EXPR_ITEM:
        snprintf(buffer, sizeof buffer, "*0x%X", (unsigned)(uintptr_t)value.item);
        return buffer;
    default:
        return "";
    }
}

double valueAsDouble(const ExprValue& value)
{
    switch (value.type) {
    case EXPR_REAL:
        return value.real;
    case EXPR_STRING:
        return value.text ? atof(value.text) : 0.0;
    default:
        return (double)value.integer;
    }
}

int valueAsInt(const ExprValue& value)
{
    switch (value.type) {
    case EXPR_REAL:
        return (int)value.real;
    case EXPR_STRING: {
        const char* t = value.text ? value.text : "";
        if ((*t >= '0' && *t <= '9') || *t == '-' || *t == '+')
            return atoi(t);
        return *t ? 1 : 0;
    }
    default:
        return value.integer;
    }
}
