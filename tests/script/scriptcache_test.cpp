// What script runs keep of the statements they met must never change what a run does:
// every script here is run once reading each statement anew and once through the
// records, and both runs must leave the same variables, report the same errors with the
// same file and line, and show the debugger the same statements.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "lang/valuetext.h"
#include "script/scriptrun.h"
#include "script/statementcache.h"
#include "scripttestutil.h"
#include "support/dialogseam.h"

namespace {

// What two runs of one script are compared by. It holds copies only, so it stays good after
// runOnce has destroyed the sheet and the debugger it was filled from.
struct Outcome {
    int result = 0;
    std::string variables;             // name=value of every script variable, in table order
    std::vector<std::string> errors;   // as the debugger got them, with file and line
    std::vector<int> lines;            // every statement traced
};

// The slots are walked in table order, so two runs that make the same variables in a different
// order give different texts too. A null table gives an empty string.
std::string dumpTable(SymbolTable* table)
{
    std::string out;
    if (!table)
        return out;
    for (int i = 0; i < table->count; i++) {
        Variable* v = table->slots[i];
        out += v->name;
        out += '=';
        if (v->kind == VAR_SCALAR) {
            std::string value;
            formatValueString(v->value, value);
            out += value;
        } else {
            // An array or a function is written by its kind number alone: a change of kind shows
            // in the comparison, a difference inside its contents does not.
            out += "<kind " + std::to_string(v->kind) + ">";
        }
        out += '\n';
    }
    return out;
}

// Runs the script on a sheet of its own, so that nothing the first run set can reach the second.
// statementCacheEnabled is global and ends up true whatever it was before, so a caller that had it
// off must turn it off again.
Outcome runOnce(const std::string& script, bool keep, bool withItem)
{
    statementCacheEnabled = keep;
    ScriptSheet sheet;
    // The list is made whether or not the case wants an item, so the sheet is the same in both;
    // withItem only decides whether list->items or null is handed to the run.
    SheetList* list = sheet.addList("Skills", {{"Riding", "1"}});
    Outcome o;
    {
        // With a debugger open, script errors go to it and not to a message box, so failing
        // scripts need no DialogSeam here. Its records are copied out before the block ends and
        // destroys it.
        WatchingDebugger debugger;
        o.result = runText(sheet, script, nullptr, withItem ? list->items : nullptr);
        o.errors = debugger.errors;
        o.lines = debugger.lines;
    }
    // The table is reached through the sheet, so it has to be turned into text while the sheet
    // still lives.
    o.variables = dumpTable(sheet->scriptContext);
    statementCacheEnabled = true;
    return o;
}

struct SameCase {
    const char* label;
    const char* script;
    // -1 claims no fixed result: the two runs then only have to agree with each other.
    int result;   // what the run gives, both ways
    bool withItem = false;
};

// The run that reads each statement anew is the measure, and the run with records is held against
// it. A wrong result common to both would pass unless c.result names the right one.
void expectSameBothWays(const SameCase& c)
{
    SCOPED_TRACE(c.label);
    Outcome read = runOnce(c.script, false, c.withItem);
    Outcome kept = runOnce(c.script, true, c.withItem);
    if (c.result >= 0) {
        // The first error is added to the failure text to show why a script stopped. It needs the
        // empty check because errors[0] on an empty vector is undefined.
        EXPECT_EQ(read.result, c.result) << (read.errors.empty() ? "" : read.errors[0]);
    }
    EXPECT_EQ(kept.result, read.result);
    EXPECT_EQ(kept.variables, read.variables);
    EXPECT_EQ(kept.errors, read.errors);
    // Order and number count here: a statement traced twice, left out or given another line fails
    // even where the variables agree.
    EXPECT_EQ(kept.lines, read.lines);
}

TEST(ScriptStatementCache, LoopsGiveWhatReadingEachStatementGives)
{
    // Each script has a while loop, so the same statement text can be met again with something
    // changed since: another subroutine behind $$name, a local in place of a global, an array
    // where a number was. For example v is 5 on the first two passes and becomes the array a at
    // the end of the second, so r = v + 1 meets the array on the third. The recursion case passes
    // twice and fails when i is 3, as b calls a only for n > 2.
    const SameCase cases[] = {
        {"assignments, if, else and a call",
         "sub plus(a, b) {\r\n  var c = a + b;\r\n  return c;\r\n}\r\n"
         "total = 0; odd = 0; even = 0; r = 0; i = 1;\r\n"
         "while (i <= 20)\r\n  total = total + 2;\r\n  if (i mod 2 = 1)\r\n    odd = odd + 1;\r\n  else\r\n"
         "    even = even + 1;\r\n  endif\r\n  r = plus(i, 2);\r\n  plus(r, i);\r\n  i = i + 1;\r\nendwhile\r\n",
         1},
        {"elseif chains and nested ifs",
         "i = 0; a = 0; b = 0; c = 0;\r\nwhile (i < 9)\r\n  i = i + 1;\r\n"
         "  if (i mod 3 = 0) a = a + 1; elseif (i mod 3 = 1) if (i > 4) b = b + 10; else b = b + 1; endif\r\n"
         "  else c = c + 1; endif\r\nendwhile",
         1},
        {"for loops inside a while",
         "t = 0; i = 0;\r\nwhile (i < 4)\r\n  i = i + 1;\r\n  for (j = 1; j <= i; j = j + 1)\r\n"
         "    t = t + j;\r\n  endfor\r\nendwhile",
         1},
        {"statements over several lines and a string continued",
         "i = 0;\r\nwhile (i < 3)\r\n  i = i +\r\n     1;\r\n  s = \"a\\\r\nb\";\r\n  # a comment with $$i\r\n"
         "  n = i;\r\nendwhile",
         1},
        {"dollar references read at every pass",
         "i = 0; t = 0; s = 0;\r\nwhile ($$i < 3)\r\n  i = i + 1;\r\n  s = i * 10;\r\n  t = t + $$s;\r\n"
         "  if ($$i = 2) two = $$t; endif\r\nendwhile",
         1},
        {"dollar names of calls and arguments",
         "sub twice(x) { return x * 2; }\r\nsub three(x) { return x * 3; }\r\n"
         "i = 0; t = 0; name = \"twice\";\r\nwhile (i < 4)\r\n  i = i + 1;\r\n  r = $$name($$i);\r\n  t = t + r;\r\n"
         "  $$name(i);\r\n  r = twice($$i);\r\n  if (i = 2) name = \"three\"; endif\r\nendwhile",
         1},
        {"the current item's name in words and strings",
         "i = 0; s = \"\";\r\nwhile (i < 3)\r\n  i = i + 1;\r\n  s = concat(s, \"$n\");\r\n  $n = i;\r\nendwhile", 1,
         true},
        {"return from inside a loop inside an if inside a subroutine",
         "sub first(n) {\r\n  var k = 0;\r\n  while (1)\r\n    k = k + 1;\r\n    if (k * k >= n)\r\n"
         "      return k;\r\n    endif\r\n  endwhile\r\n}\r\n"
         "i = 0; t = 0;\r\nwhile (i < 6)\r\n  i = i + 1;\r\n  r = first(i * 7);\r\n  t = t + r;\r\nendwhile",
         1},
        {"return from a switch case inside a loop",
         "sub pick(v) {\r\n  switch (v)\r\n    1 ~ return 10; end\r\n    2, 3 ~ return 20; end\r\n"
         "    default ~ return 30; end\r\n  endswitch\r\n}\r\n"
         "i = 0; t = 0;\r\nwhile (i < 5)\r\n  i = i + 1;\r\n  r = pick(i);\r\n  t = t + r;\r\nendwhile",
         1},
        {"return without a value and a body that runs to its end",
         "sub maybe(v) {\r\n  if (v > 2)\r\n    return;\r\n  endif\r\n  n = n + 1;\r\n}\r\n"
         "n = 0; i = 0;\r\nwhile (i < 5)\r\n  i = i + 1;\r\n  maybe(i);\r\n  r = maybe(i);\r\nendwhile",
         1},
        {"exit from a for inside a while",
         "i = 0; t = 0;\r\nwhile (1)\r\n  i = i + 1;\r\n  for (j = 1; j < 5; j = j + 1)\r\n"
         "    t = t + 1;\r\n    if (i * j > 6)\r\n      exit;\r\n    endif\r\n  endfor\r\nendwhile\r\nafter = 1;",
         1},
        {"a switch in a loop",
         "i = 0; a = 0; b = 0;\r\nwhile (i < 6)\r\n  i = i + 1;\r\n  switch (i mod 3)\r\n"
         "    0 ~ a = a + 1; end\r\n    default ~ b = b + 1; end\r\n  endswitch\r\nendwhile",
         1},
        {"locals and declarations at every call",
         "sub f(a) {\r\n  var x = a * 2;\r\n  local y = x + 1;\r\n  var z;\r\n  return x + y + z;\r\n}\r\n"
         "i = 0; t = 0;\r\nwhile (i < 4)\r\n  i = i + 1;\r\n  w = i;\r\n  r = f(i);\r\n  t = t + r + w;\r\nendwhile",
         1},
        {"a name that is a local in some calls only",
         "sub f(a) {\r\n  if (a > 2)\r\n    var t = 100;\r\n  endif\r\n  t = a;\r\n  g = t;\r\n}\r\n"
         "t = 0; i = 0;\r\nwhile (i < 5)\r\n  i = i + 1;\r\n  f(i);\r\nendwhile",
         1},
        {"a call over several lines",
         "sub sum(a, b) { return a + b; }\r\ni = 0; t = 0;\r\nwhile (i < 3)\r\n  i = i + 1;\r\n  sum(i,\r\n"
         "      t);\r\n  t = t + i;\r\nendwhile",
         1},
        {"a variable that holds an array from the second pass",
         "array a[2] = 1, 2;\r\ni = 0; v = 5; r = 0;\r\nwhile (i < 3)\r\n  i = i + 1;\r\n  r = v + 1;\r\n"
         "  if (i = 2) v = a; endif\r\nendwhile",
         -1},
        {"a name that becomes a function between passes",
         "i = 0; r = 0;\r\nwhile (i < 3)\r\n  i = i + 1;\r\n  r = r + g;\r\n"
         "  if (i = 1) func g(a) = a * 2; endif\r\nendwhile",
         -1},
        {"recursion refused on a later pass",
         "sub a(n) {\r\n  r = b(n);\r\n  return r;\r\n}\r\nsub b(n) {\r\n  if (n > 2)\r\n    r = a(n);\r\n"
         "  endif\r\n  return n;\r\n}\r\ni = 0;\r\nwhile (i < 5)\r\n  i = i + 1;\r\n  r = a(i);\r\nendwhile",
         0},
        {"too many arguments on a later pass",
         "sub one(x) { return x; }\r\ni = 0;\r\nwhile (i < 3)\r\n  i = i + 1;\r\n  if (i < 3)\r\n"
         "    r = one(i);\r\n  else\r\n    r = one(i, i);\r\n  endif\r\nendwhile",
         0},
        {"a statement skipped with a subroutine in it",
         "i = 0;\r\nwhile (i < 3)\r\n  i = i + 1;\r\n  if (0)\r\n    sub inner() { }\r\n  endif\r\nendwhile", -1},
        {"a loop without its end", "i = 0;\r\nwhile (i < 3)\r\n  i = i + 1;\r\n", 0},
        {"counters of reals and zeros with mixed operators",
         "a = 0; b = 0.5; c = 0; i = 0;\r\nwhile (i < 6)\r\n  i = i + 1;\r\n  a = a + i / 2;\r\n"
         "  b = b * 2 - i;\r\n  if (a > b and i mod 2 = 0) c = a - b; else c = i mod 3 + c; endif\r\n"
         "  d = c <> 0 or a <= 1;\r\nendwhile",
         1},
        {"assignments from calls whose targets are made, and made local, along the way",
         "sub g(n) {\r\n  var k = n * 2;\r\n  if (n = 2) made = k; endif\r\n  return k + 0.5;\r\n}\r\n"
         "sub outer(n) {\r\n  var r = 1;\r\n  r = g(n);\r\n  return r;\r\n}\r\n"
         "i = 0; t = 0;\r\nwhile (i < 4)\r\n  i = i + 1;\r\n  r = g(i);\r\n  q = outer(i);\r\n"
         "  t = t + r + q;\r\nendwhile",
         1},
    };
    for (const SameCase& c : cases)
        expectSameBothWays(c);
}

// Shorter forms of scripts from the test above, with their totals spelled out. pick gives 10, 20,
// 20, 30, 30 for 1 to 5, so t is 110. first gives the smallest k whose square reaches n: 3, 4, 5,
// 6, 6, 7 for 7 to 42 in steps of 7, together 31. twice gives 2 and 4, then three gives 9 and 12,
// together 27.
TEST(ScriptStatementCache, LoopsGiveTheExpectedValues)
{
    // The two ways agreeing is not enough: both must be right.
    const struct {
        // In the first script t is made local only when a > 2, so the calls with 3 to 5 leave the
        // global at 2. In the exit script the first for adds 4; the second adds 4 more before 2 *
        // 4 > 6 lets exit end the whole script with t at 8.
        const char* script;
        const char* name;
        const char* value;
    } cases[] = {
        {"sub f(a) { if (a > 2) var t = 100; endif t = a; g = t; } t = 0; i = 0; while (i < 5) i = i + 1; f(i); "
         "endwhile",
         "t", "2"},
        {"i = 0; t = 0; s = 0; while ($$i < 3) i = i + 1; s = i * 10; t = t + $$s; endwhile", "t", "60"},
        {"sub twice(x) { return x * 2; } sub three(x) { return x * 3; } i = 0; t = 0; name = \"twice\"; "
         "while (i < 4) i = i + 1; r = $$name($$i); t = t + r; if (i = 2) name = \"three\"; endif endwhile",
         "t", "27"},
        {"sub pick(v) { switch (v) 1 ~ return 10; end 2, 3 ~ return 20; end default ~ return 30; end endswitch } "
         "i = 0; t = 0; while (i < 5) i = i + 1; r = pick(i); t = t + r; endwhile",
         "t", "110"},
        {"i = 0; t = 0; while (1) i = i + 1; for (j = 1; j < 5; j = j + 1) t = t + 1; "
         "if (i * j > 6) exit; endif endfor endwhile",
         "t", "8"},
        {"sub first(n) { var k = 0; while (1) k = k + 1; if (k * k >= n) return k; endif endwhile } "
         "i = 0; t = 0; while (i < 6) i = i + 1; r = first(i * 7); t = t + r; endwhile",
         "t", "31"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.script);
        ScriptSheet sheet;
        DialogSeam seam;
        EXPECT_EQ(runText(sheet, c.script), 1);
        EXPECT_EQ(scriptVariable(sheet, c.name), c.value);
    }
}

TEST(ScriptStatementCache, ErrorsOnALaterPassNameTheLineOfTheStatement)
{
    ScriptSheet sheet;
    DialogSeam seam;
    seam.expectMessage("Recursive subroutine call: a.\r\n\r\nFile: test.scp, line: 7").press(IDOK);
    EXPECT_EQ(runText(sheet,
                      "sub a(n) {\r\n  r = b(n);\r\n  return r;\r\n}\r\nsub b(n) {\r\n  if (n > 2)\r\n"
                      "    r = a(n);\r\n  endif\r\n  return n;\r\n}\r\ni = 0;\r\nwhile (i < 5)\r\n"
                      "  i = i + 1;\r\n  r = a(i);\r\nendwhile"),
              0);
    EXPECT_EQ(scriptVariable(sheet, "r"), "2");
    EXPECT_EQ(scriptVariable(sheet, "i"), "3");

    seam.expectMessage("Too many parameters found for one.\r\n\r\nFile: test.scp, line: 9").press(IDOK);
    EXPECT_EQ(runText(sheet,
                      "sub one(x) { return x; }\r\ni = 0;\r\nwhile (i < 3)\r\n  i = i + 1;\r\n"
                      "  r = one(i);\r\n  if (i = 2)\r\n    x = 1;\r\n  r = one(i,\r\n i);\r\n"
                      "  endif\r\nendwhile"),
              0);
    EXPECT_EQ(scriptVariable(sheet, "r"), "2");
}

TEST(ScriptStatementCache, ANewTextAtTheSameAddressIsReadAfresh)
{
    // The same buffer holds three scripts of one length in turn: what the first run kept
    // must not be taken for the second's or the third's statements.
    static char text[128];
    // The scripts differ only in digits and one sign, which keeps their lengths equal. The third
    // steps i by 2, so it makes two passes and t ends at -2.
    const char* scripts[][3] = {
        {"i = 0; t = 0; while (i < 4) i = i + 1; t = t + 1; endwhile", "t", "4"},
        {"i = 0; t = 0; while (i < 4) i = i + 1; t = t + 5; endwhile", "t", "20"},
        {"i = 0; t = 0; while (i < 4) i = i + 2; t = t - 1; endwhile", "t", "-2"},
    };
    for (auto& s : scripts) {
        SCOPED_TRACE(s[0]);
        // Strictly less leaves at least one zero byte behind the script to end it. ASSERT stops
        // the test before memcpy could write past the buffer.
        ASSERT_LT(strlen(s[0]), sizeof text);
        memset(text, 0, sizeof text);
        memcpy(text, s[0], strlen(s[0]));
        ScriptSheet sheet;
        // The buffer itself is handed over, so the address is the same for all three runs and only
        // the characters differ.
        EXPECT_EQ(executeScriptText(sheet, nullptr, "test.scp", text, text, 1, nullptr), 1);
        EXPECT_EQ(scriptVariable(sheet, s[1]), s[2]);
    }
}

TEST(ScriptStatementCache, KeptWhileTheRunLastsAndDroppedAtItsEnd)
{
    ScriptSheet sheet;
    WatchingDebugger debugger;
    int sawKept = 0;
    // The records are gone once the run is over, so they can only be seen from inside it, through
    // the debugger's line hook.
    debugger.onLine = [&](int) {
        if (!statementCache.assignments.empty() && !statementCache.tokens.empty())
            sawKept++;
    };
    EXPECT_EQ(runText(sheet, "i = 0; while (i < 3) i = i + 1; endwhile"), 1);
    // No exact count is asked for, since statements may be traced before both tables have anything
    // in them.
    EXPECT_GT(sawKept, 0);
    EXPECT_TRUE(statementCache.tokens.empty());
    EXPECT_TRUE(statementCache.assignments.empty());
    // The remembered text must go along with the records, or a later script at the same address
    // could be taken for it.
    EXPECT_EQ(cachedText.begin, nullptr);
}

TEST(ScriptStatementCache, TheDebuggerSeesEveryPassOfAKeptLoop)
{
    ScriptSheet sheet;
    WatchingDebugger debugger;
    EXPECT_EQ(runText(sheet, "i = 0;\r\nwhile (i < 3)\r\n  i = i + 1;\r\n  t = i;\r\nendwhile"), 1);
    EXPECT_EQ(std::count(debugger.lines.begin(), debugger.lines.end(), 3), 3);
    EXPECT_EQ(std::count(debugger.lines.begin(), debugger.lines.end(), 4), 3);
}

}   // namespace
