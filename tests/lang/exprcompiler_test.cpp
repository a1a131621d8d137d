// The expression compiler: the bytecode of expressions and blocks, name resolution and
// compile errors.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "lang/bytecode.h"
#include "lang/exprcompiler.h"
#include "lang/exprerror.h"
#include "lang/symtab.h"
#include "tests/lang/exprtestutil.h"

namespace {

// A table with the names the cases use: scalars a to e, x, y, an array and two user
// functions.
struct Names : TestTable {
    Names()
    {
        for (const char* n : {"a", "b", "c", "d", "e", "x", "y"})
            defineVariable(table, n, "1", nullptr, nullptr, nullptr);
        defineArray(table, "arr[3]", "10, 20, 30");
        defineFunction(table, "f(p, q)", "p + q");
        defineFunction(table, "g(p)", "p");
    }
};

// Compiles the text and returns its disassembly, or "error N" with the negative length a failed
// compilation leaves, so one string comparison covers both outcomes.
std::string listing(SymbolTable* table, const char* text, std::vector<std::string> params = {})
{
    CompiledText c;
    compileInto(c, table, text, std::move(params));
    if (c.length < 0)
        return "error " + std::to_string(c.length);
    return disassemble(c.code, c.length);
}

TEST(ExprCompiler, ExpressionBytecode)
{
    Names names;
    struct Case {
        const char* text;
        const char* code;
    };
    // Operands come before their operator and 11 closes the code, so 1 + 2 * 3 lists 3 (multiply)
    // before 2 (add). Unary minus is applied before ^, which makes -2^2 the square of -2, and a ^
    // b ^ c groups from the left. Calls carry their argument count last: 37 4 3 is built-in 4 with
    // three arguments. The count is what the text passes, so f() compiles with 0 although f has
    // two parameters. A semicolon or an unmatched closing parenthesis ends the expression.
    const Case cases[] = {
        {"1 + 2 * 3", "8 1, 8 2, 8 3, 3, 2, 11"},
        {"(1 + 2) * 3", "8 1, 8 2, 2, 8 3, 3, 11"},
        {"-x", "7 x, 15, 11"},
        {"+x", "7 x, 56, 11"},
        {"a - -b", "7 a, 7 b, 15, 1, 11"},
        {"a - b - c", "7 a, 7 b, 1, 7 c, 1, 11"},
        {"-2^2", "8 2, 15, 8 2, 22, 11"},
        {"a ^ b ^ c", "7 a, 7 b, 22, 7 c, 22, 11"},
        {"c ? 1 : 2", "7 c, 8 1, 8 2, 23, 11"},
        {"a ? b : c ? d : e", "7 a, 7 b, 7 c, 23, 7 d, 7 e, 23, 11"},
        {"max(1, 2, 3)", "8 1, 8 2, 8 3, 37 4 3, 11"},
        {"MAX(1, min(2, 3))", "8 1, 8 2, 8 3, 37 3 2, 37 4 2, 11"},
        {"arr[2]", "30 arr, 8 2, 31, 11"},
        {"arr[a + 1] * 2", "30 arr, 7 a, 8 1, 2, 31, 8 2, 3, 11"},
        {"1 + 2; garbage", "8 1, 8 2, 2, 11"},
        {"1 + 2)", "8 1, 8 2, 2, 11"},
        {"abs x", "7 x, 6 22, 11"},
        {"abs(x) + 1", "7 x, 6 22, 8 1, 2, 11"},
        {"index(arr, 1)", "30 arr, 8 1, 5 9, 11"},
        {"substr('abc', 1, 2)", "25 'abc', 8 1, 8 2, 33 12, 11"},
        {"countitems(1, 2, 3, 4)", "8 1, 8 2, 8 3, 8 4, 55 18, 11"},
        {"f(1, 2)", "8 1, 8 2, 28 f 2, 11"},
        {"f(g(1), 2) + 1", "8 1, 28 g 1, 8 2, 28 f 2, 8 1, 2, 11"},
        {"1 + f()", "8 1, 28 f 0, 2, 11"},
        {"not a and b or c", "7 a, 40, 7 b, 38, 7 c, 39, 11"},
        {"!a = b", "7 a, 40, 7 b, 20, 11"},
        {"a mod 3 <> 1", "7 a, 8 3, 41, 8 1, 34, 11"},
        {"a != b", "7 a, 7 b, 34, 11"},
        {"a < b <= c > d >= e", "7 a, 7 b, 16, 7 c, 17, 7 d, 18, 7 e, 19, 11"},
        {"a / b", "7 a, 7 b, 4, 11"},
        {"x := 1", "7 x, 8 1, 26, 11"},
        {"~x + &x", "35 x, 36 x, 2, 11"},
        {"12% + 2\xBD", "21 0.12, 21 2.5, 2, 11"},
        {"'a\\nb'", "25 'a\r\nb', 11"},
        {"\"a\\\\nb\"", "25 'a\\\r\nb', 11"},
        {"X + Arr[1]", "7 x, 30 arr, 8 1, 31, 2, 11"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(listing(names, c.text), c.code);
    }
}

TEST(ExprCompiler, BlockBytecode)
{
    Names names;
    struct Case {
        const char* text;
        const char* code;
    };
    // Jump targets after @ are byte offsets from the start of the code. In the if without else the
    // bytes are 2 for 45 1, 5 for 7 x, 5 for the jump, 2 for 54 0, 5 for 8 1 and 1 for 26, which
    // puts the end of the if at 20. The loop jumps back to 18, where its condition starts, and
    // leaves for 55, just behind that jump.
    const Case cases[] = {
        {"{ local a; a := 2; return a * 3; }", "45 1, 54 0, 8 2, 26, 42 0, 8 3, 3, 11"},
        {"{ return 1; }", "8 1, 11"},
        {"{ ; return 1; } trailing text", "8 1, 11"},
        {"{ local r; if (x) r := 1; elseif (y) r = 2; else r := 3; endif return r; }",
         "45 1, 7 x, 51 @25, 54 0, 8 1, 26, 52 @56, 7 y, 51 @48, 54 0, 8 2, 26, 52 @56, "
         "54 0, 8 3, 26, 42 0, 11"},
        {"{ local r; if (x) r := 1; endif return r; }", "45 1, 7 x, 51 @20, 54 0, 8 1, 26, 42 0, 11"},
        {"{ if (x) ; else endif return 1; }", "7 x, 51 @15, 52 @15, 8 1, 11"},
        {"{ local i, s; i := 0; s := 0; while (i < 5) i := i + 1; s := s + i; endwhile return s; }",
         "45 2, 54 0, 8 0, 26, 54 1, 8 0, 26, 42 0, 8 5, 16, 51 @55, 54 0, 42 0, 8 1, 2, 26, "
         "54 1, 42 1, 42 0, 2, 26, 52 @18, 42 1, 11"},
        {"{ LOCAL A; a := 1; RETURN a; }", "45 1, 54 0, 8 1, 26, 42 0, 11"},
        {"{ return (x + 1) * 2; }", "7 x, 8 1, 2, 8 2, 3, 11"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(listing(names, c.text), c.code);
    }
}

TEST(ExprCompiler, ParametersAndLocals)
{
    Names names;
    // Parameters are numbered from 1 in the order given and read with 27, while locals count from
    // 0 and are read with 42. Q finds q because case is ignored.
    EXPECT_EQ(listing(names, "p * 2 + Q", {"p", "q"}), "27 1, 8 2, 3, 27 2, 2, 11");
    // A local hides a parameter of the same name only where the block declares it: the
    // declaration itself is refused.
    EXPECT_EQ(listing(names, "{ local P; return 1; }", {"p"}), "error -27");
    EXPECT_EQ(listing(names, "{ local r; r := p; return r; }", {"p"}), "45 1, 54 0, 27 1, 26, 42 0, 11");
}

TEST(ExprCompiler, Errors)
{
    Names names;
    struct Case {
        const char* text;
        int code;
        const char* name;   // the last-error name, or null when none is set
    };
    // Inside a block the table variable b cannot be assigned (-28), while x := 1 as a plain
    // expression compiles. A return inside an if does not spare the block its own final return
    // (-22). The first branch of an if needs at least a semicolon, so endif straight after the
    // condition gives -24. A second local statement gets the same code, so all locals go in one
    // list.
    const Case cases[] = {
        {"", -26, nullptr},
        {"   ", -26, nullptr},
        {";", -30, nullptr},
        {"(1 + 2", -8, nullptr},
        {"arr[1", -8, nullptr},
        {"$", -12, nullptr},
        {"1 + $", -12, nullptr},
        {"x + if", -5, nullptr},
        {"'abc", -10, nullptr},
        {"1 + 'abc", -10, nullptr},
        {"{ }", -22, nullptr},
        {"{ local a; a := 1; }", -22, nullptr},
        {"{ local a; if (x) return 1; endif }", -22, nullptr},
        {"{ b := 1; return b; }", -28, "b"},
        {"{ if (x) endif return 1; }", -24, "endif"},
        {"{ 5; return 1; }", -24, "5"},
        {"{ local a; local b; return 1; }", -24, "local"},
        {"{ while (x) ; endif return 1; }", -24, "endif"},
        {"{ local if; return 1; }", -33, "if"},
        {"{ local abs; return 1; }", -33, "abs"},
        {"{ local a, a; return 1; }", -27, "a"},
        {"{ local a, A; return 1; }", -27, "A"},
        {"{ local 5; return 1; }", -21, "5"},
        {"{ local +; return 1; }", -21, "+"},
        {"{ local a b; return 1; }", -25, nullptr},
        {"{ local a; a 1; return a; }", -29, nullptr},
        {"{ local a; a", -29, nullptr},
        {"{ local a; a := 1 return a; }", -5, nullptr},
        {"{ local a; a := 1", -25, nullptr},
        {"{ return 1", -8, nullptr},
        {"{ return 1;", -26, nullptr},
        {"{ return 1 }", -5, nullptr},
        {"{ return 'x; }", -10, nullptr},
        {"{ if x) return 1; endif return 1; }", -23, nullptr},
        {"{ if (x return 1; endif return 1; }", -5, nullptr},
        {"{ if (x) return 1; elseif x return 1; endif return 1; }", -23, nullptr},
        {"{ while x) ; endwhile return 1; }", -32, nullptr},
        {"{ while (x) ; return 1; }", -24, "}"},
        {"{ while (x) ; return 1;", -26, nullptr},
        {"f + 1", -5, nullptr},
        {"1 + max", -5, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // The marker replaces the name left by the previous case, so a stale name cannot satisfy
        // the comparison below.
        strcpy(lastExprErrorName, "-");
        CompiledText compiled;
        compileInto(compiled, names, c.text);
        EXPECT_EQ(compiled.length, c.code);
        EXPECT_EQ(lastExprError, c.code);
        if (c.name) {
            EXPECT_STREQ(lastExprErrorName, c.name);
        }
    }
}

TEST(ExprCompiler, WithoutTableOnlyConstants)
{
    CompiledText c1;
    compileInto(c1, nullptr, "1 + 2");
    EXPECT_EQ(disassemble(c1.code, c1.length), "8 1, 8 2, 2, 11");
    EXPECT_EQ(c1.constant, 1);
    CompiledText c2;
    // Without a table even a built-in name is refused, with the same -19 as a variable.
    compileInto(c2, nullptr, "abs(1)");
    EXPECT_EQ(c2.length, -19);
    CompiledText c3;
    compileInto(c3, nullptr, "x");
    EXPECT_EQ(c3.length, -19);
}

TEST(ExprCompiler, ConstantFlagClearedByEveryName)
{
    Names names;
    struct Case {
        const char* text;
        int constant;
    };
    // abs(1) clears the flag although its argument is constant. A block as such does not clear it:
    // { return 2; } keeps 1.
    const Case cases[] = {
        {"1 + 2 * 'a'", 1},   {"x", 0}, {"abs(1)", 0}, {"p", 0}, {"{ local a; a := 1; return a; }", 0},
        {"{ return 2; }", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        CompiledText compiled;
        // p is passed as a parameter to every case, so that the case "p" meets a parameter and not
        // an unknown variable.
        compileInto(compiled, names, c.text, {"p"});
        ASSERT_GT(compiled.length, 0);
        EXPECT_EQ(compiled.constant, c.constant);
    }
}

TEST(ExprCompiler, UnknownNamesBecomePlaceholders)
{
    TestTable table;
    CompiledText c;
    compileInto(c, table, "y + ~z + &w");
    ASSERT_GT(c.length, 0);
    // The prefixes ~ and & choose the opcode, 35 or 36, and are not part of the name: ~z makes a
    // placeholder called z.
    EXPECT_EQ(disassemble(c.code, c.length), "7 y, 35 z, 2, 36 w, 2, 11");
    for (const char* n : {"y", "z", "w"}) {
        Variable* v = findVariable(table, n);
        ASSERT_NE(v, nullptr) << n;
        EXPECT_TRUE(v->flags & VAR_PLACEHOLDER) << n;
        EXPECT_EQ(v->kind, VAR_SCALAR);
    }
    // A failing compilation keeps the placeholders it made.
    CompiledText bad;
    compileInto(bad, table, "later + (1");
    EXPECT_EQ(bad.length, -8);
    EXPECT_NE(findVariable(table, "later"), nullptr);
}

const char* hookText = "Bob";
// Returns 1 with value filled when it knows the name, and 0 when the compiler has to look further.
// The name arrives as written, including a leading @.
int testLookup(const char* name, ExprValue* value)
{
    if (!strcmp(name, "@hp")) {
        *value = makeIntegerValue(12);
        return 1;
    }
    if (!strcmp(name, "who")) {
        value->type = EXPR_STRING;
        value->text = const_cast<char*>(hookText);
        return 1;
    }
    if (!strcmp(name, "half")) {
        *value = makeRealValue(0.5);
        return 1;
    }
    if (!strcmp(name, "thing")) {
        value->type = EXPR_ITEM;
        // An address with no object behind it; it is enough here because the code using it is
        // listed and not run.
        value->item = reinterpret_cast<Item*>(0x1234);
        return 1;
    }
    if (!strcmp(name, "abs") || !strcmp(name, "odd")) {
        value->type = EXPR_LOCAL;   // not a constant: refused
        value->integer = 0;
        return 1;
    }
    return 0;
}

TEST(ExprCompiler, LookupHookAnswersBecomeConstants)
{
    TestTable table;
    setLookupCallback(table, testLookup);
    EXPECT_EQ(listing(table, "@hp + who + half"), "8 12, 25 'Bob', 2, 21 0.5, 2, 11");
    EXPECT_EQ(listing(table, "thing = 0"), "59 item, 8 0, 20, 11");
    EXPECT_EQ(listing(table, "abs(1)"), "8 1, 6 22, 11");   // built-ins come first
    EXPECT_EQ(listing(table, "odd"), "7 odd, 11");          // a refused answer: a variable
    // An answered name is not entered in the table, unlike an unknown one, which would leave a
    // placeholder.
    EXPECT_EQ(findVariable(table, "who"), nullptr);
}

TEST(ExprCompiler, LookupAnswersAreTakenAtCompileTime)
{
    TestTable table;
    setLookupCallback(table, testLookup);
    CompiledText c;
    compileInto(c, table, "who");
    ASSERT_GT(c.length, 0);
    // The code holds its own copy of the text: a later answer does not reach it.
    hookText = "Ann";
    ExprValue v = makeIntegerValue(0);
    ASSERT_EQ(runExpCode(table, "t", c.code, v, nullptr, 0, nullptr), 0);
    // Put back before v is checked, because the test above expects Bob from the same global and a
    // failed ASSERT returns at once.
    hookText = "Bob";
    ASSERT_EQ(v.type, EXPR_STRING);
    EXPECT_STREQ(v.text, "Bob");
    freeValue(v);
}

// Gets the name without its @, unlike testLookup, and ignores the sheet, which is why a made-up
// one will do.
int testSystemVariable(Sheet*, const char* name, ExprValue* value)
{
    if (!strcmp(name, "gamesystem")) {
        value->type = EXPR_STRING;
        value->text = const_cast<char*>("Fantasy");
        return 1;
    }
    if (!strcmp(name, "pagenumber")) {
        *value = makeIntegerValue(3);
        return 1;
    }
    return 0;
}

TEST(ExprCompiler, SystemVariablesWithAnOwnerSheet)
{
    TestTable table;
    alignas(8) char fakeSheet[16] = {};
    setSystemVariableSource(testSystemVariable);
    table->owner = reinterpret_cast<Sheet*>(fakeSheet);
    // With an owner sheet these names are settled at compile time: a known one becomes its value,
    // and @nothing becomes 0 and not a placeholder.
    EXPECT_EQ(listing(table, "@gamesystem + @pagenumber + @nothing"), "25 'Fantasy', 8 3, 2, 8 0, 2, 11");
    table->owner = nullptr;
    // Without an owner the same name is an ordinary variable, @ included.
    EXPECT_EQ(listing(table, "@gamesystem"), "7 @gamesystem, 11");
    // The source is not tied to a table, so it has to be removed here. With none set, an owned
    // table reads @pagenumber as 0.
    setSystemVariableSource(nullptr);
    table->owner = reinterpret_cast<Sheet*>(fakeSheet);
    EXPECT_EQ(listing(table, "@pagenumber"), "8 0, 11");
    // fakeSheet is destroyed before the table, so the table must not keep the pointer.
    table->owner = nullptr;
}

TEST(ExprCompiler, Limits)
{
    Names names;
    // 39 open parentheses fit on the operator stack above its bottom, 40 do not.
    std::string fits = std::string(39, '(') + "1" + std::string(39, ')');
    EXPECT_EQ(listing(names, fits.c_str()), "8 1, 11");
    std::string deep = std::string(40, '(') + "1" + std::string(40, ')');
    EXPECT_EQ(listing(names, deep.c_str()), "error -7");

    // The code buffer stops at 65000 bytes.
    std::string longSum = "1";
    // Each number takes 5 bytes and each addition 1, so 12001 numbers and 12000 additions would
    // need 72005 bytes.
    for (int i = 0; i < 12000; i++)
        longSum += "+1";
    EXPECT_EQ(listing(names, longSum.c_str()), "error -3");

    // 127 locals are numbered in one signed byte; the 128th is refused.
    std::string locals = "{ local v0";
    for (int i = 1; i < 127; i++)
        locals += ", v" + std::to_string(i);
    std::string body = "; v126 := 5; return v126; }";
    CompiledText ok;
    compileInto(ok, names, (locals + body).c_str());
    EXPECT_GT(ok.length, 0);
    CompiledText tooMany;
    compileInto(tooMany, names, (locals + ", v127" + body).c_str());
    EXPECT_EQ(tooMany.length, -9);
}

TEST(ExprCompiler, GrowsTheCallersBuffer)
{
    Names names;
    std::string text = "'";
    text += std::string(1000, 'z');
    text += "' + x";
    // Allocated with malloc because compileExp may replace it with a larger block; the pointer and
    // the capacity are both updated by the call, and the caller frees whatever it ends up with.
    char* code = static_cast<char*>(malloc(16));
    int capacity = 16;
    int constant = 0;
    int length = compileExp(names, text.c_str(), code, capacity, nullptr, 0, constant);
    // One byte for the string opcode, 1000 characters and their terminator, 5 for x, 1 for the
    // addition and 1 for the end: 1009.
    EXPECT_EQ(length, 1 + 1001 + 5 + 1 + 1);
    EXPECT_GE(capacity, length);
    // On success lastExprError holds the length and not 0, so a nonzero value alone does not mean
    // failure.
    EXPECT_EQ(lastExprError, length);
    free(code);

    // No buffer at all: the compiler makes one.
    char* none = nullptr;
    int noCapacity = 0;
    EXPECT_EQ(compileExp(names, "1", none, noCapacity, nullptr, 0, constant), 6);
    ASSERT_NE(none, nullptr);
    EXPECT_EQ(none[0], OP_INTEGER);
    free(none);
}

}   // namespace
