// The bytecode interpreter and the operators, run through the entry points: a table of
// expressions with their values or errors, then the run's state (current item, user
// interruption, nesting) and the result buffer of parseExp.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "lang/builtins.h"
#include "lang/bytecode.h"
#include "lang/exprapi.h"
#include "lang/exprerror.h"
#include "lang/exprvm.h"
#include "lang/symtab.h"
#include "services/messages.h"
#include "support/dialogseam.h"
#include "tests/lang/exprtestutil.h"

namespace {

// The prefix carries the type, so the tables can tell the integer 3 ("i:3") from the real 3
// ("r:3"). The form of %p depends on the platform's runtime; the "item:00001234" expected further
// down is the eight-digit form of a 32-bit pointer.
std::string show(const ExprValue& v)
{
    char buf[256];
    switch (v.type) {
    case EXPR_INTEGER: snprintf(buf, sizeof buf, "i:%d", v.integer); break;
    case EXPR_REAL: snprintf(buf, sizeof buf, "r:%.15g", v.real); break;
    case EXPR_STRING: return std::string("s:") + (v.text ? v.text : "(null)");
    case EXPR_ARRAY: return std::string("a:") + (v.array ? v.array->name : "?");
    case EXPR_ITEM: snprintf(buf, sizeof buf, "item:%p", static_cast<void*>(v.item)); break;
    default: snprintf(buf, sizeof buf, "type %d", v.type); break;
    }
    return buf;
}

// "e:<code>" for a failure, else the value.
std::string eval(SymbolTable* table, const char* text)
{
    // A text result points into the evaluator's result buffer, so there is nothing to free here.
    // It is turned into a std::string at once because the next evaluation may overwrite or move
    // the buffer.
    ExprValue v = makeIntegerValue(0);
    if (parseExp(table, text, &v) != 0)
        return "e:" + std::to_string(lastExprError);
    // Success must also clear the error of an earlier case; otherwise a caller that looks at
    // lastExprError would see a stale code.
    EXPECT_EQ(lastExprError, 0);
    return show(v);
}

// A made-up address used as an identity. The cases compare it, print it or convert it to text, and
// nothing may follow the pointer.
Item* const kThing = reinterpret_cast<Item*>(0x1234);

// Returning 1 means the name was resolved and the value filled in. Returning 0 leaves the value
// alone, and a name such as "undefinedname" then reads as 0.
int thingLookup(const char* name, ExprValue* value)
{
    if (strcmp(name, "thing") != 0)
        return 0;
    value->type = EXPR_ITEM;
    value->item = kThing;
    return 1;
}

// The names the table of cases uses.
struct Sample : TestTable {
    Sample()
    {
        defineVariable(table, "x", "5", nullptr, nullptr, nullptr);
        defineVariable(table, "zero", "0", nullptr, nullptr, nullptr);
        defineVariable(table, "zadj", "0", nullptr, nullptr, nullptr);
        // A variable whose value is 0 reads as its adjustment, so zadj gives the real 1.5. One
        // with another value ignores it in a plain read: adj gives 5, while "~adj" gives 5 - 2 = 3
        // and "&adj" gives the adjustment 2 itself.
        setVariableAdjustment(table, findVariable(table, "zadj"), 1.5);
        defineVariable(table, "adj", "5", nullptr, nullptr, nullptr);
        setVariableAdjustment(table, findVariable(table, "adj"), 2.0);
        defineVariable(table, "radj", "2.5", nullptr, nullptr, nullptr);
        setVariableAdjustment(table, findVariable(table, "radj"), 1.0);
        defineVariable(table, "sadj", "'abc'", nullptr, nullptr, nullptr);
        setVariableAdjustment(table, findVariable(table, "sadj"), 2.7);
        defineVariable(table, "name", "'Sword'", nullptr, nullptr, nullptr);
        defineVariable(table, "twice", "x * 2", nullptr, nullptr, nullptr);
        defineArray(table, "arr[3]", "10, 20, 30");
        defineArray(table, "sarr[]", "'a', 'b'");
        defineArray(table, "empty[2]", "1, 2");
        // Defining and then clearing leaves a name that is still an array but has no elements,
        // which is the case "empty[1]" needs; it reads as integer 0.
        clearArrayVariable(findVariable(table, "empty"));
        defineFunction(table, "f(p, q)", "p + q");
        defineFunction(table, "h(p)", "p");
        // The sum grows after the counter, so n itself is included: sum(5) is 1 + 2 + 3 + 4 + 5 =
        // 15.
        defineFunction(table, "sum(n)",
                       "{ local i, s; i := 0; s := 0; while (i < n) i := i + 1; s := s + i; "
                       "endwhile return s; }");
        // One of the branches returns for any number, so the final 99 would show up only if a
        // return failed to end the function.
        defineFunction(table, "sign(n)",
                       "{ if (n < 0) return -1; elseif (n = 0) return 0; else return 1; endif "
                       "return 99; }");
        setLookupCallback(table, thingLookup);
    }
};

struct Case {
    const char* text;
    const char* expected;
};

// The trace prints the expression with a failure; without it the loop's shared line number
// wouldn't tell which case went wrong.
void runCases(SymbolTable* table, const Case* cases, size_t count)
{
    for (size_t i = 0; i < count; i++) {
        SCOPED_TRACE(cases[i].text);
        EXPECT_EQ(eval(table, cases[i].text), cases[i].expected);
    }
}

// Integer overflow wraps to 32 bits: 65536 * 65536 is 2^32 and leaves 0. Powers differ: a result
// that doesn't fit becomes a real, as with 2 ^ 31, and very large ones are held at 1e+38 in either
// direction. A remainder takes the sign of the left operand, so -7 mod 3 is -1.
TEST(ExprOperators, ArithmeticAndConversions)
{
    Sample sample;
    // Two rows show how operators bind: "-2^2" is (-2)^2 = 4, and "2 ^ 3 ^ 2" is 8 ^ 2 = 64, from
    // left to right. A text without digits counts as 1 next to a number ('abc' + 3 is 4), yet two
    // texts give 0 as soon as one isn't a number. Unary minus goes through the integer conversion,
    // so -'2.5' is -2 while 0 - '2.5' keeps the fraction.
    const Case cases[] = {
        // Integers stay integral except for division.
        {"2 + 3 * 4", "i:14"},
        {"(2 + 3) * 4", "i:20"},
        {"7 - 10", "i:-3"},
        {"7 / 2", "r:3.5"},
        {"8 / 2", "r:4"},
        {"7 mod 3", "i:1"},
        {"-7 mod 3", "i:-1"},
        {"7.5 mod 2", "r:1.5"},
        {"-7.5 mod 2", "r:-1.5"},
        {"2147483647 + 1", "i:-2147483648"},
        {"-2147483647 - 2", "i:2147483647"},
        {"65536 * 65536", "i:0"},
        {"1.5 + 2", "r:3.5"},
        {"2 * 1.5", "r:3"},
        {"1.5 - 0.5", "r:1"},
        // Division and remainder by zero give 0.
        {"5 / 0", "r:0"},
        {"5 mod 0", "i:0"},
        {"5.5 / 0", "r:0"},
        {"5.5 mod 0", "r:0"},
        {"'abc' / 2", "i:0"},
        {"'abc' / 0", "i:0"},
        // Powers.
        {"0 ^ 0", "i:1"},
        {"2 ^ 10", "i:1024"},
        {"2 ^ 31", "r:2147483648"},
        {"2 ^ -1", "r:0.5"},
        {"(0-2) ^ -1", "r:-0.5"},
        {"10 ^ 40", "r:1e+38"},
        {"(0-10) ^ 41", "r:-1e+38"},
        {"1 ^ 2000000000", "i:1"},
        {"(0-1) ^ 2000000001", "i:-1"},
        {"(0-3) ^ 3", "i:-27"},
        {"-2^2", "i:4"},
        {"2 ^ 3 ^ 2", "i:64"},
        {"4 ^ 0.5", "r:2"},
        {"2.0 ^ 0", "r:1"},
        // Number texts take part in arithmetic.
        {"'12' + 3", "i:15"},
        {"3 + '12'", "i:15"},
        {"'1.5' + 3", "r:4.5"},
        {"'abc' + 3", "i:4"},
        {"'' + 1", "i:1"},
        {"'10' - '9'", "i:1"},
        {"'1.5' * '2'", "r:3"},
        {"'2\xBD' * 2", "r:5"},
        {"'a' + 'b'", "i:0"},
        {"'12' + 'x'", "i:0"},
        {"'abc' + 1.5", "r:2.5"},
        {"'12' + 1.5", "r:13.5"},
        // Unary operators.
        {"-'2.5'", "i:-2"},
        {"0 - '2.5'", "r:-2.5"},
        {"-2.5", "r:-2.5"},
        {"+'abc'", "s:abc"},
        {"--3", "i:3"},
        {"-(0-2147483647-1)", "i:-2147483648"},
        {"-'abc'", "i:-1"},
        {"not 'abc'", "i:0"},
        {"not ''", "i:1"},
        {"not 0.0", "i:1"},
        {"not 0.5", "i:0"},
        {"not '0.5'", "i:1"},
        {"!0", "i:1"},
    };
    runCases(sample, cases, std::size(cases));
}

// The operators don't follow compareValues everywhere: '10' < '9' holds here because two texts
// compare as text, while compareValues orders them as 10 after 9. An array also equals itself
// here, where compareValues gives 1 for the same pair.
TEST(ExprOperators, ComparisonsAndLogic)
{
    Sample sample;
    // The truth of a text follows its integer conversion: '0.5' becomes 0 and selects the second
    // part, 'abc' becomes 1 and selects the first. Because the conditional computes both parts, "x
    // ? 1 : 1/0" relies on division by zero giving 0 instead of an error. An item next to a text
    // takes its text form, which is why thing = '*0x1234' holds while thing + 1 fails with -6.
    const Case cases[] = {
        {"2 < 3", "i:1"},
        {"3 <= 3", "i:1"},
        {"4 > 5", "i:0"},
        {"5 >= 5", "i:1"},
        {"1 <> 2", "i:1"},
        {"1 != 1", "i:0"},
        {"2 = 2", "i:1"},
        {"2.5 < 3", "i:1"},
        {"3 = 3.0", "i:1"},
        {"0.1 + 0.2 = 0.3", "i:0"},
        // Texts compare without regard to case; mixed with integers, as texts.
        {"'3' = 3", "i:1"},
        {"'3.0' = 3", "i:1"},
        {"'x' = 0", "i:0"},
        {"'abc' = 3", "i:0"},
        {"'' < 1", "i:1"},
        {"'10' < '9'", "i:1"},
        {"'Abc' = 'aBC'", "i:1"},
        {"'b' > 'A'", "i:1"},
        {"'B' < 'a'", "i:0"},
        {"'abc' <> 'ABC'", "i:0"},
        {"'ab' < 'abc'", "i:1"},
        {"'a' >= 'a'", "i:1"},
        {"'a' <= 'b'", "i:1"},
        {"'12' = 12.0", "i:1"},
        {"name = 'SWORD'", "i:1"},
        // Logic.
        {"1 and 0", "i:0"},
        {"2 and 3", "i:1"},
        {"0 or 0", "i:0"},
        {"0 or 5", "i:1"},
        {"0.5 and 1", "i:1"},
        {"0.0 or 0", "i:0"},
        {"'abc' and 1", "i:1"},
        {"1 < 2 and 2 < 3", "i:1"},
        {"0 and 1 or 1", "i:1"},
        {"not 1 = 0", "i:1"},
        // The conditional computes both parts.
        {"1 ? 'yes' : 'no'", "s:yes"},
        {"0 ? 1 : 2", "i:2"},
        {"x ? 1 : 1/0", "i:1"},
        {"'' ? 1 : 2", "i:2"},
        {"0.0 ? 1 : 2", "i:2"},
        {"'0.5' ? 1 : 2", "i:2"},
        {"'abc' ? 1 : 2", "i:1"},
        {"0 ? 1 : 0 ? 2 : 3", "i:3"},
        // References compare by identity and take part in nothing else.
        {"arr = arr", "i:1"},
        {"arr <> arr", "i:0"},
        {"arr = sarr", "i:0"},
        {"arr = 0", "i:0"},
        {"arr <> 0", "i:1"},
        {"arr + 1", "e:-6"},
        {"arr < 1", "e:-6"},
        {"1 - arr", "e:-6"},
        {"arr * 1.5", "e:-6"},
        {"arr + 'x'", "e:-6"},
        {"thing = thing", "i:1"},
        {"thing = 0", "i:0"},
        {"thing + 1", "e:-6"},
        {"thing = '*0x1234'", "i:1"},
        {"thing + '1'", "i:0"},
    };
    runCases(sample, cases, std::size(cases));
}

// Indexes start at 1 and are pulled into range instead of failing: arr[-5] reads the first element
// and arr[7] the last of three. They are converted to integers first, so 1.9 means 1 and '2' means
// 2.
TEST(ExprInterpreter, OperandsAndOpcodes)
{
    Sample sample;
    // User functions tolerate a wrong number of arguments: missing ones read as 0, so f(2) is 2 +
    // 0, and extra ones are ignored. The sum of the three sign calls is -1 + 0 * 10 + 1 * 100 =
    // 99, unrelated to the 99 at the end of that function. In concat with three texts the middle
    // one is a separator, left out when either neighbour is empty.
    const Case cases[] = {
        // Constants: 8, 21, 25, 59.
        {"42", "i:42"},
        {"2.25", "r:2.25"},
        {"50%", "r:0.5"},
        {"'text'", "s:text"},
        {"'a\\nb'", "s:a\r\nb"},
        {"thing", "item:00001234"},
        // Variables: 7, 35, 36.
        {"x", "i:5"},
        {"X + 1", "i:6"},
        {"twice", "i:10"},
        {"name", "s:Sword"},
        {"zero", "r:0"},
        {"zadj", "r:1.5"},
        {"adj", "i:5"},
        {"~adj", "i:3"},
        {"&adj", "r:2"},
        {"~radj", "r:1.5"},
        {"~sadj", "i:2"},
        {"~zero", "i:0"},
        {"&x", "r:0"},
        {"undefinedname", "r:0"},
        // Arrays: 30, 31.
        {"arr", "a:arr"},
        {"arr[1]", "i:10"},
        {"arr[3]", "i:30"},
        {"arr[0]", "i:10"},
        {"arr[-5]", "i:10"},
        {"arr[7]", "i:30"},
        {"arr['2']", "i:20"},
        {"arr[1.9]", "i:10"},
        {"arr[1] + arr[2] * arr[3]", "i:610"},
        {"sarr[2]", "s:b"},
        {"empty[1]", "i:0"},
        {"5[1]", "e:-6"},
        {"'abc'[1]", "e:-6"},
        {"x[1]", "e:-6"},
        // User functions: 28, and parameters: 27.
        {"f(1, 2)", "i:3"},
        {"f(1, f(2, 3)) * 2", "i:12"},
        {"f('a', 'b')", "i:0"},
        {"f(2)", "i:2"},
        {"1 + f(2)", "i:3"},
        {"f(1, 2, 3)", "i:3"},
        {"h()", "i:0"},
        {"1 + h()", "i:1"},
        {"sum(5)", "i:15"},
        {"sum(100)", "i:5050"},
        {"sign(-4) + sign(0) * 10 + sign(9) * 100", "i:99"},
        // Blocks: 45, 54, 26, 42, 51, 52.
        {"{ local i, s; i := 0; s := 0; while (i < 5) i := i + 1; s := s + i; endwhile return s; }", "i:15"},
        {"{ local a; a := 'x'; a := 'y'; return a; }", "s:y"},
        {"{ local a, b; return a + b + 1; }", "i:1"},
        {"{ if (0) return 1; elseif ('') return 2; elseif (x = 5) return 3; endif return 4; }", "i:3"},
        {"{ if (0) return 1; else return 2; endif return 3; }", "i:2"},
        {"{ if (1) ; endif return 7; }", "i:7"},
        {"{ local i; i := 3; while (i) i := i - 1; endwhile return i; }", "i:0"},
        {"{ local a; a := arr; return a[2]; }", "i:20"},
        {"{ return 1; return 2; }", "i:1"},
        // Built-ins: 37 (concat) and the classes whose members come later.
        {"concat('a', 'b')", "s:ab"},
        {"concat('a', ', ', '')", "s:a"},
        {"concat('', ', ', 'b')", "s:b"},
        {"concat('a', ', ', 'b')", "s:a, b"},
        {"concat('a', 5, 'b')", "s:ab"},
        {"concat(1, 2.125)", "s:12.125"},
        {"concat(name, ' +', x)", "s:Sword +5"},
        {"concat('x')", "e:-5"},
        {"concat()", "e:-5"},
    };
    runCases(sample, cases, std::size(cases));
}

// A run must end with exactly one value on the stack; two left over, as after "1 2", give -8. An
// operator or built-in that finds too few values gives -5. The row "f()" succeeds on purpose, as
// the contrast to "abs()": user functions accept missing arguments, while built-ins with fixed
// counts don't.
TEST(ExprInterpreter, RunErrors)
{
    Sample sample;
    // An assignment needs a local slot on its left, so "x := 1" fails with -26 although x is a
    // defined variable. In "a := 1 2" the extra value comes between the slot and the value being
    // assigned, which fails with the same code.
    const Case cases[] = {
        {"1 2", "e:-8"},
        {"1, 2", "e:-8"},
        {"", "e:-26"},
        {"   ", "e:-26"},
        {"-", "e:-5"},
        {"1 +", "e:-5"},
        {"x := 1", "e:-26"},
        {"f()", "i:0"},
        {"abs()", "e:-5"},
        {"index(1)", "e:-5"},
        {"substr(1, 2)", "e:-5"},
        {"countitems(1, 2, 3)", "e:-5"},
        {"{ return ; }", "e:-30"},
        {"{ local a; return ; }", "e:-8"},
        {"{ local a; a := 1 2; return a; }", "e:-26"},
        {"(1 + 2", "e:-8"},
    };
    runCases(sample, cases, std::size(cases));
}

TEST(ExprInterpreter, BuiltinsNotBuiltYetFailAndNameThemselves)
{
    Sample sample;
    int tried = 0;
    // Walks the table instead of a fixed list, so a built-in drops out of this test by itself once
    // isBuiltinBuilt reports it.
    for (int i = 0; i < kBuiltinCount; i++) {
        const BuiltinRow& row = builtinTable()[i];
        if (isBuiltinBuilt(row.id))
            continue;
        SCOPED_TRACE(row.name);
        // The number of arguments has to match the call class, or the call would fail with -5
        // before the missing implementation is reached. The variable-count class gets two.
        int count = row.callClass == OP_BUILTIN1   ? 1
                    : row.callClass == OP_BUILTIN2 ? 2
                    : row.callClass == OP_BUILTIN3 ? 3
                    : row.callClass == OP_BUILTIN4 ? 4
                                                   : 2;
        // For a class with three arguments this builds "1 + name('a', 'b', 'b')", with the table's
        // own spelling of the name.
        std::string text = std::string("1 + ") + row.name + "('a'";
        for (int k = 1; k < count; k++)
            text += ", 'b'";
        text += ")";
        EXPECT_EQ(eval(sample, text.c_str()), "e:-26");
        // The code -26 is shared by many failures, so the stored name is what ties the error to
        // this built-in.
        EXPECT_STREQ(lastExprErrorName, row.name);
        tried++;
    }
    // With every row skipped the loop would check nothing and still pass; skipping makes that
    // visible in the results.
    if (!tried)
        GTEST_SKIP() << "every built-in is built";
}

TEST(ExprInterpreter, StackHoldsThirtyNineValues)
{
    Sample sample;
    // Builds calls such as "f(1, 2, 3)". The values count up from 1, so f, which adds its first
    // two arguments, gives 3 however many follow.
    auto manyArguments = [](const char* fn, int n) {
        std::string s = std::string(fn) + "(";
        for (int i = 1; i <= n; i++)
            s += (i > 1 ? ", " : "") + std::to_string(i);
        return s + ")";
    };
    // A call needs room for its result: 38 arguments leave it, 39 fill the stack.
    EXPECT_EQ(eval(sample, manyArguments("f", 38).c_str()), "i:3");
    EXPECT_EQ(eval(sample, manyArguments("f", 39).c_str()), "e:-7");
    // A built-in takes its arguments off first: 39 reach it, the 40th does not fit.
    EXPECT_EQ(eval(sample, manyArguments("concat", 39).c_str()), "e:-5");
    // The code tells the two limits apart: -5 means the 39 arguments reached concat, which refused
    // their number, and -7 means the stack ran out while they were still being pushed.
    EXPECT_EQ(eval(sample, manyArguments("concat", 40).c_str()), "e:-7");
}

TEST(ExprInterpreter, FailedRunLeavesResultAndReleasesValues)
{
    Sample sample;
    CompiledText good, bad;
    compileInto(good, sample, "concat(name, '!')");
    // The concat runs first and leaves a fresh text on the stack; the addition then fails on the
    // array. That text belongs to the failed run, which has to release it because the caller never
    // gets to see it.
    compileInto(bad, sample, "concat(name, '?') + arr");
    ExprValue result = makeIntegerValue(0);
    ASSERT_EQ(runExpCode(sample, "t", good.code, result, nullptr, 0, nullptr), 0);
    ASSERT_EQ(result.type, EXPR_STRING);
    // Kept so that the failed run can be checked by address: equal content alone wouldn't show
    // that the result was left untouched.
    char* first = result.text;
    EXPECT_STREQ(first, "Sword!");
    EXPECT_EQ(runExpCode(sample, "t", bad.code, result, nullptr, 0, nullptr), -6);
    EXPECT_EQ(result.text, first);
    // A second successful run replaces the string.
    ASSERT_EQ(runExpCode(sample, "t", good.code, result, nullptr, 0, nullptr), 0);
    EXPECT_STREQ(result.text, "Sword!");
    // runExpCode hands its text over to the caller, unlike parseExp, whose texts stay in the
    // evaluator's buffer.
    freeValue(result);
}

// Checks that the interpreter itself guards the stack, the locals and the jump targets and doesn't
// depend on well-formed code from the compiler. The operands are written byte by byte with the low
// byte first, so the integer 1 is 1, 0, 0, 0 and a jump of four FF bytes goes to -1.
TEST(ExprInterpreter, HandMadeCode)
{
    // Instructions the compiler never writes in this order, and codes outside the set.
    struct Raw {
        const char* what;
        std::vector<unsigned char> code;
        int expected;
    };
    // In the codes expected here -7 stands for locals or parameters used where the run has none,
    // -5 for too few values and -26 for an instruction that can't be carried out. Reading a local
    // beyond the declared count succeeds, while assigning to such a slot fails.
    const std::vector<Raw> cases = {
        {"local without locals", {OP_LOCAL, 0, OP_END}, -7},
        {"slot without locals", {OP_LOCAL_SLOT, 0, OP_INTEGER, 1, 0, 0, 0, OP_ASSIGN, OP_END}, -7},
        {"parameter without arguments", {OP_PARAMETER, 1, OP_END}, -7},
        {"two declarations", {OP_LOCALS, 1, OP_LOCALS, 1, OP_INTEGER, 1, 0, 0, 0, OP_END}, -26},
        {"slot out of range",
         {OP_LOCALS, 1, OP_LOCAL_SLOT, 3, OP_INTEGER, 1, 0, 0, 0, OP_ASSIGN, OP_INTEGER, 1, 0, 0, 0, OP_END},
         -26},
        {"local beyond the count", {OP_LOCALS, 1, OP_LOCAL, 5, OP_END}, 0},
        {"negative jump", {OP_JUMP, 0xFF, 0xFF, 0xFF, 0xFF, OP_END}, -26},
        {"negative conditional jump", {OP_INTEGER, 0, 0, 0, 0, OP_JUMP_IF_FALSE, 0xFE, 0xFF, 0xFF, 0xFF, OP_END}, -26},
        {"conditional jump on nothing", {OP_JUMP_IF_FALSE, 0, 0, 0, 0, OP_END}, -5},
        {"bad character opcode", {OP_BAD_CHAR, OP_END}, -26},
        {"opcode 60", {60, OP_END}, -26},
        {"opcode 0", {0, OP_END}, -26},
        {"unary on nothing", {OP_NOT, OP_END}, -5},
        {"conditional on two", {OP_INTEGER, 1, 0, 0, 0, OP_INTEGER, 1, 0, 0, 0, OP_CONDITIONAL, OP_END}, -5},
        {"index on one", {OP_INTEGER, 1, 0, 0, 0, OP_INDEX, OP_END}, -5},
        {"assign on one", {OP_INTEGER, 1, 0, 0, 0, OP_ASSIGN, OP_END}, -5},
        {"built-in of another class", {OP_INTEGER, 1, 0, 0, 0, OP_BUILTIN1, 20, OP_END}, -26},
        {"variadic unknown id", {OP_BUILTINN, 91, 0, OP_END}, -26},
        {"empty stack at the end", {OP_END}, -8},
    };
    for (const Raw& c : cases) {
        SCOPED_TRACE(c.what);
        ExprValue result = makeIntegerValue(7);
        // The rows use unsigned char because braces would reject 0xFF for a signed char; the
        // interpreter takes plain char, hence the copy.
        std::vector<char> code(c.code.begin(), c.code.end());
        EXPECT_EQ(runExpCode(nullptr, "raw", code.data(), result, nullptr, 0, nullptr), c.expected);
        EXPECT_EQ(lastExprError, c.expected);
        // After a failure the 7 set above must still be there. The one successful row is left out
        // because its result is a newly written value.
        if (c.expected < 0) {
            EXPECT_EQ(show(result), "i:7");
        }
    }
}

TEST(ExprInterpreter, ArgumentsOfAUserFunctionRun)
{
    TestTable table;
    CompiledText body;
    // Names in the parameter list compile to places in the argument array, not to table lookups,
    // so the same code can run with different arguments: 4 * 10 + 2 = 42.
    compileInto(body, table, "p * 10 + q", {"p", "q"});
    ASSERT_GT(body.length, 0);
    ExprValue args[2] = {makeIntegerValue(4), makeIntegerValue(2)};
    ExprValue result = makeIntegerValue(0);
    EXPECT_EQ(runExpCode(table, "fn", body.code, result, args, 2, nullptr), 0);
    EXPECT_EQ(show(result), "i:42");
    // Parameters beyond the count read 0; without arguments a parameter fails.
    EXPECT_EQ(runExpCode(table, "fn", body.code, result, args, 1, nullptr), 0);
    EXPECT_EQ(show(result), "i:40");
    EXPECT_EQ(runExpCode(table, "fn", body.code, result, nullptr, 0, nullptr), -7);
    // The arguments are read, not taken.
    EXPECT_EQ(show(args[0]), "i:4");
}

TEST(ExprInterpreter, RunawayRecursionEndsWithAnError)
{
    TestTable table;
    // A function that calls itself; definitions refuse this, so the code is put in
    // place as other ways of reaching it (evaluation from built-ins) would.
    Variable* loop = addVariable(table, "loop");
    ASSERT_NE(loop, nullptr);
    // The kind has to be set before the body is compiled, so that "loop(p + 1)" finds a function
    // under that name and becomes a call.
    loop->kind = VAR_FUNCTION;
    loop->argCount = 1;
    CompiledText body;
    compileInto(body, table, "loop(p + 1) + 1", {"p"});
    ASSERT_GT(body.length, 0);
    // The variable needs its own copy: body is destroyed before table, and its buffer is freed
    // with it, which would leave the variable pointing at released memory.
    loop->code = static_cast<char*>(malloc(static_cast<size_t>(body.length)));
    memcpy(loop->code, body.code, static_cast<size_t>(body.length));
    loop->codeLength = body.length;

    // Each level calls the next before it can add its 1, so the nesting limit must end the run
    // with an error before the program's own stack is used up.
    EXPECT_EQ(eval(table, "loop(1)"), "e:-9");
    char text[128];
    getExprErrorText(text, sizeof text);
    EXPECT_STREQ(text, "Expression too complicated");
    // The engine is usable again afterwards.
    EXPECT_EQ(eval(table, "1 + 1"), "i:2");
    // Each abandoned level has to put back the item it found; one missed restore would leave a
    // current item behind for the next run.
    EXPECT_EQ(currentExprItem(), nullptr);
}

// --- Current item -------------------------------------------------------------------

std::vector<Item*> seenItems;
// The interruption probe serves as a look inside a running evaluation: it is called while the item
// is set. Returning false keeps the abort question from coming up.
bool recordItemProbe()
{
    seenItems.push_back(currentExprItem());
    return false;
}

TEST(ExprInterpreter, CurrentItemForTheRunAndRestoredAfter)
{
    Sample sample;
    Item* item = reinterpret_cast<Item*>(0x5000);
    CompiledText code;
    compileInto(code, sample, "f(1, 2) + h(3)");
    seenItems.clear();
    setInterruptKeyProbe(recordItemProbe);
    ExprValue result = makeIntegerValue(0);
    EXPECT_EQ(runExpCode(sample, "t", code.code, result, nullptr, 0, item), 0);
    // Removed before the first ASSERT, which could leave the test early and keep this probe
    // installed for later tests.
    setInterruptKeyProbe(nullptr);
    // The run and both function calls saw the item; afterwards there is none again.
    ASSERT_EQ(seenItems.size(), 3u);
    for (Item* seen : seenItems)
        EXPECT_EQ(seen, item);
    EXPECT_EQ(currentExprItem(), nullptr);

    // The item built-ins fall back on the table's first item context.
    Item* context = reinterpret_cast<Item*>(0x6000);
    // No evaluation is running here, so there is no current item and the context is what
    // builtinItem has to find. With neither a context nor a table the answer is null.
    sample->itemContext = context;
    EXPECT_EQ(builtinItem(sample), context);
    sample->itemContext = nullptr;
    EXPECT_EQ(builtinItem(sample), nullptr);
    EXPECT_EQ(builtinItem(nullptr), nullptr);
}

// --- User interruption --------------------------------------------------------------

int probeCalls = 0;
// Numbers of the calls at which the probe reports the key, counted from 1. A 0 switches an entry
// off because probeCalls is raised before the comparison.
int probeFiresAt[2] = {0, 0};
bool scriptedProbe()
{
    probeCalls++;
    return probeCalls == probeFiresAt[0] || probeCalls == probeFiresAt[1];
}

bool alwaysDown() { return true; }

// Answering Yes ends the run with -35, and the error text names what was being evaluated;
// "Expression" is the name the entry point gives its code. Exactly one message shows that nothing
// asks again after the abort.
TEST(ExprInterpreter, UserInterruptYesAborts)
{
    DialogSeam seam;
    seam.expectMessage("interrupted while evaluating \"Expression.\" Do you wish to abort").press(IDYES);
    setInterruptKeyProbe(alwaysDown);
    std::string r = eval(nullptr, "1 + 1");
    setInterruptKeyProbe(nullptr);
    EXPECT_EQ(r, "e:-35");
    char text[128];
    getExprErrorText(text, sizeof text);
    EXPECT_STREQ(text, "User interrupt in Expression");
    ASSERT_EQ(seam.messages().size(), 1u);
    EXPECT_EQ(seam.messages()[0].title, "User Interrupt");
}

TEST(ExprInterpreter, UserInterruptInALoop)
{
    // No lets the endless loop go on; the next question answered Yes ends it.
    DialogSeam seam;
    // The answers are used in order, one for each time the key is reported. Cancel counts like No:
    // the loop is still running afterwards and reaches the third question.
    seam.expectMessage("interrupted while evaluating").press(IDNO);
    seam.expectMessage("interrupted while evaluating").press(IDCANCEL);
    seam.expectMessage("interrupted while evaluating").press(IDYES);
    probeCalls = 0;
    probeFiresAt[0] = 50;
    probeFiresAt[1] = 0;
    setInterruptKeyProbe([]() {
        // scriptedProbe is called first and on every check, so the counter rises by one each time.
        // The key is then reported at calls 50, 60 and 500.
        bool down = scriptedProbe();
        if (probeCalls == 60 || probeCalls == 500)
            return true;
        return down;
    });
    TestTable table;
    // The body is empty and i stays 1, so the loop can end only through the interruption. It also
    // shows that the loop itself asks, since no function call is involved.
    std::string r = eval(table, "{ local i; i := 1; while (i) ; endwhile return 0; }");
    setInterruptKeyProbe(nullptr);
    EXPECT_EQ(r, "e:-35");
    // Ending at exactly 500 means the run stopped at the answer Yes without another check.
    EXPECT_EQ(probeCalls, 500);
    EXPECT_EQ(seam.pending(), 0u);
}

// The key is reported at the first check only. After No the evaluation must go on undisturbed and
// give 1 + 2 + ... + 10 = 55.
TEST(ExprInterpreter, UserInterruptNoGoesOn)
{
    Sample sample;
    DialogSeam seam;
    seam.expectMessage("evaluating \"Expression.\"").press(IDNO);
    probeCalls = 0;
    probeFiresAt[0] = 1;
    probeFiresAt[1] = 0;
    setInterruptKeyProbe(scriptedProbe);
    std::string r = eval(sample, "sum(10)");
    setInterruptKeyProbe(nullptr);
    EXPECT_EQ(r, "i:55");
}

// --- Entry points -------------------------------------------------------------------

TEST(ExprEntryPoints, ParseExpValuesAndFailures)
{
    TestTable table;
    // The 77 is a marker: an evaluation that fails must leave it in place, so a caller can preset
    // a default.
    ExprValue v = makeIntegerValue(77);
    EXPECT_EQ(parseExp(table, "1 + 2", &v), 0);
    EXPECT_EQ(show(v), "i:3");

    v = makeIntegerValue(77);
    // The result tells only success or failure; the actual code, here -26, has to be read from
    // lastExprError.
    EXPECT_EQ(parseExp(table, "", &v), -1);
    EXPECT_EQ(lastExprError, -26);
    char text[128];
    getExprErrorText(text, sizeof text);
    EXPECT_STREQ(text, "Internal error");
    EXPECT_EQ(show(v), "i:77");
    EXPECT_EQ(parseExp(table, "   ", &v), -1);
    EXPECT_EQ(show(v), "i:77");

    // An undefined name reads 0 and stays behind as a placeholder.
    EXPECT_EQ(parseExp(table, "z", &v), 0);
    EXPECT_EQ(show(v), "r:0");
    Variable* z = findVariable(table, "z");
    ASSERT_NE(z, nullptr);
    EXPECT_TRUE(z->flags & VAR_PLACEHOLDER);

    // Constants only without a table.
    EXPECT_EQ(parseExp(nullptr, "2 * 3", &v), 0);
    EXPECT_EQ(show(v), "i:6");
    // A name can't be looked up or added as a placeholder without a table, so the same kind of
    // text that reads 0 with a table is an error here.
    EXPECT_EQ(parseExp(nullptr, "y", &v), -1);
    EXPECT_EQ(lastExprError, -19);
}

// Consecutive evaluations share one buffer, so a text result is valid only until the next
// evaluation that gives a text. A caller that needs it longer must copy it; after the longer text
// below, a.text must not be read.
TEST(ExprEntryPoints, TextResultsLiveInOneBuffer)
{
    ExprValue a = makeIntegerValue(0);
    ASSERT_EQ(parseExp(nullptr, "'12345'", &a), 0);
    ASSERT_EQ(a.type, EXPR_STRING);
    EXPECT_STREQ(a.text, "12345");
    EXPECT_TRUE(isExprResultBuffer(a.text));

    // A longer text moves the buffer; the first text is no longer the buffer.
    std::string fifty = "'" + std::string(50, 'w') + "'";
    ExprValue b = makeIntegerValue(0);
    ASSERT_EQ(parseExp(nullptr, fifty.c_str(), &b), 0);
    EXPECT_EQ(strlen(b.text), 50u);
    EXPECT_TRUE(isExprResultBuffer(b.text));
    // Kept for comparing addresses, which shows whether a later evaluation reused the buffer.
    char* buffer = b.text;

    // A shorter one reuses it.
    ExprValue c = makeIntegerValue(0);
    ASSERT_EQ(parseExp(nullptr, "'abc'", &c), 0);
    EXPECT_EQ(c.text, buffer);
    EXPECT_STREQ(buffer, "abc");

    // Freeing or converting a result leaves the buffer in place and usable.
    freeValue(c);
    EXPECT_EQ(show(c), "i:0");
    ExprValue d = makeIntegerValue(0);
    ASSERT_EQ(parseExp(nullptr, "'42'", &d), 0);
    forceInteger(d);
    EXPECT_EQ(show(d), "i:42");
    ExprValue e = makeIntegerValue(0);
    ASSERT_EQ(parseExp(nullptr, "'again'", &e), 0);
    EXPECT_EQ(e.text, buffer);
    EXPECT_STREQ(e.text, "again");

    // The memory is gone after this call. The check below passes the old address only to be
    // compared, and it must not be read any more.
    freeExprBuffers();
    EXPECT_FALSE(isExprResultBuffer(buffer));
}

TEST(ExprEntryPoints, ParseItemExpSetsAndRestoresContexts)
{
    TestTable table;
    Item* outer1 = reinterpret_cast<Item*>(0x100);
    Item* outer2 = reinterpret_cast<Item*>(0x200);
    Item* item = reinterpret_cast<Item*>(0x300);
    Item* item2 = reinterpret_cast<Item*>(0x400);
    table->itemContext = outer1;
    table->itemContext2 = outer2;

    // Static, because the probe is installed as a plain function and its lambda can't capture
    // locals; statics can be used without a capture.
    static SymbolTable* seenTable;
    static Item* seen[2];
    seenTable = table;
    // The contexts are in place only while the expression runs, so they are recorded from within
    // the evaluation and compared afterwards.
    setInterruptKeyProbe([]() {
        seen[0] = seenTable->itemContext;
        seen[1] = seenTable->itemContext2;
        return false;
    });
    ExprValue v = makeIntegerValue(0);
    EXPECT_EQ(parseItemExp(table, item, item2, "1", &v), 0);
    EXPECT_EQ(seen[0], item);
    EXPECT_EQ(seen[1], item2);
    EXPECT_EQ(table->itemContext, outer1);
    EXPECT_EQ(table->itemContext2, outer2);

    // "1 2" fails at the end of the run, after the contexts were exchanged, so this covers the
    // restore on the error path.
    EXPECT_EQ(parseItemExp(table, item, item2, "1 2", &v), -1);
    EXPECT_EQ(table->itemContext, outer1);
    EXPECT_EQ(table->itemContext2, outer2);
    setInterruptKeyProbe(nullptr);

    // A marker to show that the call without a table returns -1 early and records no error of its
    // own. lastExprError may therefore still describe an earlier failure.
    lastExprError = -12;
    EXPECT_EQ(parseItemExp(nullptr, item, item2, "1", &v), -1);
    EXPECT_EQ(lastExprError, -12);
}

TEST(ExprEntryPoints, ShowExpressionErrorNamesCodeAndText)
{
    DialogSeam seam;
    seam.expectMessage("Expression error: Bad operator (1 $ 2)").press(IDOK);
    ExprValue v = makeIntegerValue(0);
    ASSERT_EQ(parseExp(nullptr, "1 $ 2", &v), -1);
    // The code comes from the error state left by parseExp, so it must be called before another
    // evaluation changes that state; the text is passed in just to be shown.
    showExpressionError("1 $ 2");
}

}   // namespace

TEST(ExprInterpreter, ShortNumberCodeGivesWhatTheFullRunGives)
{
    // The entry points evaluate short code of numbers on their own; the full run of the same
    // code is the reference, for values, types and errors (overflow, zero and minus one
    // divisors, zero-valued variables that read as their adjustment, texts and reals that
    // take the conversion rules, code too deep for the short stack).
    TestTable t;
    defineVariable(t, "i", "7", nullptr, nullptr, nullptr);
    defineVariable(t, "big", "2147483647", nullptr, nullptr, nullptr);
    defineVariable(t, "neg", "-9", nullptr, nullptr, nullptr);
    defineVariable(t, "zero", "0", nullptr, nullptr, nullptr);
    defineVariable(t, "adjusted", "0", nullptr, nullptr, nullptr);
    // A value of 0 with an adjustment can't be taken as a plain integer 0: "adjusted + 1" is 2.5 +
    // 1 = 3.5, a real. A short evaluation that looked only at the stored value would give 1.
    setVariableAdjustment(t, findVariable(t, "adjusted"), 2.5);
    defineVariable(t, "half", "1.5", nullptr, nullptr, nullptr);
    defineVariable(t, "word", "'12'", nullptr, nullptr, nullptr);
    defineVariable(t, "realzero", "0.0", nullptr, nullptr, nullptr);
    setVariableAdjustment(t, findVariable(t, "realzero"), -1.25);
    // The nested sum holds six values (1, 2, 3, 4, 5 and i) before its first addition, which is
    // the deepest row. Mixed rows such as "big + 1 + half" check that the integer step wraps first
    // and the change to reals comes afterwards.
    const char* texts[] = {
        "i",
        "2",
        "-3",
        "i + 1",
        "i - 10",
        "i * i",
        "big + 1",
        "big * 2",
        "0 - big - 2",
        "i mod 2",
        "i mod 2 = 1",
        "neg mod 4",
        "i mod 0",
        "i mod -1",
        "neg mod neg",
        "i / 2",
        "i <= 100000",
        "i < 7",
        "i > 6",
        "i >= 8",
        "i = 7",
        "i <> 7",
        "i and 0",
        "i and neg",
        "0 or 0",
        "i or 0",
        "zero + 1",
        "adjusted + 1",
        "adjusted",
        "half + i",
        "word + 1",
        "i + word",
        "1 + (2 + (3 + (4 + (5 + i))))",
        "((i + 1) * (i - 1)) mod 5",
        "i ^ 2",
        "-i",
        "not i",
        "i + 'a'",
        "min(i, 3)",
        "i - -1",
        "half * 2",
        "half - half",
        "half / 0",
        "i / 0",
        "half < 2",
        "half >= i",
        "half = 1.5",
        "half <> 1.5",
        "half mod 2",
        "half and 1",
        "1.5 + 2",
        "2.5 * 2",
        "realzero + 1",
        "realzero",
        "half - 1.5 + 1",
        "(half + half) * (i - 0.5)",
        "(i + 1) * half",
        "i mod 3 - half",
        "i / 2 + 1",
        "half + i mod 4",
        "(i > 3) + half",
        "big + 1 + half",
        "7 / 0 + i",
    };
    for (const char* text : texts) {
        SCOPED_TRACE(text);
        std::string shortWay = eval(t, text);
        CompiledText compiled;
        compileInto(compiled, t, text);
        ASSERT_GT(compiled.length, 0);
        ExprValue v = makeIntegerValue(0);
        // Running the compiled code directly gives the reference, under the same name and with the
        // same table as the entry point's own evaluation.
        int r = runExpCode(t, "Expression", compiled.code, v, nullptr, 0, nullptr);
        // Both ways are reduced to the same text with its type prefix, so an integer 3 against a
        // real 3 counts as a difference. Agreement alone doesn't prove a value right; the tables
        // above fix the values themselves.
        std::string fullWay = r != 0 ? "e:" + std::to_string(lastExprError) : show(v);
        // The direct run hands its text to this test, whereas the one behind shortWay lives in the
        // evaluator's buffer.
        if (v.type == EXPR_STRING)
            freeValue(v);
        EXPECT_EQ(shortWay, fullWay);
    }
}

TEST(ExprInterpreter, ShortNumberCodeAsksAboutInterruption)
{
    // The short way asks about interruption as the full run does, before it evaluates.
    {
        // Each part has a scope of its own, so the first script of answers is gone before the
        // second one is set up.
        DialogSeam seam;
        seam.expectMessage("interrupted while evaluating \"Expression.\"").press(IDYES);
        TestTable t;
        defineVariable(t, "i", "4", nullptr, nullptr, nullptr);
        setInterruptKeyProbe(alwaysDown);
        std::string r = eval(t, "i + 1");
        setInterruptKeyProbe(nullptr);
        EXPECT_EQ(r, "e:-35");
    }
    {
        DialogSeam seam;
        seam.expectMessage("interrupted while evaluating").press(IDNO);
        setInterruptKeyProbe(alwaysDown);
        std::string r = eval(nullptr, "6 mod 4");
        setInterruptKeyProbe(nullptr);
        EXPECT_EQ(r, "i:2");
        // The key is reported at every check, so a single message also proves that this short code
        // is checked once and not per instruction.
        EXPECT_EQ(seam.messages().size(), 1u);
    }
}

// Counts every call, while the false result keeps any question from coming up, so the evaluations
// below finish normally.
int keyProbeAsked = 0;
bool askedProbe()
{
    keyProbeAsked++;
    return false;
}

TEST(ExprInterpreter, ReplacedProbeIsAskedAtEveryCheck)
{
    // The keyboard's probe lets checks between its clock reads go by uncounted; a probe
    // put in its place is asked at every check all the same, also right after the
    // keyboard's one was in use.
    for (int k = 0; k < 5; k++)
        EXPECT_EQ(eval(nullptr, "1 + 1"), "i:2");
    // Reset after the runs with the keyboard's probe, so that only checks made with the new probe
    // count. Five evaluations of short code with one check each must give exactly 5; a lower count
    // would mean that skipping carried over.
    keyProbeAsked = 0;
    setInterruptKeyProbe(askedProbe);
    for (int k = 0; k < 5; k++)
        EXPECT_EQ(eval(nullptr, "2 * 3"), "i:6");
    setInterruptKeyProbe(nullptr);
    EXPECT_EQ(keyProbeAsked, 5);
}
