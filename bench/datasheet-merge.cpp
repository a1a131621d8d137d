// Merging data sheets: two documents of 500 items each, then two of 5,000 each, spread
// over 10 categories with one sublist in each, merged once where no item is in both and
// once where every item is in both and differs, settled by Overwrite All. Prints the
// times and, last, "datasheet-merge: G x growth" (the 5,000-item time over the 500-item
// time, both cases together; linear is 10).
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/benchclock.h"
#include "lang/symtab.h"
#include "model/datasheetfile.h"
#include "model/item.h"
#include "model/itemcopy.h"
#include "model/itemfind.h"
#include "model/ownedtext.h"
#include "model/sheet.h"
#include "windows/datasheets/datasheetmerge.h"
#include "windows/datasheets/datasheettree.h"
#include "windows/frame/wiring.h"

namespace {

constexpr int kCategories = 10;
constexpr int kRounds = 5;

Sheet* makeDocument(int items, const char* prefix, double cost)
{
    auto* sheet = static_cast<Sheet*>(calloc(1, sizeof(Sheet)));
    initNewSheet(sheet);
    sheet->kind = FILE_DATASHEET;
    sheet->tag = liveSheetTag;
    GameSystem* own = nullptr;
    sheet->gameSystem = findGameSystem("Benchland", &own);
    Item** tail = &sheet->lists[0].items;
    for (int c = 0; c < kCategories; c++) {
        Item* category = newTreeRecord(sheet, ITEM_SUBLIST, ("Category " + std::to_string(c)).c_str(), 0);
        Item* sublist = newTreeRecord(sheet, ITEM_SUBLIST, "Bundle", 1);
        sublist->parent = category;
        Item** inside = &sublist->firstChild;
        Item** below = &category->firstChild;
        *below = sublist;
        below = &sublist->next;
        for (int i = c; i < items; i += kCategories) {
            bool nested = i % 5 == 0;
            Item* item = newTreeRecord(sheet, ITEM_ORDINARY, (prefix + std::to_string(i)).c_str(), nested ? 2 : 1);
            replaceText(item->level, "1");
            item->cost = cost;
            item->parent = nested ? sublist : category;
            Item**& at = nested ? inside : below;
            *at = item;
            at = &item->next;
        }
        *tail = category;
        tail = &category->next;
    }
    sortItems(&sheet->lists[0].items, 0, 0, nullptr);
    return sheet;
}

void freeDocument(Sheet* sheet)
{
    freeDataSheetDocument(sheet);
    freeSymbolTable(sheet->symbols);
    free(sheet);
}

// The median time of merging a source of `items` into a target of as many.
double timeMerge(int items, bool conflicts)
{
    std::vector<double> times;
    for (int round = 0; round < kRounds; round++) {
        Sheet* target = makeDocument(items, "Item ", 1);
        Sheet* source = makeDocument(items, conflicts ? "Item " : "Other ", 2);
        MergeState state;
        state.lastAnswer = MERGE_OVERWRITE_ALL;
        state.applyToAll = true;
        double start = benchSeconds();
        bool done = mergeTreeItems(nullptr, nullptr, target, nullptr, source->lists[0].items, state);
        times.push_back(benchSeconds() - start);
        if (!done)
            printf("the merge of %d items stopped\n", items);
        freeDocument(source);
        freeDocument(target);
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

}   // namespace

int main()
{
    wireProgram();
    double s1 = timeMerge(500, false), s2 = timeMerge(500, true);
    double l1 = timeMerge(5000, false), l2 = timeMerge(5000, true);
    printf("no conflicts %.2f / %.2f ms, conflicts %.2f / %.2f ms\n", s1 * 1000, l1 * 1000, s2 * 1000, l2 * 1000);
    double small = s1 + s2;
    double large = l1 + l2;
    printf(
        "merge of 500 + 500 items: %.2f ms; of 5,000 + 5,000: %.2f ms (no conflicts, then all under Overwrite All)\n",
        small * 1000, large * 1000);
    printf("datasheet-merge: %.2f x growth\n", large / small);
    return 0;
}
