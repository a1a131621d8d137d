// Benchmark of the filter interpreter: a 300-line filter with nested foreach and
// options blocks over a generated sheet of 12 lists of 200 items with 5 options each
// (about 200 KB of output), and a `for` loop of 1,000 and of 10,000 passes, which must
// grow linearly with its passes. The last line is the output throughput of the first.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <string>

#include "bench/benchapp.h"
#include "bench/benchclock.h"
#include "lang/symtab.h"
#include "model/charsheetfile.h"
#include "model/sheet.h"
#include "model/tokenfile.h"
#include "services/appstate.h"
#include "windows/frame/wiring.h"
#include "windows/printing/filterrun.h"

namespace {

constexpr int kLists = 12;
constexpr int kItems = 200;
constexpr int kOptions = 5;
constexpr int kRounds = 15;

std::string sheetText()
{
    std::string text =
        "\"Character Sheet file v. 1\"\ngamesystem Bench\nversion 273\nlevel 4\n"
        "define\n  var Strength \"3\"\n  var Nerve \"2\"\nend\n";
    for (int l = 0; l < kLists; l++) {
        text += "list List" + std::to_string(l) + " var Total" + std::to_string(l) + " 0\n";
        for (int i = 0; i < kItems; i++) {
            text += "  item \"Item " + std::to_string(l) + "-" + std::to_string(i) + "\" level \"" +
                    std::to_string(i % 5 + 1) + "\" cost " + std::to_string(i % 7 + 1) + " opt";
            for (int o = 0; o < kOptions; o++)
                text += " text \"Option " + std::to_string(o) + "\" \"Value " + std::to_string(i * o) + "\"";
            text += " end\n";
        }
        text += "end\n";
    }
    // A sheet holds at most 12 lists: the index the outer foreach walks is a dialog's list.
    text += "dialog Main 200 90\nlist \"Index\" 5 5 100 60 list Index var IndexTotal 0";
    for (int l = 0; l < kLists; l++)
        text += " item List" + std::to_string(l) + " level 1 cost 0";
    return text + " end\nend\nend\n";
}

// About 300 lines: a page of attribute lines, then every list through nested blocks.
std::string filterBody()
{
    std::string body = "@sub rule(width)\n%width% rule\n@endsub\n";
    for (int i = 0; i < 120; i++)
        body += "Line " + std::to_string(i) + ": strength %Strength%, nerve %Nerve% ?Nerve > 1?steady?shaky?\n";
    for (int i = 0; i < 60; i++)
        body += "# a comment that the reader skips, number " + std::to_string(i) + "\n";
    body +=
        "@foreach(Index)\n"
        "@which = @name\n"
        "@bold\n"
        "%@name%\n"
        "@plain\n"
        "@foreach(%which%)\n"
        "%@name%\\tlevel %@level%\\t%@cost%: \\\n"
        "@options(, )\n"
        "%@optname% %@optvalue%\\\n"
        "@endoptions\n"
        "\n"
        "@endfor\n"
        "@rule(40)\n"
        "@endfor\n";
    for (int i = 0; i < 100; i++)
        body += "Closing line " + std::to_string(i) + " of %@filename%\n";
    return body;
}

// Seconds of the best of the rounds, with the length of the output.
double timeRun(Sheet* sheet, const std::string& body, size_t* length)
{
    double best = 1e9;
    for (int r = 0; r < kRounds; r++) {
        double start = benchSeconds();
        HGLOBAL out = filterText(sheet, body.c_str(), 1, 1);
        double seconds = benchSeconds() - start;
        if (!out) {
            printf("the filter failed\n");
            exit(1);
        }
        *length = strlen(static_cast<const char*>(GlobalLock(out)));
        GlobalUnlock(out);
        GlobalFree(out);
        best = std::min(best, seconds);
    }
    return best;
}

}   // namespace

int main()
{
    wireProgram();
    appPreferences.showHourGlass = 0;
    appState.fallbackSymbolTable = newSymbolTable();
    Sheet* sheet = readBenchSheet(sheetText());
    if (!sheet) {
        printf("the bench sheet was not read\n");
        return 1;
    }
    std::string body = filterBody();
    size_t lines = std::count(body.begin(), body.end(), '\n');
    size_t length = 0;
    double seconds = timeRun(sheet, body, &length);
    double throughput = length / seconds / 1e6;
    printf("%zu-line filter over %d lists x %d items x %d options: %zu bytes in %.3f s\n", lines, kLists, kItems,
           kOptions, length, seconds);

    double loop[2];
    const int passes[2] = {1000, 10000};
    for (int i = 0; i < 2; i++) {
        std::string text = "@for (i = 0; i < " + std::to_string(passes[i]) + "; i = i + 1)\n%i% \\\n@endfor\n";
        loop[i] = timeRun(sheet, text, &length);
        printf("for loop of %5d passes: %.3f s, %.2f us a pass (%zu bytes)\n", passes[i], loop[i],
               loop[i] / passes[i] * 1e6, length);
    }
    printf("growth from 1,000 to 10,000 passes: %.2fx (linear: 10x)\n", loop[1] / loop[0]);
    freeSheet(sheet);
    printf("filters: %.1f MB/s\n", throughput);
    return 0;
}
