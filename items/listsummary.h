// A list summarised by category: how many of its items carry each category and what they
// cost together, for the List Summary dialog, the script's category arrays and the
// select-item dialog's category filter.
#pragma once
#include <string>
#include <vector>

#include "model/item.h"
#include "model/sheet.h"

struct Variable;
class RuleSet;

// One category of a summary.
struct CategorySummaryRow {
    std::string name;   // as the first item that carries it writes it
    int count;          // items counted in it
    double total;       // the sum of their total costs
};

// What the List Summary dialog shows of one list.
struct ListSummary {
    std::vector<CategorySummaryRow> rows;   // sorted by name, case-insensitively (lstrcmpi)
    int itemCount = 0;                      // every item of the list, sublists and children
    int uncategorised = 0;                  // items of those that no category counts
};

// Counts the list's items by category (none left out, no comparison, no rules), sorts
// the categories by name and counts the items in none. False when memory ran out while
// counting ("Insufficient memory." shown): the summary then holds what was counted.
bool buildListSummary(SheetList* list, ListSummary& summary);

// The script's view of a summary (the built-in getcategorylist): the categories of the
// list that findListByPrefix finds by the name, most recently found first, as the
// elements of the names array (strings) and, when given, of the totals (reals) and
// counts (integers) arrays, each emptied and sized first. The number of categories; 0
// when there is no such list (the arrays untouched); -1 when an array cannot be sized
// or a name cannot be copied.
int fillListCategoryArrays(Sheet* sheet, const char* listName, Variable* names, Variable* totals, Variable* counts);

// Adds the category names of the item tree (counted as the summary counts them, with
// the rule set when given) to the sorted array, as insertCategoryName does. False when
// memory ran out ("Insufficient memory." shown).
bool collectItemCategories(Item* first, std::vector<std::string>& names, RuleSet* rules);

// The items of the tree (sublists and their children) that no category counts: neither
// its own category text nor any option's holds a name that does not begin with '*'. A
// missing text holds no name; an empty text, like the middle of "a;;b", holds an empty
// name, which counts. A sublist's own categories are never counted, so a sublist is
// always among these.
int countUncategorisedItems(const Item* first);

// Orders the rows by name as lstrcmpi does; rows of equal names keep their order.
void sortCategoryRows(std::vector<CategorySummaryRow>& rows);

// The rows of the summary's list box, in order: "%d\t%s (%s)" per category with its
// count, name and total cost (formatNumber), then "%d\t(In no category)" when some items
// are in none.
std::vector<std::string> summaryRowTexts(const ListSummary& summary);
// "%d items in %d categories".
std::string summaryCountText(const ListSummary& summary);

// Inserts a non-empty name into a sorted array before the first entry that sorts after
// it (lstrcmpi), unless an entry equals it so; an array that starts empty thus stays
// sorted and without repeats. Whether it was inserted.
bool insertCategoryName(std::vector<std::string>& names, const char* name);

// A list the summary can show: a list of the sheet, or the list of a list field of one
// of its dialogs.
struct SummaryListChoice {
    const char* name;   // the list's name
    SheetList* list;
};
// The sheet's lists in order, then the lists of the list fields (kind 13) of its dialogs
// in dialog and field order.
std::vector<SummaryListChoice> summaryListChoices(Sheet* sheet);
// The first choice whose name equals the name without regard to case; -1 when none.
int findSummaryListChoice(const std::vector<SummaryListChoice>& choices, const char* name);
