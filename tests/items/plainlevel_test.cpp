// Levels that are plain numbers are taken without compiling them: the same values, the
// same costs and the same error state as evaluating them.
#include <gtest/gtest.h>

#include <string>

#include "itemfixture.h"
#include "items/itemvalue.h"
#include "items/numtext.h"
#include "items/valuecheck.h"
#include "lang/exprerror.h"
#include "support/dialogseam.h"

namespace {

// What evaluating the text gives: "<error>" or the type and the value.
std::string evaluated(SymbolTable* table, const char* text)
{
    ExprValue value{};
    if (parseExp(table, text, &value) != 0)
        return "<error>";
    std::string out = value.type == EXPR_INTEGER ? "integer " + std::to_string(value.integer)
                      : value.type == EXPR_REAL  ? "real " + std::to_string(value.real)
                                                 : "other";
    freeValue(value);
    return out;
}

}   // namespace

TEST(PlainLevels, OnlyDigitTextsAreTakenAndGiveWhatEvaluationGives)
{
    TestSheet t;
    struct Case {
        const char* text;
        bool plain;
    };
    const Case cases[] = {
        {"0", true},           {"7", true},   {"42", true},   {"0012", true}, {"123456789", true}, {"999999999", true},
        {"1234567890", false}, {"", false},   {"3.5", false}, {" 3", false},  {"3 ", false},       {"-3", false},
        {"+3", false},         {"3%", false}, {"1e3", false}, {"3a", false},  {"3\xBD", false},    {"x", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        int value = -1;
        ASSERT_EQ(plainIntegerText(c.text, &value), c.plain);
        if (c.plain) {
            EXPECT_EQ(evaluated(t.symbols(), c.text), "integer " + std::to_string(value));
        }
    }
    EXPECT_FALSE(plainIntegerText(nullptr, nullptr));
}

TEST(PlainLevels, ItemsSetWithEitherPathAgree)
{
    forgetAcceptedMessages();
    TestSheet t;
    SheetList* list = t.addList("Gear");
    t.define("base", "4");
    // Plain texts and texts that are evaluated, each with and without a cost formula.
    const char* levels[] = {"3", "0012", "999999999", "base", "3.5", "2+1"};
    for (const char* level : levels) {
        for (bool formula : {false, true}) {
            SCOPED_TRACE(std::string(level) + (formula ? " with a cost formula" : ""));
            Item* item = t.addItem(list, level);
            if (formula)
                setText(item->formula, "x*2");
            setText(item->level, level);
            setExprError(-5);   // a stale error that a successful evaluation clears
            ASSERT_EQ(setItemValue(t.sheet(), list, item, level, 1, 1), 1);
            EXPECT_EQ(lastExprError, 0);
            ExprValue expected{};
            ASSERT_EQ(parseExp(t.symbols(), level, &expected), 0);
            EXPECT_EQ(item->levelResult.type, expected.type);
            EXPECT_EQ(valueAsDouble(item->levelResult), valueAsDouble(expected));
            EXPECT_DOUBLE_EQ(item->cost, formula ? valueAsDouble(expected) * 2 : 0);
            freeValue(expected);
        }
    }
}
