// Input that grows without bound, at two sizes ten times apart: reading a definition file
// of 1,000 and 10,000 definitions and a preferences file of 1,000 and 10,000 preferences,
// deleting an item whose 2,800 and 28,000 automatic items go with it, and laying out a
// word of 10,000 and 100,000 characters without a blank into pages. Each figure is the
// best of several runs (below); the growth is the large time over the small one, about 10
// when the work is linear. Last line "bulk-input: G x growth", the largest of the four
// growths.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>

#include "bench/benchapp.h"
#include "bench/benchclock.h"
#include "items/listinsert.h"
#include "model/deffile.h"
#include "model/gameprefs.h"
#include "model/gamesystem.h"
#include "model/item.h"
#include "model/ownedtext.h"
#include "model/sheet.h"
#include "windows/printing/textlayout.h"

namespace {

struct Growth {
    const char* what;
    double small, large;
};

// The best runs of a case's two sizes, the small one's first. Each size runs at least
// `fewest` times, and more until its runs have measured 50 ms between them (at most 50
// runs). A small case takes a few milliseconds, and three runs of each size, one size
// after the other, were too few to escape the machine's noise (other programs, a cold
// cache), which then swung the growth, a ratio of two such figures, by a third from run
// to run. Both sizes take the same rule: a small case gets more runs, which can only
// lower its best and so raise the growth.
Growth measure(const char* what, const std::function<double()>& small, const std::function<double()>& large,
               int fewest = 15)
{
    struct Runs {
        const std::function<double()>& once;
        double best = 1e30, spent = 0;
        int count = 0;
    };
    Runs sizes[] = {{small}, {large}};
    auto more = [fewest](const Runs& r) { return r.count < 50 && (r.count < fewest || r.spent < 0.05); };
    for (Runs& r : sizes)
        while (more(r)) {
            double seconds = r.once();
            r.best = std::min(r.best, seconds);
            r.spent += seconds;
            r.count++;
        }
    return {what, sizes[0].best, sizes[1].best};
}

// Making the automatic items takes seconds at the large size (untimed), so their deletion
// starts from three runs; its small size still gets its tens of runs.
constexpr int kFewestDeletions = 3;

double readDefinitions(const std::string& path)
{
    Sheet* sheet = static_cast<Sheet*>(calloc(1, sizeof(Sheet)));
    strcpy(sheet->name, "bench.chr");
    initNewSheet(sheet);
    double start = benchSeconds();
    if (!readDefinitionFile(sheet, sheet->symbols, path.c_str()))
        printf("the definition file was not read\n");
    double seconds = benchSeconds() - start;
    freeSheet(sheet);
    return seconds;
}

std::string definitionFile(const BenchApplication& app, int count)
{
    std::string text;
    for (int i = 0; i < count; i++)
        text += "var strength" + std::to_string(i) + " = " + std::to_string(i % 17) + " + 1;\r\n";
    return writeBenchFile(app.folder() + "\\bulk" + std::to_string(count) + ".def", text);
}

double readPreferences(const std::string& path, int expected)
{
    auto* gs = static_cast<GameSystem*>(calloc(1, sizeof(GameSystem)));
    strcpy(gs->name, "Benchland");
    double start = benchSeconds();
    readPreferenceFile(gs, path.c_str());
    double seconds = benchSeconds() - start;
    int read = 0;
    for (GamePreference* p = gs->preferences; p; p = p->next)
        read++;
    if (read != expected)
        printf("%d preferences read of %d\n", read, expected);
    freeGameSystem(gs);
    free(gs);
    return seconds;
}

std::string preferencesFile(const BenchApplication& app, int count)
{
    std::string text = "[Configuration]\r\nGameSystem=Benchland\r\n";
    for (int i = 0; i < count; i++)
        text += "[Option" + std::to_string(i) + "]\r\nType=dropdown\r\nPrompt=Choice " + std::to_string(i) +
                "\r\nDefaultValue=b\r\nValues=a;b;c\r\n";
    return writeBenchFile(app.folder() + "\\bulk" + std::to_string(count) + ".pref", text);
}

// An item whose automatic items are `count` items after it in the list; the time its
// deletion takes, which deletes them all.
double deleteAutomatic(int count)
{
    Sheet* sheet = static_cast<Sheet*>(calloc(1, sizeof(Sheet)));
    initNewSheet(sheet);
    sheet->listCount = 1;
    SheetList* list = &sheet->lists[0];
    list->sheet = sheet;
    strcpy(list->name, "Gear");
    auto make = [](const std::string& name) {
        Item* item = newItem(ITEM_ORDINARY);
        replaceText(item->name, name.c_str());
        replaceText(item->level, "1");
        item->cost = 1;
        return item;
    };
    Item* bundle = make("Bundle");
    bundle->autoId = 1;
    bundle->flags2 |= ITEM2_DELETEAUTO;
    addItemToList(sheet, list, nullptr, bundle, nullptr, nullptr, 1);
    for (int i = 0; i < count; i++) {
        Item* part = make("Part " + std::to_string(i));
        part->autoParent = 1;
        addItemToList(sheet, list, nullptr, part, nullptr, nullptr, 1);
    }
    double start = benchSeconds();
    deleteListItem(sheet, list, nullptr, -1, bundle, nullptr, 1, 1);
    double seconds = benchSeconds() - start;
    if (list->items)
        printf("automatic items were left after their item\n");
    freeSheet(sheet);
    return seconds;
}

double layOutWord(HDC dc, int length)
{
    std::string word((size_t)length, 'w');
    TextProperties props{};
    strcpy(props.faceName, "Courier New");
    props.fontSize = 200;
    int dpi = GetDeviceCaps(dc, LOGPIXELSX);
    RECT rect{dpi, dpi, dpi * 15 / 2, dpi * 10};
    double start = benchSeconds();
    TextPages pages(word.c_str(), &props, rect, false);
    int count = pages.count(dc);
    double seconds = benchSeconds() - start;
    if (count < 1)
        printf("the word was not laid out\n");
    return seconds;
}

}   // namespace

int main()
{
    BenchApplication app("bulk-input");
    std::string defs1 = definitionFile(app, 1000), defs10 = definitionFile(app, 10000);
    std::string prefs1 = preferencesFile(app, 1000), prefs10 = preferencesFile(app, 10000);
    HDC screen = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screen);

    Growth growths[] = {
        measure(
            "definitions (1,000 / 10,000)", [&] { return readDefinitions(defs1); },
            [&] { return readDefinitions(defs10); }),
        measure(
            "preferences (1,000 / 10,000)", [&] { return readPreferences(prefs1, 1000); },
            [&] { return readPreferences(prefs10, 10000); }),
        measure(
            "automatic items deleted (2,800 / 28,000)", [] { return deleteAutomatic(2800); },
            [] { return deleteAutomatic(28000); }, kFewestDeletions),
        measure(
            "one word laid out (10,000 / 100,000 characters)", [&] { return layOutWord(dc, 10000); },
            [&] { return layOutWord(dc, 100000); }),
    };
    DeleteDC(dc);
    ReleaseDC(nullptr, screen);

    double largest = 0;
    for (const Growth& g : growths) {
        double growth = g.large / std::max(g.small, 1e-6);
        printf("%s: %.2f ms, %.2f ms, %.2f x\n", g.what, g.small * 1000, g.large * 1000, growth);
        largest = std::max(largest, growth);
    }
    printf("bulk-input: %.2f x growth\n", largest);
    return 0;
}
