// Speed of the script interpreter: a loop of 100,000 passes, each with assignments, an
// if and a call of a subroutine with two parameters and a local variable, run as an item
// script, against the same loop in Lua 5.4 (bench/script-core.lua, whose time arrives in
// LUA_SECONDS); then a loop of 100,000 passes with 10,000 subroutine calls run with no
// debugger ever opened, with the debugger opened and closed again, and with it open and
// running (Go, no breakpoints). Prints the figures, "script-core: R x Lua" and, last,
// "debugger: R x closed" (the closed time over the time without a debugger).
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "lang/symtab.h"
#include "lang/valuetext.h"
#include "model/sheet.h"
#include "resources/resource.h"
#include "script/scriptrun.h"
#include "services/messages.h"
#include "services/numformat.h"
#include "services/settings.h"
#include "tests/support/registrytree.h"
#include "windows/debugger/debuggerwindow.h"
#include "windows/frame/wiring.h"

namespace {

const char kScript[] =
    "sub plus(a, b) {\r\n"
    "  var c = a + b;\r\n"
    "  return c;\r\n"
    "}\r\n"
    "total = 0; odd = 0; even = 0; r = 0;\r\n"
    "i = 1;\r\n"
    "while (i <= 100000)\r\n"
    "  total = total + 2;\r\n"
    "  if (i mod 2 = 1)\r\n"
    "    odd = odd + 1;\r\n"
    "  else\r\n"
    "    even = even + 1;\r\n"
    "  endif\r\n"
    "  r = plus(i, 2);\r\n"
    "  i = i + 1;\r\n"
    "endwhile\r\n";

// Smaller loops that show where a pass spends its time.
const struct {
    const char* label;
    const char* text;
} kParts[] = {
    {"empty while", "i = 1;\r\nwhile (i <= 100000)\r\n  i = i + 1;\r\nendwhile\r\n"},
    {"assignment", "i = 1; t = 0;\r\nwhile (i <= 100000)\r\n  t = t + 2;\r\n  i = i + 1;\r\nendwhile\r\n"},
    {"if",
     "i = 1; t = 0;\r\nwhile (i <= 100000)\r\n  if (i mod 2 = 1)\r\n  else\r\n  endif\r\n  i = i + 1;\r\nendwhile\r\n"},
    {"call", "sub f(a, b) {\r\n}\r\ni = 1;\r\nwhile (i <= 100000)\r\n  f(i, 2);\r\n  i = i + 1;\r\nendwhile\r\n"},
};

const char kDebugWorkload[] =
    "sub g(a) {\r\n"
    "  return a + 1;\r\n"
    "}\r\n"
    "i = 1; t = 0; u = 0; c = 0;\r\n"
    "while (i <= 100000)\r\n"
    "  t = t + 1;\r\n"
    "  u = u + 2;\r\n"
    "  if (i mod 10 = 0)\r\n"
    "    c = g(c);\r\n"
    "  endif\r\n"
    "  i = i + 1;\r\n"
    "endwhile\r\n";

double seconds(LARGE_INTEGER a, LARGE_INTEGER b, LARGE_INTEGER freq)
{
    return double(b.QuadPart - a.QuadPart) / double(freq.QuadPart);
}

std::string value(Sheet* sheet, const char* name)
{
    Variable* v = findVariable(sheet->scriptContext, name);
    std::string out = "?";
    if (v)
        formatValueString(v->value, out);
    return out;
}

}   // namespace

// The best of three runs of the text, in seconds; negative when it failed.
double timeScript(const char* text, LARGE_INTEGER freq)
{
    double best = 1e30;
    for (int round = 0; round < 3; round++) {
        Sheet* sheet = static_cast<Sheet*>(calloc(1, sizeof(Sheet)));
        initNewSheet(sheet);
        LARGE_INTEGER start, end;
        QueryPerformanceCounter(&start);
        int ok = executeScriptText(sheet, nullptr, "part.scp", text, text, 1, nullptr);
        QueryPerformanceCounter(&end);
        freeSheet(sheet);
        if (!ok)
            return -1.0;
        double t = seconds(start, end, freq);
        if (t < best)
            best = t;
    }
    return best;
}

// The debugger workload without a debugger, with it opened and closed again, and open
// and running; the best of several runs each. No run without a debugger can follow one
// that opened it, so the three come one after the other.
double bestOf(int runs, LARGE_INTEGER freq)
{
    double best = 1e30;
    for (int i = 0; i < runs; i++) {
        double t = timeScript(kDebugWorkload, freq);
        if (t >= 0 && t < best)
            best = t;
    }
    return best;
}

void pumpQueue()
{
    // What the window left in the queue is the main loop's, not the run's.
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
        DispatchMessageA(&msg);
}

int debuggerRatios(LARGE_INTEGER freq)
{
    std::string key = "Software\\Runewright Bench Debugger " + std::to_string(GetCurrentProcessId());
    setSettingsRegistryPath(key.c_str());
    const int runs = 15;
    bestOf(3, freq);   // warming up: the first runs grow the heaps
    double none = bestOf(runs, freq);
    openDebugger();
    closeDebugger();
    pumpQueue();
    double closed = bestOf(runs, freq);
    openDebugger();
    if (DebuggerDlg* d = debuggerInstance())
        SendMessageA(d->window(), WM_COMMAND, IDC_DBG_GO, 0);
    pumpQueue();
    double running = bestOf(runs, freq);
    closeDebugger();
    deleteRegistryTree(HKEY_CURRENT_USER, key.c_str());
    setSettingsRegistryPath(nullptr);
    if (none >= 1e30 || closed >= 1e30 || running >= 1e30) {
        printf("the debugger workload failed\n");
        return 1;
    }
    printf("no debugger: %.4f s, closed: %.4f s, open and running: %.4f s\n", none, closed, running);
    printf("open and running: %.2f x closed\n", running / closed);
    printf("debugger: %.3f x closed\n", closed / none);
    return 0;
}

int main()
{
    wireProgram();
    // Nothing may wait for a user here; a failed run shows in its result.
    messagesSuppressed = 1;
    LARGE_INTEGER freq;
    QueryPerformanceFrequency(&freq);
    for (const auto& part : kParts) {
        double t = timeScript(part.text, freq);
        printf("%-12s %8.2f us per pass\n", part.label, t * 1e6 / 100000);
    }
    double best = 1e30;
    const int rounds = 5;
    for (int round = 0; round < rounds; round++) {
        Sheet* sheet = static_cast<Sheet*>(calloc(1, sizeof(Sheet)));
        initNewSheet(sheet);
        LARGE_INTEGER start, end;
        QueryPerformanceCounter(&start);
        int ok = executeScriptText(sheet, nullptr, "bench.scp", kScript, kScript, 1, nullptr);
        QueryPerformanceCounter(&end);
        double t = seconds(start, end, freq);
        if (!ok) {
            printf("the script failed\n");
            return 1;
        }
        if (round == 0)
            printf("total %s odd %s even %s r %s\n", value(sheet, "total").c_str(), value(sheet, "odd").c_str(),
                   value(sheet, "even").c_str(), value(sheet, "r").c_str());
        if (t < best)
            best = t;
        freeSheet(sheet);
    }
    printf("script: %.3f s for 100000 passes (%.2f us per pass)\n", best, best * 1e6 / 100000);
    const char* lua = getenv("LUA_SECONDS");
    double luaSeconds = lua && *lua ? atof(lua) : 0.0;
    if (luaSeconds <= 0.0) {
        printf("no Lua time given (LUA_SECONDS)\n");
        printf("script-core: n/a x Lua\n");
        return debuggerRatios(freq);
    }
    printf("lua: %.4f s\n", luaSeconds);
    printf("script-core: %.1f x Lua\n", best / luaSeconds);
    return debuggerRatios(freq);
}
