// The keyword index of a category: for each keyword that the category's items carry in
// their `cat` text (keywords separated by ";"), the items that carry it, in name order.
// Scripts visit every item of a category with a given keyword through it without
// scanning the category. The data sheet reader makes it when it indexes the first item
// and fills it as it reads; unloading a data sheet takes that sheet's items out again.
// The category owns the index; the index owns its arrays but not the items.
#pragma once
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

struct Item;

// Compares two sort keys (nameSortKey) as unsigned bytes, four at a time: a library call
// each would cost more than the comparison. Negative, 0 or positive.
inline int compareSortKeys(const char* p, size_t pSize, const char* q, size_t qSize)
{
    size_t n = pSize < qSize ? pSize : qSize;
    size_t i = 0;
    for (; i + 4 <= n; i += 4) {
        uint32_t x, y;
        std::memcpy(&x, p + i, 4);
        std::memcpy(&y, q + i, 4);
        if (x != y) {
            x = __builtin_bswap32(x);
            y = __builtin_bswap32(y);
            return x < y ? -1 : 1;
        }
    }
    for (; i < n; i++)
        if (p[i] != q[i])
            return (unsigned char)p[i] < (unsigned char)q[i] ? -1 : 1;
    return pSize < qSize ? -1 : pSize > qSize ? 1 : 0;
}
inline int compareSortKeys(const std::string& a, const std::string& b)
{
    return compareSortKeys(a.data(), a.size(), b.data(), b.size());
}

// A sort key held in place while short (as most names' keys are) and apart when longer:
// a key is made for every item filed or sorted, and an allocation each would cost more
// than making it.
class InlineSortKey {
public:
    void assign(const std::string& key)
    {
        size_ = key.size();
        if (size_ <= sizeof small_) {
            std::memcpy(small_, key.data(), size_);
            long_.clear();
        } else {
            long_ = key;
        }
    }
    const char* data() const { return size_ <= sizeof small_ ? small_ : long_.data(); }
    size_t size() const { return size_; }

private:
    size_t size_ = 0;
    char small_[48];
    std::string long_;
};
inline int compareSortKeys(const InlineSortKey& a, const InlineSortKey& b)
{
    return compareSortKeys(a.data(), a.size(), b.data(), b.size());
}
inline int compareSortKeys(const InlineSortKey& a, const std::string& b)
{
    return compareSortKeys(a.data(), a.size(), b.data(), b.size());
}

// An item filed under a keyword, with the number of the record of its name's sort key.
struct IndexedItem {
    Item* item;
    int key;
};

// The items of a keyword in name order. While a data sheet inserts its items among those
// of others, the array keeps a gap where the last one went, so that each insertion moves
// only the items between it and the one before (the items of one data sheet come in
// name order) and not all that follow. Items are reached by their place in the order.
struct KeywordItems {
    std::vector<IndexedItem> entries;   // with the gap
    size_t gapAt = 0, gapSize = 0;
    // Where the last item inserted before the end went.
    int hint = -1;
    const Item* hintItem = nullptr;

    int size() const { return (int)(entries.size() - gapSize); }
    IndexedItem& at(int i) { return entries[(size_t)i < gapAt ? (size_t)i : (size_t)i + gapSize]; }
    const IndexedItem& at(int i) const { return entries[(size_t)i < gapAt ? (size_t)i : (size_t)i + gapSize]; }
    void insert(int i, IndexedItem entry);
    void append(IndexedItem entry) { entries.push_back(entry); }
    // Closes the gap (before items are taken out).
    void closeGap();
};

// A walk over the items of one keyword: no array and index -1 until findItems points it
// at one.
struct KeywordIterator {
    const KeywordItems* array = nullptr;
    int index = -1;
};

class KeywordIndex {
public:
    KeywordIndex() = default;
    virtual ~KeywordIndex() = default;
    KeywordIndex(const KeywordIndex&) = delete;
    KeywordIndex& operator=(const KeywordIndex&) = delete;

    // Files a plain item under each of its keywords; a sublist files each of its children
    // instead (recursively). An item stands at most once under a keyword; items of equal
    // name (without regard to case) stand in the order they were added. Throws
    // std::bad_alloc when memory runs out.
    void addItem(Item* item);
    // addItem for a reader whose items' renames are counted in `edits` (the category's
    // chainEdits): while the count stays what it was at the last such call, the names the
    // index keeps for its items are taken as they are, without looking at the items;
    // when it changed, every kept name is checked against its item once first.
    void addItem(Item* item, unsigned edits);
    // Takes the item (or a sublist's children, recursively) out of the array of each of
    // its keywords; arrays left empty stay.
    virtual void removeItem(Item* item);
    // removeItem for each of the items, taking each keyword's array through once: the
    // cost follows the arrays of the keywords the items carry, not the items' number
    // times their size, and no names are compared.
    void removeItems(const std::vector<Item*>& items);
    // Points the iterator at the keyword's first item (the keyword lower-cased) and
    // returns whether it has any; false, the iterator unchanged, for an unknown keyword.
    bool findItems(const char* keyword, KeywordIterator& iterator) const;
    // The next item, advancing; false without an array, before findItems, or at the end.
    static bool nextItem(KeywordIterator& iterator, Item** item);

    // The number of keywords with an array (empty ones included), and the keywords.
    int keywordCount() const { return (int)arrays_.size(); }
    void listKeywords(std::vector<std::string>& out) const;
    // Drops the keywords whose arrays are empty (after a data sheet that failed to load).
    void removeEmptyKeywords();

    // The keys an item is filed under: its `cat` text split at ";", empty pieces skipped,
    // one leading "*" removed, lower-cased; blanks are kept.
    static void itemKeywords(const Item* item, std::vector<std::string>& keys);

    // The key names are ordered by: comparing two keys as unsigned bytes orders the
    // names as the case-insensitive comparison of the system's locale (lstrcmpiA) does,
    // at a fraction of its cost.
    static void nameSortKey(const char* name, std::string& key);

private:
    // The sort key of an item's name, made when the item is filed and shared by its
    // entries; made again when the item's name no longer gives that key. A record is
    // given back once no entry refers to it. The key is held in the record while short
    // and apart when longer; the name is kept after it only when the key was not made
    // from the table of simple characters, since such a key is checked against a name
    // by the table as fast as two names are compared (records are many, and every byte
    // of new memory costs).
    struct KeyRecord {
        KeyRecord() = default;
        KeyRecord(const KeyRecord&) = delete;
        KeyRecord& operator=(const KeyRecord&) = delete;
        ~KeyRecord()
        {
            if (text != place)
                std::free(text);
        }
        int uses = 0;
        uint32_t keySize = 0;
        int32_t nameSize = -1;   // -1: no name kept
        char* text = place;      // the key, then the kept name and a 0
        char place[48];
    };
    struct KeyView {
        const char* data;
        size_t size;
    };
    static int compareKeys(KeyView a, KeyView b) { return compareSortKeys(a.data, a.size, b.data, b.size); }
    static int compareKeys(KeyView a, const std::string& b)
    {
        return compareSortKeys(a.data, a.size, b.data(), b.size());
    }
    // Records live in blocks that never move: one is made for every item filed, and a
    // growing array would copy them all, again and again, into fresh memory.
    static constexpr size_t recordBlockBits = 8, recordBlockSize = (size_t)1 << recordBlockBits;
    KeyRecord& recordAt(int record)
    {
        return recordBlocks_[(size_t)record >> recordBlockBits][(size_t)record & (recordBlockSize - 1)];
    }
    KeyView keyOf(const IndexedItem& entry);
    int newKeyRecord(const Item* item);
    void releaseKey(int record);
    // 1 when the item was filed, 0 when it stood there already.
    int insertSorted(KeywordItems& array, Item* item, int record);
    void removeFrom(std::vector<IndexedItem>& entries, Item* item, const std::string& key);
    // Makes the key of the name into the record's.
    void makeRecordKey(KeyRecord& k, const char* name);
    // Whether the record holds the key of the name.
    static bool recordFits(const KeyRecord& k, const char* name);
    // The item's keys, lower-cased, each once, into keys_[0 .. count).
    int splitKeywords(const Item* item);
    // The arrays of the item's keys (made when new), each once. The items of a category
    // carry few different `cat` texts, so the arrays are kept for the texts met (in an
    // open table by a hash of the text, all forgotten when it is three quarters full) in
    // place of splitting and looking up each item's keys; the table is emptied whenever
    // an array is dropped.
    const std::vector<KeywordItems*>& arraysOf(const Item* item);
    struct CatSlot {
        bool filled = false;
        uint32_t hash = 0;
        std::string cat;
        std::vector<KeywordItems*> arrays;
    };
    static constexpr size_t catSlotCount = 64;

    std::unordered_map<std::string, KeywordItems> arrays_;
    std::vector<std::unique_ptr<KeyRecord[]>> recordBlocks_;
    size_t recordCount_ = 0;
    std::vector<int> freeRecords_;
    std::vector<CatSlot> catSlots_;
    size_t catFilled_ = 0;
    std::vector<std::string> keys_;   // reused by splitKeywords
    std::string key_;                 // a sort key being made
    std::string made_;                // a record's key being made
    // addItem with a count: the count the kept names were last checked at, and whether
    // they are taken as they are during the filing.
    bool namesChecked_ = false;
    unsigned checkedEdits_ = 0;
    bool trustNames_ = false;
};
