// Benchmark of closing Modify Defines: the check that no define uses a function or
// array defined after it, over 50 and over 500 function defines, each using two earlier
// ones. The figure is the growth of one check's time from 50 to 500 defines (10 when
// the check grows with the number of defines, 100 when it grows with its square).
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "bench/benchapp.h"
#include "bench/benchclock.h"
#include "lang/symtab.h"
#include "model/gamesystem.h"
#include "model/sheet.h"
#include "windows/editors/defineseditor.h"
#include "windows/frame/wiring.h"

namespace {

Sheet* makeSheet(int defines)
{
    Sheet* sheet = static_cast<Sheet*>(calloc(1, sizeof(Sheet)));
    initNewSheet(sheet);
    DefineValue** tail = &sheet->defines;
    for (int i = 0; i < defines; i++) {
        std::string header = "f" + std::to_string(i) + "(x)";
        std::string body = i == 0 ? "x + 1"
                                  : "f" + std::to_string(i - 1) + "(x) + f" + std::to_string(i / 2) + "(x) * 2";
        DefineValue* define = newDefineValue(DEFINE_FUNC, header.c_str(), body.c_str(), 0);
        define->variable = defineFunction(sheet->symbols, header.c_str(), body.c_str());
        if (!define->variable)
            printf("could not define %s\n", header.c_str());
        *tail = define;
        tail = &define->next;
    }
    return sheet;
}

// Seconds of one check, over enough rounds to take a measurable time.
double secondsPerCheck(int defines, int rounds)
{
    Sheet* sheet = makeSheet(defines);
    bool passed = true;
    double best = 1e30;
    for (int trial = 0; trial < 5; trial++) {
        double start = benchSeconds();
        for (int r = 0; r < rounds; r++)
            passed = checkAllDefinesOrder(nullptr, sheet) && passed;
        double seconds = (benchSeconds() - start) / rounds;
        best = seconds < best ? seconds : best;
    }
    if (!passed)
        printf("the check reported a define out of order\n");
    freeSheet(sheet);
    return best;
}

}   // namespace

int main()
{
    wireProgram();
    setModalDialogObserver(&printingObserver);
    double small = secondsPerCheck(50, 20000);
    double large = secondsPerCheck(500, 2000);
    printf("close with 50 defines: %.2f us\n", small * 1e6);
    printf("close with 500 defines: %.2f us\n", large * 1e6);
    printf("defines-check: %.1f x growth\n", large / small);
    return 0;
}
