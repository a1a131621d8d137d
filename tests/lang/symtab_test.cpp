/*
 * Exercises the expression symbol table from outside: it builds tables of variables, arrays and
 * functions from text, changes them, and checks the resulting values, flags, error codes and
 * callback calls. Most tests create a table that frees itself at scope end, define names through
 * small helpers that report the error text on failure, and then set or delete something to see
 * what is recomputed. A failed call is judged by its return value together with the shared last
 * error code and its text, so those are read before the next table call. Tests of recomputation
 * attach a log to the change callbacks; since a definition already runs its callback, the log is
 * cleared before the change being measured. Later tests cover callbacks that alter the table while
 * it is recomputing, the reuse of freed records, and two ways of setting a value that must end in
 * the same state.
 */
#include <gtest/gtest.h>

#include <windows.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "lang/exprerror.h"
#include "lang/exprvalue.h"
#include "lang/symtab.h"
#include "support/dialogseam.h"

namespace {

// A fresh table for one test, freed at its end.
struct Table {
    // Each Table owns the table it creates here, so hand it on through the conversion below and
    // not by copying, which would leave two owners of one pointer.
    SymbolTable* t = newSymbolTable();
    ~Table() { freeSymbolTable(t); }
    operator SymbolTable*() const { return t; }
};

// Formats the last error into a local buffer and returns it as a string, so the result stays valid
// after later errors. The text belongs to whichever call failed last, so ask for it right after
// the failure.
std::string errorText()
{
    char buffer[256];
    getExprErrorText(buffer, sizeof buffer);
    return buffer;
}

// The value of a scalar as a number (integer or real).
double number(const Variable* v) { return v->value.type == EXPR_REAL ? v->value.real : v->value.integer; }

// Defines a variable without a callback. The check is not fatal: on failure the test goes on and
// null comes back, so callers that dereference the result assert it first.
Variable* define(SymbolTable* t, const char* name, const char* expression)
{
    Variable* v = defineVariable(t, name, expression, nullptr, nullptr, nullptr);
    // The streamed message is evaluated only when the check fails, so errorText() then still
    // describes this definition.
    EXPECT_NE(v, nullptr) << name << " = " << expression << ": " << errorText();
    return v;
}

// Records every recomputation that reaches a variable's change callback, in order.
struct RecomputeLog {
    // Holds one entry per callback call, so a variable recomputed twice appears twice.
    std::vector<std::string> order;
    // Static, so that its address fits the table's callback type; the log itself travels in the
    // data pointer given at registration.
    static int record(Variable* v, void* data)
    {
        static_cast<RecomputeLog*>(data)->order.push_back(v->name);
        return 0;
    }
    int count(const std::string& name) const
    {
        int n = 0;
        for (auto& s : order)
            n += s == name;
        return n;
    }
    // Finds the first entry only. An absent name gives -1, which would pass a "comes before"
    // comparison, so the tests that compare positions also check counts or the log's size.
    int position(const std::string& name) const
    {
        for (size_t i = 0; i < order.size(); i++)
            if (order[i] == name)
                return static_cast<int>(i);
        return -1;
    }
};

// Like define, but routes the variable's callback into the log. The definition itself already adds
// an entry, because a new variable's callback runs once its first value is computed.
Variable* defineLogged(SymbolTable* t, RecomputeLog& log, const std::string& name, const std::string& expression)
{
    Variable* v = defineVariable(t, name.c_str(), expression.c_str(), &RecomputeLog::record, &log, nullptr);
    EXPECT_NE(v, nullptr) << name << " = " << expression << ": " << errorText();
    return v;
}

// An element as text: integers plain, reals with %g, texts quoted.
std::string elementText(const ExprValue& e)
{
    char buffer[64];
    switch (e.type) {
    case EXPR_INTEGER: snprintf(buffer, sizeof buffer, "%d", e.integer); return buffer;
    case EXPR_REAL: snprintf(buffer, sizeof buffer, "%g", e.real); return buffer;
    case EXPR_STRING: return std::string("'") + e.text + "'";
    // Any other type shows as "?", which matches no expected text and so fails the comparison
    // instead of reading the wrong member of the value.
    default: return "?";
    }
}

// Tables ---------------------------------------------------------------------------------

TEST(SymbolTable, SlotsStaySortedWithoutCaseAndGrowByAQuarter)
{
    Table t;
    EXPECT_EQ(t.t->capacity, 100);
    std::vector<int> capacities;
    // 37 and 300 share no factor, so (i * 37) % 300 gives each number from 0 to 299 exactly once:
    // 0, 37, 74 and so on. No name repeats, and every addition has to succeed.
    for (int i = 0; i < 300; i++) {
        char name[16];
        // A scrambled order with mixed case.
        snprintf(name, sizeof name, (i % 2) ? "Var%03d" : "var%03d", (i * 37) % 300);
        ASSERT_NE(addVariable(t, name), nullptr) << name;
        // Keeps a capacity only when it differs from the last one seen, which leaves the growth
        // steps without their repeats.
        if (capacities.empty() || capacities.back() != t.t->capacity)
            capacities.push_back(t.t->capacity);
    }
    // Each step adds a quarter rounded down: 100 + 25 = 125, 125 + 31 = 156, 156 + 39 = 195, 195 +
    // 48 = 243, 243 + 60 = 303. The last one is the first to hold all 300 names.
    EXPECT_EQ(capacities, (std::vector<int>{100, 125, 156, 195, 243, 303}));
    ASSERT_EQ(t.t->count, 300);
    // Strictly less, so this rules out names that are equal apart from case as well as wrong
    // order.
    for (int i = 1; i < t.t->count; i++)
        EXPECT_LT(lstrcmpiA(t.t->slots[i - 1]->name, t.t->slots[i]->name), 0) << i;

    int slot = -1;
    EXPECT_TRUE(findVariableSlot(t, "VAR150", &slot));
    // The stored spelling comes back, not the one searched for. An even number comes from an even
    // i, hence the lower-case "var150".
    EXPECT_STREQ(t.t->slots[slot]->name, "var150");
    // On a miss the slot is where the name would have to be inserted: 0 before everything, and
    // 300, equal to the count, after everything.
    EXPECT_FALSE(findVariableSlot(t, "var150a", &slot));
    EXPECT_EQ(slot, 151);   // after var150
    EXPECT_FALSE(findVariableSlot(t, "a", &slot));
    EXPECT_EQ(slot, 0);
    EXPECT_FALSE(findVariableSlot(t, "zz", &slot));
    EXPECT_EQ(slot, 300);
}

TEST(SymbolTable, AddingAnExistingNameFailsWithoutAnErrorCode)
{
    Table t;
    ASSERT_NE(addVariable(t, "Gold"), nullptr);
    // Clearing the code first makes the later zero mean that addVariable left it alone. The caller
    // learns of a duplicate from the null return only.
    setExprError(0);
    EXPECT_EQ(addVariable(t, "GOLD"), nullptr);
    EXPECT_EQ(lastExprError, 0);
    EXPECT_EQ(t.t->count, 1);
}

TEST(SymbolTable, LocalTableIsSearchedFirstAndOnlyOneLevel)
{
    // The three tables are destroyed in reverse order, deeper first and outer last, which matters
    // for the links set below.
    Table outer, local, deeper;
    Variable* outerX = addVariable(outer, "x");
    Variable* outerY = addVariable(outer, "y");
    Variable* localX = addVariable(local, "x");
    addVariable(deeper, "y");
    // Chains outer to local to deeper. The y in deeper is the bait: finding it from outer would
    // mean that the search went down two levels.
    outer.t->localTable = local;
    local.t->localTable = deeper;
    EXPECT_EQ(findVariable(outer, "X"), localX);
    EXPECT_EQ(findVariable(outer, "y"), outerY);   // the local table's own local is not consulted
    EXPECT_EQ(findVariable(outer, "z"), nullptr);
    // Unlinking brings the outer x back into view. It also keeps outer from pointing at a local
    // table that has already been freed when outer's own turn comes.
    outer.t->localTable = nullptr;
    local.t->localTable = nullptr;
    EXPECT_EQ(findVariable(outer, "x"), outerX);
}

// The test compares only the addresses of these two callbacks; their results play no part.
int lookupA(const char*, ExprValue*) { return 0; }
int lookupB(const char*, ExprValue*) { return 1; }

TEST(SymbolTable, LookupCallbackReturnsThePreviousOne)
{
    Table t;
    EXPECT_EQ(setLookupCallback(t, lookupA), nullptr);
    EXPECT_EQ(setLookupCallback(t, lookupB), &lookupA);
    EXPECT_EQ(setLookupCallback(t, nullptr), &lookupB);
    // A null table is accepted and reports no previous callback.
    EXPECT_EQ(setLookupCallback(nullptr, lookupA), nullptr);
}

// Scalars ------------------------------------------------------------------------------------

TEST(SymbolTable, DefiningTwiceFailsAndNamesIgnoreCase)
{
    Table t;
    Variable* x = define(t, "x", "2 + 3");
    ASSERT_NE(x, nullptr);
    EXPECT_EQ(x->value.integer, 5);
    EXPECT_TRUE(x->flags & VAR_VALID);
    EXPECT_EQ(defineVariable(t, "X", "1", nullptr, nullptr, nullptr), nullptr);
    // Code -2 is the redefinition error. Its text quotes the name as the second call wrote it,
    // "X", while the record keeps the first spelling.
    EXPECT_EQ(lastExprError, -2);
    EXPECT_EQ(errorText(), "Variable redefined X");
    EXPECT_EQ(findVariable(t, "X"), x);
}

// The check ignores case and applies to variables, arrays and functions alike. The message carries
// the name as typed, without the bracket or argument list, and the final count of 0 shows that a
// refused name leaves no record behind.
TEST(SymbolTable, ReservedWordsAreRefused)
{
    Table t;
    for (const char* name : {"max", "IF", "and", "EndWhile"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(defineVariable(t, name, "1", nullptr, nullptr, nullptr), nullptr);
        EXPECT_EQ(lastExprError, -33);
        EXPECT_EQ(errorText(), std::string("Name is a reserved word: ") + name);
    }
    EXPECT_EQ(defineArray(t, "max[2]", "1, 2"), nullptr);
    EXPECT_EQ(errorText(), "Name is a reserved word: max");
    EXPECT_EQ(defineArray(t, "if[2]", "1, 2"), nullptr);
    EXPECT_EQ(errorText(), "Name is a reserved word: if");
    EXPECT_EQ(defineFunction(t, "abs(a)", "a"), nullptr);
    EXPECT_EQ(errorText(), "Name is a reserved word: abs");
    EXPECT_EQ(t.t->count, 0);
}

// A name of 70 characters is cut to 64 and not refused, so the variable is then found under its
// first 64 characters.
TEST(SymbolTable, LongNamesKeepTheirFirst64Characters)
{
    Table t;
    std::string name(70, 'k');
    Variable* v = define(t, name.c_str(), "1");
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(strlen(v->name), 64u);
    EXPECT_EQ(findVariable(t, name.substr(0, 64).c_str()), v);
}

// A lone literal is stored as a value with no code and marked constant. The expression "c" is not
// constant even though c is, because it must be evaluated again whenever c changes.
TEST(SymbolTable, ConstantExpressionKeepsNoCode)
{
    Table t;
    Variable* c = define(t, "c", "'text'");
    Variable* e = define(t, "e", "c");
    ASSERT_TRUE(c && e);
    EXPECT_TRUE(c->flags & VAR_CONSTANT);
    EXPECT_EQ(c->code, nullptr);
    ASSERT_EQ(c->value.type, EXPR_STRING);
    EXPECT_STREQ(c->value.text, "text");
    EXPECT_FALSE(e->flags & VAR_CONSTANT);
    EXPECT_NE(e->code, nullptr);
}

TEST(SymbolTable, UndefinedNameBecomesAPlaceholderThatAlaterDefineTakesOver)
{
    Table t;
    Variable* x = define(t, "x", "y + 1");
    ASSERT_NE(x, nullptr);
    // Defining x created y. As a placeholder it counts as 0, so x is 0 + 1 = 1.
    Variable* y = findVariable(t, "y");
    ASSERT_NE(y, nullptr);
    EXPECT_TRUE(y->flags & VAR_PLACEHOLDER);
    EXPECT_DOUBLE_EQ(number(x), 1.0);
    // The definition has to fill the existing record and not make a second one, since x already
    // depends on that record. With y at 5, x follows to 6 without being touched.
    ASSERT_EQ(define(t, "Y", "5"), y);
    EXPECT_FALSE(y->flags & VAR_PLACEHOLDER);
    EXPECT_DOUBLE_EQ(number(x), 6.0);
}

TEST(SymbolTable, RecursiveDefinitionsAreRefused)
{
    Table t;
    EXPECT_EQ(defineVariable(t, "x", "x + 1", nullptr, nullptr, nullptr), nullptr);
    EXPECT_EQ(lastExprError, -4);
    EXPECT_EQ(errorText(), "Variable recursively defined");

    // Sets up the chain c reads b, b reads a, so that any expression for a that reads c closes a
    // loop.
    ASSERT_NE(define(t, "b", "a * 2"), nullptr);   // a is a placeholder
    ASSERT_NE(define(t, "c", "b - 1"), nullptr);
    EXPECT_EQ(defineVariable(t, "a", "c + 1", nullptr, nullptr, nullptr), nullptr);
    EXPECT_EQ(lastExprError, -4);
    Variable* a = findVariable(t, "a");
    // The refused definition leaves a in the table, because b still refers to it.
    ASSERT_NE(a, nullptr);
    // A tilde reads the value as well as the adjustment, so it counts as recursion just as a plain
    // reference does.
    EXPECT_EQ(setVariableExpression(t, a, "~c"), -1);
    EXPECT_EQ(lastExprError, -4);
    // An ampersand reads only the adjustment: no recursion.
    EXPECT_EQ(setVariableExpression(t, a, "&c + 3"), 0);
    // c has no adjustment, so a is 0 + 3 = 3, b is 3 * 2 = 6 and c is 6 - 1 = 5.
    EXPECT_DOUBLE_EQ(number(findVariable(t, "c")), 5.0);
}

// A definition that fails to parse returns null yet keeps its record, as a scalar without the
// valid flag. It can be given a good expression later, and from then on a bad expression returns
// -1 and changes nothing.
TEST(SymbolTable, FailedExpressionLeavesAnUndefinedScalar)
{
    Table t;
    EXPECT_EQ(defineVariable(t, "u", "(1 +", nullptr, nullptr, nullptr), nullptr);
    EXPECT_EQ(lastExprError, -8);
    Variable* u = findVariable(t, "u");
    ASSERT_NE(u, nullptr);
    EXPECT_EQ(u->kind, VAR_SCALAR);
    EXPECT_FALSE(u->flags & VAR_VALID);
    // A failing new expression keeps the old one.
    ASSERT_EQ(setVariableExpression(t, u, "4"), 0);
    EXPECT_EQ(setVariableExpression(t, u, "1 2"), -1);
    EXPECT_EQ(u->value.integer, 4);
}

// Follows a text value through a set, a dependent and a read. Setting makes a copy, so the caller
// keeps its buffer; reading hands out the variable's own pointer, which the reader must not free.
TEST(SymbolTable, SetValueCopiesAndRecomputesDependents)
{
    Table t;
    Variable* base = define(t, "base", "1");
    // The dependent is defined while base is a number and must change its type to text along with
    // it.
    Variable* label = define(t, "label", "base");
    ASSERT_TRUE(base && label);
    char text[] = "Longsword";
    ASSERT_EQ(setVariableValue(t, base, makeStringValue(text)), 0);
    ASSERT_EQ(base->value.type, EXPR_STRING);
    EXPECT_NE(base->value.text, text);
    EXPECT_STREQ(label->value.text, "Longsword");
    EXPECT_TRUE(base->flags & VAR_CONSTANT);

    ExprValue read{};
    ASSERT_EQ(getVariableValue(base, &read), 0);
    EXPECT_EQ(read.text, base->value.text);   // a plain copy shares the text

    // Its own value given back to it.
    ASSERT_EQ(setVariableValue(t, base, base->value), 0);
    // Here the value passed in points at the very text the variable is about to replace, so the
    // old text has to live until the new copy is made.
    EXPECT_STREQ(base->value.text, "Longsword");
}

// Each of these operations checks the kind first and returns -1 for an array, instead of treating
// its elements as a single value.
TEST(SymbolTable, ScalarOnlyOperationsRefuseOtherKinds)
{
    Table t;
    Variable* a = defineArray(t, "a[2]", "1, 2");
    ASSERT_NE(a, nullptr);
    ExprValue v = makeIntegerValue(1);
    EXPECT_EQ(setVariableValue(t, a, v), -1);
    EXPECT_EQ(setVariableExpression(t, a, "1"), -1);
    EXPECT_EQ(getVariableValue(a, &v), -1);
    EXPECT_EQ(setVariableCallback(a, nullptr, nullptr), -1);
    EXPECT_EQ(setVariableItem(a, nullptr), -1);
}

TEST(SymbolTable, AdjustmentIsReadByTildeAndAmpersand)
{
    Table t;
    Variable* x = define(t, "x", "5");
    Variable* less = define(t, "less", "~x");
    Variable* adj = define(t, "adj", "&x");
    ASSERT_TRUE(x && less && adj);
    // With the adjustment at 2, ~x gives the value less the adjustment, 5 - 2 = 3, and &x gives
    // the adjustment alone. Both dependents must be recomputed although the value of x itself did
    // not change.
    ASSERT_EQ(setVariableAdjustment(t, x, 2.0), 0);
    EXPECT_TRUE(x->flags & VAR_ADJUSTED);
    // The difference comes back as an integer even though the adjustment is a double, while &x
    // stays real.
    EXPECT_EQ(less->value.type, EXPR_INTEGER);
    EXPECT_EQ(less->value.integer, 3);
    EXPECT_EQ(adj->value.type, EXPR_REAL);
    EXPECT_EQ(adj->value.real, 2.0);
    // Starts at a value that neither call should leave, so an output that was not written shows
    // up.
    double out = -1;
    EXPECT_EQ(getVariableAdjustment(x, &out), 0);
    EXPECT_EQ(out, 2.0);
    // A null variable is no error here: the call succeeds and reports an adjustment of 0.
    EXPECT_EQ(getVariableAdjustment(nullptr, &out), 0);
    EXPECT_EQ(out, 0.0);
}

TEST(SymbolTable, NameAndCallbackAccessors)
{
    Table t;
    RecomputeLog log;
    Variable* v = define(t, "Strength", "10");
    ASSERT_NE(v, nullptr);
    // Room for four characters and the terminator, so "Strength" is cut to "Stre" and still ends
    // properly.
    char small[5];
    getVariableName(v, small, sizeof small);
    EXPECT_STREQ(small, "Stre");
    ASSERT_EQ(setVariableCallback(v, &RecomputeLog::record, &log), 0);
    VariableCallback cb = nullptr;
    void* data = nullptr;
    ASSERT_EQ(getVariableCallback(v, &cb, &data), 0);
    EXPECT_EQ(cb, &RecomputeLog::record);
    EXPECT_EQ(data, &log);
    ASSERT_EQ(setVariableExpression(t, v, "12"), 0);
    // Exactly one entry: attaching the callback did not call it, the new expression did.
    EXPECT_EQ(log.order, std::vector<std::string>{"Strength"});
}

// Deleting -------------------------------------------------------------------------------------

TEST(SymbolTable, DeleteRemovesAVariableNobodyUses)
{
    Table t;
    Variable* x = define(t, "x", "3");
    ASSERT_NE(x, nullptr);
    EXPECT_EQ(deleteVariable(t, x), 1);
    EXPECT_EQ(findVariable(t, "x"), nullptr);
    EXPECT_EQ(t.t->count, 0);
}

// Deleting a variable that others read returns 1, like a real removal, but the record stays
// because y depends on it. With x at 0, y drops from 7 to 0 * 2 + 1 = 1, and a new definition of
// 10 lifts it to 21.
TEST(SymbolTable, DeletedScalarWithDependentsStaysAPlaceholderOfZero)
{
    Table t;
    RecomputeLog log;
    Variable* x = define(t, "x", "3");
    Variable* y = defineLogged(t, log, "y", "x * 2 + 1");
    ASSERT_TRUE(x && y);
    log.order.clear();
    EXPECT_EQ(deleteVariable(t, x), 1);
    EXPECT_EQ(findVariable(t, "x"), x);
    EXPECT_TRUE(x->flags & VAR_PLACEHOLDER);
    EXPECT_EQ(x->value.integer, 0);
    EXPECT_DOUBLE_EQ(number(y), 1.0);
    // One deletion means one recomputation of the dependent, not one for clearing the value and
    // another for changing the flags.
    EXPECT_EQ(log.count("y"), 1);
    // And it can be defined again.
    EXPECT_EQ(define(t, "x", "10"), x);
    EXPECT_DOUBLE_EQ(number(y), 21.0);
}

TEST(SymbolTable, DeletedFunctionWithDependentsReturnsZero)
{
    Table t;
    Variable* f = defineFunction(t, "f(a, b)", "a * b + 1");
    ASSERT_NE(f, nullptr) << errorText();
    // g is 2 * 3 + 1 = 7. The function name is matched without case, so F counts as a redefinition
    // even with a different argument list.
    EXPECT_EQ(f->argCount, 2);
    Variable* g = define(t, "g", "f(2, 3)");
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->value.integer, 7);
    EXPECT_EQ(defineFunction(t, "F(x)", "x"), nullptr);
    EXPECT_EQ(errorText(), "Variable redefined F");

    EXPECT_EQ(deleteVariable(t, f), 1);
    EXPECT_EQ(findVariable(t, "f"), f);
    EXPECT_TRUE(f->flags & VAR_PLACEHOLDER);
    // The emptied function declares one argument, yet the call in g still passes two. It has to
    // evaluate to 0 all the same, without g being compiled again.
    EXPECT_EQ(f->argCount, 1);
    EXPECT_DOUBLE_EQ(number(g), 0.0);

    ASSERT_NE(defineFunction(t, "f(a, b)", "a - b"), nullptr) << errorText();
    // The new body reaches g through the kept record: 2 - 3 = -1.
    EXPECT_DOUBLE_EQ(number(g), -1.0);
}

// Nothing reads x here, so the adjustment alone is what keeps the record. Removing it would lose
// the 1.5 that the next definition of x is expected to find.
TEST(SymbolTable, DeletedAdjustedVariableStaysAsPlaceholder)
{
    Table t;
    Variable* x = define(t, "x", "3");
    ASSERT_NE(x, nullptr);
    ASSERT_EQ(setVariableAdjustment(t, x, 1.5), 0);
    EXPECT_EQ(deleteVariable(t, x), 1);
    EXPECT_EQ(findVariable(t, "x"), x);
    EXPECT_TRUE(x->flags & VAR_PLACEHOLDER);
    // Defined again, the adjustment survives.
    ASSERT_EQ(define(t, "x", "4"), x);
    EXPECT_EQ(x->adjustment, 1.5);
}

// Deletion looks the variable up by name and then compares the record in the slot with the one
// passed in. A different record under the same name is reported and left in place.
TEST(SymbolTable, DeletingAForeignRecordIsRefused)
{
    Table t, other;
    Variable* mine = addVariable(t, "same");
    Variable* theirs = addVariable(other, "same");
    ASSERT_TRUE(mine && theirs);
    DialogSeam seam;
    // The expected message and its answer have to be set before the deletion, which shows it while
    // running.
    seam.expectMessage("Variable found in slot is different from one being deleted: same.").press(IDOK);
    EXPECT_EQ(deleteVariable(t, theirs), 0);
    EXPECT_EQ(findVariable(t, "same"), mine);
    Variable* lonely = addVariable(other, "lonely");
    // The table has no such name at all, so the call returns 0 and no message is expected.
    EXPECT_EQ(deleteVariable(t, lonely), 0);
}

TEST(SymbolTable, DeleteInsideItsOwnCallbackIsSafe)
{
    Table t;
    // The callbacks are lambdas without captures, since only those convert to a plain function
    // pointer. What they need to reach goes through the data pointer in this struct.
    struct Ctx {
        SymbolTable* table;
        int calls = 0;
    } ctx{t};
    auto selfDelete = [](Variable* v, void* data) -> int {
        auto* c = static_cast<Ctx*>(data);
        c->calls++;
        // After this call v may no longer be used, neither here nor by the definition that is
        // still running the callback.
        deleteVariable(c->table, v);
        return 0;
    };
    // The define reports no variable: its callback removed it.
    EXPECT_EQ(defineVariable(t, "temp", "1", selfDelete, &ctx, nullptr), nullptr);
    // One call: the deletion does not run the callback of the variable being removed a second
    // time.
    EXPECT_EQ(ctx.calls, 1);
    EXPECT_EQ(findVariable(t, "temp"), nullptr);
}

// Arrays -----------------------------------------------------------------------------------------

TEST(SymbolTable, ArrayDefinitionsTable)
{
    // Covers headers and element lists together. A fixed size pads missing elements with 0 and
    // refuses surplus ones, empty brackets take their size from the list, and a size of 0 does not
    // look at the list at all. Code -11 stands for a bad header or too many elements, -31 for an
    // element that is not a literal, with its number counted from 1, and -33 for a missing name.
    struct Case {
        const char* header;
        const char* elements;
        int error;                         // 0: defined
        std::vector<std::string> values;   // element texts when defined
        const char* text;                  // error text when refused
    } cases[] = {
        {"a[3]", "1, 2", 0, {"1", "2", "0"}, nullptr},
        {"a[3]", "1, 2, 3", 0, {"1", "2", "3"}, nullptr},
        {"a[3]", "1, 2, 3, 4", -11, {}, "Error in array definition"},
        {"a[]", "'x', -2.5", 0, {"'x'", "-2.5"}, nullptr},
        {"a[ ]", "+4, -'t', \"q\"", 0, {"4", "'t'", "'q'"}, nullptr},
        {"a[]", "'line\\nbreak'", 0, {"'line\r\nbreak'"}, nullptr},
        {"a[]", "50%, \xBD, 7", 0, {"0.5", "0.5", "7"}, nullptr},
        {"a[0]", "whatever", 0, {}, nullptr},
        {"a[4]", "1, b, 3", -31, {}, "Error in array a, element 2"},
        {"a[]", "1, 2 + 3", -31, {}, "Error in array a, element 2"},
        {"a[]", "", -31, {}, "Error in array a, element 1"},
        {"a[]", "1, 2,", -31, {}, "Error in array a, element 3"},
        {"a[2]", "'open", -31, {}, "Error in array a, element 1"},
        {"a(3)", "1", -11, {}, nullptr},
        {"a[-1]", "1", -11, {}, nullptr},
        {"a[2", "1", -11, {}, nullptr},
        {"a", "1", -11, {}, nullptr},
        {"[2]", "1", -33, {}, nullptr},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(std::string(c.header) + " = " + c.elements);
        // A new table for each case, because nearly all of them define the same name.
        Table t;
        Variable* a = defineArray(t, c.header, c.elements);
        if (c.error) {
            EXPECT_EQ(a, nullptr);
            EXPECT_EQ(lastExprError, c.error);
            // A null text means that only the code is checked for this case.
            if (c.text) {
                EXPECT_EQ(errorText(), c.text);
            }
            EXPECT_EQ(findVariable(t, "a"), nullptr);   // nothing half-built left
            continue;
        }
        ASSERT_NE(a, nullptr) << errorText();
        EXPECT_EQ(a->kind, VAR_ARRAY);
        EXPECT_EQ(a->codeLength, 0);
        // Fatal on a mismatch, because the loop below indexes the expected values by the array's
        // own count.
        ASSERT_EQ(a->count, static_cast<int>(c.values.size()));
        for (int i = 0; i < a->count; i++)
            EXPECT_EQ(elementText(a->elements[i]), c.values[i]) << "element " << i + 1;
    }
}

// An open array does not know its size in advance, so its storage has to grow while the list is
// read. The count must end at the 60 elements read, not at the room allocated for them.
TEST(SymbolTable, OpenArrayGrowsPastItsFirstBlock)
{
    Table t;
    std::string elements;
    for (int i = 1; i <= 60; i++)
        elements += (i > 1 ? "," : "") + std::to_string(i * 10);
    Variable* a = defineArray(t, "big[]", elements.c_str());
    ASSERT_NE(a, nullptr) << errorText();
    ASSERT_EQ(a->count, 60);
    for (int i = 0; i < 60; i++)
        EXPECT_EQ(a->elements[i].integer, (i + 1) * 10);
}

TEST(SymbolTable, ArrayRedefinitionAndPlaceholders)
{
    Table t;
    ASSERT_NE(defineArray(t, "a[2]", "1, 2"), nullptr);
    EXPECT_EQ(defineArray(t, "A[1]", "3"), nullptr);
    EXPECT_EQ(errorText(), "Variable redefined A");
    // A placeholder (here: left by a deleted user) can be taken over as an array, and
    // stays one, so a second definition succeeds too.
    Variable* user = define(t, "user", "w + 1");
    ASSERT_NE(user, nullptr);
    ASSERT_EQ(deleteVariable(t, user), 1);
    Variable* w = findVariable(t, "w");
    ASSERT_NE(w, nullptr);
    ASSERT_EQ(defineArray(t, "w[2]", "5, 6"), w);
    EXPECT_EQ(w->kind, VAR_ARRAY);
    // The second list replaces the first completely: the count falls from 2 to 1.
    ASSERT_EQ(defineArray(t, "w[]", "7"), w);
    EXPECT_EQ(w->count, 1);
    // A placeholder of another kind that something uses cannot change kind.
    ASSERT_NE(define(t, "reader", "p + 1"), nullptr);
    // Here reader still depends on p as a scalar, so p is refused with the redefinition code.
    EXPECT_EQ(defineArray(t, "p[1]", "1"), nullptr);
    EXPECT_EQ(lastExprError, -2);
}

// An array in use survives deletion as an empty record, as a scalar does. Reading arr[2] past the
// end then gives 0, and the new list brings pick to 8 * 10 = 80 through the same record.
TEST(SymbolTable, ArrayUsedByOthersRecomputesThemWhenRedefined)
{
    Table t;
    Variable* arr = defineArray(t, "arr[2]", "1, 2");
    Variable* pick = define(t, "pick", "arr[2] * 10");
    ASSERT_TRUE(arr && pick);
    EXPECT_EQ(pick->value.integer, 20);
    ASSERT_EQ(deleteVariable(t, arr), 1);   // stays, emptied
    EXPECT_EQ(findVariable(t, "arr"), arr);
    EXPECT_EQ(arr->count, 0);
    EXPECT_EQ(pick->value.integer, 0);
    ASSERT_EQ(defineArray(t, "arr[]", "4, 8"), arr);
    EXPECT_EQ(pick->value.integer, 80);
}

// Runs one array through all its operations. Store and insert count positions from 1, as
// expressions do, while setArrayVariableElement counts from 0, so check which one applies before
// changing an index. The array holds texts as well as numbers, and every overwrite, shift or
// resize has to keep the ownership of those texts right.
TEST(SymbolTable, ArrayElementOperations)
{
    Table t;
    Variable* a = defineArray(t, "a[2]", "'one', 2");
    ASSERT_NE(a, nullptr);

    // The 99 makes it visible that a refused store still writes the result.
    ExprValue result = makeIntegerValue(99);
    // The return value says whether the variable is an array; the result says what was stored, as
    // the position used, or 0 if it was out of range. Both refused positions, 0 and 65537,
    // therefore return 1 and leave the count alone.
    EXPECT_EQ(storeArrayElement(a, 0, makeIntegerValue(5), &result), 1);
    EXPECT_EQ(result.integer, 0);
    EXPECT_EQ(storeArrayElement(a, 65537, makeIntegerValue(5), &result), 1);
    EXPECT_EQ(result.integer, 0);
    EXPECT_EQ(a->count, 2);

    char text[] = "five";
    // Storing past the end grows the array from 2 to 5 and fills the gap, positions 3 and 4, with
    // integer 0.
    EXPECT_EQ(storeArrayElement(a, 5, makeStringValue(text), &result), 1);
    EXPECT_EQ(result.integer, 5);
    ASSERT_EQ(a->count, 5);
    EXPECT_EQ(a->elements[2].type, EXPR_INTEGER);
    EXPECT_EQ(a->elements[3].integer, 0);
    EXPECT_STREQ(a->elements[4].text, "five");
    EXPECT_NE(a->elements[4].text, text);                                  // a copy
    EXPECT_EQ(storeArrayElement(a, 1, makeIntegerValue(7), &result), 1);   // frees 'one'
    EXPECT_EQ(a->elements[0].integer, 7);

    EXPECT_EQ(insertArrayElement(a, 0, makeIntegerValue(-1)), 1);   // held at the front
    // The array is now -1, 7, 2, 0, 0, 'five': everything moved up by one.
    ASSERT_EQ(a->count, 6);
    EXPECT_EQ(a->elements[0].integer, -1);
    EXPECT_EQ(a->elements[1].integer, 7);
    // Position 3 is elements[2], so 33 goes before the 2, giving -1, 7, 33, 2, 0, 0, 'five' with
    // seven elements. That makes position 8 the one just past the end.
    EXPECT_EQ(insertArrayElement(a, 3, makeIntegerValue(33)), 1);
    EXPECT_EQ(a->elements[2].integer, 33);
    EXPECT_EQ(a->elements[3].integer, 2);
    EXPECT_EQ(insertArrayElement(a, 8, makeIntegerValue(88)), 1);   // one past the end
    ASSERT_EQ(a->count, 8);
    EXPECT_EQ(a->elements[7].integer, 88);
    EXPECT_STREQ(a->elements[6].text, "five");

    // Has to come from the heap, because the array becomes its owner and no copy is made. Do not
    // free it here.
    char* owned = strdup("taken");
    EXPECT_EQ(setArrayVariableElement(a, 6, makeStringValue(owned)), 1);
    EXPECT_EQ(a->elements[6].text, owned);   // taken over, not copied
    // With eight elements the valid indexes are 0 to 7. This call does not grow the array as
    // storeArrayElement does.
    EXPECT_EQ(setArrayVariableElement(a, 8, makeIntegerValue(1)), 0);
    EXPECT_EQ(setArrayVariableElement(a, -1, makeIntegerValue(1)), 0);

    // Sizing starts afresh and keeps no contents: the first three elements were -1, 7 and 33, and
    // all of them read 0 afterwards.
    EXPECT_EQ(sizeArrayVariable(a, 3), 1);
    ASSERT_EQ(a->count, 3);
    for (int i = 0; i < 3; i++)
        EXPECT_EQ(a->elements[i].integer, 0);
    EXPECT_EQ(clearArrayVariable(a), 1);
    EXPECT_EQ(a->count, 0);
    EXPECT_EQ(a->elements, nullptr);

    // A scalar makes all four operations return 0, which sets this case apart from a position out
    // of range.
    Variable* s = define(t, "s", "1");
    EXPECT_EQ(clearArrayVariable(s), 0);
    EXPECT_EQ(sizeArrayVariable(s, 2), 0);
    EXPECT_EQ(storeArrayElement(s, 1, makeIntegerValue(1), &result), 0);
    EXPECT_EQ(insertArrayElement(s, 1, makeIntegerValue(1)), 0);
}

// Functions and headers ------------------------------------------------------------------------

TEST(SymbolTable, FunctionHeadersTable)
{
    // Blanks around names are dropped, and argument names must be symbols, not reserved words, and
    // differ in more than case. The codes tell the failures apart: -17 no function name, -13 a
    // repeated argument, -14 a wrong separator, -15 a header that ends too early, -16 an argument
    // that is no symbol.
    struct Case {
        const char* header;
        int result;
        std::vector<std::string> args;
        const char* text;
    } cases[] = {
        {"f(a, b)", 0, {"a", "b"}, nullptr},
        {"f()", 0, {}, nullptr},
        {" Damage ( level ) ", 0, {"level"}, nullptr},
        {"(a)", -17, {}, "Function name expected"},
        {"", -17, {}, nullptr},
        {"f(a, A)", -13, {}, "Duplicate argument: A"},
        {"f(a b)", -14, {}, "Comma or parenthesis expected in function definition"},
        {"f[a]", -14, {}, nullptr},
        {"f(a,", -15, {}, "Incomplete function definition"},
        {"f(a", -15, {}, nullptr},
        {"f", -15, {}, nullptr},
        {"f(1)", -16, {}, "Symbol expected for argument"},
        {"f(a, if)", -16, {}, nullptr},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.header);
        char name[65] = "";
        char** args = nullptr;
        // Starts at -1 so that the zero expected after a failure must have been written by the
        // parser.
        int count = -1;
        // The last argument is the largest number of arguments allowed. On success the caller owns
        // the name list.
        int r = parseFunctionHeader(c.header, name, sizeof name, &args, &count, 20);
        EXPECT_EQ(r, c.result);
        if (c.text) {
            EXPECT_EQ(errorText(), c.text);
        }
        if (r == 0) {
            std::vector<std::string> got;
            for (int i = 0; i < count; i++)
                got.push_back(args[i]);
            EXPECT_EQ(got, c.args);
        } else {
            // A failure partway, such as "f(a," after one good argument, must hand back no list,
            // so that there is nothing left for the caller to own.
            EXPECT_EQ(args, nullptr);
            EXPECT_EQ(count, 0);
        }
        // Called for both outcomes, so it has to accept a null list with a count of 0.
        freeArgumentNames(args, count);
    }
    std::string many = "f(";
    // Makes a0 to a20, 21 names and one more than the limit of 20. The definition must refuse them
    // as well and leave the table empty.
    for (int i = 0; i < 21; i++)
        many += (i ? ",a" : "a") + std::to_string(i);
    many += ")";
    char name[65];
    char** args = nullptr;
    int count = 0;
    EXPECT_NE(parseFunctionHeader(many.c_str(), name, sizeof name, &args, &count, 20), 0);
    Table t;
    EXPECT_EQ(defineFunction(t, many.c_str(), "1"), nullptr);
    EXPECT_EQ(t.t->count, 0);
}

// Unlike a scalar, a function whose body fails is removed again. A call to itself in the body
// counts as recursion even though the argument shrinks, because the check looks at references and
// not at whether the calls would end.
TEST(SymbolTable, FunctionBodyErrorsLeaveNothingBehind)
{
    Table t;
    EXPECT_EQ(defineFunction(t, "f(a)", "(a"), nullptr);
    EXPECT_EQ(lastExprError, -8);
    EXPECT_EQ(findVariable(t, "f"), nullptr);
    EXPECT_EQ(defineFunction(t, "g(a)", "g(a - 1)"), nullptr);
    EXPECT_EQ(lastExprError, -4);
    EXPECT_EQ(findVariable(t, "g"), nullptr);
}

TEST(SymbolTable, ConstantExpressionTexts)
{
    // The text must be one literal and nothing else. This is stricter than an array element list,
    // which accepts +4 and -'t' where this test refuses +5 and -'abc', and even a trailing blank
    // makes the text an expression.
    struct Case {
        const char* text;
        bool constant;
    } cases[] = {
        {"5", true},       {"-5", true},   {"2.5", true},  {"-2.5", true},    {"'abc'", true},
        {"\"abc\"", true}, {"50%", true},  {"\xBD", true}, {"-'abc'", false}, {"+5", false},
        {"5 ", false},     {"5+1", false}, {"x", false},   {"", false},       {"'open", false},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(isConstantExp(c.text), c.constant);
    }
}

// Steps through the compiled code of one variable, reporting each reference to another table entry
// in the order it occurs.
TEST(SymbolTable, NextVariableReferenceWalksTheCode)
{
    Table t;
    Variable* v = define(
        t, "v",
        "{ local i; i := 0; while (i < a) i := i + 1; endwhile if (i > 2) return b[1] + f(i); endif return ~a + &c; }");
    ASSERT_NE(v, nullptr) << errorText();
    std::vector<std::string> names;
    Variable* found = nullptr;
    // Each call returns the position to continue from, and -1 when no reference is left, so the
    // result is fed straight back in.
    for (int pos = nextVariableReference(v, 0, &found); pos >= 0; pos = nextVariableReference(v, pos, &found))
        names.push_back(found->name);
    // The local i is not reported, while arrays, functions and both adjustment forms are. A name
    // read twice appears twice, as a does; duplicates are the caller's concern.
    EXPECT_EQ(names, (std::vector<std::string>{"a", "b", "f", "a", "c"}));
    // Passing the end marker back in is allowed: it gives -1 again and clears the output pointer.
    EXPECT_EQ(nextVariableReference(v, -1, &found), -1);
    EXPECT_EQ(found, nullptr);
    Variable* constant = define(t, "k", "3");
    // A constant has no code to walk, so the search ends at once.
    EXPECT_EQ(nextVariableReference(constant, 0, &found), -1);
}

// Dependencies -----------------------------------------------------------------------------------

TEST(SymbolTable, DiamondRecomputesEachDependentOnceAfterItsInputs)
{
    Table t;
    RecomputeLog log;
    Variable* a = define(t, "a", "1");
    // b and c read a, e reads c, and d reads all three. Recomputing d as soon as b changed would
    // use old values of c and e and need a second pass.
    defineLogged(t, log, "b", "a + 1");
    defineLogged(t, log, "c", "a * 2");
    defineLogged(t, log, "e", "c - 1");
    Variable* d = defineLogged(t, log, "d", "b + c + e");
    ASSERT_TRUE(a && d);
    log.order.clear();
    ASSERT_EQ(setVariableValue(t, a, makeIntegerValue(10)), 0);
    EXPECT_EQ(log.order.size(), 4u);
    for (const char* name : {"b", "c", "e", "d"})
        EXPECT_EQ(log.count(name), 1) << name;
    EXPECT_LT(log.position("c"), log.position("e"));
    // The log has four entries, so position 3 is the last: d ran after all of its inputs. The
    // order of b against the other two is left open.
    EXPECT_EQ(log.position("d"), 3);
    // With a at 10, b is 11, c is 20 and e is 19, which makes d 50.
    EXPECT_EQ(d->value.integer, 11 + 20 + 19);
}

// Each of 2000 variables reads the one before it, so a single set must travel the full length,
// calling every callback once and in order. The last value is 5 + 1999 = 2004.
TEST(SymbolTable, LongChainRecomputesInOrder)
{
    Table t;
    RecomputeLog log;
    const int n = 2000;
    Variable* first = define(t, "v0", "0");
    for (int i = 1; i < n; i++)
        defineLogged(t, log, "v" + std::to_string(i), "v" + std::to_string(i - 1) + " + 1");
    log.order.clear();
    ASSERT_EQ(setVariableValue(t, first, makeIntegerValue(5)), 0);
    // Fatal, because the loop below indexes the log up to this size.
    ASSERT_EQ(log.order.size(), static_cast<size_t>(n - 1));
    for (int i = 1; i < n; i++)
        ASSERT_EQ(log.order[i - 1], "v" + std::to_string(i));
    EXPECT_EQ(findVariable(t, ("v" + std::to_string(n - 1)).c_str())->value.integer, 5 + n - 1);
}

// Levels of two variables, each reading both of the level below: 2^levels paths lead
// from the top to the base. Defining, checking and recomputing must not follow each path.
TEST(SymbolTable, LatticeOfManyPathsStaysLinear)
{
    Table t;
    RecomputeLog log;
    const int levels = 40;
    Variable* base = define(t, "base", "1");
    std::string below0 = "base", below1 = "base";
    for (int level = 0; level < levels; level++) {
        std::string l = "l" + std::to_string(level);
        // The values stay small despite the many paths. With a pair (p, q), the next is (p + q, p
        // - q + 1), and the one after starts with 2p + 1, so the first value only doubles every
        // two levels. With base at 1, top is 3145727.
        defineLogged(t, log, l + "a", below0 + " + " + below1);
        defineLogged(t, log, l + "b", below0 + " - " + below1 + " + 1");
        below0 = l + "a";
        below1 = l + "b";
    }
    // The clock covers the definition of top, the refused recursion and the recomputation, but not
    // the building of the lattice. The limit is generous, as following 2^40 paths would miss it by
    // far.
    DWORD start = GetTickCount();
    Variable* top = defineLogged(t, log, "top", below0 + " + " + below1);
    ASSERT_NE(top, nullptr);
    // Redefining the base against the whole lattice runs the recursion check over it.
    EXPECT_EQ(setVariableExpression(t, base, "top"), -1);
    EXPECT_EQ(lastExprError, -4);
    log.order.clear();
    ASSERT_EQ(setVariableValue(t, base, makeIntegerValue(2)), 0);
    EXPECT_LT(GetTickCount() - start, 5000u);
    // Two variables on each of 40 levels and top make 81 entries. The base has no callback and
    // does not appear.
    EXPECT_EQ(log.order.size(), static_cast<size_t>(2 * levels + 1));
    for (int level = 0; level < levels; level++) {
        std::string l = "l" + std::to_string(level);
        EXPECT_EQ(log.count(l + "a"), 1) << l;
        EXPECT_EQ(log.count(l + "b"), 1) << l;
        if (level > 0) {
            std::string prev = "l" + std::to_string(level - 1);
            // Compares across the pair, since each variable of a level reads both of the level
            // below.
            EXPECT_LT(log.position(prev + "a"), log.position(l + "b"));
            EXPECT_LT(log.position(prev + "b"), log.position(l + "a"));
        }
    }
    EXPECT_EQ(log.order.back(), "top");
}

// A callback that changes an input of its own variable would go on forever, so the table counts
// the nesting per variable and stops following changes at a fixed depth.
TEST(SymbolTable, ChangeCallbackNestingStopsAtTheThirdLevel)
{
    Table t;
    struct Ctx {
        SymbolTable* table;
        Variable* a = nullptr;
        int calls = 0;
    } ctx{t};
    // d's callback changes a, which d reads: each change comes back to a.
    auto bump = [](Variable* d, void* data) -> int {
        auto* c = static_cast<Ctx*>(data);
        c->calls++;
        setVariableValue(c->table, c->a, makeIntegerValue(c->a->value.integer + 1));
        return 0;
    };
    ctx.a = define(t, "a", "0");
    Variable* d = defineVariable(t, "d", "a + 100", nullptr, nullptr, nullptr);
    ASSERT_TRUE(ctx.a && d);
    // Attached only after the definition, because defining d with the callback would already have
    // changed a and spoiled the count.
    setVariableCallback(d, bump, &ctx);
    ASSERT_EQ(setVariableValue(t, ctx.a, makeIntegerValue(1)), 0);
    // Setting a to 1 makes d 101 and runs the callback, which sets 2; d becomes 102, then 103 with
    // a at 3. The third call sets a to 4, and that change goes no further.
    EXPECT_EQ(ctx.calls, 3);
    EXPECT_EQ(ctx.a->value.integer, 4);   // the fourth change is stored, not followed
    // d keeps the value computed from a = 3, so after the cut-off it lags one step behind a.
    EXPECT_EQ(d->value.integer, 103);
    // The nesting count must be back at 0, or later changes of a would be cut off too early.
    EXPECT_EQ(ctx.a->depth, 0);
}

// Neither variable reads the other, so here the loop runs purely through the callbacks and no
// recursion check at definition could catch it.
TEST(SymbolTable, CallbacksSettingEachOtherTerminate)
{
    Table t;
    struct Ctx {
        SymbolTable* table;
        Variable* other[2] = {};
        int calls[2] = {};
    } ctx{t};
    auto first = [](Variable* v, void* data) -> int {
        auto* c = static_cast<Ctx*>(data);
        c->calls[0]++;
        setVariableValue(c->table, c->other[1], makeIntegerValue(v->value.integer + 1));
        return 0;
    };
    auto second = [](Variable* v, void* data) -> int {
        auto* c = static_cast<Ctx*>(data);
        c->calls[1]++;
        setVariableValue(c->table, c->other[0], makeIntegerValue(v->value.integer + 1));
        return 0;
    };
    ctx.other[0] = defineVariable(t, "p", "0", nullptr, nullptr, nullptr);
    ctx.other[1] = defineVariable(t, "q", "0", nullptr, nullptr, nullptr);
    // Attached only when both variables exist, since each callback uses the pointer to the other
    // one.
    setVariableCallback(ctx.other[0], first, &ctx);
    setVariableCallback(ctx.other[1], second, &ctx);
    ASSERT_EQ(setVariableValue(t, ctx.other[0], makeIntegerValue(1)), 0);
    // p's callback sets q, q's sets p, whose callback is still running: the chain ends.
    EXPECT_EQ(ctx.calls[0], 1);
    EXPECT_EQ(ctx.calls[1], 1);
    // p starts at 1, so q becomes 2 and p then becomes 3. That last value is stored, but p's
    // callback is not entered again and q stays at 2.
    EXPECT_EQ(ctx.other[1]->value.integer, 2);
    EXPECT_EQ(ctx.other[0]->value.integer, 3);
}

// The nested change to y arrives while the outer recomputation still has d ahead of it. Whichever
// pass computes d last must see both new inputs: b = 4 + 1 = 5, y = 500, d = 505.
TEST(SymbolTable, CallbackChangingAnotherInputDuringRecomputeKeepsValuesRight)
{
    Table t;
    struct Ctx {
        SymbolTable* table;
        Variable* y = nullptr;
    } ctx{t};
    // When b is recomputed its callback sets y, which d also reads.
    auto setY = [](Variable* b, void* data) -> int {
        auto* c = static_cast<Ctx*>(data);
        setVariableValue(c->table, c->y, makeIntegerValue(b->value.integer * 100));
        return 0;
    };
    Variable* x = define(t, "x", "1");
    ctx.y = define(t, "y", "0");
    Variable* b = defineVariable(t, "b", "x + 1", nullptr, nullptr, nullptr);
    Variable* d = define(t, "d", "b + y");
    ASSERT_TRUE(x && b && d);
    setVariableCallback(b, setY, &ctx);
    ASSERT_EQ(setVariableValue(t, x, makeIntegerValue(4)), 0);
    EXPECT_EQ(b->value.integer, 5);
    EXPECT_EQ(ctx.y->value.integer, 500);
    EXPECT_EQ(d->value.integer, 505);
}

// total does not mention rate; it depends on it through the body of cost. The change has to pass
// through the function to its callers, taking total from 10 + 2 = 12 to 15 + 3 = 18.
TEST(SymbolTable, FunctionBodyChangesReachItsCallers)
{
    Table t;
    RecomputeLog log;
    Variable* rate = define(t, "rate", "2");
    ASSERT_NE(defineFunction(t, "cost(n)", "n * rate"), nullptr) << errorText();
    Variable* total = defineLogged(t, log, "total", "cost(5) + cost(1)");
    ASSERT_TRUE(rate && total);
    EXPECT_EQ(total->value.integer, 12);
    log.order.clear();
    ASSERT_EQ(setVariableValue(t, rate, makeIntegerValue(3)), 0);
    EXPECT_EQ(total->value.integer, 18);
    // total calls cost twice but is recomputed once.
    EXPECT_EQ(log.order, std::vector<std::string>{"total"});
}

}   // namespace

// Freed records kept while a script runs are made into new variables: each comes back
// empty with exactly its own name, whether the name is longer or shorter than the one the
// record had.
TEST(SymbolTable, VariablesMadeAfterOthersWereFreedStartEmpty)
{
    // Switches the keeping of freed records on for this test and off again on every way out,
    // including a failed assertion. It is declared before the tables, so each of them is freed
    // while the mode is still on.
    struct Spares {
        Spares() { keepSpareVariableRecords(true); }
        ~Spares() { keepSpareVariableRecords(false); }
    } spares;
    // The lengths change from round to round, so a record may come back for a longer or a shorter
    // name. A leftover tail or too little room would show in the comparison of the names.
    const std::vector<std::string> rounds[] = {
        {"a", "averyveryverylongname", "mid_name"},
        {"averyveryverylongname_longer_still", "b", "mid"},
        {"x", "y", "averyveryverylongname_longer_still_and_more"},
    };
    for (const auto& names : rounds) {
        SCOPED_TRACE(names[0]);
        // Freed at the end of each round, which is what supplies the spare records for the next
        // one.
        Table table;
        for (const std::string& name : names) {
            Variable* v = addVariable(table, name.c_str());
            ASSERT_NE(v, nullptr);
            EXPECT_EQ(std::string(v->name), name);
            EXPECT_EQ(v->kind, 0);
            EXPECT_EQ(v->flags, 0u);
            EXPECT_EQ(v->code, nullptr);
            EXPECT_EQ(v->dependents, nullptr);
            EXPECT_EQ(v->value.type, EXPR_INTEGER);
            EXPECT_EQ(v->value.integer, 0);
            EXPECT_EQ(v->adjustment, 0.0);
            EXPECT_EQ(v->callback, nullptr);
        }
        // Give the next round records that carried values, code and dependents.
        ASSERT_NE(defineVariable(table, "carrier", "\"some text\"", nullptr, nullptr, nullptr), nullptr);
        // reader gets code from its expression and puts a dependent on carrier, which also holds a
        // text and then an adjustment. These are the fields that the next round expects to find
        // empty.
        ASSERT_NE(defineVariable(table, "reader", "carrier", nullptr, nullptr, nullptr), nullptr);
        ASSERT_EQ(setVariableAdjustment(table, findVariable(table, "carrier"), 2.5), 0);
    }
}

namespace {

// Sets the same value both ways on two fresh variables and compares the outcome. The first one
// serves as the reference, so a change to what setVariableValue leaves behind must be made in
// setNewVariableValue too.
TEST(SymbolTable, NewVariableValueLeavesWhatSetValueLeaves)
{
    char text[] = "some text";
    const ExprValue values[] = {makeIntegerValue(7), makeRealValue(2.5), makeStringValue(text)};
    for (const ExprValue& value : values) {
        SCOPED_TRACE(value.type);
        Table table;
        Variable* a = addVariable(table, "a");
        Variable* b = addVariable(table, "b");
        ASSERT_NE(a, nullptr);
        ASSERT_NE(b, nullptr);
        // addVariable makes only the bare record. The kind is set by hand, as both calls are meant
        // for scalars.
        a->kind = b->kind = VAR_SCALAR;
        ASSERT_EQ(setVariableValue(table, a, value), 0);
        ASSERT_EQ(setNewVariableValue(table, b, value), 0);
        EXPECT_EQ(b->flags, a->flags);
        EXPECT_EQ(b->code, nullptr);
        EXPECT_EQ(b->codeLength, a->codeLength);
        EXPECT_EQ(b->depth, a->depth);
        EXPECT_EQ(b->value.type, a->value.type);
        if (value.type == EXPR_STRING) {
            EXPECT_STREQ(b->value.text, text);
            EXPECT_NE(b->value.text, text);   // a copy of its own
        } else {
            EXPECT_EQ(number(b), number(a));
        }
    }
}

// Despite its name, the call must also work on a variable that already has dependents or a
// formula: y has to follow x from 10 to 40.
TEST(SymbolTable, NewVariableValueOnAVariableInUseRecomputesItsDependents)
{
    Table table;
    Variable* x = define(table, "x", "1");
    Variable* y = define(table, "y", "x * 10");
    ASSERT_EQ(setNewVariableValue(table, x, makeIntegerValue(4)), 0);
    EXPECT_EQ(number(y), 40);
    // A variable with a formula loses it, as setVariableValue makes it.
    Variable* z = define(table, "z", "y + 1");
    ASSERT_EQ(setNewVariableValue(table, z, makeIntegerValue(3)), 0);
    EXPECT_EQ(z->code, nullptr);
    ASSERT_EQ(setNewVariableValue(table, x, makeIntegerValue(5)), 0);
    EXPECT_EQ(number(y), 50);
    // y changed to 50 but z stays at 3: having lost its formula, it must no longer be recomputed
    // from y.
    EXPECT_EQ(number(z), 3);
}

TEST(SymbolTable, SettingANumberLeavesTheSameStateWhateverTheVariableHeld)
{
    // A plain variable holding a number takes a new number the short way; the others go
    // the full way. Either way the variable ends a valid constant holding the number
    // with no code, and whoever follows it hears of it.
    struct Start {
        const char* what;
        const char* expression;   // its definition
        bool text;                // then given a text value
    };
    const Start starts[] = {
        {"a number", "4", false}, {"a real", "2.5", false}, {"a formula", "base + 1", false},
        {"a text", "0", true},    {"zero", "0", false},
    };
    const ExprValue values[] = {makeIntegerValue(9), makeRealValue(-1.5), makeIntegerValue(0)};
    for (const Start& start : starts) {
        for (const ExprValue& value : values) {
            SCOPED_TRACE(std::string(start.what) + " given type " + std::to_string(value.type));
            SymbolTable* t = newSymbolTable();
            Variable* base = defineVariable(t, "base", "1", nullptr, nullptr, nullptr);
            ASSERT_NE(base, nullptr);
            Variable* v = defineVariable(t, "v", start.expression, nullptr, nullptr, nullptr);
            ASSERT_NE(v, nullptr);
            if (start.text) {
                // Three letters and the terminator. The buffer can be freed right after the set,
                // because the variable keeps its own copy.
                char* text = static_cast<char*>(malloc(4));
                strcpy(text, "abc");
                ASSERT_EQ(setVariableValue(t, v, makeStringValue(text)), 0);
                free(text);
            }
            // Defined after v has its starting value, so it is a dependent when the new number
            // arrives.
            Variable* follower = defineVariable(t, "w", "v * 2", nullptr, nullptr, nullptr);
            ASSERT_NE(follower, nullptr);
            ASSERT_EQ(setVariableValue(t, v, value), 0);
            EXPECT_EQ(v->value.type, value.type);
            if (value.type == EXPR_REAL)
                EXPECT_EQ(v->value.real, value.real);
            else
                EXPECT_EQ(v->value.integer, value.integer);
            EXPECT_EQ(v->code, nullptr);
            EXPECT_EQ(v->codeLength, 0);
            EXPECT_TRUE(v->flags & VAR_VALID);
            EXPECT_TRUE(v->flags & VAR_CONSTANT);
            // The expected values are 9 * 2 = 18, -1.5 * 2 = -3 and 0, computed here in C++ and
            // compared as doubles so that one check serves both number types.
            double expected = value.type == EXPR_REAL ? value.real * 2 : value.integer * 2;
            double got = follower->value.type == EXPR_REAL ? follower->value.real : follower->value.integer;
            if (value.type == EXPR_INTEGER && value.integer == 0)
                expected = 0;   // zero reads as the adjustment
            EXPECT_EQ(got, expected);
            // Without followers the same: the short way.
            deleteVariable(t, follower);
            // With the follower gone v is a plain number nobody reads, and after a real this set
            // also has to change the type back to integer.
            ASSERT_EQ(setVariableValue(t, v, makeIntegerValue(3)), 0);
            EXPECT_EQ(v->value.type, EXPR_INTEGER);
            EXPECT_EQ(v->value.integer, 3);
            EXPECT_TRUE(v->flags & VAR_VALID);
            EXPECT_TRUE(v->flags & VAR_CONSTANT);
            freeSymbolTable(t);
        }
    }
}

}   // namespace
