// Reading and writing a macro data sheet: a synthetic file of 20,000 elements (500 local
// macros, folders of 5,000 rows with nested sublists, macro calls, options, comments and
// kept lines) is read into its element tree and written back, against reading the same
// bytes through the token layer alone, word by word. The same at 2,000 elements shows how
// the time grows. Last line "mds-file: R x token layer" (read and write over the token
// layer's read of the 20,000-element file).
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "bench/benchclock.h"
#include "lang/symtab.h"
#include "model/gamesystem.h"
#include "model/macrodatasheet.h"
#include "model/sheet.h"
#include "model/tokenfile.h"
#include "services/appstate.h"
#include "services/messages.h"
#include "windows/frame/wiring.h"

namespace {

const int kMacros = 500;
const int kRowsPerFolder = 5000;

// A file of `elements` rows: the rows of each category are a third-level sublist's 50,
// its parents' 50 each, then the category's own.
std::string makeFile(int elements, int macros = kMacros)
{
    std::string text = "\"Macro Data Sheet file v. 1\"\r\ngamesystem Bench\r\ntitle \"Bench sheet\"\r\nlevel 1\r\n";
    char line[256];
    for (int m = 0; m < macros; m++) {
        snprintf(line, sizeof line, "$$macro gear%d(name, cost, note){{item \"$(name)\" cost $(cost) end}}\r\n", m);
        text += line;
    }
    // Rounds up, so 2,000 rows get one folder and 20,000 get four, while 0 rows give none and
    // leave a file of macros alone.
    int folders = (elements + kRowsPerFolder - 1) / kRowsPerFolder;
    int row = 0;
    // Shares the running row number with the loop below, so rows are numbered through the whole
    // file and stop at `elements` even when a sublist asks for its full 50. Of ten rows, seven are
    // macro calls and one each is a comment, a kept line and an option.
    auto addRows = [&](int count, const char* indent) {
        for (int i = 0; i < count && row < elements; i++, row++) {
            switch (row % 10) {
            case 7: snprintf(line, sizeof line, "%scomment \"Row %d of the bench\"\r\n", indent, row); break;
            case 8: snprintf(line, sizeof line, "%s\ttextline kept line %d as written\r\n", indent, row); break;
            case 9:
                snprintf(line, sizeof line, "%s\topt text \"Finish %d\" \"%d\" end\r\n", indent, row, row % 7);
                break;
            default:
                // The modulo keeps the name among the default 500 definitions: row 1234 calls
                // gear234 with Item 1234, 34 and a text that has quotes inside it.
                snprintf(line, sizeof line, "%s$$gear%d\tItem %d\t%d\tA \"fine\" thing, row %d\r\n", indent,
                         row % kMacros, row, row % 50, row);
            }
            text += line;
        }
    };
    for (int f = 0; f < folders; f++) {
        snprintf(line, sizeof line, "cat \"Folder %d\"\r\n\tsort 1\r\n\tcolwidth 3 120 40 200\r\n", f);
        text += line;
        text +=
            "\tsublist Outer\r\n\t\tmemlist\r\n\t\tsublist Middle\r\n\t\t\tmemlist\r\n\t\t\tsublist Inner\r\n"
            "\t\t\t\tmemlist\r\n";
        // Taken before the folder's first row is added, so the 150 rows of the three sublists
        // count towards its 5,000 and the last call adds the other 4,850. In a 2,000-row file that
        // call adds 1,850.
        int end = std::min(elements, row + kRowsPerFolder);
        addRows(50, "\t\t\t\t");
        text += "\t\t\t\tend\r\n";
        addRows(50, "\t\t\t");
        text += "\t\t\tend\r\n";
        addRows(50, "\t\t");
        text += "\t\tend\r\n";
        addRows(end - row, "\t");
        text += "\tend\r\n";
    }
    return text + "end\r\n";
}

// The block is zeroed, so nothing carries over from an earlier pass. The context only points at
// `file`, which stays the caller's and must outlive it; freeContext releases the context.
Sheet* newContext(SheetFileObject* file)
{
    Sheet* context = static_cast<Sheet*>(calloc(1, sizeof(Sheet)));
    context->io.handle = sheetFileObjectHandle;
    context->io.fileObject = file;
    return context;
}

// The define list goes first, as its pointer lives in the block freed next. The file object is
// left alone.
void freeContext(Sheet* context)
{
    freeDefineValueList(context->defines);
    free(context);
}

// The program's form of the text: read once and written.
std::string programForm(const std::string& text)
{
    MacroDataSheet ds;
    MemorySheetFile in(text), out;
    Sheet* c = newContext(&in);
    if (!ds.read(c, false)) {
        freeContext(c);
        return "";
    }
    freeContext(c);
    c = newContext(&out);
    ds.write(c);
    freeContext(c);
    return out.data();
}

struct Times {
    double read = 0;
    double write = 0;
    double tokens = 0;
};

// Seconds per pass, the best of `passes`.
Times measure(const std::string& file, int passes, size_t& check)
{
    // Starts far above a real time, so the first pass sets all three. Each minimum is kept on its
    // own, so the three may come from different passes.
    Times best{1e9, 1e9, 1e9};
    for (int p = 0; p < passes; p++) {
        // A new tree each pass, so write puts out just what this pass read. Contexts are made and
        // freed outside the timed spans.
        MacroDataSheet ds;
        MemorySheetFile in(file);
        Sheet* c = newContext(&in);
        double t0 = benchSeconds();
        ds.read(c, false);
        double t1 = benchSeconds();
        freeContext(c);
        MemorySheetFile out;
        c = newContext(&out);
        double t2 = benchSeconds();
        ds.write(c);
        double t3 = benchSeconds();
        freeContext(c);
        // The output size and, below, the word count go into a sum that main prints, so a change
        // in what is read or written can show there.
        check += out.data().size();

        MemorySheetFile again(file);
        c = newContext(&again);
        char word[512];
        size_t words = 0;
        double t4 = benchSeconds();
        while (readSheetWord(c, word, sizeof word) == 0)
            words++;
        double t5 = benchSeconds();
        freeContext(c);
        check += words;
        best.read = std::min(best.read, t1 - t0);
        best.write = std::min(best.write, t3 - t2);
        best.tokens = std::min(best.tokens, t5 - t4);
    }
    return best;
}

}   // namespace

int main()
{
    wireProgram();
    messagesSuppressed = 1;
    appState.fallbackSymbolTable = newSymbolTable();

    size_t check = 0;
    // What is timed is the program's own written form, not the generated text, so reading and
    // writing handle the same layout.
    std::string small = programForm(makeFile(2000));
    std::string large = programForm(makeFile(20000));
    if (small.empty() || large.empty()) {
        printf("the bench file could not be read\n");
        return 1;
    }
    Times a = measure(small, 10, check);
    Times b = measure(large, 5, check);
    printf("2,000 elements (%zu bytes): read %.2f ms, write %.2f ms, token layer %.2f ms\n", small.size(), a.read * 1e3,
           a.write * 1e3, a.tokens * 1e3);
    printf("20,000 elements (%zu bytes): read %.2f ms, write %.2f ms, token layer %.2f ms\n", large.size(),
           b.read * 1e3, b.write * 1e3, b.tokens * 1e3);
    // Takes the sums of the side measurements, keeping the printed check to the two main files.
    size_t spare = 0;
    Times macrosOnly = measure(programForm(makeFile(0)), 5, spare);
    Times rowsOnly = measure(programForm(makeFile(20000, 0)), 5, spare);
    printf("of which: the 500 macros alone read in %.2f ms; the rows without macros read in %.2f ms, write %.2f ms\n",
           macrosOnly.read * 1e3, rowsOnly.read * 1e3, rowsOnly.write * 1e3);
    const char* rowsOf[] = {"$$gear1\tItem 12\t3\tA \"fine\" thing, row 9\r\n", "$$gear1\tItem 12\t3\r\n",
                            "comment \"Row 5 of the bench\"\r\n", "\ttextline kept line 5 as written\r\n",
                            "\topt text \"Finish 5\" \"3\" end\r\n"};
    // One sheet per kind of row, 20,000 copies in a single folder, to show which kind costs the
    // time. These texts are timed as built, without going through programForm.
    for (const char* rowText : rowsOf) {
        std::string t = "\"Macro Data Sheet file v. 1\"\r\ngamesystem Bench\r\ncat A\r\n";
        for (int i = 0; i < 20000; i++)
            t += rowText;
        t += "end\r\nend\r\n";
        Times k = measure(t, 3, spare);
        printf("rows like %.20s: read %.2f ms, write %.2f ms, token layer %.2f ms\n", rowText, k.read * 1e3,
               k.write * 1e3, k.tokens * 1e3);
    }
    // Both files hold the same 500 macros and only the rows grow tenfold, so time linear in size
    // comes out somewhat under 10.
    printf("growth from 2,000 to 20,000 elements: %.1fx (check %zu)\n", (b.read + b.write) / (a.read + a.write), check);
    printf("mds-file: %.2f x token layer\n", (b.read + b.write) / b.tokens);
    return 0;
}
