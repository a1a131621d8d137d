// Benchmark of the item computations on a generated character sheet: the time of one
// change of an item's value (with its adjustments, checks, dependents and totals) and of
// a whole recalculation, on a sheet of 2,000 and of 20,000 items.
//
// The sheet has 12 lists of sublists of 50 items. Items come in clusters of 10 that
// share a variable: each item's cost formula reads its cluster's variable, every fourth
// item's adjustment raises the next cluster's, every third item has a check. One "pivot" item has a fixed set of
// dependents (5 cost formulas reading what it adjusts, a default-based item and an item
// whose computed option targets it), the same in both sheets.
#include <windows.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "bench/benchclock.h"
#include "items/itemindex.h"
#include "items/itemvalue.h"
#include "items/recalc.h"
#include "lang/symtab.h"
#include "model/item.h"
#include "model/itemcopy.h"
#include "model/ownedtext.h"
#include "model/sheet.h"
#include "services/appstate.h"
#include "services/random.h"
#include "services/strutil.h"
#include "windows/frame/wiring.h"

namespace {

constexpr int kLists = 12;
constexpr int kSublistSize = 50;
constexpr int kCluster = 10;

Item* appendItem(Sheet* sheet, SheetList* list, Item* parent, const std::string& name, int kind)
{
    Item* item = newItem(kind);
    replaceText(item->name, name.c_str());
    item->sheet = sheet;
    item->row = -1;
    Item** chain;
    if (parent) {
        item->parent = parent;
        item->depth = parent->depth + 1;
        chain = &parent->firstChild;
    } else {
        item->list = list;
        chain = &list->items;
    }
    while (*chain)
        chain = &(*chain)->next;
    *chain = item;
    return item;
}

OptionLeaf* addOption(Item* item, int kind, const char* name, const std::string& value, const char* exp = nullptr)
{
    OptionLeaf* option = newOptionLeaf();
    option->kind = kind;
    replaceText(option->name, name);
    replaceText(option->value, value.c_str());
    if (exp)
        replaceText(option->exp, exp);
    option->next = item->options;
    item->options = option;
    return option;
}

struct Generated {
    Sheet* sheet = nullptr;
    Item* pivot = nullptr;
    SheetList* pivotList = nullptr;
};

Generated generateSheet(int count)
{
    Generated g;
    Sheet* sheet = static_cast<Sheet*>(calloc(1, sizeof(Sheet)));
    initNewSheet(sheet);
    sheet->tag = liveSheetTag;
    sheet->kind = FILE_CHARSHEET;
    sheet->rounding = 0;
    sheet->flags2 |= SHEET2_COMPLETE;
    g.sheet = sheet;
    int clusters = count / kCluster + 2;
    for (int c = 0; c < clusters; c++)
        defineVariable(sheet->symbols, ("g" + std::to_string(c)).c_str(), "1", nullptr, nullptr, nullptr);
    defineVariable(sheet->symbols, "pp", "0", nullptr, nullptr, nullptr);

    sheet->listCount = kLists;
    int perList = count / kLists;
    int k = 0;
    for (int l = 0; l < kLists; l++) {
        SheetList* list = &sheet->lists[l];
        list->sheet = sheet;
        snprintf(list->name, sizeof list->name, "List%d", l);
        Item* sublist = nullptr;
        for (int i = 0; i < perList; i++, k++) {
            if (i % kSublistSize == 0)
                sublist = appendItem(sheet, list, nullptr, "Group " + std::to_string(k), ITEM_SUBLIST);
            Item* item = appendItem(sheet, list, sublist, "Item " + std::to_string(k), ITEM_ORDINARY);
            int cluster = k / kCluster;
            replaceText(item->varName, ("v" + std::to_string(k)).c_str());
            replaceText(item->level, std::to_string(1 + k % 5).c_str());
            item->levelValue = 1 + k % 5;   // as insertion records it
            replaceText(item->formula, ("x*2+g" + std::to_string(cluster)).c_str());
            if (k % 4 == 0)
                replaceText(item->adj, ("g" + std::to_string(cluster + 1) + "+x").c_str());
            if (k % 3 == 0)
                replaceText(item->checkExp, "x<100");
            replaceText(item->cat, k % 2 ? "Skill;Odd" : "Skill");
            if (k % 3 == 0)
                addOption(item, OPT_ADD, "Bonus", "+1");
            else if (k % 3 == 1)
                addOption(item, OPT_MULT, "Quality", "*2");
        }
    }
    // The pivot and its fixed dependents, at the start of list 0.
    SheetList* list = &sheet->lists[0];
    Item* group = appendItem(sheet, list, nullptr, "Pivot group", ITEM_SUBLIST);
    Item* pivot = appendItem(sheet, list, group, "Pivot", ITEM_ORDINARY);
    replaceText(pivot->varName, "pivot");
    replaceText(pivot->level, "5");
    replaceText(pivot->formula, "x*3");
    replaceText(pivot->checkExp, "x<1000");
    replaceText(pivot->adj, "pp+x");
    addOption(pivot, OPT_ADJ, "Echo", "2", "pp+x");
    for (int d = 0; d < 5; d++) {
        Item* dependent = appendItem(sheet, list, group, "Dependent " + std::to_string(d), ITEM_ORDINARY);
        replaceText(dependent->varName, ("dep" + std::to_string(d)).c_str());
        replaceText(dependent->level, "1");
        replaceText(dependent->formula, "x*2+pp");
    }
    Item* based = appendItem(sheet, list, group, "Based", ITEM_ORDINARY);
    based->flags2 |= ITEM2_DEFBASED;
    replaceText(based->defaultValue, "1;pivot");
    replaceText(based->level, "pivot+1");
    replaceText(based->defFormula, "x*4");
    Item* computed = appendItem(sheet, list, group, "Computed", ITEM_ORDINARY);
    computed->cost = 10;
    OptionLeaf* target = addOption(computed, OPT_ADD, "Extra", "?!@v@");
    replaceText(target->itemRef, "pivot");
    replaceText(computed->level, "1");
    g.pivot = pivot;
    g.pivotList = list;
    return g;
}

struct Figures {
    double changeSeconds;
    double recalcSeconds;
};

constexpr int kRounds = 5;

// Times are the best of five rounds, each an average, so that other work on the machine
// disturbs them less.
Figures measure(int count)
{
    Generated g = generateSheet(count);
    double start = benchSeconds();
    recalcCharsheet(g.sheet);   // binds every variable
    double bind = benchSeconds() - start;
    recalcCharsheet(g.sheet);   // levels found once, as on a sheet in use

    const int recalcs = count <= 2000 ? 20 : 3;
    double recalcRounds[kRounds];
    for (double& round : recalcRounds) {
        start = benchSeconds();
        for (int i = 0; i < recalcs; i++)
            recalcCharsheet(g.sheet);
        round = (benchSeconds() - start) / recalcs;
    }
    const int changes = 2000;
    double changeRounds[kRounds];
    for (double& round : changeRounds) {
        start = benchSeconds();
        for (int i = 0; i < changes; i++)
            setItemValue(g.sheet, g.pivotList, g.pivot, i % 2 ? "5" : "6", 1, 1);
        round = (benchSeconds() - start) / changes;
    }
    Figures f{*std::min_element(changeRounds, changeRounds + kRounds),
              *std::min_element(recalcRounds, recalcRounds + kRounds)};
    printf("%6d items: binding every value %.3f s, recalculation %.3f s, one change %.1f us (list 0 total %.0f)\n",
           count, bind, f.recalcSeconds, f.changeSeconds * 1e6, g.sheet->lists[0].total);
    g.sheet->flags |= SHEET_CLOSING;
    forgetItemIndexes(g.sheet);
    freeSheet(g.sheet);
    return f;
}

}   // namespace

int main()
{
    wireProgram();
    seedRandom(12345);
    appPreferences.showHourGlass = 0;
    appState.fallbackSymbolTable = newSymbolTable();
    Figures small = measure(2000);
    Figures large = measure(20000);
    double changeGrowth = large.changeSeconds / small.changeSeconds;
    double recalcGrowth = large.recalcSeconds / small.recalcSeconds;
    printf(
        "growth from 2,000 to 20,000 items: one change %.2fx (goal at most 1.5x), recalculation %.2fx (goal at most 11x)\n",
        changeGrowth, recalcGrowth);
    printf("items-core: %.2f x\n", changeGrowth);
    return 0;
}
