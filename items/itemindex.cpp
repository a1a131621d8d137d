/*
 * Keeps lookup tables over the item tree of each list, so that items can be found by variable name
 * and dependents by the name they refer to without walking the tree. A query builds the index it
 * needs; noteItemSet and noteItemMayBeUnlinked then patch it as items are linked, edited and taken
 * out, and have to be called after the links have changed. A change that cannot be worked out from
 * neighbouring items drops the index, and the next query builds it anew. Items and lists are held
 * by bare pointer, so a removal must be reported, or the index dropped, before the memory goes.
 */
#include "items/itemindex.h"

#include <algorithm>
#include <cctype>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "items/itemlinks.h"

namespace {

// What the index last knew of an item. The links and keys are copies, because removing the item
// from the tables needs the values it was filed under, not its present ones.
struct Entry {
    Item* prev = nullptr;        // the item before it in its chain, null when first
    Item* container = nullptr;   // its parent sublist, null at list level
    long long order = -1;        // depth-first place when the index was made; -1 added later
    bool defaultBased = false;
    std::string nameKey;                // lower-cased variable name, empty without one
    std::vector<std::string> targets;   // the targets of its "?!" options
};

struct ListIndex {
    const Sheet* sheet = nullptr;
    int sheetId = 0;   // a sheet read again at the same address has another
    // The list's first item as last seen; a different one means that the list changed without a
    // report.
    Item* head = nullptr;
    unsigned generation = 0;
    // Cleared when an item is added later, since its order is -1; a query that has to sort then
    // rebuilds first.
    bool orderKnown = true;
    std::unordered_map<Item*, Entry> members;
    std::unordered_map<Item*, Item*> tails;   // container (null: the list) -> last item
    std::unordered_set<Item*> defaultBased;
    std::unordered_map<std::string, std::vector<Item*>> byTarget;
    std::unordered_map<std::string, std::vector<Item*>> byName;
};

// Owns its ListIndex objects: whoever removes an entry deletes the index too.
std::unordered_map<const SheetList*, ListIndex*> indexes;
unsigned generation = 1;

bool isAscii(const char* text)
{
    for (; *text; text++)
        if ((unsigned char)*text >= 128)
            return false;
    return true;
}

std::string lowered(const char* text)
{
    std::string s = text ? text : "";
    for (char& c : s)
        c = (char)tolower((unsigned char)c);
    return s;
}

// A sublist is described as empty, so it is a member but is in none of the lookup tables. Targets
// keep their case, while names are lowered.
void describe(const Item* item, Entry& entry)
{
    entry.defaultBased = false;
    entry.nameKey.clear();
    entry.targets.clear();
    if (item->kind == ITEM_SUBLIST)
        return;
    entry.defaultBased = (item->flags2 & ITEM2_DEFBASED) && item->defaultValue;
    if (item->varName)
        entry.nameKey = lowered(item->varName);
    for (const OptionLeaf* option = item->options; option; option = option->next)
        if (option->value && option->value[0] == '?' && option->value[1] == '!' && option->itemRef)
            entry.targets.push_back(option->itemRef);
}

// Whether the entry still describes the item (compared without making a new entry).
bool stillDescribes(const Item* item, const Entry& entry)
{
    if (item->kind == ITEM_SUBLIST)
        return !entry.defaultBased && entry.nameKey.empty() && entry.targets.empty();
    if (entry.defaultBased != ((item->flags2 & ITEM2_DEFBASED) && item->defaultValue))
        return false;
    const char* name = item->varName ? item->varName : "";
    size_t i = 0;
    for (; name[i]; i++)
        if (i >= entry.nameKey.size() || (char)tolower((unsigned char)name[i]) != entry.nameKey[i])
            return false;
    // The loop only proves that the name is a prefix of the key: "st" passes it against "str" and
    // fails here on 2 against 3.
    if (i != entry.nameKey.size())
        return false;
    size_t t = 0;
    for (const OptionLeaf* option = item->options; option; option = option->next)
        if (option->value && option->value[0] == '?' && option->value[1] == '!' && option->itemRef) {
            if (t >= entry.targets.size() || entry.targets[t] != option->itemRef)
                return false;
            t++;
        }
    return t == entry.targets.size();
}

void eraseFrom(std::vector<Item*>& bucket, Item* item)
{
    bucket.erase(std::remove(bucket.begin(), bucket.end(), item), bucket.end());
}

void file(ListIndex& index, Item* item, const Entry& entry)
{
    if (entry.defaultBased)
        index.defaultBased.insert(item);
    if (!entry.nameKey.empty())
        index.byName[entry.nameKey].push_back(item);
    for (const std::string& target : entry.targets) {
        auto& bucket = index.byTarget[target];
        // All targets of an item are filed in one go, so a repeated target can only find the item
        // at the end of the bucket.
        if (bucket.empty() || bucket.back() != item)
            bucket.push_back(item);
    }
}

// Needs the entry as it was when filed; with newer keys the old buckets would keep the pointer.
void unfile(ListIndex& index, Item* item, const Entry& entry)
{
    index.defaultBased.erase(item);
    if (!entry.nameKey.empty()) {
        auto found = index.byName.find(entry.nameKey);
        if (found != index.byName.end())
            eraseFrom(found->second, item);
    }
    for (const std::string& target : entry.targets) {
        auto found = index.byTarget.find(target);
        if (found != index.byTarget.end())
            eraseFrom(found->second, item);
    }
}

// `order` is shared by reference through the recursion, so a sublist's children are numbered
// before its next sibling: sublist A with B and C, followed by D, gives 0, 1, 2, 3.
void addChain(ListIndex& index, Item* first, Item* container, long long& order)
{
    Item* prev = nullptr;
    for (Item* item = first; item; item = item->next) {
        Entry entry;
        entry.prev = prev;
        entry.container = container;
        entry.order = order++;
        describe(item, entry);
        file(index, item, entry);
        index.members[item] = std::move(entry);
        if (item->kind == ITEM_SUBLIST)
            addChain(index, item->firstChild, item, order);
        prev = item;
    }
    if (prev)
        index.tails[container] = prev;
}

ListIndex* build(const SheetList* list)
{
    ListIndex* index = new ListIndex;
    index->sheet = list->sheet;
    index->sheetId = list->sheet ? list->sheet->sheetId : 0;
    index->head = list->items;
    index->generation = generation;
    long long order = 0;
    addChain(*index, list->items, nullptr, order);
    return index;
}

void drop(const SheetList* list)
{
    auto found = indexes.find(list);
    if (found != indexes.end()) {
        delete found->second;
        indexes.erase(found);
    }
}

// The index of the list when one exists and still belongs to it; null otherwise. A new
// first item of the list is for the caller to place (`newHeadAllowed`).
ListIndex* existing(const SheetList* list, bool newHeadAllowed = false)
{
    auto found = indexes.find(list);
    if (found == indexes.end())
        return nullptr;
    ListIndex* index = found->second;
    // One changed head is accepted: a new item in front of the old first one, which insertItem
    // records. On an empty list both the old head and the new item's next are null, so a first
    // item passes as well.
    bool headMoved = index->head != list->items && !(newHeadAllowed && list->items && list->items->next == index->head);
    if (index->generation != generation || index->sheet != list->sheet || headMoved ||
        (list->sheet && list->sheet->sheetId != index->sheetId)) {
        drop(list);
        return nullptr;
    }
    return index;
}

ListIndex* indexFor(const SheetList* list)
{
    ListIndex* index = existing(list);
    if (!index) {
        index = build(list);
        indexes[list] = index;
    }
    return index;
}

Item* containerFirst(const SheetList* list, Item* container) { return container ? container->firstChild : list->items; }

bool linkIntact(const SheetList* list, Item* item, const Entry& entry)
{
    // Reads the remembered predecessor, which therefore must still exist.
    return entry.prev ? entry.prev->next == item : containerFirst(list, entry.container) == item;
}

void removeSubtree(ListIndex& index, Item* item)
{
    auto found = index.members.find(item);
    if (found == index.members.end())
        return;
    // The children are reached through the removed item's links, so it has to keep them until this
    // has run.
    if (item->kind == ITEM_SUBLIST) {
        for (Item* child = item->firstChild; child; child = child->next)
            removeSubtree(index, child);
        index.tails.erase(item);
    }
    unfile(index, item, found->second);
    index.members.erase(found);
}

// Places a new item where it is linked; false when that cannot be told from its
// neighbours.
bool insertItem(const SheetList* list, ListIndex& index, Item* item)
{
    Item* container = item->parent;
    if (container && !index.members.count(container))
        return false;
    if (item->kind == ITEM_SUBLIST && item->firstChild)
        return false;
    Item* prev;
    Item* next = item->next;
    if (next) {
        // With a successor, the item belongs between it and its remembered predecessor: for B put
        // between A and C, C's entry still names A, and A->next must be B. C's predecessor then
        // becomes B.
        auto found = index.members.find(next);
        if (found == index.members.end() || found->second.container != container)
            return false;
        prev = found->second.prev;
        if (prev ? prev->next != item : containerFirst(list, container) != item)
            return false;
        found->second.prev = item;
    } else {
        // Without a successor it must be the new last item of its container, so the old tail has
        // to point to it.
        auto tail = index.tails.find(container);
        prev = tail == index.tails.end() ? nullptr : tail->second;
        if (prev ? prev->next != item : containerFirst(list, container) != item)
            return false;
        index.tails[container] = item;
    }
    Entry entry;
    entry.prev = prev;
    entry.container = container;
    describe(item, entry);
    file(index, item, entry);
    index.members[item] = std::move(entry);
    index.orderKnown = false;
    if (!container)
        index.head = list->items;
    return true;
}

// Drops an item that was taken out of its chain; false when the chain changed in a way
// that cannot be told from the item's neighbours.
bool removeItem(const SheetList* list, ListIndex& index, Item* item, const Entry& entry)
{
    // Copied out because removeSubtree erases the entry that `entry` refers to.
    Item* prev = entry.prev;
    Item* next = item->next;
    Item* container = entry.container;
    // `item->next` must still name the old successor: with B taken from A, B, C, A->next has to
    // equal it. If it was cleared, the test fails unless B was last, and the callers drop the
    // index.
    if (prev ? prev->next != next : containerFirst(list, container) != next)
        return false;
    if (next) {
        auto found = index.members.find(next);
        if (found == index.members.end() || found->second.prev != item)
            return false;
        found->second.prev = prev;
    } else {
        auto tail = index.tails.find(container);
        if (tail == index.tails.end() || tail->second != item)
            return false;
        if (prev)
            tail->second = prev;
        else
            index.tails.erase(tail);
    }
    removeSubtree(index, item);
    if (!container)
        index.head = list->items;
    return true;
}

void sortByOrder(ListIndex& index, std::vector<Item*>& items)
{
    std::sort(items.begin(), items.end(),
              [&](Item* a, Item* b) { return index.members[a].order < index.members[b].order; });
}

}   // namespace

void invalidateItemIndexes()
{
    generation++;
    for (auto& entry : indexes)
        delete entry.second;
    indexes.clear();
}

void invalidateItemIndex(const SheetList* list) { drop(list); }

void forgetItemIndexes(const Sheet* sheet)
{
    for (auto it = indexes.begin(); it != indexes.end();) {
        // The list is read when its index names another sheet, so each indexed list must still
        // exist at this call.
        if (it->second->sheet == sheet || it->first->sheet == sheet) {
            delete it->second;
            it = indexes.erase(it);
        } else {
            ++it;
        }
    }
}

void noteItemSet(SheetList* list, Item* item)
{
    if (!list || !item)
        return;
    ListIndex* index = existing(list, list->items == item);
    if (!index)
        return;
    auto found = index->members.find(item);
    if (found == index->members.end()) {
        if (!insertItem(list, *index, item))
            drop(list);
        return;
    }
    if (!linkIntact(list, item, found->second)) {
        drop(list);
        return;
    }
    if (!stillDescribes(item, found->second)) {
        Entry now;
        describe(item, now);
        // The old keys are used before they are overwritten, as unfile finds the buckets by them.
        unfile(*index, item, found->second);
        found->second.defaultBased = now.defaultBased;
        found->second.nameKey = std::move(now.nameKey);
        found->second.targets = std::move(now.targets);
        file(*index, item, found->second);
    }
}

void noteItemMayBeUnlinked(SheetList* list, Item* item)
{
    if (!item)
        return;
    // The item's list fields may already have been cleared: without a list every index
    // that holds it is asked.
    if (list) {
        // Looked up directly, since `existing` would take a removed first item for an unreported
        // change and drop the index.
        auto own = indexes.find(list);
        if (own == indexes.end())
            return;
        ListIndex* index = own->second;
        auto found = index->members.find(item);
        if (found != index->members.end() && !linkIntact(list, item, found->second) &&
            !removeItem(list, *index, item, found->second))
            drop(list);
        return;
    }
    for (auto it = indexes.begin(); it != indexes.end();) {
        const SheetList* indexed = it->first;
        ListIndex* index = it->second;
        // Advanced first, because drop erases the element the iterator was on.
        ++it;
        if (item->sheet && index->sheet != item->sheet)
            continue;
        auto found = index->members.find(item);
        if (found == index->members.end() || linkIntact(indexed, item, found->second))
            continue;
        if (!removeItem(indexed, *index, item, found->second))
            drop(indexed);
    }
}

Item* indexedItemWithVarName(SheetList* list, const char* name)
{
    if (!list || !name)
        return nullptr;
    // The keys are folded by tolower and the final test uses lstrcmpiA; the two need not agree on
    // bytes from 128 up, so such names are searched in the tree itself.
    if (!isAscii(name))
        return findItemWithVarName(list->items, name);
    ListIndex* index = indexFor(list);
    auto found = index->byName.find(lowered(name));
    if (found == index->byName.end())
        return nullptr;
    std::vector<Item*> matches;
    for (Item* item : found->second)
        if (item->varName && lstrcmpiA(item->varName, name) == 0)
            matches.push_back(item);
    if (matches.size() <= 1)
        return matches.empty() ? nullptr : matches.front();
    if (!index->orderKnown) {
        // The rebuilt index knows its order, so the repeated call goes no deeper.
        invalidateItemIndex(list);
        return indexedItemWithVarName(list, name);
    }
    sortByOrder(*index, matches);
    return matches.front();
}

// Gathers candidates only: every default-based item of the list, whatever it is based on, plus
// those whose "?!" options name the changed item. The changed item itself is not filtered out.
void indexedDependentCandidates(SheetList* list, const Item* changed, std::vector<Item*>& out)
{
    out.clear();
    if (!list || !changed)
        return;
    ListIndex* index = indexFor(list);
    out.assign(index->defaultBased.begin(), index->defaultBased.end());
    if (changed->varName) {
        auto found = index->byTarget.find(changed->varName);
        if (found != index->byTarget.end())
            out.insert(out.end(), found->second.begin(), found->second.end());
    }
    if (out.size() <= 1)
        return;
    // An item can be in both groups. Sorting by address serves only to bring duplicates together
    // for unique; the order of the list is restored below.
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
    if (!index->orderKnown) {
        invalidateItemIndex(list);
        indexedDependentCandidates(list, changed, out);
        return;
    }
    sortByOrder(*index, out);
}
