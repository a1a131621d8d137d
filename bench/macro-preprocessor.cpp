// Throughput of the macro preprocessor: a synthetic text data sheet of about 5 MB of
// output, written with macros from an include file, defines, repeats, conditionals and
// a few expressions, is read through readMacroChar. Then the same text is read as a
// text data sheet is: from a sheet's file through the preprocessor into the token
// reader, word by word. Prints the figures and, last, "macro-preprocessor: T MB/s"
// (megabytes of preprocessor output per second, without the token reader).
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "lang/symtab.h"
#include "model/macroinput.h"
#include "model/sheet.h"
#include "model/tokenfile.h"
#include "services/appstate.h"
#include "services/messages.h"
#include "windows/frame/wiring.h"

namespace {

const char kIncludeText[] =
    "$$macro item(name, cost, cat, note){{\r\n"
    "item \"$(name)\"\r\n"
    "  cost $(cost)\r\n"
    "  $$ifdef(cat)cat \"$(cat)\"\r\n"
    "  $$endif$$ifnull(note)$$else note \"$(note)\"\r\n"
    "  $$endif\r\n"
    "end\r\n"
    "}}\r\n"
    "$$macro weapons(list, cat){{$$repeat($(list), w, \", *\")$$item($(w), 12, $(cat), \"A fine $(w)\")$$endrepeat}}\r\n"
    "$$macro priced(name, cost){{$$if(cost > 100)$$item($(name), $(cost), Treasure)$$else "
    "$$item($(name), $(cost), Trinket, cheap)$$endif}}\r\n"
    "$$define SOURCE Core Rules\r\n";

struct Source {
    const std::string* text;
    size_t pos;
};

int readSource(void* context)
{
    Source* s = static_cast<Source*>(context);
    return s->pos < s->text->size() ? (unsigned char)(*s->text)[s->pos++] : -1;
}

// The main text: a header, then blocks of plain items, repeated weapon lists and priced
// items, until the output reaches about `target` bytes.
std::string makeMainText(int blocks)
{
    std::string text =
        "$$include items.inc\r\n"
        "Data Sheet file v. 1\r\n"
        "gamesystem \"Bench\"\r\n"
        "title \"Synthetic data sheet ($(SOURCE))\"\r\n";
    char line[256];
    for (int b = 0; b < blocks; b++) {
        snprintf(line, sizeof line, "category \"Category %d\"\r\n", b);
        text += line;
        for (int i = 0; i < 20; i++) {
            snprintf(line, sizeof line, "$$item(Plain item %d-%d, %d, General, \"From $(SOURCE)\")\r\n", b, i, i * 3);
            text += line;
        }
        text += "$$weapons(\"Sword, Axe, Mace, Spear, Dagger, Bow, Sling, Club\", Weapon)\r\n";
        for (int i = 0; i < 5; i++) {
            snprintf(line, sizeof line, "$$priced(Gem %d-%d, %d)\r\n", b, i, i * 60);
            text += line;
        }
        text += "end\r\n";
    }
    return text;
}

double seconds(LARGE_INTEGER a, LARGE_INTEGER b, LARGE_INTEGER freq)
{
    return double(b.QuadPart - a.QuadPart) / double(freq.QuadPart);
}

// The sheet's bytes as the preprocessor's source, lines counted by line feeds, as the
// data sheet reader sets it up.
struct SheetSource {
    Sheet* sheet;
    MacroInput* mi;
    bool lineFeedPending;
};

int readSheetSource(void* context)
{
    SheetSource* s = static_cast<SheetSource*>(context);
    if (s->lineFeedPending) {
        s->mi->line++;
        s->lineFeedPending = false;
    }
    int c = readSheetByte(s->sheet);
    if (c == '\n')
        s->lineFeedPending = true;
    return c < 0 ? -1 : c;
}

// The buffered bytes in runs, as the data sheet reader offers them.
int peekSheetSource(void* context, const unsigned char** bytes)
{
    SheetSource* s = static_cast<SheetSource*>(context);
    return s->lineFeedPending ? 0 : peekSheetBytes(s->sheet, bytes);
}

void takeSheetSource(void* context, int count)
{
    SheetSource* s = static_cast<SheetSource*>(context);
    if (count <= 0)
        return;
    const unsigned char* bytes;
    peekSheetBytes(s->sheet, &bytes);
    for (int i = 0; i < count - 1; i++)
        if (bytes[i] == '\n')
            s->mi->line++;
    s->lineFeedPending = bytes[count - 1] == '\n';
    takeSheetBytes(s->sheet, count);
}

// Hands the token layer the characters the preprocessor has ready, as the data sheet
// reader's does.
class BenchPreprocessor : public TokenPreprocessor {
public:
    explicit BenchPreprocessor(MacroInput* mi) : mi_(mi) { ready = &mi->ready; }
    int readChar() override { return readMacroChar(mi_); }
    void countLine() override {}
    int lineNumber() const override { return mi_->line; }

private:
    MacroInput* mi_;
};

// Reads the text as a text data sheet, word by word; the seconds taken, or a negative
// value when the reading stopped early. `words` and `checksum` describe what was read.
double readAsSheet(const std::string& text, const std::string& mainPath, size_t& words, unsigned& checksum, int& lines)
{
    MemorySheetFile file(text);
    auto* sheet = static_cast<Sheet*>(calloc(1, sizeof(Sheet)));
    sheet->io.handle = sheetFileObjectHandle;
    sheet->io.fileObject = &file;
    strcpy(sheet->name, "bench.txt");
    MacroInput mi;
    memset(&mi, 0, sizeof mi);
    SheetSource source{sheet, &mi, false};
    mi.source = readSheetSource;
    mi.sourcePeek = peekSheetSource;
    mi.sourceTake = takeSheetSource;
    mi.sourceContext = &source;
    mi.line = 1;
    mi.mainPath = mainPath.c_str();
    BenchPreprocessor preprocessor(&mi);
    activePreprocessor = &preprocessor;
    words = 0;
    checksum = 0;
    char word[260];
    LARGE_INTEGER freq, start, end;
    QueryPerformanceFrequency(&freq);
    QueryPerformanceCounter(&start);
    int r;
    while ((r = readSheetWord(sheet, word, sizeof word)) == 0) {
        words++;
        for (const char* p = word; *p; p++)
            checksum = checksum * 31 + (unsigned char)*p;
    }
    QueryPerformanceCounter(&end);
    activePreprocessor = nullptr;
    lines = mi.line;
    freeMacroInput(&mi);
    free(sheet);
    return r == -1 ? seconds(start, end, freq) : -1;
}

}   // namespace

int main()
{
    wireProgram();
    // Nothing may wait for a user here; a failed expansion shows up in the byte count.
    messagesSuppressed = 1;
    appState.fallbackSymbolTable = newSymbolTable();

    char temp[MAX_PATH];
    GetTempPathA(MAX_PATH, temp);
    std::string folder = std::string(temp) + "rw-macro-bench-" + std::to_string(GetCurrentProcessId());
    CreateDirectoryA(folder.c_str(), nullptr);
    std::string includePath = folder + "\\items.inc";
    std::string mainPath = folder + "\\bench.txt";
    FILE* f = fopen(includePath.c_str(), "wb");
    if (!f) {
        printf("cannot write %s\n", includePath.c_str());
        return 1;
    }
    fwrite(kIncludeText, 1, strlen(kIncludeText), f);
    fclose(f);

    const int blocks = 1900;
    std::string text = makeMainText(blocks);
    LARGE_INTEGER freq;
    QueryPerformanceFrequency(&freq);

    double best = 1e30;
    size_t outputBytes = 0;
    const int rounds = 5;
    for (int round = 0; round < rounds; round++) {
        MacroInput mi;
        memset(&mi, 0, sizeof mi);
        Source source{&text, 0};
        mi.source = readSource;
        mi.sourceContext = &source;
        mi.line = 1;
        mi.mainPath = mainPath.c_str();
        size_t bytes = 0;
        unsigned checksum = 0;
        LARGE_INTEGER start, end;
        QueryPerformanceCounter(&start);
        for (int c = readMacroChar(&mi); c >= 0; c = readMacroChar(&mi)) {
            bytes++;
            checksum = checksum * 31 + (unsigned)c;
        }
        QueryPerformanceCounter(&end);
        bool complete = source.pos == text.size();
        freeMacroInput(&mi);
        if (!complete) {
            printf("expansion stopped early at byte %u of the main text\n", (unsigned)source.pos);
            return 1;
        }
        double s = seconds(start, end, freq);
        printf("round %d: %.3f s, %u bytes, checksum %08x\n", round + 1, s, (unsigned)bytes, checksum);
        if (s < best)
            best = s;
        outputBytes = bytes;
    }

    // The token reader over the preprocessor.
    double bestSheet = 1e30;
    for (int round = 0; round < rounds; round++) {
        size_t words;
        unsigned checksum;
        int lines;
        double s = readAsSheet(text, mainPath, words, checksum, lines);
        if (s < 0) {
            printf("reading as a data sheet stopped early\n");
            return 1;
        }
        printf("as a data sheet, round %d: %.3f s, %u words to line %d, checksum %08x\n", round + 1, s, (unsigned)words,
               lines, checksum);
        if (s < bestSheet)
            bestSheet = s;
    }

    DeleteFileA(includePath.c_str());
    RemoveDirectoryA(folder.c_str());
    freeSymbolTable(appState.fallbackSymbolTable);

    double mb = outputBytes / (1024.0 * 1024.0);
    printf("main text: %.2f MB, include: %u bytes, output: %.2f MB\n", text.size() / (1024.0 * 1024.0),
           (unsigned)strlen(kIncludeText), mb);
    printf("best of %d rounds: %.3f s\n", rounds, best);
    printf("as a data sheet (preprocessor and token reader): %.3f s, %.1f MB/s of output, %.1f MB/s of main text\n",
           bestSheet, mb / bestSheet, text.size() / (1024.0 * 1024.0) / bestSheet);
    printf("macro-preprocessor: %.1f MB/s\n", mb / best);
    return 0;
}
