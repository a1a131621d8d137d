// Benchmark of automatic items: adding one item whose automatic items expand to 100
// items three levels deep (the item adds 10, each of which adds 9 more), then deleting
// it, which deletes them all again, on a sheet whose list already holds 500 and 5,000
// items. The figure is the growth of the time from the small sheet to the large one.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bench/benchclock.h"
#include "items/listinsert.h"
#include "model/gamesystem.h"
#include "model/item.h"
#include "model/itemcopy.h"
#include "model/itemfind.h"
#include "model/ownedtext.h"
#include "model/sheet.h"
#include "windows/frame/wiring.h"

namespace {

constexpr int kMiddle = 10;   // items the top item adds
constexpr int kLeaves = 9;    // items each of those adds

Item* dataItem(Category* category, const std::string& name, const std::string& autoItems)
{
    Item* item = newItem(ITEM_ORDINARY);
    replaceText(item->name, name.c_str());
    replaceText(item->level, "1");
    item->cost = 1;
    if (!autoItems.empty()) {
        replaceText(item->autoItems, autoItems.c_str());
        item->flags2 |= ITEM2_DELETEAUTO;
    }
    item->next = category->items;
    category->items = item;
    return item;
}

GameSystem* makeGameSystem()
{
    auto* gs = static_cast<GameSystem*>(calloc(1, sizeof(GameSystem)));
    strcpy(gs->name, "Benchland");
    auto* category = static_cast<Category*>(calloc(1, sizeof(Category)));
    strcpy(category->name, "Gear");
    gs->categories = category;
    std::string top;
    for (int m = 0; m < kMiddle; m++) {
        std::string middle;
        for (int l = 0; l < kLeaves; l++) {
            std::string leaf = "Leaf " + std::to_string(m) + "." + std::to_string(l);
            dataItem(category, leaf, "");
            middle += (l ? ";" : "") + leaf;
        }
        std::string name = "Part " + std::to_string(m);
        dataItem(category, name, middle);
        top += (m ? ";" : "") + name;
    }
    dataItem(category, "Bundle", top);
    return gs;
}

struct BenchSheet {
    Sheet* sheet;
    SheetList* list;
};

BenchSheet makeSheet(GameSystem* gs, int count)
{
    Sheet* sheet = static_cast<Sheet*>(calloc(1, sizeof(Sheet)));
    initNewSheet(sheet);
    sheet->gameSystem = gs;
    sheet->listCount = 1;
    SheetList* list = &sheet->lists[0];
    list->sheet = sheet;
    strcpy(list->name, "Gear");
    strcpy(list->categoryName, "Gear");
    for (int i = 0; i < count; i++) {
        Item* item = newItem(ITEM_ORDINARY);
        replaceText(item->name, ("Filler " + std::to_string(i)).c_str());
        replaceText(item->level, "1");
        item->cost = 1;
        addItemToList(sheet, list, nullptr, item, nullptr, nullptr, 1);
    }
    return {sheet, list};
}

// Seconds per add and delete of the bundle, the best of several rounds.
double timeBundle(GameSystem* gs, int count)
{
    BenchSheet b = makeSheet(gs, count);
    Item* data = findItem(gs->categories->items, "Bundle", 0);
    std::vector<double> rounds;
    for (int round = 0; round < 7; round++) {
        Item* bundle = copyItem(data, nullptr, nullptr);
        double start = benchSeconds();
        addItemToList(b.sheet, b.list, nullptr, bundle, nullptr, nullptr, 1);
        int added = 0;
        for (Item* item = b.list->items; item; item = item->next)
            added++;
        double middle = benchSeconds();
        deleteListItem(b.sheet, b.list, nullptr, -1, bundle, nullptr, 1, 1);
        if (getenv("RW_BENCH_SPLIT"))
            printf("%d: add %.2f ms, delete %.2f ms\n", count, (middle - start) * 1000,
                   (benchSeconds() - middle) * 1000);
        rounds.push_back(benchSeconds() - start);
        int left = 0;
        for (Item* item = b.list->items; item; item = item->next)
            left++;
        if (added != count + 1 + kMiddle * (1 + kLeaves) || left != count)
            printf("unexpected counts: %d added, %d left\n", added - count, left);
    }
    freeSheet(b.sheet);
    std::sort(rounds.begin(), rounds.end());
    return rounds[rounds.size() / 2];
}

}   // namespace

int main()
{
    wireProgram();
    GameSystem* gs = makeGameSystem();
    double small = timeBundle(gs, 500);
    double large = timeBundle(gs, 5000);
    printf("add and delete of 101 automatic items: %.2f ms with 500 items, %.2f ms with 5,000\n", small * 1000,
           large * 1000);
    printf("automatic-items: %.2f x growth\n", large / small);
    freeGameSystem(gs);
    free(gs);
    return 0;
}
