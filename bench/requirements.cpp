// Benchmark of the requirement check of a whole sheet (the sweep behind Check All) on
// generated sheets of 1,000 and 10,000 items.
//
// The sheet has 12 lists of sublists of 50 items. Three items in ten carry a requirement
// of three terms: an item of their own list and a NOT term, mostly naming an item no list
// holds (a search that finds nothing would walk the whole list), and, in another branch,
// an item of the next list whose value must be at least 2. One list also has a condition.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "bench/benchclock.h"
#include "items/itemindex.h"
#include "items/prereqcheck.h"
#include "lang/symtab.h"
#include "model/item.h"
#include "model/itemcopy.h"
#include "model/ownedtext.h"
#include "model/sheet.h"
#include "services/appstate.h"
#include "windows/frame/wiring.h"

namespace {

constexpr int kLists = 12;
constexpr int kSublistSize = 50;

// Appends to the chain through its last link, kept by the caller.
Item* appendItem(Sheet* sheet, SheetList* list, Item* parent, Item**& tail, const std::string& name, int kind)
{
    Item* item = newItem(kind);
    replaceText(item->name, name.c_str());
    item->sheet = sheet;
    item->row = -1;
    item->parent = parent;
    item->list = parent ? nullptr : list;
    item->depth = parent ? parent->depth + 1 : 0;
    *tail = item;
    tail = &item->next;
    return item;
}

Sheet* generateSheet(int count)
{
    Sheet* sheet = static_cast<Sheet*>(calloc(1, sizeof(Sheet)));
    initNewSheet(sheet);
    sheet->tag = liveSheetTag;
    sheet->kind = FILE_CHARSHEET;
    sheet->flags2 |= SHEET2_COMPLETE;
    defineVariable(sheet->symbols, "limit", "100", nullptr, nullptr, nullptr);
    sheet->listCount = kLists;
    int perList = count / kLists;
    int k = 0;
    for (int l = 0; l < kLists; l++) {
        SheetList* list = &sheet->lists[l];
        list->sheet = sheet;
        snprintf(list->name, sizeof list->name, "List%d", l);
        Item** tail = &list->items;
        Item* sublist = nullptr;
        Item** childTail = nullptr;
        for (int i = 0; i < perList; i++, k++) {
            if (i % kSublistSize == 0) {
                sublist = appendItem(sheet, list, nullptr, tail, "Group " + std::to_string(k), ITEM_SUBLIST);
                childTail = &sublist->firstChild;
            }
            Item* item = appendItem(sheet, list, sublist, childTail, "Item " + std::to_string(k), ITEM_ORDINARY);
            item->totalCost = k % 5;
            if (k % 10 < 3) {
                int own = l * perList + (i * 7 + 3) % perList;
                int next = ((l + 1) % kLists) * perList + (i * 13 + 5) % perList;
                // One in three NOT terms names an item its list holds, so that its branch fails
                // and the other branch decides.
                std::string banned = k % 10 == 1 ? "Item " + std::to_string(own) : "Banned " + std::to_string(k);
                std::string prereq = "Item " + std::to_string(own) + ";!" + banned + "|List" +
                                     std::to_string((l + 1) % kLists) + ":Item " + std::to_string(next) + ">=2";
                replaceText(item->prereq, prereq.c_str());
            }
        }
    }
    replaceText(sheet->lists[0].checkExp, "limit>50");
    return sheet;
}

constexpr int kRounds = 5;

// The best of five rounds, each an average, so that other work on the machine disturbs
// the figure less.
double measure(int count)
{
    Sheet* sheet = generateSheet(count);
    const int sweeps = count <= 1000 ? 40 : 4;
    double rounds[kRounds];
    int unsatisfied = 0;
    for (double& round : rounds) {
        double start = benchSeconds();
        for (int i = 0; i < sweeps; i++)
            collectUnsatisfiedItems(sheet);
        round = (benchSeconds() - start) / sweeps;
        unsatisfied = 0;
        for (UnsatisfiedEntry* e = unsatisfiedItems; e; e = e->next)
            ++unsatisfied;
        freeUnsatisfiedItems();
    }
    double best = *std::min_element(rounds, rounds + kRounds);
    printf("%6d items: Check All sweep %.2f ms (%d unsatisfied)\n", count, best * 1e3, unsatisfied);
    sheet->flags |= SHEET_CLOSING;
    forgetItemIndexes(sheet);
    freeSheet(sheet);
    return best;
}

}   // namespace

int main()
{
    wireProgram();
    appPreferences.showHourGlass = 0;
    appState.fallbackSymbolTable = newSymbolTable();
    double small = measure(1000);
    double large = measure(10000);
    double growth = large / small;
    printf("growth from 1,000 to 10,000 items: %.2fx (goal at most 12x)\n", growth);
    printf("requirements: %.2f x growth\n", growth);
    return 0;
}
