// Benchmark of Search and Change: Change All over 5,000 items in 12 lists, each item
// with 5 options, looking in every field while ignoring case, and again with a regular
// expression, against a plain scan that folds ASCII case over the same field texts. The
// figure is the slower Change All's time over the plain scan's.
#include <windows.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bench/benchclock.h"
#include "model/item.h"
#include "model/ownedtext.h"
#include "model/sheet.h"
#include "resources/resource.h"
#include "services/messages.h"
#include "windows/frame/wiring.h"
#include "windows/lists/searchchange.h"

namespace {

constexpr int kLists = 12;
constexpr int kItems = 5000;
constexpr int kOptions = 5;

Sheet* makeSheet()
{
    Sheet* sheet = static_cast<Sheet*>(calloc(1, sizeof(Sheet)));
    initNewSheet(sheet);
    // A data sheet's items keep their values as they are while they change.
    sheet->kind = FILE_DATASHEET;
    sheet->listCount = kLists;
    for (int n = 0; n < kItems; n++) {
        SheetList* list = &sheet->lists[n % kLists];
        list->sheet = sheet;
        Item* item = newItem(ITEM_ORDINARY);
        std::string id = std::to_string(n);
        replaceText(item->name, ("Longsword of the Northern Reaches " + id).c_str());
        replaceText(item->level, "1");
        replaceText(item->className, "Weapon");
        replaceText(item->cat, "Melee;Blades;Heavy");
        replaceText(item->notes, ("A heavy blade forged in the northern hills, number " + id).c_str());
        replaceText(item->formula, "x*5+2");
        replaceText(item->adj, "ST+1;DX+2");
        replaceText(item->varName, ("sword" + id).c_str());
        item->cost = 12.5;
        for (int o = kOptions - 1; o >= 0; o--) {
            OptionLeaf* option = newOptionLeaf();
            option->kind = OPT_ADJ;
            replaceText(option->name, ("Enchantment of Fire " + std::to_string(o)).c_str());
            replaceText(option->value, "+2");
            replaceText(option->exp, "damage+1");
            option->next = item->options;
            item->options = option;
        }
        item->list = list;
        item->next = list->items;
        list->items = item;
    }
    return sheet;
}

// The texts of every field of an item, as a search sees them.
void fieldTexts(const Item* item, std::vector<std::string>& texts)
{
    texts.clear();
    std::string text;
    bool absent = false;
    for (int field = 0; field < SF_OPTION_NAME; field++)
        if (searchFieldText(item, nullptr, field, text, &absent) && !absent)
            texts.push_back(text);
    for (const OptionLeaf* o = item->options; o; o = o->next)
        for (int field = SF_OPTION_NAME; field < SF_COUNT; field++)
            if (searchFieldText(item, o, field, text, &absent) && !absent)
                texts.push_back(text);
}

bool plainContains(const std::string& text, const char* lowerPattern, size_t length)
{
    for (size_t at = 0; at + length <= text.size(); at++) {
        size_t i = 0;
        while (i < length && std::tolower((unsigned char)text[at + i]) == lowerPattern[i])
            i++;
        if (i == length)
            return true;
    }
    return false;
}

// The plain scan: every field text of every item searched for the pattern.
double plainScan(Sheet* sheet, const char* lowerPattern, int* found)
{
    double start = benchSeconds();
    std::vector<std::string> texts;
    size_t length = strlen(lowerPattern);
    *found = 0;
    for (int l = 0; l < kLists; l++)
        for (Item* item = sheet->lists[l].items; item; item = item->next) {
            fieldTexts(item, texts);
            for (const std::string& text : texts)
                if (plainContains(text, lowerPattern, length))
                    ++*found;
        }
    return benchSeconds() - start;
}

// Change All over every list; the replacement keeps every text as it was, so that each
// round meets the same matches.
double changeAll(Sheet* sheet, const char* pattern, const char* replacement, bool regex, int* changes)
{
    SearchSettings& s = searchSettings();
    s = SearchSettings();
    s.findText = pattern;
    s.newValue = replacement;
    s.ignoreCase = true;
    s.regularExpression = regex;
    s.action = IDC_SEARCH_REPLACE;
    double start = benchSeconds();
    *changes = 0;
    for (int l = 0; l < kLists; l++) {
        SearchPosition p;
        p.sheet = sheet;
        p.list = &sheet->lists[l];
        beginSearch(p, p.list->items);
        if (findNextMatch(p, s))
            *changes += changeAllMatches(p, s);
    }
    return benchSeconds() - start;
}

template <typename F>
double best(F run)
{
    double fastest = 1e9;
    for (int round = 0; round < 5; round++)
        fastest = std::min(fastest, run());
    return fastest;
}

}   // namespace

int main()
{
    wireProgram();
    messagesSuppressed = 1;
    Sheet* sheet = makeSheet();
    int plainFound = 0, folded = 0, regexChanges = 0;
    double plain = best([&] { return plainScan(sheet, "northern", &plainFound); });
    double ignoring = best([&] { return changeAll(sheet, "NORTHERN", "northern", false, &folded); });
    double regex = best([&] { return changeAll(sheet, "nor(th)ern", "nor\\1ern", true, &regexChanges); });
    printf(
        "plain scan %.2f ms (%d fields match); Change All ignoring case %.2f ms (%d changes), with a regular "
        "expression %.2f ms (%d changes)\n",
        plain * 1000, plainFound, ignoring * 1000, folded, regex * 1000, regexChanges);
    printf("search-change: %.2f x plain scan\n", std::max(ignoring, regex) / plain);
    freeSheet(sheet);
    return 0;
}
