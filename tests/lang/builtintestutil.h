// Helpers of the built-in function tests: an expression evaluated through parseExp and
// its value (or error code) as a short text, and tables of such cases.
#pragma once
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "lang/exprapi.h"
#include "lang/exprerror.h"
#include "lang/symtab.h"

// "i:3", "r:2.5" (%.15g), "s:text", "a:name" for an array reference, "e:-5" for a
// failure with its code.
inline std::string showExprValue(const ExprValue& v)
{
    char buf[64];
    switch (v.type) {
    case EXPR_INTEGER: snprintf(buf, sizeof buf, "i:%d", v.integer); return buf;
    case EXPR_REAL: snprintf(buf, sizeof buf, "r:%.15g", v.real); return buf;
    case EXPR_STRING: return std::string("s:") + (v.text ? v.text : "(null)");
    case EXPR_ARRAY: return std::string("a:") + (v.array && v.array->name ? v.array->name : "?");
    default: snprintf(buf, sizeof buf, "type %d", v.type); return buf;
    }
}

inline std::string evalExpr(SymbolTable* table, const char* text)
{
    ExprValue v = makeIntegerValue(0);
    if (parseExp(table, text, &v) != 0)
        return "e:" + std::to_string(lastExprError);
    EXPECT_EQ(lastExprError, 0) << text;
    return showExprValue(v);
}

// The integer an expression gives; fails the test for any other result.
inline int evalInteger(SymbolTable* table, const char* text)
{
    ExprValue v = makeIntegerValue(0);
    EXPECT_EQ(parseExp(table, text, &v), 0) << text;
    EXPECT_EQ(v.type, EXPR_INTEGER) << text;
    return v.type == EXPR_INTEGER ? v.integer : 0;
}

// The error text of the last failure.
inline std::string lastErrorText()
{
    char buf[256];
    getExprErrorText(buf, sizeof buf);
    return buf;
}

struct ExprCase {
    const char* text;
    const char* expected;
};

template <size_t N>
void runExprCases(SymbolTable* table, const ExprCase (&cases)[N])
{
    for (const ExprCase& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(evalExpr(table, c.text), c.expected);
    }
}
