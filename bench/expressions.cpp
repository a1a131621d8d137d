// Benchmark of the expression engine against Lua 5.4 on the same workload: formulas of
// the kind sheets hold (arithmetic on variables, comparisons, if/else, text joining, a
// user function, an array walk), evaluated many times from compiled code, then
// compiled and evaluated afresh many times.
//
// The Lua side is written to a temporary file and run on the Linux side through
// Wine's "start /unix" with /usr/bin/lua5.4; its last line is the seconds it took.
// The last line printed here is `expressions: R x Lua`, R = our time / Lua's time.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "lang/exprapi.h"
#include "lang/exprerror.h"
#include "lang/symtab.h"
#include "windows/frame/wiring.h"

namespace {

// The count is also substituted into the Lua script, so both sides do the same work: 200000 rounds
// of 7 formulas make 1.4 million evaluations.
constexpr int kEvaluations = 200000;   // rounds over the compiled formulas
constexpr int kCompilations = 20000;   // rounds of compiling and evaluating each text

// Each entry needs its counterpart at the same place in both Lua tables, formulas and texts; a
// change on one side alone makes the checksums differ. The Lua side lowercases the name in the
// last one, so the sums agree only if = ignores case here.
const char* const kFormulas[] = {
    "str * 2 + dex * 3 - con / 2 + level * level",
    "level >= 5 and hp > 20 ? hp * 2 : hp + 10",
    "{ local r; if (str > 16) r := 3; elseif (str > 12) r := 2; else r := 1; endif return r * level; }",
    "concat(name, ' the ', title)",
    "bonus(str) + bonus(dex) + bonus(con)",
    "{ local i, s; i := 1; s := 0; while (i <= 20) s := s + costs[i]; i := i + 1; endwhile return s; }",
    "(str = dex) + (hp <> 0) + (name = 'aldric')",
};
constexpr int kFormulaCount = sizeof kFormulas / sizeof kFormulas[0];

// The same workload in Lua; prints the checksums and, last, its seconds.
const char* const kLuaScript = R"LUA(
local V = { str = 14, dex = 12, con = 15, level = 7, hp = 30, name = "Aldric", title = "Brave" }
V.costs = {}
for i = 1, 20 do V.costs[i] = i * 1.5 end
local function bonus(s) return (s - 10) / 2 end
local function b(x) if x then return 1 else return 0 end end
local formulas = {
  function() return V.str * 2 + V.dex * 3 - V.con / 2 + V.level * V.level end,
  function() if V.level >= 5 and V.hp > 20 then return V.hp * 2 else return V.hp + 10 end end,
  function()
    local r
    if V.str > 16 then r = 3 elseif V.str > 12 then r = 2 else r = 1 end
    return r * V.level
  end,
  function() return V.name .. " the " .. V.title end,
  function() return bonus(V.str) + bonus(V.dex) + bonus(V.con) end,
  function()
    local i, s = 1, 0
    while i <= 20 do s = s + V.costs[i]; i = i + 1 end
    return s
  end,
  function() return b(V.str == V.dex) + b(V.hp ~= 0) + b(string.lower(V.name) == "aldric") end,
}
local texts = {
  "return V.str * 2 + V.dex * 3 - V.con / 2 + V.level * V.level",
  "if V.level >= 5 and V.hp > 20 then return V.hp * 2 else return V.hp + 10 end",
  "local r if V.str > 16 then r = 3 elseif V.str > 12 then r = 2 else r = 1 end return r * V.level",
  "return V.name .. ' the ' .. V.title",
  "return bonus(V.str) + bonus(V.dex) + bonus(V.con)",
  "local i, s = 1, 0 while i <= 20 do s = s + V.costs[i]; i = i + 1 end return s",
  "return b(V.str == V.dex) + b(V.hp ~= 0) + b(string.lower(V.name) == 'aldric')",
}
local env = { V = V, bonus = bonus, b = b, string = string }
local function add(sum, r)
  if type(r) == "string" then return sum + #r end
  return sum + r
end
local start = os.clock()
local sum = 0
for n = 0, EVALUATIONS - 1 do
  V.str = 10 + n % 9; V.dex = 8 + n % 7; V.hp = n % 40; V.level = 1 + n % 12
  for k = 1, #formulas do sum = add(sum, formulas[k]()) end
end
local sum2 = 0
for n = 0, COMPILATIONS - 1 do
  V.str = 10 + n % 9; V.dex = 8 + n % 7; V.hp = n % 40; V.level = 1 + n % 12
  for k = 1, #texts do sum2 = add(sum2, load(texts[k], "f", "t", env)()) end
end
local seconds = os.clock() - start
print(string.format("lua checksums: %.6f %.6f", sum, sum2))
print(string.format("%.6f", seconds))
)LUA";

// Elapsed seconds from the performance counter. The frequency is fetched on the first call and
// kept, and only the difference between two calls means anything.
double now()
{
    static LARGE_INTEGER frequency;
    if (!frequency.QuadPart)
        QueryPerformanceFrequency(&frequency);
    LARGE_INTEGER t;
    QueryPerformanceCounter(&t);
    return static_cast<double>(t.QuadPart) / static_cast<double>(frequency.QuadPart);
}

// Folds one result into a checksum by the same rule as add in the Lua script: numbers add their
// value, strings their length. "Aldric the Brave" adds 16; a value of another type leaves the sum
// as it was.
double addResult(double sum, ExprValue& v)
{
    switch (v.type) {
    case EXPR_INTEGER: sum += v.integer; break;
    case EXPR_REAL: sum += v.real; break;
    case EXPR_STRING: sum += static_cast<double>(strlen(v.text)); break;
    default: break;
    }
    return sum;
}

// Looked up once in main, so that the timed loops don't include finding the variables by name.
struct Inputs {
    Variable* str;
    Variable* dex;
    Variable* hp;
    Variable* level;
};

// The inputs change through the variable services, as a sheet changes them.
void setInputs(SymbolTable* table, const Inputs& in, int n)
{
    // These four expressions must stay the same as in both Lua loops. Round 25 gives str 17, dex
    // 12, hp 25 and level 2, so the if/else formula takes its first branch and returns 3 * 2 = 6.
    setVariableValue(table, in.str, makeIntegerValue(10 + n % 9));
    setVariableValue(table, in.dex, makeIntegerValue(8 + n % 7));
    setVariableValue(table, in.hp, makeIntegerValue(n % 40));
    setVariableValue(table, in.level, makeIntegerValue(1 + n % 12));
}

// The result is false in every case, so the callers' "fail(...) ? 0 : 1" reports the error and
// leaves main with exit code 1.
bool fail(const char* what, const char* text)
{
    char error[128];
    getExprErrorText(error, sizeof error);
    printf("%s failed: %s (%s)\n", what, error, text);
    return false;
}

// Runs the Lua workload; its seconds, or a negative number when it could not run.
double runLua(double* checksum, double* checksum2)
{
    // The process id keeps the files of two benchmarks running at once apart.
    char stem[64];
    snprintf(stem, sizeof stem, "rw_bench_expressions_%lu", GetCurrentProcessId());
    // The same directory under its two names: this program opens the files through Wine's Z:
    // drive, the shell and Lua through the Linux path.
    std::string winDir = "Z:\\tmp\\";
    std::string unixDir = "/tmp/";
    std::string script = kLuaScript;
    // Replaces the first occurrence only, which is enough as each key stands once in the script.
    // The key has to be there, since replace throws when find returned npos.
    auto replace = [&](const char* key, int value) {
        size_t at = script.find(key);
        script.replace(at, strlen(key), std::to_string(value));
    };
    replace("EVALUATIONS", kEvaluations);
    replace("COMPILATIONS", kCompilations);

    std::string luaWin = winDir + stem + ".lua", shWin = winDir + stem + ".sh";
    std::string outWin = winDir + stem + ".out", doneWin = winDir + stem + ".done";
    FILE* f = fopen(luaWin.c_str(), "wb");
    if (!f)
        return -1;
    fputs(script.c_str(), f);
    fclose(f);
    // Binary mode keeps the line end a bare newline; a carriage return would become part of the
    // last file name in the shell's command.
    f = fopen(shWin.c_str(), "wb");
    if (!f)
        return -1;
    // Lua writes to the .out file, which gets its .done name only after Lua has ended, so the
    // polling below can't read half-written output. Error messages go into the same file.
    fprintf(f, "/usr/bin/lua5.4 %s%s.lua > %s%s.out 2>&1; mv %s%s.out %s%s.done\n", unixDir.c_str(), stem,
            unixDir.c_str(), stem, unixDir.c_str(), stem, unixDir.c_str(), stem);
    fclose(f);
    // A .done file left by an earlier process with the same id would be read as this run's result.
    DeleteFileA(doneWin.c_str());

    std::string command = "start.exe /unix /bin/sh " + unixDir + stem + ".sh";
    STARTUPINFOA si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    if (!CreateProcessA(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi))
        return -1;
    WaitForSingleObject(pi.hProcess, INFINITE);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    // The Linux process runs on its own; its output appears when it is done.
    double seconds = -1;
    // Polls every 100 ms, up to 6000 times, which is about ten minutes. If the file never appears,
    // f stays null and the result stays -1.
    for (int waited = 0; waited < 600 * 10; waited++) {
        f = fopen(doneWin.c_str(), "rb");
        if (f)
            break;
        Sleep(100);
    }
    if (f) {
        char line[256];
        while (fgets(line, sizeof line, f)) {
            fputs(line, stdout);
            // Only the checksum line matches this pattern; other lines leave both sums alone.
            sscanf(line, "lua checksums: %lf %lf", checksum, checksum2);
            // Each line overwrites the figure, so the last one counts. Text that doesn't start
            // with a number, such as an error message, gives 0, which main treats as not run.
            seconds = atof(line);
        }
        fclose(f);
    }
    DeleteFileA(luaWin.c_str());
    DeleteFileA(shWin.c_str());
    DeleteFileA(doneWin.c_str());
    return seconds;
}

}   // namespace

int main()
{
    wireProgram();
    SymbolTable* table = newSymbolTable();
    // Split at the equals sign: "str=14" defines str with the text "14". setInputs later
    // overwrites all of these but con, which stays 15 as in the Lua script.
    for (const char* def : {"str=14", "dex=12", "con=15", "level=7", "hp=30"}) {
        std::string d = def;
        size_t eq = d.find('=');
        defineVariable(table, d.substr(0, eq).c_str(), d.substr(eq + 1).c_str(), nullptr, nullptr, nullptr);
    }
    defineVariable(table, "name", "'Aldric'", nullptr, nullptr, nullptr);
    defineVariable(table, "title", "'Brave'", nullptr, nullptr, nullptr);
    std::string costs;
    // Builds the list 1.5, 3.0 and so on up to 30.0, the same values as V.costs; together they
    // make 315.
    for (int i = 1; i <= 20; i++)
        costs += (i > 1 ? ", " : "") + std::to_string(i * 1.5);
    defineArray(table, "costs[20]", costs.c_str());
    defineFunction(table, "bonus(s)", "(s - 10) / 2");
    Inputs in{findVariable(table, "str"), findVariable(table, "dex"), findVariable(table, "hp"),
              findVariable(table, "level")};

    // The compiled code is kept here for all the evaluation rounds and released with free at the
    // end.
    char* code[kFormulaCount] = {};
    for (int k = 0; k < kFormulaCount; k++) {
        int capacity = 0, constant = 0;
        if (compileExp(table, kFormulas[k], code[k], capacity, nullptr, 0, constant) <= 0)
            return fail("compiling", kFormulas[k]) ? 0 : 1;
    }

    // The first timed part includes setting the inputs and adding up the results, because the Lua
    // loop does both inside its own timing.
    double start = now();
    double sum = 0;
    ExprValue v = makeIntegerValue(0);
    for (int n = 0; n < kEvaluations; n++) {
        setInputs(table, in, n);
        for (int k = 0; k < kFormulaCount; k++) {
            if (runExpCode(table, "bench", code[k], v, nullptr, 0, nullptr) != 0)
                return fail("evaluating", kFormulas[k]) ? 0 : 1;
            sum = addResult(sum, v);
        }
    }
    double evaluated = now();
    // Each formula alone, for the record.
    for (int k = 0; k < kFormulaCount; k++) {
        double t0 = now();
        // A tenth of the rounds, 20000 runs, with the inputs left as round 199999 set them: str
        // 11, dex 10, hp 39, level 8. The times therefore belong to the branches these values
        // choose.
        for (int n = 0; n < kEvaluations / 10; n++)
            runExpCode(table, "bench", code[k], v, nullptr, 0, nullptr);
        printf("  %6.0f ns  %s\n", (now() - t0) * 1e9 / (kEvaluations / 10), kFormulas[k]);
    }
    // Restarting the clock here keeps the formula-by-formula loop above out of the total.
    double split = now();
    double sum2 = 0;
    for (int n = 0; n < kCompilations; n++) {
        setInputs(table, in, n);
        for (int k = 0; k < kFormulaCount; k++) {
            ExprValue r = makeIntegerValue(0);
            if (parseExp(table, kFormulas[k], &r) != 0)
                return fail("parsing", kFormulas[k]) ? 0 : 1;
            sum2 = addResult(sum2, r);
        }
    }
    double finished = now();
    freeValue(v);
    for (char* c : code)
        free(c);
    freeSymbolTable(table);
    freeExprBuffers();

    // Lua reports one figure for both its loops, so the two timed parts are added to match it.
    double ours = (evaluated - start) + (finished - split);
    printf("evaluations: %d x %d formulas in %.3f s (%.0f ns each)\n", kEvaluations, kFormulaCount, evaluated - start,
           (evaluated - start) * 1e9 / (double(kEvaluations) * kFormulaCount));
    printf("compile and evaluate: %d x %d formulas in %.3f s (%.0f ns each)\n", kCompilations, kFormulaCount,
           finished - split, (finished - split) * 1e9 / (double(kCompilations) * kFormulaCount));
    printf("checksums: %.6f %.6f\n", sum, sum2);
    printf("ours: %.3f s\n", ours);
    // Shows our figures before the wait for Lua, which can last minutes.
    fflush(stdout);

    double luaSum = 0, luaSum2 = 0;
    double lua = runLua(&luaSum, &luaSum2);
    if (lua <= 0) {
        printf("lua: not run (/usr/bin/lua5.4 through start /unix)\n");
        printf("expressions: n/a x Lua\n");
        return 1;
    }
    // Exact comparison works although Lua prints six decimals, because every term it adds is a
    // multiple of 0.5. A difference only prints the warning; the ratio still follows.
    if (luaSum != sum || luaSum2 != sum2)
        printf("warning: the Lua checksums differ\n");
    printf("lua: %.3f s\n", lua);
    // Below 1 means that this engine took less time than Lua.
    printf("expressions: %.2f x Lua\n", ours / lua);
    return 0;
}
