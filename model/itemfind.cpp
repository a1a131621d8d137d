#include "model/itemfind.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "lang/symtab.h"
#include "model/itemcopy.h"
#include "model/itemdata.h"
#include "model/keywordindex.h"
#include "services/collator.h"
#include "services/messages.h"
#include "services/settings.h"
#include "services/strutil.h"

int currentItemSortType = 0;

namespace {

bool namesEqual(const char* a, const char* b) { return a && b && lstrcmpiA(a, b) == 0; }

Item* findItemImpl(Item* first, const char* name, const Item* ref, int lookInside)
{
    for (Item* item = first; item; item = item->next) {
        bool sublist = item->kind == ITEM_SUBLIST;
        if (ref) {
            if (item == ref)
                return item;
        } else if (!sublist || ((item->flags2 & ITEM2_ADDWHOLELIST) && !lookInside)) {
            if (namesEqual(item->name, name))
                return item;
            continue;
        }
        if (sublist)
            if (Item* hit = findItemImpl(item->firstChild, name, ref, lookInside))
                return hit;
    }
    return nullptr;
}

// Ordinary items of a tree (sublists searched, never matched) that pass the test.
template <class Test>
Item* findOrdinary(Item* first, const Test& test)
{
    for (Item* item = first; item; item = item->next) {
        if (item->kind == ITEM_SUBLIST) {
            if (Item* hit = findOrdinary(item->firstChild, test))
                return hit;
        } else if (test(item)) {
            return item;
        }
    }
    return nullptr;
}

bool flagOnItemOrParent(const Item* item, DWORD flag2)
{
    if (!item)
        return false;
    return (item->flags2 & flag2) || (item->parent && (item->parent->flags2 & flag2));
}

int compareNoCaseOrEmpty(const char* a, const char* b) { return lstrcmpiA(a ? a : "", b ? b : ""); }

int compareDsid(const Item* a, const Item* b)
{
    for (int i = 0; i < 4; i++) {
        int ca = (unsigned char)a->dsid[i], cb = (unsigned char)b->dsid[i];
        ca = (int)(INT_PTR)CharLowerA((LPSTR)(INT_PTR)ca);
        cb = (int)(INT_PTR)CharLowerA((LPSTR)(INT_PTR)cb);
        if (ca != cb)
            return ca < cb ? -1 : 1;
        if (!ca)
            break;
    }
    return 0;
}

int compareCosts(const Item* a, const Item* b)
{
    double x = a->cost, y = b->cost;
    if (x < 0 && y < 0) {
        x = -x;
        y = -y;
    }
    if (x != y)
        return x < y ? -1 : 1;
    return compareNoCaseOrEmpty(a->name, b->name);
}

}   // namespace

Item* parseItemPointer(const char* text)
{
    if (!text || strncmp(text, "*0x", 3) != 0)
        return nullptr;
    unsigned int address = 0;
    if (sscanf(text + 3, "%x", &address) != 1)
        return nullptr;
    return reinterpret_cast<Item*>((INT_PTR)address);
}

Item* findItem(Item* first, const char* name, int lookInside)
{
    if (!name)
        return nullptr;
    return findItemImpl(first, name, parseItemPointer(name), lookInside);
}

Item* findItemInTree(Item* first, const Item* item)
{
    for (Item* p = first; p; p = p->next) {
        if (p == item)
            return p;
        if (p->kind == ITEM_SUBLIST)
            if (Item* hit = findItemInTree(p->firstChild, item))
                return hit;
    }
    return nullptr;
}

Item* findItemByAutoIdInTree(Item* first, int autoId)
{
    for (Item* p = first; p; p = p->next) {
        if (p->autoId == autoId)
            return p;
        if (p->kind == ITEM_SUBLIST)
            if (Item* hit = findItemByAutoIdInTree(p->firstChild, autoId))
                return hit;
    }
    return nullptr;
}

Item* findItemByAutoId(Sheet* sheet, int autoId)
{
    if (!sheet)
        return nullptr;
    for (int i = 0; i < sheet->listCount && i < maxSheetLists; i++)
        if (Item* hit = findItemByAutoIdInTree(sheet->lists[i].items, autoId))
            return hit;
    for (int d = 0; d < sheet->dialogCount && d < maxSheetDialogs; d++)
        for (DlgItem* field = sheet->dialogs[d].items; field; field = field->next)
            if (field->kind == 13 && field->list)
                if (Item* hit = findItemByAutoIdInTree(field->list->items, autoId))
                    return hit;
    return nullptr;
}

DWORD dsidValue(const char* code)
{
    unsigned char bytes[4] = {};
    if (code)
        memcpy(bytes, code, strnlen(code, 4));
    return (DWORD)bytes[0] | ((DWORD)bytes[1] << 8) | ((DWORD)bytes[2] << 16) | ((DWORD)bytes[3] << 24);
}

DWORD itemDsidValue(const Item* item)
{
    const auto* b = reinterpret_cast<const unsigned char*>(item->dsid);
    return (DWORD)b[0] | ((DWORD)b[1] << 8) | ((DWORD)b[2] << 16) | ((DWORD)b[3] << 24);
}

Item* findItemWithDsid(Item* first, const char* name, DWORD dsid)
{
    return findOrdinary(first, [&](Item* item) { return itemDsidValue(item) == dsid && namesEqual(item->name, name); });
}

Item* findOriginalItemWithDsid(Item* first, const char* name, DWORD dsid)
{
    return findOrdinary(first, [&](Item* item) {
        return itemDsidValue(item) == dsid && namesEqual(item->original ? item->original : item->name, name);
    });
}

Item* findItemPreferDsid(Item* first, const char* name, DWORD dsid, int lookInside)
{
    if (dsid)
        if (Item* hit = findItemWithDsid(first, name, dsid))
            return hit;
    return findItem(first, name, lookInside);
}

Item* findOriginalItem(Item* first, const char* name)
{
    if (!name)
        return nullptr;
    for (Item* item = first; item; item = item->next) {
        bool sublist = item->kind == ITEM_SUBLIST;
        if (!sublist || (item->flags2 & ITEM2_ADDWHOLELIST)) {
            if (namesEqual(item->original, name) || namesEqual(item->name, name))
                return item;
            continue;
        }
        if (Item* hit = findOriginalItem(item->firstChild, name))
            return hit;
    }
    return nullptr;
}

Item* findItemByVarName(Item* first, const char* varName)
{
    return findOrdinary(first, [&](Item* item) { return namesEqual(item->varName, varName); });
}

bool isDupExpected(const Item* item) { return flagOnItemOrParent(item, ITEM2_DUPEXPECTED); }
bool isNoAdjust(const Item* item) { return flagOnItemOrParent(item, ITEM2_NOADJ); }
bool isNoPrereq(const Item* item) { return flagOnItemOrParent(item, ITEM2_NOPREREQ); }

bool itemHasRequirements(const Category* category, const Item* item)
{
    if (!item)
        return false;
    if (item->prereq && *item->prereq)
        return true;
    return category && category->itemData && item->name && category->itemData->hasLiveRecord(item->name);
}

bool listItemHasRequirements(const SheetList* list, const Item* item)
{
    const Category* category = list ? findSheetCategory(list->sheet, list->categoryName) : nullptr;
    return itemHasRequirements(category, item);
}

Category* findCategory(const GameSystem* gs, const char* name, int exact)
{
    if (!gs || !name)
        return nullptr;
    size_t length = strlen(name);
    for (Category* c = gs->categories; c; c = c->next) {
        if (exact ? lstrcmpiA(c->name, name) == 0 : _strnicmp(c->name, name, length) == 0)
            return c;
    }
    return nullptr;
}

Category* findSheetCategory(const Sheet* sheet, const char* name)
{
    if (!sheet) {
        showMessage("NULL file information searching for %s", name ? name : "");
        return nullptr;
    }
    return findCategory(sheet->gameSystem, name, 1);
}

// Sorting --------------------------------------------------------------------------------

void shellSort(void* base, size_t count, size_t size, int (*compare)(const void*, const void*))
{
    auto* bytes = static_cast<unsigned char*>(base);
    for (size_t gap = count / 2; gap > 0; gap /= 2) {
        for (size_t i = gap; i < count; i++) {
            for (ptrdiff_t j = (ptrdiff_t)(i - gap); j >= 0; j -= (ptrdiff_t)gap) {
                unsigned char* a = bytes + (size_t)j * size;
                unsigned char* b = a + gap * size;
                if (compare(a, b) <= 0)
                    break;
                for (size_t k = 0; k < size; k++) {
                    unsigned char t = a[k];
                    a[k] = b[k];
                    b[k] = t;
                }
            }
        }
    }
}

int compareItems(const void* pa, const void* pb)
{
    const Item* a = *static_cast<Item* const*>(pa);
    const Item* b = *static_cast<Item* const*>(pb);
    int c;
    switch (currentItemSortType) {
    case 0: c = ignoreInitialCollator().compare(a->name, b->name); return c ? c : compareDsid(a, b);
    case 1: return compareCosts(a, b);
    case 4: {
        bool fa = a->formula && *a->formula, fb = b->formula && *b->formula;
        if (!fa && !fb)
            return compareCosts(a, b);
        if (fa && fb)
            return compareNoCaseOrEmpty(a->name, b->name);
        return fa ? 1 : -1;
    }
    case 2: c = compareNoCaseOrEmpty(a->className, b->className); return c ? c : compareNoCaseOrEmpty(a->name, b->name);
    case 3: c = compareNoCaseOrEmpty(a->cat, b->cat); return c ? c : compareNoCaseOrEmpty(a->name, b->name);
    }
    return 0;
}

// The keys an item was sorted by, with the texts they were made from: a key is a
// function of its text alone, so a record whose text still matches is reused.
struct SortEntry {
    Item* item = nullptr;
    uint32_t slot = 0;   // its place in the chain's records
    bool nameMade = false;
    // Type 0: whether the name key's text is the collator's text of nameSource, so that
    // while the collator's words stay the same an unchanged name needs no new collator
    // text.
    bool collatedFromRaw = false;
    DWORD dsid = 0;   // the item's data sheet code when last met
    // The name the name key was made from, and where in it the key's text begins (past
    // the collator's initial word, for type 0): that text is always the end of the name,
    // so one copy tells both.
    std::string nameSource;
    uint32_t nameFrom = 0;
    InlineSortKey nameKey;
    // Type 2: the class, type 3: the category, with its key (made only for those types).
    struct OtherKey {
        bool made = false;
        std::string text;
        std::string key;
    };
    std::unique_ptr<OtherKey> other;

    const char* nameText() const { return nameSource.c_str() + nameFrom; }
};

// A chain's records in blocks that never move: the records grow by a data sheet's items
// at every read, and moving all of them (four strings each) whenever the room ran out
// cost more than sorting. Blocks double from 16 records up to 1024, then stay so (a
// large block each time would leave the heap for fresh pages).
class SortRecords {
public:
    SortRecords() = default;
    SortRecords(const SortRecords&) = delete;
    SortRecords& operator=(const SortRecords&) = delete;
    ~SortRecords()
    {
        shrink(0);
        for (SortEntry* block : blocks_)
            ::operator delete(block);
    }

    size_t size() const { return size_; }
    SortEntry& operator[](size_t slot) { return blocks_[blockOf(slot)][slot - blockStart(blockOf(slot))]; }
    const SortEntry& operator[](size_t slot) const { return blocks_[blockOf(slot)][slot - blockStart(blockOf(slot))]; }
    // A new empty record at slot size(); std::bad_alloc leaves the records as they were.
    SortEntry& add()
    {
        size_t block = blockOf(size_);
        if (block == blocks_.size()) {
            blocks_.reserve(block + 1);
            blocks_.push_back(static_cast<SortEntry*>(::operator new(blockSize(block) * sizeof(SortEntry))));
        }
        auto* e = new (&blocks_[block][size_ - blockStart(block)]) SortEntry;
        e->slot = (uint32_t)size_++;
        return *e;
    }
    // Ends the records at `count` (their room stays).
    void shrink(size_t count)
    {
        while (size_ > count)
            (*this)[--size_].~SortEntry();
    }
    void swap(SortRecords& other) noexcept
    {
        blocks_.swap(other.blocks_);
        std::swap(size_, other.size_);
    }

private:
    static constexpr size_t first = 16, doublings = 7, largest = first << (doublings - 1);
    static constexpr size_t doubledEnd = first * ((size_t(1) << doublings) - 1);
    static size_t blockOf(size_t slot)
    {
        if (slot < doubledEnd)
            return (size_t)(31 - __builtin_clz((unsigned)(slot / first + 1)));
        return doublings + (slot - doubledEnd) / largest;
    }
    static size_t blockStart(size_t block)
    {
        return block < doublings ? first * ((size_t(1) << block) - 1) : doubledEnd + (block - doublings) * largest;
    }
    static size_t blockSize(size_t block) { return block < doublings ? first << block : largest; }

    std::vector<SortEntry*> blocks_;
    size_t size_ = 0;
};

// What the sorts of a chain keep: the records, each in a slot of its own for as long as
// its item stays (so that a sort moves no keys), the chain's order at the last sort, and
// beside that order (so that finding a data sheet's items reads one small array) what
// unlinking needs.
struct ChainRecords {
    SortRecords entries;           // by slot; a slot whose item went: item null
    std::vector<uint32_t> order;   // the slots in the order the last sort left
    std::vector<int> ids;          // beside `order`: the data-sheet id of an item
                                   // unloaded as a whole, or:
    // The sort type by which `order` rises strictly (no two items compared equal), or -1.
    int strictType = -1;
    // Set by a sort that left `order` strictly rising by name, while the category's
    // chainEdits is still `editStamp`: then the chain is `order` with new items after it,
    // and only the sublists among its items (which a data sheet may join) can have
    // changed what they compare by. `sublistAt`: their places in `order`.
    bool appendOnly = false;
    unsigned editStamp = 0;
    // The last sort merged same-named items of different priorities (none of its
    // neighbours are such a pair).
    bool mergedByName = false;
    // Beside `order`: its items, so that a sort that merges new items into the order
    // links the kept ones without reading their records.
    std::vector<Item*> orderItems;
    std::vector<uint32_t> sublistAt;
};
constexpr int recordGone = INT_MIN;          // the item is no longer in the chain
constexpr int recordSublist = INT_MIN + 1;   // a sublist whose children are looked at
struct SortKeyCache {
    // By the chain's owner (null for the category's own chain, else the sublist).
    std::unordered_map<const Item*, ChainRecords> chains;
    // The collator's state the records' collated names were made in.
    int collatorEnabled = -1;
    std::vector<std::string> collatorWords;
};

void freeSortKeyCache(SortKeyCache* cache) { delete cache; }

namespace {

int compareKeys(const std::string& a, const std::string& b) { return compareSortKeys(a, b); }
int compareKeys(const InlineSortKey& a, const InlineSortKey& b) { return compareSortKeys(a, b); }

void makeKey(const char* text, std::string& key) { KeywordIndex::nameSortKey(text, key); }
void makeKey(const char* text, InlineSortKey& key)
{
    static std::string made;   // reused: its room stays
    KeywordIndex::nameSortKey(text, made);
    key.assign(made);
}

// The key of the text, made again only when the one kept was made from another text;
// `made` is false while the key does not match `keyText`. True when made again.
bool refreshKey(const char* text, bool& made, std::string& keyText, std::string& key)
{
    if (made && std::strcmp(keyText.c_str(), text) == 0)
        return false;
    made = false;
    keyText = text;
    makeKey(text, key);
    made = true;
    return true;
}

// The name key of `text`, the end of `name` (all of it but the collator's initial word,
// or all of it), made again only when the kept key's text differs. The name is kept
// whenever `keepName`, else only with a new key.
bool refreshNameKey(SortEntry& e, const char* name, const char* text, bool keepName)
{
    if (e.nameMade && std::strcmp(e.nameText(), text) == 0) {
        if (keepName) {
            e.nameSource = name;
            e.nameFrom = (uint32_t)(text - name);
        }
        return false;
    }
    e.nameMade = false;
    e.nameSource = name;
    e.nameFrom = (uint32_t)(text - name);
    makeKey(text, e.nameKey);
    e.nameMade = true;
    return true;
}

// The case-insensitive keys of the texts the sort type compares: comparing two keys as
// bytes gives the sign lstrcmpiA gives on their texts, and a sort makes many comparisons
// per item while lstrcmpiA is slow.
// True when a key was made again or the data sheet code changed: what the entry
// compares by may differ from the last sort.
bool refreshSortKeys(SortEntry& e, int type, bool sameCollator)
{
    const Item* item = e.item;
    if (type < 0 || type > 4)
        return true;
    bool changed = false;
    const char* raw = item->name ? item->name : "";
    if (type == 0) {
        if (!(sameCollator && e.collatedFromRaw && e.nameMade && std::strcmp(e.nameSource.c_str(), raw) == 0)) {
            // The collator's text of a name is the name or its end past the initial word.
            const char* text = item->name ? ignoreInitialCollator().collationText(item->name) : raw;
            e.collatedFromRaw = false;
            changed = refreshNameKey(e, raw, text, true);
            e.collatedFromRaw = true;
        }
        DWORD dsid = itemDsidValue(item);
        changed = changed || dsid != e.dsid;
        e.dsid = dsid;
    } else {
        e.collatedFromRaw = false;
        changed = refreshNameKey(e, raw, raw, false);
    }
    if (type == 2 || type == 3) {
        const char* other = type == 2 ? item->className : item->cat;
        if (!e.other)
            e.other = std::make_unique<SortEntry::OtherKey>();
        changed = refreshKey(other ? other : "", e.other->made, e.other->text, e.other->key) || changed;
    }
    return changed;
}

// compareItems with the texts compared through the entries' keys: the same sign for
// every pair, so the same sort gives the same order.
int compareEntries(const SortEntry& a, const SortEntry& b, int type)
{
    int c;
    switch (type) {
    case 0: c = compareKeys(a.nameKey, b.nameKey); return c ? c : compareDsid(a.item, b.item);
    case 1:
    case 4: {
        if (type == 4) {
            bool fa = a.item->formula && *a.item->formula, fb = b.item->formula && *b.item->formula;
            if (fa && fb)
                return compareKeys(a.nameKey, b.nameKey);
            if (fa != fb)
                return fa ? 1 : -1;
        }
        double x = a.item->cost, y = b.item->cost;
        if (x < 0 && y < 0) {
            x = -x;
            y = -y;
        }
        if (x != y)
            return x < y ? -1 : 1;
        return compareKeys(a.nameKey, b.nameKey);
    }
    case 2:
    case 3: c = compareKeys(a.other->key, b.other->key); return c ? c : compareKeys(a.nameKey, b.nameKey);
    }
    return 0;
}

// shellSort's steps over the entries, so that equal items end up as shellSort leaves them.
void shellSortEntries(std::vector<SortEntry*>& entries, int type)
{
    size_t count = entries.size();
    for (size_t gap = count / 2; gap > 0; gap /= 2) {
        for (size_t i = gap; i < count; i++) {
            for (ptrdiff_t j = (ptrdiff_t)(i - gap); j >= 0; j -= (ptrdiff_t)gap) {
                SortEntry*& a = entries[(size_t)j];
                SortEntry*& b = entries[(size_t)j + gap];
                if (compareEntries(*a, *b, type) <= 0)
                    break;
                std::swap(a, b);
            }
        }
    }
}

// Merges two strictly rising runs into `out`. Each item of the right run finds its place
// among the left run's from where the one before it went, by steps that double and then
// halving: a data sheet's few items among many sorted before cost few comparisons. A
// left item equal to a right one is always compared with it (it stays inside the span
// searched until it is), so `tie` is set when any two are equal.
template <typename Compare>
void gallopMerge(SortEntry* const* left, SortEntry* const* leftEnd, SortEntry* const* right, SortEntry* const* rightEnd,
                 SortEntry** out, Compare compare, bool& tie)
{
    while (left != leftEnd && right != rightEnd) {
        size_t n = (size_t)(leftEnd - left);
        int c = compare(*left, *right);
        if (c == 0) {
            tie = true;
            return;
        }
        if (c > 0) {
            *out++ = *right++;
            continue;
        }
        // left[0] is less; the place is the first left item greater than the right one.
        size_t low = 1, high = n;
        for (size_t step = 1; low + step - 1 < n; step *= 2) {
            size_t probe = low + step - 1;
            c = compare(left[probe], *right);
            if (c == 0) {
                tie = true;
                return;
            }
            if (c > 0) {
                high = probe;
                break;
            }
            low = probe + 1;
        }
        while (low < high) {
            size_t mid = (low + high) / 2;
            c = compare(left[mid], *right);
            if (c == 0) {
                tie = true;
                return;
            }
            if (c > 0)
                high = mid;
            else
                low = mid + 1;
        }
        out = std::copy(left, left + low, out);
        left += low;
        *out++ = *right++;
    }
    out = std::copy(left, leftEnd, out);
    std::copy(right, rightEnd, out);
}

// Sorts by merging ascending runs: a data sheet appends its items, in name order, to a
// chain sorted before, which leaves few runs. True when no two entries compare equal:
// then there is one sorted order, and it is the one shellSort leaves too. Otherwise the
// order of equal entries is not shellSort's, and the entries are left as they were.
// Two neighbours both marked `steady` are known to rise (they kept the keys and the
// relative order of a strictly rising sort by this type) and are not compared.
bool sortByRuns(std::vector<SortEntry*>& entries, int type, const std::vector<char>* steady)
{
    size_t count = entries.size();
    if (type < 0 || type > 4)
        return count < 2;
    if (type == 1 || type == 4)
        for (const SortEntry* e : entries)
            if (e->item->cost != e->item->cost)   // a NaN cost orders nothing consistently
                return false;
    // Runs rise strictly; a merge compares every two equal entries of different runs,
    // so a tie anywhere is met on the way.
    bool tie = false;
    auto compare = [type](const SortEntry* a, const SortEntry* b) { return compareEntries(*a, *b, type); };
    std::vector<size_t> bounds{0};
    for (size_t i = 1; i < count; i++) {
        if (steady && (*steady)[i] && (*steady)[i - 1])
            continue;
        int c = compare(entries[i], entries[i - 1]);
        if (c == 0)
            return false;
        if (c < 0)
            bounds.push_back(i);
    }
    if (bounds.size() == 1)
        return true;
    bounds.push_back(count);
    std::vector<SortEntry*> sorted = entries;
    std::vector<SortEntry*> buffer(count);
    while (bounds.size() > 2) {
        std::vector<size_t> merged{0};
        size_t k = 0;
        for (; k + 2 < bounds.size(); k += 2) {
            gallopMerge(sorted.data() + bounds[k], sorted.data() + bounds[k + 1], sorted.data() + bounds[k + 1],
                        sorted.data() + bounds[k + 2], buffer.data() + bounds[k], compare, tie);
            if (tie)
                return false;
            merged.push_back(bounds[k + 2]);
        }
        if (k + 1 < bounds.size()) {   // an odd run left over
            std::copy(sorted.begin() + (ptrdiff_t)bounds[k], sorted.end(), buffer.begin() + (ptrdiff_t)bounds[k]);
            merged.push_back(count);
        }
        sorted.swap(buffer);
        bounds.swap(merged);
    }
    entries.swap(sorted);
    return true;
}

// The slot of each item of the chain, in chain order: the item's record where it has
// one (its keys made again where its texts changed), else a new one. Records of items no
// longer in the chain are emptied.
// `steady` (beside `slots`): the item kept its place in the last sort's order among the
// items met so (each met after the one before it there) and what it compares by.
void matchChainRecords(Item* head, int type, bool sameCollator, ChainRecords& records, std::vector<uint32_t>& slots,
                       std::vector<char>& steady)
{
    SortRecords& entries = records.entries;
    const std::vector<uint32_t>& earlier = records.order;
    std::vector<char> used(entries.size(), 0);
    // A chain is mostly what its last sort left with new items after it: the records
    // are met in order, and only a chain changed otherwise needs them by item.
    std::unordered_map<const Item*, uint32_t> byItem;
    bool mapped = false;
    size_t next = 0;
    for (Item* p = head; p; p = p->next) {
        while (next < earlier.size() && !entries[earlier[next]].item)
            next++;
        long slot = -1;
        bool inOrder = false;
        if (next < earlier.size() && entries[earlier[next]].item == p) {
            slot = earlier[next++];
            inOrder = true;
        } else if (next < earlier.size()) {
            if (!mapped) {
                for (size_t i = next; i < earlier.size(); i++)
                    if (entries[earlier[i]].item)
                        byItem.emplace(entries[earlier[i]].item, earlier[i]);
                mapped = true;
            }
            auto it = byItem.find(p);
            if (it != byItem.end())
                slot = it->second;
        }
        if (slot < 0 || used[(size_t)slot]) {
            inOrder = false;
            slot = (long)entries.size();
            entries.add().item = p;
            used.push_back(0);
        }
        used[(size_t)slot] = 1;
        bool changed = refreshSortKeys(entries[(size_t)slot], type, sameCollator);
        slots.push_back((uint32_t)slot);
        steady.push_back(inOrder && !changed);
    }
    for (uint32_t s : earlier)
        if (!used[s])
            entries[s].item = nullptr;
}

// The order of a chain that is its last sort's order with items appended, found without
// visiting the items sorted before: the new items are sorted among themselves and merged
// into the kept order. False, with the records as they were, when that cannot be known
// to be shellSort's order (the chain may have changed otherwise, or two items tie); the
// full walk then decides. `fromKept`, beside `order`: the record is a kept item's (they
// come in their kept order), told without reading the record.
bool sortAppended(Item* head, int type, unsigned edits, ChainRecords& r, std::vector<SortEntry*>& order,
                  std::vector<char>& fromKept)
{
    if (type != 0 || r.strictType != 0 || !r.appendOnly || r.editStamp != edits || r.order.empty())
        return false;
    SortRecords& entries = r.entries;
    Item* first = entries[r.order.front()].item;
    Item* last = entries[r.order.back()].item;
    if (!first || !last || first != head || r.ids.size() != r.order.size() || r.orderItems.size() != r.order.size())
        return false;
    // A data sheet that joins a sublist may change its attributes.
    for (uint32_t at : r.sublistAt) {
        if (at >= r.order.size())
            return false;
        SortEntry& e = entries[r.order[at]];
        const Item* item = e.item;
        if (!item || item->kind != ITEM_SUBLIST)
            return false;
        bool whole = (item->flags2 & ITEM2_ADDWHOLELIST) != 0;
        // Looked at without making keys again: the full walk must still see a change.
        if (whole != (r.ids[at] != recordSublist) || !e.collatedFromRaw || !e.nameMade ||
            std::strcmp(e.nameSource.c_str(), item->name ? item->name : "") != 0 || itemDsidValue(item) != e.dsid)
            return false;
    }
    size_t kept = entries.size();
    try {
        for (Item* p = last->next; p; p = p->next) {
            SortEntry& e = entries.add();
            e.item = p;
            refreshSortKeys(e, type, true);
        }
        std::vector<SortEntry*> fresh;
        fresh.reserve(entries.size() - kept);
        for (size_t i = kept; i < entries.size(); i++)
            fresh.push_back(&entries[i]);
        bool tie = !sortByRuns(fresh, type, nullptr);
        if (!tie) {
            std::vector<SortEntry*> old;
            old.reserve(r.order.size());
            for (uint32_t slot : r.order)
                old.push_back(&entries[slot]);
            order.resize(old.size() + fresh.size());
            auto compare = [type](const SortEntry* a, const SortEntry* b) { return compareEntries(*a, *b, type); };
            gallopMerge(old.data(), old.data() + old.size(), fresh.data(), fresh.data() + fresh.size(), order.data(),
                        compare, tie);
            if (!tie) {
                fromKept.resize(order.size());
                size_t next = 0;
                for (size_t i = 0; i < order.size(); i++) {
                    bool k = next < old.size() && order[i] == old[next];
                    fromKept[i] = k;
                    next += k;
                }
            }
        }
        if (!tie)
            return true;
    } catch (const std::bad_alloc&) {
    }
    order.clear();
    fromKept.clear();
    entries.shrink(kept);
    return false;
}

void sortChain(Item** head, int type, int merge, Category* category, const Item* owner, SortKeyCache* cache,
               std::vector<const Item*>& owners)
{
    currentItemSortType = type;
    if (!*head)
        return;
    ChainRecords unkept;
    ChainRecords* kept = &unkept;
    // The sorted order: the items, and beside them their records' slots.
    std::vector<Item*> items;
    std::vector<uint32_t> slots;
    // With the kept order, after a sort that merged: the items that were kept (beside
    // `items`), of which two side by side need not be looked at.
    std::vector<char> fromKept;
    bool keptPairsMerged = false;
    try {
        if (cache) {
            kept = &cache->chains[owner];
            owners.push_back(owner);
        }
        std::vector<SortEntry*> order;
        bool appended = cache && category && sortAppended(*head, type, category->chainEdits, *kept, order, fromKept);
        kept->appendOnly = false;
        keptPairsMerged = appended && kept->mergedByName;
        kept->mergedByName = false;
        if (appended) {
            // The kept items and their slots come in their kept order; the new ones'
            // records are at hand.
            items.reserve(order.size());
            slots.reserve(order.size());
            size_t next = 0;
            for (size_t i = 0; i < order.size(); i++) {
                if (fromKept[i]) {
                    items.push_back(kept->orderItems[next]);
                    slots.push_back(kept->order[next]);
                    next++;
                } else {
                    items.push_back(order[i]->item);
                    slots.push_back(order[i]->slot);
                }
            }
        } else {
            std::vector<char> steady;
            matchChainRecords(*head, type, cache && cache->collatorEnabled >= 0, *kept, slots, steady);
            order.reserve(slots.size());
            for (uint32_t slot : slots)
                order.push_back(&kept->entries[slot]);
            // Only type 0 compares nothing but the kept keys and codes.
            bool trusted = type == 0 && kept->strictType == type;
            kept->strictType = -1;
            if (sortByRuns(order, type, trusted ? &steady : nullptr)) {
                kept->strictType = type;
            } else {
                shellSortEntries(order, type);
            }
            items.reserve(order.size());
            for (size_t i = 0; i < order.size(); i++) {
                items.push_back(order[i]->item);
                slots[i] = order[i]->slot;
            }
        }
    } catch (const std::bad_alloc&) {
        if (cache)
            cache->chains.erase(owner);
        showOutOfMemory();
        return;
    }

    if (merge && type == 0) {
        size_t k = 1;
        while (k < items.size()) {
            // Two kept items side by side stood so after the last sort, which merged such
            // pairs; once an item goes, others meet that did not.
            if (keptPairsMerged && fromKept[k - 1] && fromKept[k]) {
                k++;
                continue;
            }
            Item* a = items[k - 1];
            Item* b = items[k];
            if (a->kind == ITEM_ORDINARY && b->kind == ITEM_ORDINARY && itemPriority(a) != itemPriority(b) &&
                namesEqual(a->name, b->name)) {
                size_t lower = itemPriority(a) < itemPriority(b) ? k - 1 : k;
                if (category && category->keywordIndex)
                    category->keywordIndex->removeItem(items[lower]);
                freeItem(items[lower], 1);
                kept->entries[slots[lower]].item = nullptr;
                items.erase(items.begin() + (ptrdiff_t)lower);
                slots.erase(slots.begin() + (ptrdiff_t)lower);
                keptPairsMerged = false;
                while (k > 1 && namesEqual(items[k - 2]->name, items[k - 1]->name))
                    k--;
            } else {
                k++;
            }
        }
    }

    // One pass over the items: links, positions, the sublists to sort, and the records.
    std::vector<Item*> sublists;
    std::vector<int> ids;
    std::vector<uint32_t> sublistAt;
    bool keep = cache != nullptr;
    if (keep) {
        try {
            ids.reserve(items.size());
        } catch (const std::bad_alloc&) {
            cache->chains.erase(owner);
            keep = false;
        }
    }
    Item** link = head;
    for (size_t i = 0; i < items.size(); i++) {
        Item* item = items[i];
        item->position = (int)i;
        *link = item;
        link = &item->next;
        bool whole = item->kind != ITEM_SUBLIST || (item->flags2 & ITEM2_ADDWHOLELIST);
        if (!whole)
            sublists.push_back(item);
        if (keep) {
            ids.push_back(whole ? item->dataSheetId : recordSublist);
            if (item->kind == ITEM_SUBLIST)
                sublistAt.push_back((uint32_t)i);
        }
    }
    *link = nullptr;
    if (keep) {
        kept->order.swap(slots);
        kept->ids.swap(ids);
        kept->sublistAt.swap(sublistAt);
        kept->orderItems.swap(items);
        kept->appendOnly = category && kept->strictType == 0;
        kept->mergedByName = merge && type == 0;
        kept->editStamp = category ? category->chainEdits : 0;
        // Slots of items gone are given back once they are as many as the items.
        if (kept->entries.size() > 2 * kept->order.size() + 64) {
            try {
                SortRecords compact;
                for (uint32_t& slot : kept->order) {
                    SortEntry& e = compact.add();
                    uint32_t at = e.slot;
                    e = std::move(kept->entries[slot]);
                    e.slot = slot = at;
                }
                kept->entries.swap(compact);
            } catch (const std::bad_alloc&) {
                cache->chains.erase(owner);
            }
        }
    }
    for (Item* sublist : sublists)
        sortChain(&sublist->firstChild, itemSortType(sublist), merge, category, sublist, cache, owners);
}

}   // namespace

void sortItems(Item** head, int type, int merge, Category* category)
{
    int saved = currentItemSortType;
    if (head && *head) {
        SortKeyCache* cache = nullptr;
        if (category) {
            if (!category->sortKeys)
                category->sortKeys = new (std::nothrow) SortKeyCache();
            cache = category->sortKeys;
        }
        // Collated names kept from sorts under other ignored words are made again.
        if (cache) {
            const IgnoreInitialCollator& collator = ignoreInitialCollator();
            if (cache->collatorEnabled != collator.enabled() || cache->collatorWords != collator.words()) {
                cache->collatorEnabled = -1;
                for (auto& chain : cache->chains) {
                    chain.second.appendOnly = false;
                    for (size_t i = 0; i < chain.second.entries.size(); i++)
                        chain.second.entries[i].collatedFromRaw = false;
                }
                try {
                    cache->collatorWords = collator.words();
                    cache->collatorEnabled = collator.enabled();
                } catch (const std::bad_alloc&) {
                }
            }
        }
        std::vector<const Item*> owners;
        sortChain(head, type, merge, category, nullptr, cache, owners);
        // Records of chains this sort did not meet (sublists gone) are dropped.
        if (cache)
            for (auto it = cache->chains.begin(); it != cache->chains.end();)
                it = std::find(owners.begin(), owners.end(), it->first) == owners.end() ? cache->chains.erase(it)
                                                                                        : std::next(it);
    }
    currentItemSortType = saved;
}

void sortItemArray(std::vector<Item*>& items)
{
    std::vector<SortEntry> entries(items.size());
    std::vector<SortEntry*> order(items.size());
    for (size_t i = 0; i < items.size(); i++) {
        entries[i].item = items[i];
        refreshSortKeys(entries[i], 0, false);
        order[i] = &entries[i];
    }
    shellSortEntries(order, 0);
    for (size_t i = 0; i < items.size(); i++)
        items[i] = order[i]->item;
}

namespace {

void unlinkByWalking(Item** chain, int dataSheetId, std::vector<Item*>& gone)
{
    for (Item** link = chain; *link;) {
        Item* item = *link;
        bool whole = item->kind != ITEM_SUBLIST || (item->flags2 & ITEM2_ADDWHOLELIST);
        if (whole && item->dataSheetId == dataSheetId) {
            *link = item->next;
            item->next = nullptr;
            gone.push_back(item);
            continue;
        }
        if (!whole)
            unlinkByWalking(&item->firstChild, dataSheetId, gone);
        link = &item->next;
    }
}

void unlinkChain(Item** head, const Item* owner, int dataSheetId, SortKeyCache* cache, std::vector<Item*>& gone);

// unlinkByWalking through the chain's records: only the records of the id and of
// sublists are looked at. False when the chain is not as the records have it (items
// added after the last sort, or a link not where the records put it); what was unlinked
// until then stays unlinked.
bool unlinkThroughRecords(Item** head, ChainRecords& records, int dataSheetId, SortKeyCache* cache,
                          std::vector<Item*>& gone)
{
    SortRecords& entries = records.entries;
    const std::vector<uint32_t>& order = records.order;
    std::vector<int>& ids = records.ids;
    if (ids.size() != order.size())
        return false;
    auto itemAt = [&](size_t i) { return entries[order[i]].item; };
    size_t first = 0, last = order.size();
    while (first < last && !itemAt(first))
        first++;
    while (last > first && !itemAt(last - 1))
        last--;
    if (first == last ? *head != nullptr : *head != itemAt(first) || itemAt(last - 1)->next)
        return false;
    // From the end, so that a predecessor is still linked when its follower goes.
    for (size_t i = last; i-- > first;) {
        if (ids[i] != dataSheetId && ids[i] != recordSublist)
            continue;
        Item* item = itemAt(i);
        if (!item)
            return false;
        bool whole = item->kind != ITEM_SUBLIST || (item->flags2 & ITEM2_ADDWHOLELIST);
        if (ids[i] == recordSublist) {
            if (whole)
                return false;
            unlinkChain(&item->firstChild, item, dataSheetId, cache, gone);
            continue;
        }
        if (!whole || item->dataSheetId != dataSheetId)
            return false;
        size_t p = i;
        while (p > first && !itemAt(p - 1))
            p--;
        Item** link = p > first ? &itemAt(p - 1)->next : head;
        if (*link != item)
            return false;
        *link = item->next;
        item->next = nullptr;
        gone.push_back(item);
        entries[order[i]].item = nullptr;
        ids[i] = recordGone;
    }
    return true;
}

void unlinkChain(Item** head, const Item* owner, int dataSheetId, SortKeyCache* cache, std::vector<Item*>& gone)
{
    auto it = cache->chains.find(owner);
    if (it != cache->chains.end()) {
        if (unlinkThroughRecords(head, it->second, dataSheetId, cache, gone))
            return;
        // The records no longer tell this chain: walked, and made again by the next sort.
        cache->chains.erase(owner);
    }
    unlinkByWalking(head, dataSheetId, gone);
}

}   // namespace

void unlinkDataSheetItems(Category* category, int dataSheetId, std::vector<Item*>& gone)
{
    if (!category)
        return;
    category->chainEdits++;
    SortKeyCache* cache = category->sortKeys;
    if (!cache) {
        unlinkByWalking(&category->items, dataSheetId, gone);
        return;
    }
    unlinkChain(&category->items, nullptr, dataSheetId, cache, gone);
}

Item** categoryChainEnd(Category* category)
{
    Item** link = &category->items;
    if (const SortKeyCache* cache = category->sortKeys) {
        auto it = cache->chains.find(nullptr);
        if (it != cache->chains.end() && category->items) {
            const ChainRecords& r = it->second;
            Item* first = nullptr;
            Item* last = nullptr;
            for (uint32_t slot : r.order)
                if ((first = r.entries[slot].item))
                    break;
            for (size_t i = r.order.size(); i-- > 0 && !last;)
                last = r.entries[r.order[i]].item;
            if (first == category->items && last)
                link = &last->next;
        }
    }
    while (*link)
        link = &(*link)->next;
    return link;
}

void dropSortKeyCache(Category* category)
{
    if (!category)
        return;
    freeSortKeyCache(category->sortKeys);
    category->sortKeys = nullptr;
}

// Game systems ---------------------------------------------------------------------------

SymbolTable* initGameSystemContext(GameSystem* gs, const char* name)
{
    gs->symbols = newSymbolTable();
    if (!gs->symbols)
        return nullptr;
    copyBounded(gs->sheet.gameSystemName, name ? name : "", sizeof gs->sheet.gameSystemName);
    gs->sheet.gameSystem = gs;
    gs->sheet.symbols = gs->symbols;   // not owned by the embedded sheet
    gs->symbols->owner = &gs->sheet;
    return gs->symbols;
}

GameSystem* findGameSystem(const char* name, GameSystem** list)
{
    if (!name || !*name)
        return defaultGameSystem();
    for (GameSystem* gs = *list; gs; gs = gs->next) {
        if (lstrcmpiA(gs->name, name) == 0) {
            if (!gs->symbols && !initGameSystemContext(gs, gs->name))
                return nullptr;
            return gs;
        }
    }
    auto* gs = static_cast<GameSystem*>(calloc(1, sizeof(GameSystem)));
    if (!gs) {
        showOutOfMemory();
        return nullptr;
    }
    copyBounded(gs->name, name, sizeof gs->name);
    if (!initGameSystemContext(gs, gs->name)) {
        free(gs);
        return nullptr;
    }
    gs->level = -1;
    gs->next = *list;
    *list = gs;
    return gs;
}

void registerGameSystemName(const char* name)
{
    if (!name || !*name)
        return;
    for (GameSystem* gs = gameSystems; gs; gs = gs->next)
        if (lstrcmpiA(gs->name, name) == 0)
            return;
    HKEY key = openSettingsKey();
    bool known = false;
    int n = 0;
    for (;; n++) {
        char settingName[32];
        char value[24];
        snprintf(settingName, sizeof settingName, setting::gameSystemName.name, n);
        readSettingString(key, setting::gameSystemName.section, settingName, setting::gameSystemName.defaultText, value,
                          setting::gameSystemName.size);
        if (!*value)
            break;
        findGameSystem(value, &gameSystems);
        if (lstrcmpiA(value, name) == 0)
            known = true;
    }
    if (!known) {
        char settingName[32];
        snprintf(settingName, sizeof settingName, setting::gameSystemName.name, n);
        writeSettingString(key, setting::gameSystemName.section, settingName, name);
        findGameSystem(name, &gameSystems);
    }
    closeSettingsKey(key);
}
