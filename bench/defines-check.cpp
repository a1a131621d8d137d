// Benchmark of closing Modify Defines: the check that no define uses a function or
// array defined after it, over 50 and over 500 function defines, each using two earlier
// ones. The figure is the growth of one check's time from 50 to 500 defines (10 when
// the check grows with the number of defines, 100 when it grows with its square).
#include <windows.h>

#include <algorithm>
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

// Seconds of one check over that many rounds.
double secondsPerCheck(Sheet* sheet, int rounds, bool& passed)
{
    double start = benchSeconds();
    for (int r = 0; r < rounds; r++)
        passed = checkAllDefinesOrder(nullptr, sheet) && passed;
    return (benchSeconds() - start) / rounds;
}

}   // namespace

int main()
{
    wireProgram();
    setModalDialogObserver(&printingObserver);
    Sheet* small = makeSheet(50);
    Sheet* large = makeSheet(500);
    // The two sizes take turns, and each keeps its best time, so that a busy moment of
    // the machine counts against neither.
    bool passed = true;
    double bestSmall = 1e30;
    double bestLarge = 1e30;
    for (int trial = 0; trial < 15; trial++) {
        bestSmall = std::min(bestSmall, secondsPerCheck(small, 20000, passed));
        bestLarge = std::min(bestLarge, secondsPerCheck(large, 2000, passed));
    }
    if (!passed)
        printf("the check reported a define out of order\n");
    freeSheet(small);
    freeSheet(large);
    printf("close with 50 defines: %.2f us\n", bestSmall * 1e6);
    printf("close with 500 defines: %.2f us\n", bestLarge * 1e6);
    printf("defines-check: %.1f x growth\n", bestLarge / bestSmall);
    return 0;
}
