// Evaluating the same text again reuses its compiled code only while the names in it
// still resolve alike: these evaluate one text before and after each kind of change and
// expect what a fresh compilation gives.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "lang/exprapi.h"
#include "lang/exprerror.h"
#include "lang/symtab.h"
#include "lang/valuetext.h"
#include "script/scripttestutil.h"
#include "services/numformat.h"

namespace {

struct Table {
    SymbolTable* t = newSymbolTable();
    ~Table() { freeSymbolTable(t); }
    Table() = default;
    Table(const Table&) = delete;
    Table& operator=(const Table&) = delete;
    operator SymbolTable*() const { return t; }
    SymbolTable* operator->() const { return t; }
};

// The text's value formatted, or "error N".
std::string eval(SymbolTable* table, const char* text)
{
    ExprValue v{};
    if (parseExp(table, text, &v) != 0)
        return "error " + std::to_string(lastExprError);
    if (v.type == EXPR_ARRAY)
        return "<array>";
    std::string out;
    formatValueString(v, out);
    return out;
}

void define(SymbolTable* table, const char* name, const char* expression)
{
    ASSERT_NE(defineVariable(table, name, expression, nullptr, nullptr, nullptr), nullptr) << name;
}

// A lookup hook whose answers the test changes between evaluations.
struct HookAnswer {
    bool answers = false;
    ExprValue value{};
};
HookAnswer hookN;
int hookLookup(const char* name, ExprValue* value)
{
    if (!hookN.answers || strcmp(name, "n") != 0)
        return 0;
    *value = hookN.value;
    return 1;
}

}   // namespace

TEST(ExprReuse, ValuesAndRedefinitionsAreSeen)
{
    Table table;
    define(table, "x", "5");
    EXPECT_EQ(eval(table, "x + 1"), "6");
    ASSERT_EQ(setVariableValue(table, findVariable(table, "x"), makeIntegerValue(9)), 0);
    EXPECT_EQ(eval(table, "x + 1"), "10");

    // A removed variable: the text now names a new placeholder.
    ASSERT_EQ(deleteVariable(table, findVariable(table, "x")), 1);
    EXPECT_EQ(eval(table, "x + 1"), "1");
    Variable* placeholder = findVariable(table, "x");
    ASSERT_NE(placeholder, nullptr);
    EXPECT_TRUE(placeholder->flags & VAR_PLACEHOLDER);

    // A function removed and defined again with another body.
    ASSERT_NE(defineFunction(table, "f(a)", "a * 2"), nullptr);
    EXPECT_EQ(eval(table, "f(3)"), "6");
    ASSERT_EQ(deleteVariable(table, findVariable(table, "f")), 1);
    ASSERT_NE(defineFunction(table, "f(a)", "a * 3"), nullptr);
    EXPECT_EQ(eval(table, "f(3)"), "9");
}

TEST(ExprReuse, APlaceholderThatBecomesAnArrayIsReadAsOne)
{
    Table table;
    EXPECT_EQ(eval(table, "v"), "0");
    ASSERT_NE(defineArray(table, "v[2]", "4, 5"), nullptr);
    EXPECT_EQ(eval(table, "v"), "<array>");
    EXPECT_EQ(eval(table, "v[2]"), "5");
}

TEST(ExprReuse, LocalTableShadowsAndStopsShadowing)
{
    Table table;
    Table locals;
    define(table, "x", "1");
    EXPECT_EQ(eval(table, "x * 10"), "10");
    define(locals, "x", "2");
    table->localTable = locals;
    EXPECT_EQ(eval(table, "x * 10"), "20");
    table->localTable = nullptr;
    EXPECT_EQ(eval(table, "x * 10"), "10");
    // A local table that lacks the name leaves the table's variable.
    Table other;
    define(other, "y", "3");
    table->localTable = other;
    EXPECT_EQ(eval(table, "x * 10"), "10");
    // The name added to that local table later.
    define(other, "x", "4");
    EXPECT_EQ(eval(table, "x * 10"), "40");
    table->localTable = nullptr;
}

TEST(ExprReuse, LookupHookAnswersAreAskedEachTime)
{
    Table table;
    define(table, "n", "100");
    setLookupCallback(table, hookLookup);
    struct Case {
        bool answers;
        ExprValue value;
        const char* expected;
    };
    static char textA[] = "abc";
    static char textB[] = "xyz";
    const Case cases[] = {
        {true, makeIntegerValue(3), "6"},  {true, makeIntegerValue(4), "8"},
        {true, makeRealValue(1.5), "3"},   {false, makeIntegerValue(0), "200"},   // not answered: the table's variable
        {true, makeIntegerValue(7), "14"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        hookN.answers = c.answers;
        hookN.value = c.value;
        EXPECT_EQ(eval(table, "n * 2"), c.expected);
    }
    const std::pair<ExprValue, const char*> texts[] = {
        {makeStringValue(textA), "abc!"},
        {makeStringValue(textA), "abc!"},
        {makeStringValue(textB), "xyz!"},
    };
    for (const auto& [value, expected] : texts) {
        SCOPED_TRACE(expected);
        hookN.answers = true;
        hookN.value = value;
        EXPECT_EQ(eval(table, "concat(n, \"!\")"), expected);
    }
    hookN = HookAnswer{};
    setLookupCallback(table, nullptr);
    EXPECT_EQ(eval(table, "n * 2"), "200");
}

TEST(ExprReuse, TablesKeepTheirOwnNames)
{
    for (int round = 0; round < 3; round++) {
        SCOPED_TRACE(round);
        // A table made after another was freed may lie at its address.
        Table table;
        define(table, "x", std::to_string(round).c_str());
        EXPECT_EQ(eval(table, "x + 100"), std::to_string(round + 100));
    }
    Table a;
    Table b;
    define(a, "x", "1");
    define(b, "x", "2");
    EXPECT_EQ(eval(a, "x"), "1");
    EXPECT_EQ(eval(b, "x"), "2");
    EXPECT_EQ(eval(a, "x"), "1");
}

TEST(ExprReuse, ErrorsStayTheSame)
{
    Table table;
    for (int i = 0; i < 2; i++) {
        SCOPED_TRACE(i);
        EXPECT_EQ(eval(table, "1 +"), "error -5");
        EXPECT_EQ(eval(table, "\"open"), "error -10");
    }
    // A run that fails reports the same code each time.
    define(table, "s", "\"text\"");
    std::string first = eval(table, "s[1]");
    EXPECT_EQ(first.rfind("error", 0), 0u);
    EXPECT_EQ(eval(table, "s[1]"), first);
}

// Scripts: subroutines bind their arguments anew at every call, and a text met both
// inside and outside a call means the locals inside and the script's names outside.
TEST(ExprReuse, ScriptCallsFromDifferentScopes)
{
    ScriptSheet sheet;
    const char* script =
        "x = 1000; total = 0; outside = 0;\r\n"
        "sub twice(x) {\r\n"
        "  var y = x + 1;\r\n"
        "  inside = x + 1;\r\n"
        "  return y * 2;\r\n"
        "}\r\n"
        "sub outer(x) {\r\n"
        "  inner = twice(x + 1);\r\n"
        "  return inner;\r\n"
        "}\r\n"
        "i = 1;\r\n"
        "while (i <= 5)\r\n"
        "  t = twice(i);\r\n"
        "  total = total + t;\r\n"
        "  outside = x + 1;\r\n"
        "  i = i + 1;\r\n"
        "endwhile\r\n"
        "last = outer(10);\r\n";
    ASSERT_EQ(runText(sheet, script), 1);
    // twice(i) = 2 * (i + 1) for i = 1..5: 4 + 6 + 8 + 10 + 12.
    EXPECT_EQ(scriptVariable(sheet, "total"), "40");
    EXPECT_EQ(scriptVariable(sheet, "outside"), "1001");
    EXPECT_EQ(scriptVariable(sheet, "inside"), "12");
    EXPECT_EQ(scriptVariable(sheet, "last"), "24");
    EXPECT_EQ(scriptVariable(sheet, "y"), "<none>");
    // Run again on the same sheet: the same texts with the definitions kept.
    ASSERT_EQ(runText(sheet, "x = 5; r = twice(x); o = x + 1;"), 1);
    EXPECT_EQ(scriptVariable(sheet, "r"), "12");
    EXPECT_EQ(scriptVariable(sheet, "o"), "6");
}

TEST(ExprReuse, ScriptLocalArraysAndRefusedRecursion)
{
    ScriptSheet sheet;
    const char* script =
        "sub pick(n) {\r\n"
        "  array a[3] = 10, 20, 30;\r\n"
        "  return a[n];\r\n"
        "}\r\n"
        "s = 0; i = 1;\r\n"
        "while (i <= 3)\r\n"
        "  p = pick(i);\r\n"
        "  s = s + p;\r\n"
        "  i = i + 1;\r\n"
        "endwhile\r\n";
    ASSERT_EQ(runText(sheet, script), 1);
    EXPECT_EQ(scriptVariable(sheet, "s"), "60");

    ScriptSheet again;
    DialogSeam seam;
    seam.expectMessage("Recursive subroutine call: down.").press(IDOK);
    const char* recursive =
        "sub down(n) {\r\n"
        "  if (n > 0)\r\n"
        "    down(n - 1);\r\n"
        "  endif\r\n"
        "}\r\n"
        "down(0); down(0); down(2);\r\n";
    EXPECT_EQ(runText(again, recursive), 0);
}

namespace {

SymbolTable* nestedTable = nullptr;
int nestedN = 0;
std::vector<std::string> nestedResults;

// Answers n, evaluating the same text in the same table first (once deep).
int nestedLookup(const char* name, ExprValue* value)
{
    if (strcmp(name, "n") != 0)
        return 0;
    static int depth = 0;
    if (depth == 0) {
        depth++;
        nestedResults.push_back(eval(nestedTable, "n * 2"));
        depth--;
    }
    *value = makeIntegerValue(nestedN);
    return 1;
}

}   // namespace

TEST(ExprReuse, AHookThatEvaluatesTheSameTextItself)
{
    Table table;
    nestedTable = table;
    setLookupCallback(table, nestedLookup);
    for (int n : {3, 3, 5, 8}) {
        SCOPED_TRACE(n);
        nestedN = n;
        nestedResults.clear();
        EXPECT_EQ(eval(table, "n * 2"), std::to_string(2 * n));
        ASSERT_FALSE(nestedResults.empty());
        for (const std::string& inner : nestedResults)
            EXPECT_EQ(inner, std::to_string(2 * n));
    }
    setLookupCallback(table, nullptr);
    nestedTable = nullptr;
}

namespace {

std::string evalKept(SymbolTable* table, const char* text, ExprCodeHandle& handle)
{
    ExprValue v{};
    if (parseExpKept(table, text, handle, &v) != 0)
        return "error " + std::to_string(lastExprError);
    if (v.type == EXPR_ARRAY)
        return "<array>";
    std::string out;
    formatValueString(v, out);
    return out;
}

TEST(ExprReuse, AHandleGivesWhatTheTextGivesThroughEveryChange)
{
    Table table;
    define(table, "a", "2");
    ExprCodeHandle handle;
    const char* text = "a * 10 + b + n";
    // Each step changes what the names of the text mean; after each, the handle must give
    // the value and the text itself must agree.
    const std::vector<std::function<void()>> steps = {
        [] {},
        [&] { define(table, "b", "5"); },
        [&] { setVariableExpression(table, findVariable(table, "a"), "7"); },
        [&] { deleteVariable(table, findVariable(table, "b")); },
        [&] { ASSERT_NE(defineFunction(table, "b(x)", "x + 1"), nullptr); },
        [&] {
            deleteVariable(table, findVariable(table, "b"));
            define(table, "b", "3");
        },
        // A lookup hook installed after the code was kept answers for n.
        [&] {
            hookN.answers = true;
            hookN.value = makeIntegerValue(100);
            setLookupCallback(table, hookLookup);
        },
        [&] { hookN.value = makeIntegerValue(200); },
        [&] {
            setLookupCallback(table, nullptr);
            hookN.answers = false;
        },
    };
    const char* expected[] = {"20", "25", "75", "70", "error -5", "73", "173", "273", "73"};
    ASSERT_EQ(steps.size(), std::size(expected));
    for (size_t i = 0; i < steps.size(); i++) {
        SCOPED_TRACE("step " + std::to_string(i));
        steps[i]();
        std::string kept = evalKept(table, text, handle);
        EXPECT_EQ(kept, expected[i]);
        EXPECT_EQ(kept, eval(table, text));
        EXPECT_EQ(evalKept(table, text, handle), kept);
    }
}

TEST(ExprReuse, AHandleWhoseSlotWentToAnotherTextFindsItsOwnCode)
{
    Table table;
    define(table, "a", "3");
    ExprCodeHandle handle;
    EXPECT_EQ(evalKept(table, "a + 1", handle), "4");
    // Enough other texts that every slot of the kept code is filled again.
    for (int i = 0; i < 4000; i++) {
        std::string other = "a + " + std::to_string(i + 2);
        ASSERT_EQ(eval(table, other.c_str()), std::to_string(i + 5));
    }
    EXPECT_EQ(evalKept(table, "a + 1", handle), "4");
    // And the same handle with another table holds nothing of the first.
    Table second;
    define(second, "a", "30");
    EXPECT_EQ(evalKept(second, "a + 1", handle), "31");
    EXPECT_EQ(evalKept(table, "a + 1", handle), "4");
}

}   // namespace

namespace {

int hookAsks = 0;
int countingLookup(const char* name, ExprValue* value)
{
    hookAsks++;
    return hookLookup(name, value);
}

}   // namespace

TEST(ExprReuse, AHandleAsksTheHookAsOftenAsTheText)
{
    // Through a handle and through the text, the hook is asked the same number of times
    // at every evaluation: once per name while the kept code holds, and again for the
    // new compilation once an answer no longer fits it.
    struct Step {
        bool answers;
        ExprValue value;
        const char* expected;
    };
    const Step steps[] = {
        {true, makeIntegerValue(3), "13"},  {true, makeIntegerValue(4), "14"}, {false, makeIntegerValue(0), "60"},
        {false, makeIntegerValue(0), "60"}, {true, makeRealValue(2.0), "12"},  {true, makeIntegerValue(9), "19"},
        {true, makeIntegerValue(9), "19"},
    };
    std::vector<int> asked[2];
    for (int way = 0; way < 2; way++) {
        Table table;
        define(table, "n", "50");
        define(table, "a", "10");
        setLookupCallback(table, countingLookup);
        ExprCodeHandle handle;
        for (const Step& step : steps) {
            SCOPED_TRACE(std::string(way ? "text " : "handle ") + step.expected);
            hookN.answers = step.answers;
            hookN.value = step.value;
            hookAsks = 0;
            EXPECT_EQ(way ? eval(table, "a + n") : evalKept(table, "a + n", handle), step.expected);
            asked[way].push_back(hookAsks);
        }
        setLookupCallback(table, nullptr);
    }
    hookN = HookAnswer{};
    EXPECT_EQ(asked[0], asked[1]);
}
