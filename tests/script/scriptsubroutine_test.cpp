#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "script/subroutine.h"
#include "scripttestutil.h"
#include "support/dialogseam.h"

namespace {

struct Expect {
    const char* name;
    const char* value;
};

struct Case {
    const char* label;
    const char* script;
    std::vector<Expect> values;
};

TEST(ScriptSubroutines, CallsBindArgumentsAndReturnValues)
{
    const Case cases[] = {
        {"two parameters", "sub plus(a, b) { return a + b; } r = plus(2, 3);", {{"r", "5"}}},
        {"call statement", "sub put(v) { r = v; } call put(4);", {{"r", "4"}}},
        {"bare call", "sub put(v) { r = v; } put(6);", {{"r", "6"}}},
        {"one argument with a call and commas", "sub one(a) { r = a; } one(max(2, 9));", {{"r", "9"}}},
        {"string argument with a comma", "sub one(a) { r = a; } one(\"x, y\");", {{"r", "x, y"}}},
        {"no parentheses in the definition", "sub none { r = 1; } none();", {{"r", "1"}}},
        {"empty return gives 0", "sub z() { return; } r = 5; r = z();", {{"r", "0"}}},
        {"body reaching } gives no value", "sub z() { q = 1; } r = 5; r = z();", {{"r", "0"}, {"q", "1"}}},
        {"return from a loop",
         "sub f() { i = 0; while (1) i = i + 1; if (i = 3) return i * 10; endif endwhile } r = f();",
         {{"r", "30"}}},
        {"parameter hides a script variable", "a = 1; sub f(a) { r = a; } f(9); s = a;", {{"r", "9"}, {"s", "1"}}},
        {"locals vanish after the call", "sub f() { var t = 4; r = t; } f(); g = t;", {{"r", "4"}, {"g", "0"}}},
        {"local statement", "sub f() { local t = 2; local u; r = t + u; } f();", {{"r", "2"}}},
        {"caller's locals are not visible",
         "sub inner() { r = hidden; } sub outer() { var hidden = 5; inner(); } outer();",
         {{"r", "0"}}},
        {"dollar variable prefers the local", "x = 1; sub f() { var x = 2; r = $$x; } f();", {{"r", "2"}}},
        {"name from a dollar reference", "sub f(v) { r = v; } n = \"f\"; call $$n(8);", {{"r", "8"}}},
        {"a subroutine calls another",
         "sub a1(n) { return n + 1; } sub b1(n) { t = a1(n); return t * 2; } r = b1(3);",
         {{"r", "8"}}},
        {"treelist braces stay inside the body", "sub f() { treelist t { a } ; r = 1; } r = 0;", {{"r", "0"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        ScriptSheet sheet;
        EXPECT_EQ(runText(sheet, c.script), 1);
        for (const Expect& e : c.values)
            EXPECT_EQ(scriptVariable(sheet, e.name), e.value) << e.name;
        EXPECT_EQ(inSubroutine(), 0);
    }
}

TEST(ScriptSubroutines, Errors)
{
    const struct {
        const char* script;
        const char* message;
    } cases[] = {
        {"sub plus(a, b) { } plus(1);", "Incorrect number of parameters in call to plus."},
        {"sub plus(a, b) { } plus(1, 2, 3);", "Too many parameters found for plus."},
        {"sub f(n) { f(n); } f(1);", "Recursive subroutine call: f."},
        {"sub f() { } sub F() { }", "Subroutine F redefined"},
        {"sub (a) { }", "Expected subroutine name"},
        {"sub f(a, =) { }", "Illegal parameter name: parameter 2"},
        {"sub f(a b) { }", "Expected comma after parameter 1"},
        {"sub f() x = 1;", "Expected { for subroutine definition."},
        {"sub f() { x = 1;", "Missing } at end of subroutine definition for f"},
        {"sub f() { treelist t { a }", "Missing semicolon on treelist in subroutine f"},
        {"g(1);", "Subroutine g undefined."},
        {"sub f() { } call f;", "Missing parameters in call to f."},
        {"sub f(a) { } f(1;", "Missing ) in subroutine call."},
        {"sub f(a) { } f(1 +);", "Error in argument expression: 1 +"},
        {"call (1);", "Expected subroutine name"},
        {"sub f(a, a) { } f(1, 2);", "Error defining a"},
        {"sub f() { var t = 1; var t = 2; } f();", "Local variable named t already exists."},
        {"sub f() { var t = 1 +; } f();", "Unable to define local variable t ("},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.script);
        ScriptSheet sheet;
        DialogSeam seam;
        seam.expectMessage(c.message).press(IDOK);
        EXPECT_EQ(runText(sheet, c.script), 0);
        EXPECT_EQ(seam.messages().size(), 1u);
        EXPECT_EQ(inSubroutine(), 0);
    }
}

TEST(ScriptSubroutines, CallableAgainAfterARefusedRecursion)
{
    ScriptSheet sheet;
    DialogSeam seam;
    seam.expectMessage("Recursive subroutine call: f.").press(IDOK);
    EXPECT_EQ(runText(sheet, "sub f(n) { if (n = 1) f(2); endif r = n; } f(1);"), 0);
    EXPECT_EQ(runText(sheet, "f(3);"), 1);
    EXPECT_EQ(scriptVariable(sheet, "r"), "3");
}

TEST(ScriptSubroutines, ErrorInsideABodyNamesTheSubroutinesLine)
{
    ScriptSheet sheet;
    DialogSeam seam;
    seam.expectMessage("Unknown command: endfor\r\n\r\nFile: test.scp, line: 3").press(IDOK);
    EXPECT_EQ(runText(sheet, "x = 0;\r\nsub f() {\r\n endfor\r\n}\r\nf();"), 0);
}

TEST(ScriptSubroutines, ArgumentTooLong)
{
    ScriptSheet sheet;
    std::string half(20000, 'a');
    std::string script = "sub f(a) { } f(\"" + half + "\" + \"" + half + "\");";
    DialogSeam seam;
    seam.expectMessage("Argument 1 is too long.").press(IDOK);
    EXPECT_EQ(runText(sheet, script), 0);
}

TEST(ScriptSubroutines, DefinitionsLiveWithTheSheetAcrossItemRuns)
{
    ScriptSheet sheet;
    ASSERT_EQ(runText(sheet, "sub bump() { n = n + 1; } n = 0;"), 1);
    ASSERT_NE(sheet->scriptSubroutines, nullptr);
    EXPECT_EQ(currentSubroutines(), nullptr);
    ASSERT_EQ(runText(sheet, "bump(); bump();"), 1);
    EXPECT_EQ(scriptVariable(sheet, "n"), "2");
}

TEST(ScriptSubroutines, NothingKeepsCodeThatNamesAFreedLocal)
{
    ScriptSheet sheet;
    // Formulas made inside the call name the call's locals by address ('~' reads a
    // variable itself, and a local array is handed out as a reference to it).
    const char* script =
        "sub f(p) {\r\n"
        "  array loc[2] = 7, 8;\r\n"
        "  for (i = ~p; i < 0; ) endfor\r\n"
        "  for (j = loc[2]; j < 0; ) endfor\r\n"
        "  func g(x) = x + ~p;\r\n"
        "}\r\n"
        "sub again(p) { for (i = ~p; i < 0; ) endfor }\r\n"
        "f(5);\r\n";
    ASSERT_EQ(runText(sheet, script), 1);
    SymbolTable* t = sheet->scriptContext;
    Variable* i = findVariable(t, "i");
    Variable* j = findVariable(t, "j");
    ASSERT_NE(i, nullptr);
    ASSERT_NE(j, nullptr);
    EXPECT_EQ(i->code, nullptr);
    EXPECT_EQ(j->code, nullptr);
    EXPECT_EQ(variableText(t, "i"), "5");
    EXPECT_EQ(variableText(t, "j"), "8");
    // The function was compiled with the script's names, not the call's.
    ASSERT_NE(findVariable(t, "g"), nullptr);
    // Later changes and calls run without touching the freed locals.
    ASSERT_EQ(runText(sheet, "k = i + j; r = g(1); again(6); m = i;"), 1);
    EXPECT_EQ(variableText(t, "k"), "13");
    EXPECT_EQ(variableText(t, "r"), "1");
    EXPECT_EQ(variableText(t, "m"), "6");
}

TEST(ScriptSubroutines, LocalDefinitionsOutsideACallAreRefused)
{
    ScriptSheet sheet;
    EXPECT_EQ(defineLocal(sheet->symbols, VAR_SCALAR, "x", "1"), 0);
    EXPECT_EQ(findVariableLocalFirst(nullptr, "x"), nullptr);
    ExprValue v{};
    EXPECT_EQ(lookupScriptValue("x", &v), 0);
}

}   // namespace
