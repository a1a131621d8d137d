// Throughput of the character sheet files: a synthetic sheet of 5,000 items (ten lists
// of 500, some with variables, cost formulas and options, sublists, two dialogs) is
// written and read back in text and in binary form, through files in memory so that
// the figures measure the format and not the disk. A read is the whole of opening a
// sheet: parsing, then setting every item's value again and the totals. Prints the
// figures and, last, "sheet-files: T MB/s" (the text-form read).
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "lang/symtab.h"
#include "model/charsheetfile.h"
#include "model/gamesystem.h"
#include "model/item.h"
#include "model/keywords.h"
#include "model/tokenfile.h"
#include "services/appstate.h"
#include "services/messages.h"
#include "services/settings.h"
#include "tests/support/registrytree.h"
#include "windows/frame/wiring.h"

namespace {

// Of this process alone: a benchmark run beside it deletes its own key when it ends.
const std::string benchKey = "Software\\Runewright Bench " + std::to_string(GetCurrentProcessId());
constexpr int listCount = 10;
constexpr int itemsPerList = 500;
constexpr int rounds = 5;

char* copyText(const char* text) { return _strdup(text); }

Item* makeBenchItem(Sheet* sheet, SheetList* list, int n)
{
    char text[128];
    Item* item = newItem(ITEM_ORDINARY);
    snprintf(text, sizeof text, "Lantern part %d", n);
    item->name = copyText(text);
    snprintf(text, sizeof text, "%d", 1 + n % 7);
    item->level = copyText(text);
    item->cost = 0.5 + n % 11;
    item->totalCost = item->cost;
    item->cat = copyText("Gear;Light");
    snprintf(text, sizeof text, "Notes about part %d: trimmed, cleaned and oiled before the journey.", n);
    item->notes = copyText(text);
    if (n % 5 == 0) {
        snprintf(text, sizeof text, "part%d", n);
        item->varName = copyText(text);
        item->formula = copyText("x * 2");
    }
    if (n % 10 == 0) {
        OptionLeaf* option = newOptionLeaf();
        option->kind = OPT_ADD;
        option->name = copyText("Polished");
        option->value = copyText("1");
        item->options = option;
    }
    item->sheet = sheet;
    item->list = list;
    return item;
}

Sheet* makeBenchSheet()
{
    auto* sheet = static_cast<Sheet*>(calloc(1, sizeof(Sheet)));
    initNewSheet(sheet);
    sheet->kind = FILE_CHARSHEET;
    strcpy(sheet->name, "bench.chr");
    strcpy(sheet->path, "bench.chr");
    strcpy(sheet->gameSystemName, "Bench");
    sheet->level = 1;
    sheet->listCount = listCount;
    int n = 0;
    for (int l = 0; l < listCount; l++) {
        SheetList& list = sheet->lists[l];
        list.flags = LIST_IN_USE;
        list.sheet = sheet;
        snprintf(list.name, sizeof list.name, "List %d", l);
        snprintf(list.variableName, sizeof list.variableName, "Total%d", l);
        strcpy(list.listPrompt, "Total");
        Item** tail = &list.items;
        for (int i = 0; i < itemsPerList; i++) {
            if (i % 50 == 49) {
                // Every fiftieth entry is a sublist holding the next item.
                Item* sub = newItem(ITEM_SUBLIST);
                char name[32];
                snprintf(name, sizeof name, "Kit %d", n);
                sub->name = copyText(name);
                sub->sheet = sheet;
                sub->list = &list;
                Item* child = makeBenchItem(sheet, &list, n++);
                child->parent = sub;
                child->depth = 1;
                sub->firstChild = child;
                *tail = sub;
            } else {
                *tail = makeBenchItem(sheet, &list, n++);
            }
            tail = &(*tail)->next;
        }
    }
    sheet->dialogCount = 2;
    for (int d = 0; d < 2; d++) {
        SheetDialog& dialog = sheet->dialogs[d];
        dialog.flags = DIALOG_IN_USE;
        dialog.sheet = sheet;
        snprintf(dialog.title, sizeof dialog.title, "Page %d", d);
        dialog.width = 400;
        dialog.height = 300;
        DlgItem** tail = &dialog.items;
        for (int f = 0; f < 20; f++) {
            auto* field = static_cast<DlgItem*>(calloc(1, sizeof(DlgItem)));
            field->dialog = &dialog;
            char text[64];
            if (f % 2) {
                field->kind = KW_formula;
                snprintf(text, sizeof text, "Total%d + %d", f % listCount, f);
                field->value = copyText(text);
                snprintf(text, sizeof text, "Shown%d_%d", d, f);
                field->name = copyText(text);
                field->alignment = KW_right;
            } else {
                field->kind = KW_text;
                snprintf(text, sizeof text, "Label %d", f);
                field->value = copyText(text);
                field->alignment = KW_left;
            }
            field->rect[0] = (short)(10 * f);
            field->rect[1] = (short)(12 * f);
            field->rect[2] = 60;
            field->rect[3] = 12;
            *tail = field;
            tail = &field->next;
        }
    }
    return sheet;
}

double now()
{
    static LARGE_INTEGER freq = [] {
        LARGE_INTEGER f;
        QueryPerformanceFrequency(&f);
        return f;
    }();
    LARGE_INTEGER t;
    QueryPerformanceCounter(&t);
    return double(t.QuadPart) / double(freq.QuadPart);
}

// Writes the sheet; the bytes, and the best time of the rounds.
std::string writeForm(Sheet* sheet, bool binary, double* best)
{
    std::string bytes;
    *best = 1e9;
    for (int r = 0; r < rounds; r++) {
        MemorySheetFile file;
        sheet->io.handle = sheetFileObjectHandle;
        sheet->io.fileObject = &file;
        sheet->flags = binary ? (sheet->flags | SHEET_BINARY) : (sheet->flags & ~SHEET_BINARY);
        double start = now();
        int result = writeCharsheet(sheet);
        double took = now() - start;
        sheet->io.fileObject = nullptr;
        if (result != 0) {
            printf("write failed: %d\n", result);
            return {};
        }
        if (took < *best)
            *best = took;
        bytes = file.data();
    }
    return bytes;
}

// Reads the bytes as a new sheet; the best time of the rounds, or a negative time when
// a read failed.
double readForm(const std::string& bytes)
{
    double best = 1e9;
    for (int r = 0; r < rounds; r++) {
        auto* sheet = static_cast<Sheet*>(calloc(1, sizeof(Sheet)));
        sheet->kind = FILE_CHARSHEET;
        strcpy(sheet->name, "bench.chr");
        MemorySheetFile file(bytes);
        sheet->io.handle = sheetFileObjectHandle;
        sheet->io.fileObject = &file;
        double start = now();
        int ok = readCharsheetFile(sheet);
        double took = now() - start;
        int items = 0;
        for (int l = 0; l < sheet->listCount; l++)
            for (const Item* item = sheet->lists[l].items; item; item = item->next)
                items += item->kind == ITEM_SUBLIST ? 1 + (item->firstChild ? 1 : 0) : 1;
        sheet->io.fileObject = nullptr;
        freeSheet(sheet);
        if (!ok || items != listCount * itemsPerList + listCount * (itemsPerList / 50)) {
            printf("read failed (%d items)\n", items);
            return -1;
        }
        if (took < best)
            best = took;
    }
    return best;
}

double megabytesPerSecond(size_t bytes, double seconds) { return seconds > 0 ? bytes / 1e6 / seconds : 0; }

}   // namespace

int main()
{
    wireProgram();
    // Nothing may wait for a user; the settings go to a key of the benchmark's own.
    messagesSuppressed = 1;
    setSettingsRegistryPath(benchKey.c_str());
    initSettingsStore();

    Sheet* sheet = makeBenchSheet();
    double textWrite = 0, binaryWrite = 0;
    std::string text = writeForm(sheet, false, &textWrite);
    std::string binary = writeForm(sheet, true, &binaryWrite);
    freeSheet(sheet);
    if (text.empty() || binary.empty())
        return 1;
    double textRead = readForm(text);
    double binaryRead = readForm(binary);
    if (textRead < 0 || binaryRead < 0)
        return 1;

    printf("sheet of %d items: text %zu bytes, binary %zu bytes\n", listCount * itemsPerList, text.size(),
           binary.size());
    printf("text   write %7.2f ms  %7.1f MB/s   read %7.2f ms  %7.1f MB/s\n", textWrite * 1e3,
           megabytesPerSecond(text.size(), textWrite), textRead * 1e3, megabytesPerSecond(text.size(), textRead));
    printf("binary write %7.2f ms  %7.1f MB/s   read %7.2f ms  %7.1f MB/s\n", binaryWrite * 1e3,
           megabytesPerSecond(binary.size(), binaryWrite), binaryRead * 1e3,
           megabytesPerSecond(binary.size(), binaryRead));

    freeGameSystems();
    deleteRegistryTree(HKEY_CURRENT_USER, benchKey.c_str());
    printf("sheet-files: %.1f MB/s\n", megabytesPerSecond(text.size(), textRead));
    return 0;
}
