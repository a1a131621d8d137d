/*
 * Judges requirement texts against a sheet. A text is parsed one term at a time, each term is
 * tested by its kind, and the results are counted up into branches and then stages; the same loop
 * shape serves checking an item, finding an item that forbids a newcomer, and collecting the
 * failed terms. Sweeps over a whole sheet keep their failures in a global chain, which is freed
 * before the next sweep and after its result has been used. During a sweep an index by name,
 * shared through a second global, replaces the repeated tree searches, so the lists must not
 * change while it is alive.
 */
#include "items/prereqcheck.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <unordered_map>

#include "items/attrlookup.h"
#include "items/catpattern.h"
#include "items/hooks.h"
#include "items/itemcompare.h"
#include "items/itemlinks.h"
#include "items/listinsert.h"
#include "items/selectionrules.h"
#include "items/valuecheck.h"
#include "lang/exprapi.h"
#include "lang/exprerror.h"
#include "lang/valuetext.h"
#include "model/gamesystem.h"
#include "model/itemdata.h"
#include "model/itemfind.h"
#include "model/keywords.h"
#include "model/listblocks.h"
#include "resource.h"
#include "services/messages.h"
#include "services/settings.h"
#include "services/strutil.h"

UnsatisfiedEntry* unsatisfiedItems = nullptr;
Sheet* unsatisfiedSheet = nullptr;

namespace {

// A null on either side gives false, so two missing names do not match. Callers can therefore pass
// an option's alias or an item's name without testing it first.
bool namesEqual(const char* a, const char* b) { return a && b && lstrcmpiA(a, b) == 0; }

// Lowered as the ANSI code page lowers letters, as lstrcmpi compares them.
std::string lowered(const char* text)
{
    std::string out = text;
    if (!out.empty())
        CharLowerBuffA(out.data(), (DWORD)out.size());
    return out;
}

// The name indexes of a PrereqLookupScope, by the first item of the chain they index.
struct LookupIndexes {
    // Number of scopes alive. Nested scopes share the indexes, which are cleared when the count
    // returns to 0.
    int depth = 0;
    // The keys and the stored items are plain pointers into the lists and own nothing. An item
    // added, freed or renamed while a scope is alive would leave its index stale.
    std::unordered_map<const Item*, std::unordered_map<std::string, Item*>> chains;
};
LookupIndexes lookup;

// Files every item in the order findOriginalItem meets it; the first one met keeps a name.
void indexChain(Item* first, std::unordered_map<std::string, Item*>& index)
{
    for (Item* item = first; item; item = item->next) {
        // A sublist marked ITEM2_ADDWHOLELIST is filed under its own names and its children are
        // left out. Any other sublist is passed over itself and only its children are filed.
        if (item->kind != ITEM_SUBLIST || (item->flags2 & ITEM2_ADDWHOLELIST)) {
            // Both texts lead to the item: one with original "Sword" and name "Blade" is found by
            // either. emplace leaves an existing key alone, which is what lets the first item met
            // keep a name.
            if (item->original)
                index.emplace(lowered(item->original), item);
            if (item->name)
                index.emplace(lowered(item->name), item);
            continue;
        }
        indexChain(item->firstChild, index);
    }
}

// findOriginalItem, through the scope's index while one is alive.
Item* findNamedItem(Item* first, const char* name)
{
    if (!first || !name)
        return nullptr;
    // The index holds only original and name texts, so a name starting with "*0x" goes to the
    // direct search even while a scope is alive.
    if (lookup.depth == 0 || strncmp(name, "*0x", 3) == 0)
        return findOriginalItem(first, name);
    // try_emplace adds an empty index only when this chain has none yet, so the tree is walked
    // once per chain and later lookups reuse the result, misses included.
    auto [at, made] = lookup.chains.try_emplace(first);
    if (made)
        indexChain(first, at->second);
    auto hit = at->second.find(lowered(name));
    return hit == at->second.end() ? nullptr : hit->second;
}

// The first list available decides, even when it is empty: its null chain is returned and the
// item's own list is not tried instead. findNamedItem accepts that null and finds nothing.
Item* termItems(const Prereq* term, SheetList* list, Item* item)
{
    if (term->list)
        return term->list->items;
    if (list)
        return list->items;
    SheetList* own = findItemList(item);
    return own ? own->items : nullptr;
}

// May give null, which addChainHasItem takes as matching any list.
const SheetList* termList(const Prereq* term, const SheetList* list) { return term->list ? term->list : list; }

int dialogFieldSatisfied(const Prereq* term)
{
    DlgItem* field = term->dialogField;
    if (field->kind == KW_combobox) {
        // A combobox is judged by the text of its selected entry, equal or not without regard to
        // case. No selected text, or a compare value that is not a string, fails the term.
        std::string shown;
        if (term->value.type != EXPR_STRING || !term->value.text ||
            !comboTextAt(field->comboValues, field->comboSelection, shown))
            return 0;
        return lstrcmpiA(shown.c_str(), term->value.text) == 0;
    }
    if (!field->variable)
        return 0;
    return prereqSatisfied(term, field->variable->value);
}

// Whether the item has the term's option with a value that compares so; -1 when the
// option's value cannot be formed.
int optionSatisfied(const Prereq* term, Sheet* sheet, Item* candidate)
{
    OptionLeaf* option = findItemOptionByName(candidate, term->option);
    if (!option)
        return 0;
    // Without an operator the term asks only for the option's presence, so its value is not looked
    // up.
    if (term->op == PREREQ_OP_NONE)
        return 1;
    ExprValue value{};
    if (!getOptString(sheet, candidate, option, nullptr, 0, &value, nullptr))
        return -1;
    // The value lives in the lookup's own buffer: it is only read here.
    return prereqSatisfied(term, value);
}

// Kind 12: the items of the name in tree order; with the single flag the first decides.
int optionTermSatisfied(const Prereq* term, Sheet* sheet, Item* first)
{
    for (Item* candidate = first; candidate; candidate = candidate->next) {
        if (candidate->kind == ITEM_SUBLIST) {
            // A result of 0 or 1 from the children ends the whole search; -1 means nothing in
            // there settled it, and the walk goes on behind the sublist.
            int inside = optionTermSatisfied(term, sheet, candidate->firstChild);
            if (inside >= 0)
                return inside;
            continue;
        }
        if (!namesEqual(candidate->name, term->item))
            continue;
        // Without the single flag a failing item does not settle the term, so with two items
        // "Sword" whose options are 1 and 5, a test for at least 3 fails on the first and holds on
        // the second. With the flag the first one's 0 is final. A value that cannot be formed ends
        // the search with 0 in both cases.
        int result = optionSatisfied(term, sheet, candidate);
        if (result < 0)
            return 0;
        if (result || (term->flags & PREREQ_SINGLE))
            return result;
    }
    return -1;   // undecided: no item of the name settled it
}

// Two thresholds apply: a category is full when it has at least term->count items, and at least
// term->categoryCount categories must be full. With count 2 and categoryCount 3, categories of 2,
// 1 and 4 items give two full ones, so the term fails. The caller must have made sure that
// term->list is set.
int categoryCountsSatisfied(const Prereq* term, Item* item)
{
    CategoryCount* counts = nullptr;
    // The chain may be partly built when counting fails, so it is freed on this path too.
    if (!collectCategoryCounts(term->list->items, &counts, item, term->op, valueToInt(term->value), nullptr)) {
        freeCategoryCounts(counts);
        return 0;
    }
    int full = 0;
    for (CategoryCount* c = counts; c; c = c->next)
        if (c->count >= term->count)
            ++full;
    freeCategoryCounts(counts);
    return full >= term->categoryCount;
}

// Tests one term by its kind, before NOT is applied. Callers should go through
// prereqTermSatisfied, which applies it and reduces the result to 1 or 0.
int rawTermSatisfied(Prereq* term, Sheet* sheet, SheetList* list, Item* item, AddItemLink* chain)
{
    switch (term->kind) {
    case PREREQ_EXPRESSION: {
        ExprValue result{};
        if (parseItemExp(sheetSymbolTable(sheet), item, item, term->item, &result) != 0) {
            showExpressionError(term->item);
            return 0;
        }
        // Starts at 0 so that a result of a type not tested below counts as not holding.
        int holds = 0;
        if (result.type == EXPR_INTEGER)
            holds = result.integer != 0;
        else if (result.type == EXPR_REAL)
            holds = result.real != 0.0;
        else if (result.type == EXPR_STRING)
            holds = result.text && *result.text;
        // Only after the tests above, since they read the string that belongs to the result.
        freeValue(result);
        return holds;
    }
    case PREREQ_ITEM:
        if (findNamedItem(termItems(term, list, item), term->item))
            return 1;
        return chain && addChainHasItem(chain, termList(term, list), term->item);
    case PREREQ_COMPARE: {
        if (term->dialogField)
            return dialogFieldSatisfied(term);
        Item* found = findNamedItem(termItems(term, list, item), term->item);
        if (found && compareItemvalue(found, term->op, valueToInt(term->value), sheet))
            return 1;
        // Reached also when the item exists but its value fails the comparison. An item in the
        // chain being added is accepted by its name alone; no value is compared for it.
        return chain && addChainHasItem(chain, termList(term, list), term->item);
    }
    case PREREQ_COUNT:
    case PREREQ_CATEGORY_COUNT: {
        if (!term->list)
            return 0;
        // A plain count passes no pattern, so only the operator and value narrow what is counted.
        const char* pattern = term->kind == PREREQ_CATEGORY_COUNT ? term->category : nullptr;
        return countMatchingItems(term->list->items, item, pattern, term->op, valueToInt(term->value)) >= term->count;
    }
    case PREREQ_CATEGORIES: return term->list ? categoryCountsSatisfied(term, item) : 0;
    // The search can also return -1 for undecided, so the test must be for more than 0; a plain
    // truth test would take -1 as satisfied.
    case PREREQ_OPTION: return optionTermSatisfied(term, sheet, termItems(term, list, item)) > 0;
    default: return 0;
    }
}

// A term without a list name is taken to mean the target list. Lists are compared by name here and
// not through term->list, and without a target the answer is false.
bool nameIsTargetsItem(const Prereq* term, const SheetList* target, const Item* newItem)
{
    const char* listName = term->listName[0] ? term->listName : (target ? target->name : "");
    return target && namesEqual(listName, target->name) && namesEqual(term->item, newItem->name);
}

// A NOT term of another item's requirement that the new item would break: 1 broken,
// 0 not broken (then tested normally).
bool brokenByNewItem(Prereq* term, Sheet* sheet, SheetList* target, Item* newItem)
{
    switch (term->kind) {
    case PREREQ_ITEM: return nameIsTargetsItem(term, target, newItem);
    // Having the named option is not enough when the term compares its value: only a comparison
    // that holds breaks the term, so 0 and -1 both leave it unbroken.
    case PREREQ_OPTION: return nameIsTargetsItem(term, target, newItem) && optionSatisfied(term, sheet, newItem) > 0;
    case PREREQ_CATEGORY_COUNT: {
        if (!target || !namesEqual(term->listName, target->name))
            return false;
        // itemMatchesCategories is given the category without its leading '*'.
        const char* category = term->category[0] == '*' ? term->category + 1 : term->category;
        if (!itemMatchesCategories(newItem, category))
            return false;
        if (term->count > 1) {
            // One more item of the category must still leave the term holding.
            int saved = term->count;
            // With '!' and a count of 3, the new item would be the third, so the term is tested
            // with 2: if two matching items are already there, the raw result is 1, NOT makes it
            // 0, and the term is broken. The count is put back at once because forbids tests the
            // same term again when it is not broken.
            term->count = saved - 1;
            int holds = prereqTermSatisfied(term, sheet, target, newItem, nullptr);
            term->count = saved;
            return !holds;
        }
        // With a count of 1 the new item alone reaches it, so the items already on the sheet need
        // not be counted.
        return term->op == PREREQ_OP_NONE || compareItemvalue(newItem, term->op, valueToInt(term->value), sheet);
    }
    default: return false;
    }
}

// Whether X's own requirement forbids Y in the target list: in some stage, more branches
// are blocked by Y (unsatisfied with a term Y breaks) than hold fully.
bool forbids(Sheet* sheet, SheetList* target, Item* x, Item* y)
{
    // Only a NOT term can be broken, so a text without '!' never forbids.
    if (!x->prereq || !strchr(x->prereq, '!'))
        return false;
    Prereq term;
    // Only the item's own text is read here; requirements joined from item data by
    // getItemRequirementText take no part in exclusions.
    const char* pos = x->prereq;
    // The first three count terms and start again at each branch; the last two count branches and
    // start again at each stage.
    int terms = 0, satisfied = 0, broken = 0, full = 0, blocked = 0;
    for (;;) {
        const char* rest = parsePrereq(sheet, x, pos, &term);
        if (!rest)
            return false;
        ++terms;
        // An item never forbids itself: when x is y the term is tested the normal way.
        if ((term.flags & PREREQ_NOT) && x != y && brokenByNewItem(&term, sheet, target, y))
            ++broken;
        else if (prereqTermSatisfied(&term, sheet, target, y, nullptr))
            ++satisfied;
        // The term is reused for the next parse, so the value it holds must be released first.
        clearPrereqValue(&term);
        // For "!A|B" with A as the new item, the first branch has one broken term and counts as
        // blocked. If B is present the second branch is full, 1 blocked is not more than 1 full,
        // and A is allowed; without B it is 1 against 0 and A is forbidden.
        if (term.link != PREREQ_AND) {
            if (satisfied == terms)
                ++full;
            else if (broken)
                ++blocked;
            terms = satisfied = broken = 0;
        }
        if (term.link == PREREQ_THEN || term.link == PREREQ_END) {
            if (blocked > full)
                return true;
            if (term.link == PREREQ_END)
                return false;
            full = blocked = 0;
        }
        if (!*rest)
            return false;
        pos = rest;
    }
}

// A sublist is judged by its own requirement before its children are, which gives the tree order
// of the search.
Item* findExcluderIn(Sheet* sheet, SheetList* target, Item* first, Item* newItem)
{
    for (Item* x = first; x; x = x->next) {
        if (forbids(sheet, target, x, newItem))
            return x;
        if (x->kind == ITEM_SUBLIST)
            if (Item* hit = findExcluderIn(sheet, target, x->firstChild, newItem))
                return hit;
    }
    return nullptr;
}

// Takes over the message, which may be null: it is freed here when no entry can be made, so
// callers must not touch it afterwards.
bool addEntry(Item* item, SheetList* list, char* message)
{
    auto* entry = static_cast<UnsatisfiedEntry*>(calloc(1, sizeof(UnsatisfiedEntry)));
    if (!entry) {
        free(message);
        return false;
    }
    entry->item = item;
    entry->list = list;
    entry->message = message;
    entry->next = unsatisfiedItems;
    unsatisfiedItems = entry;
    return true;
}

// False means only that an entry could not be allocated. A failing item is recorded and the sweep
// goes on, into the children of a failing sublist too.
bool sweepItems(Sheet* sheet, SheetList* list, Item* first)
{
    for (Item* item = first; item; item = item->next) {
        if (item->flags2 & ITEM2_NOPREREQ)
            continue;
        if (!checkItemPrereqs(sheet, list, item, 0, 0, nullptr, nullptr) && !addEntry(item, list, nullptr))
            return false;
        if (item->kind == ITEM_SUBLIST && !sweepItems(sheet, list, item->firstChild))
            return false;
    }
    return true;
}

bool sweepList(Sheet* sheet, SheetList* list, bool checkConditions)
{
    if (checkConditions) {
        char* message = nullptr;
        if (!checkListCondition(sheet, list, &message))
            return false;
        // The null item marks the entry as a list condition. A null message means there is nothing
        // to report for this list.
        if (message && !addEntry(nullptr, list, message))
            return false;
    }
    return sweepItems(sheet, list, list->items);
}

// Adds the item to the entry of each name in a text separated by ';'. A name written twice in the
// text, or used again by one of the item's options, counts the item and its cost again.
bool countCategories(const char* text, CategoryCount** chain, const Item* item)
{
    // An empty text holds no name; an empty name between two ';' counts.
    if (!text || !*text)
        return true;
    const char* pos = text;
    for (;;) {
        const char* end = strchr(pos, ';');
        size_t length = end ? (size_t)(end - pos) : strlen(pos);
        // Only the first 63 characters are kept, so longer names that agree that far share one
        // entry.
        std::string name(pos, length > 63 ? 63 : length);
        if (name.empty() || name[0] != '*') {
            CategoryCount* count = *chain;
            // Names that differ only in case share an entry, which keeps the spelling met first.
            while (count && lstrcmpiA(count->name, name.c_str()) != 0)
                count = count->next;
            if (!count) {
                count = static_cast<CategoryCount*>(calloc(1, sizeof(CategoryCount)));
                char* copy = _strdup(name.c_str());
                // Either allocation may have failed, and free accepts null, so both are released
                // together. The entry is linked only once it is complete, so the chain stays fit
                // for freeCategoryCounts.
                if (!count || !copy) {
                    free(count);
                    free(copy);
                    showOutOfMemory();
                    return false;
                }
                count->name = copy;
                count->next = *chain;
                *chain = count;
            }
            ++count->count;
            count->total += item->totalCost;
        }
        if (!end)
            return true;
        pos = end + 1;
    }
}

bool collectCounts(Item* first, CategoryCount** chain, const Item* excluded, int op, int value, RuleSet* rules)
{
    Item* previous = nullptr;
    // The step runs after a continue as well, so previous is the item directly before in the
    // chain, even if that one was excluded, filtered out or a sublist.
    for (Item* item = first; item; previous = item, item = item->next) {
        if (item == excluded)
            continue;
        if (item->kind == ITEM_SUBLIST) {
            if (!collectCounts(item->firstChild, chain, excluded, op, value, rules))
                return false;
            continue;
        }
        if (rules && !rules->allows(item, previous))
            continue;
        if (op && !compareItemvalue(item, op, value, nullptr))
            continue;
        if (!countCategories(item->cat, chain, item))
            return false;
        for (OptionLeaf* option = item->options; option; option = option->next)
            if (!countCategories(option->cat, chain, item))
                return false;
    }
    return true;
}

}   // namespace

PrereqLookupScope::PrereqLookupScope() { ++lookup.depth; }

PrereqLookupScope::~PrereqLookupScope()
{
    // Nothing indexed outlives the outermost scope, so lists may change again once it has ended.
    if (--lookup.depth == 0)
        lookup.chains.clear();
}

SheetList* findItemList(Item* item) { return listHoldingItem(item); }

OptionLeaf* findItemOptionByName(Item* item, const char* name)
{
    if (!item || !name)
        return nullptr;
    // The item's own options match even when marked OPT_NOINHERIT; that flag matters only for the
    // parents searched below.
    for (OptionLeaf* option = item->options; option; option = option->next)
        if (namesEqual(option->name, name) || namesEqual(option->alias, name))
            return option;
    // The climb stops at the first parent without ITEM_INHERITOPTS, so options further up are not
    // reached through it. The nearest parent with a match wins.
    for (Item* parent = item->parent; parent && (parent->flags1 & ITEM_INHERITOPTS); parent = parent->parent) {
        for (OptionLeaf* option = parent->options; option; option = option->next)
            if (!(option->flags & OPT_NOINHERIT) && (namesEqual(option->name, name) || namesEqual(option->alias, name)))
                return option;
    }
    return nullptr;
}

bool addChainHasItem(const AddItemLink* chain, const SheetList* list, const char* name)
{
    for (const AddItemLink* link = chain; link; link = link->next)
        if (namesEqual(link->name, name) && (!list || !link->list || namesEqual(link->list->name, list->name)))
            return true;
    return false;
}

int prereqSatisfied(const Prereq* term, const ExprValue& value)
{
    int order = compareValues(value, term->value);
    switch (term->op) {
    case PREREQ_LT: return order < 0;
    case PREREQ_LE: return order <= 0;
    case PREREQ_EQ: return order == 0;
    case PREREQ_GE: return order >= 0;
    case PREREQ_GT: return order > 0;
    default: showMessage("error in prereqSatisfied"); return 0;
    }
}

int prereqTermSatisfied(Prereq* term, Sheet* sheet, SheetList* list, Item* item, AddItemLink* chain)
{
    // Reduced to 1 or 0 before NOT is applied. Whatever the raw test answers with 0, such as an
    // expression that cannot be evaluated, therefore becomes 1 under NOT.
    int holds = rawTermSatisfied(term, sheet, list, item, chain) ? 1 : 0;
    return (term->flags & PREREQ_NOT) ? !holds : holds;
}

// The result points into the item or into joined, so both must stay unchanged while it is in use.
const char* getItemRequirementText(Sheet* sheet, SheetList* list, Item* item, std::string& joined)
{
    const char* own = item->prereq && *item->prereq ? item->prereq : nullptr;
    if (!list)
        list = findItemList(item);
    if (!sheet || !list || !list->categoryName[0] || !item->name)
        return own;
    Category* category = findSheetCategory(sheet, list->categoryName);
    ItemDataTable* table = category && category->itemData ? category->itemData->findTable(item->name) : nullptr;
    std::string data;
    if (!table || !table->joinPrereqs(data))
        return own;
    // The '|' makes the first branch of the data an alternative to the last branch of the own
    // text: "A;B" and "C" give "A;B|C", which holds with A and B or with C. With "A~D" the joined
    // text is "A~D|C", where A is still needed first.
    joined = own ? std::string(own) + "|" + data : data;
    return joined.c_str();
}

Item* findExcludingItem(Sheet* sheet, SheetList* list, Item* newItem)
{
    if (!sheet || !newItem)
        return nullptr;
    for (int i = 0; i < sheet->listCount && i < maxSheetLists; ++i)
        if (Item* hit = findExcluderIn(sheet, list, sheet->lists[i].items, newItem))
            return hit;
    for (int d = 0; d < sheet->dialogCount && d < maxSheetDialogs; ++d)
        for (DlgItem* field = sheet->dialogs[d].items; field; field = field->next)
            if (field->kind == KW_list && field->list)
                if (Item* hit = findExcluderIn(sheet, list, field->list->items, newItem))
                    return hit;
    return nullptr;
}

int checkItemPrereqs(Sheet* sheet, SheetList* list, Item* item, int checkExclusions, int onInsert, const char* text,
                     AddItemLink* chain)
{
    // Comes before the exclusion and value checks, so a list with this flag accepts items that
    // those would refuse.
    if (list && (list->flags & LIST_NOPREREQ))
        return 1;
    if (onInsert ? (item->flags2 & ITEM2_NOCHECKONINSERT) : (item->flags2 & ITEM2_CHECKONINSERT))
        return 1;
    if (checkExclusions && findExcludingItem(sheet, list, item))
        return 0;
    // Items that belong to a sheet must also have an acceptable level, whatever their requirement
    // text says. The sheet passed in is preferred to the item's own.
    if (item->sheet && checkItemValue(sheet ? sheet : item->sheet, item, item->level, nullptr) != 1)
        return 0;
    // Must live as long as text, which may point into it.
    std::string joined;
    if (!text)
        text = getItemRequirementText(sheet, list, item, joined);
    if (!text || !*text)
        return 1;

    Prereq term;
    int terms = 0, satisfied = 0, full = 0;
    for (const char* pos = text;;) {
        const char* rest = parsePrereq(sheet, item, pos, &term);
        if (!rest)
            return 0;
        ++terms;
        if (prereqTermSatisfied(&term, sheet, list, item, chain))
            ++satisfied;
        clearPrereqValue(&term);
        // Trace of 'A;B|C~D' with only B missing: the first branch ends with 1 of 2 terms
        // satisfied and is not full, C gives 1 of 1 and makes full 1, so the stage passes. full
        // then returns to 0, and D has to fill a branch of its own.
        if (term.link != PREREQ_AND) {
            if (satisfied == terms)
                ++full;
            terms = satisfied = 0;
        }
        if (term.link == PREREQ_THEN || term.link == PREREQ_END) {
            if (!full)
                return 0;
            if (term.link == PREREQ_END)
                return 1;
            full = 0;
        }
        if (!*rest)
            return 1;
        pos = rest;
    }
}

int checkListCondition(Sheet* sheet, SheetList* list, char** message)
{
    *message = nullptr;
    if (!list->checkExp || !*list->checkExp)
        return 1;
    ExprValue result{};
    if (parseExp(sheetSymbolTable(sheet), list->checkExp, &result) != 0) {
        showExpressionError(list->checkExp);
        // An expression that cannot be evaluated is shown to the user and otherwise treated as
        // holding, so it adds no entry to a sweep.
        return 1;
    }
    bool holds;
    // A real result is cut to an integer first, so 0.5 counts as not holding here, although a
    // requirement term with an expression accepts it.
    if (result.type == EXPR_STRING)
        holds = result.text && *result.text;
    else if (result.type == EXPR_REAL)
        holds = (int)result.real != 0;
    else
        holds = result.integer != 0;
    freeValue(result);
    if (holds)
        return 1;
    // The list's own message comes first, then the resource text, then the fixed text, so a failed
    // condition does not end up without an explanation.
    std::string text;
    if (list->checkMsg && *list->checkMsg)
        text = expandCheckMessage(sheet, nullptr, list->checkMsg, nullptr);
    else if (!loadStringInto(IDS_BAD_OPTION_VALUE, text))
        text = "Value not allowed.";
    *message = _strdup(text.c_str());
    if (!*message) {
        showOutOfMemory();
        return 0;
    }
    return 1;
}

void freeUnsatisfiedItems()
{
    while (unsatisfiedItems) {
        // Read before the entry is freed, since the link lies inside it.
        UnsatisfiedEntry* next = unsatisfiedItems->next;
        free(unsatisfiedItems->message);
        free(unsatisfiedItems);
        unsatisfiedItems = next;
    }
    unsatisfiedSheet = nullptr;
}

int collectUnsatisfiedItems(Sheet* sheet)
{
    freeUnsatisfiedItems();
    unsatisfiedSheet = sheet;
    HKEY key = openSettingsKey();
    bool conditions = readSetting(key, setting::checkReq) != 0;
    closeSettingsKey(key);
    // Declared before the sweeps and alive until the return, so all lists share the indexes and
    // nothing is left of them when a caller goes on to use the entries.
    PrereqLookupScope scope;
    for (int i = 0; i < sheet->listCount && i < maxSheetLists; ++i)
        if (!sweepList(sheet, &sheet->lists[i], conditions)) {
            // Entries gathered so far stay in the global chain after a failure; both callers here
            // free them whether or not the sweep succeeded.
            showOutOfMemory();
            return 0;
        }
    for (int d = 0; d < sheet->dialogCount && d < maxSheetDialogs; ++d)
        for (DlgItem* field = sheet->dialogs[d].items; field; field = field->next)
            if (field->kind == KW_list && field->list && !sweepList(sheet, field->list, conditions)) {
                showOutOfMemory();
                return 0;
            }
    return 1;
}

void checkAllPrereqs(HWND owner, Sheet* sheet)
{
    showBusyCursor(1);
    int swept = collectUnsatisfiedItems(sheet);
    showBusyCursor(0);
    if (swept)
        itemHooks.runCheckAllDialog(owner);
    // Must follow the dialog, which works on the entries kept in the globals.
    freeUnsatisfiedItems();
}

bool allPrereqsSatisfied(HWND owner, Sheet* sheet)
{
    showBusyCursor(1);
    int swept = collectUnsatisfiedItems(sheet);
    showBusyCursor(0);
    // Taken before the chain is freed, as the pointer is null afterwards in any case. A sweep that
    // stopped early counts as not satisfied.
    bool all = swept && !unsatisfiedItems;
    freeUnsatisfiedItems();
    return all;
}

Prereq* keepPrereqCopy(Prereq& term)
{
    auto* kept = static_cast<Prereq*>(calloc(1, sizeof(Prereq)));
    if (!kept) {
        clearPrereqValue(&term);
        showOutOfMemory();
        return nullptr;
    }
    // Copies the bytes, so any text in the compare value now belongs to the copy. The caller must
    // not clear the term after a success; on failure it has already been cleared.
    memcpy(kept, &term, sizeof term);
    kept->next = nullptr;
    kept->flags &= ~PREREQ_SATISFIED;
    return kept;
}

int collectUnsatisfiedTerms(Sheet* sheet, SheetList* list, Item* item, Prereq** chain)
{
    std::string joined;
    const char* text = getItemRequirementText(sheet, list, item, joined);
    if (!text || !*text)
        return 1;
    // Walks to the end first, so terms already in the chain stay in front of the new ones.
    Prereq** tail = chain;
    while (*tail)
        tail = &(*tail)->next;
    Prereq term;
    for (const char* pos = text;;) {
        const char* rest = parsePrereq(sheet, item, pos, &term);
        if (!rest)
            return 0;
        // Each term is judged alone, without branches: for "A|B" with A present and B missing, B
        // is collected although the requirement as a whole holds.
        if (prereqTermSatisfied(&term, sheet, list, item, nullptr)) {
            clearPrereqValue(&term);
        } else {
            Prereq* kept = keepPrereqCopy(term);
            if (!kept)
                return 0;
            *tail = kept;
            tail = &kept->next;
        }
        // The copy leaves the term's own fields in place, so its link can still be read after the
        // value has passed to the kept term.
        if (term.link == PREREQ_END || !*rest)
            return 1;
        pos = rest;
    }
}

int collectCategoryCounts(Item* first, CategoryCount** chain, const Item* excluded, int op, int value, RuleSet* rules)
{
    return collectCounts(first, chain, excluded, op, value, rules) ? 1 : 0;
}

void freeCategoryCounts(CategoryCount* first)
{
    while (first) {
        CategoryCount* next = first->next;
        free(first->name);
        free(first);
        first = next;
    }
}
