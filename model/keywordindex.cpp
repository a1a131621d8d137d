#include "model/keywordindex.h"

#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <new>
#include <string>

#include "model/item.h"

namespace {

const char* nameOf(const Item* item) { return item->name ? item->name : ""; }

// Lower-cases as CharLowerBuffA does; plain ASCII text without the call, which under
// Wine costs more than the rest of filing an item's keyword.
void lowerInPlace(std::string& s)
{
    bool ascii = true;
    for (char& c : s) {
        if ((unsigned char)c >= 0x80) {
            ascii = false;
            break;
        }
        if (c >= 'A' && c <= 'Z')
            c = (char)(c - 'A' + 'a');
    }
    if (!ascii && !s.empty())
        CharLowerBuffA(s.data(), (DWORD)s.size());
}

std::string lowered(const char* text)
{
    std::string s(text ? text : "");
    lowerInPlace(s);
    return s;
}

// Sort keys of texts made only of characters whose key is a single weight pair (letters,
// digits, space and most punctuation) are that pair for each character followed by the
// key's fixed tail. Such keys are made here from a table learnt from the locale itself,
// since under Wine one LCMapStringA costs about a microsecond and every item's name is
// keyed; the table is used only if it gives the locale's own bytes on a set of probes.
// The hyphen and the apostrophe, frequent in names, are keyed apart (see build) and
// dropped from the table if their own probes disagree.
class SimpleKeyTable {
public:
    SimpleKeyTable()
    {
        unsigned char buffer[32];
        int tailSize = LCMapStringA(LOCALE_USER_DEFAULT, LCMAP_SORTKEY | NORM_IGNORECASE, "", -1,
                                    reinterpret_cast<LPSTR>(buffer), sizeof buffer);
        if (tailSize <= 0 || tailSize > (int)sizeof tail_)
            return;
        memcpy(tail_, buffer, (size_t)tailSize);
        tailSize_ = tailSize;
        int simpleCount = 0;
        for (int c = 1; c < 128; c++) {
            char text[2] = {(char)c, 0};
            int size = LCMapStringA(LOCALE_USER_DEFAULT, LCMAP_SORTKEY | NORM_IGNORECASE, text, -1,
                                    reinterpret_cast<LPSTR>(buffer), sizeof buffer);
            if (size == tailSize + 2 && memcmp(buffer + 2, tail_, (size_t)tailSize) == 0) {
                weights_[c][0] = buffer[0];
                weights_[c][1] = buffer[1];
                simple_[c] = true;
                simpleCount++;
            } else if (c >= 0x20 && c < 0x7f && size == tailSize + 4 &&
                       memcmp(buffer, tail_, (size_t)tailSize - 1) == 0 && buffer[tailSize - 1] == 0xff &&
                       buffer[tailSize] == 0xff && buffer[tailSize + 3] == tail_[tailSize - 1]) {
                weights_[c][0] = buffer[tailSize + 1];
                weights_[c][1] = buffer[tailSize + 2];
                special_[c] = true;
            }
        }
        usable_ = simpleCount > 0 && probesAgree();
        if (usable_ && !specialProbesAgree())
            memset(special_, 0, sizeof special_);
    }

    // Makes the key of text when every character is simple or special; false otherwise.
    bool make(const char* text, std::string& key) const { return usable_ && build(text, key); }

    // Whether the table makes the key of text, and the key's size then.
    bool measure(const char* text, size_t& keySize) const
    {
        if (!usable_)
            return false;
        size_t length = 0;
        for (const char* p = text; *p; p++, length++)
            if ((unsigned char)*p >= 128 || !simple_[(unsigned char)*p])
                return false;
        keySize = length * 2 + (size_t)tailSize_;
        return true;
    }
    // Writes the key of a text that measure accepted.
    void write(const char* text, char* out) const
    {
        for (const char* p = text; *p; p++) {
            *out++ = (char)weights_[(unsigned char)*p][0];
            *out++ = (char)weights_[(unsigned char)*p][1];
        }
        memcpy(out, tail_, (size_t)tailSize_);
    }
    // Whether the table makes exactly this key of text, without making it.
    bool matches(const char* text, const char* key, size_t keySize) const
    {
        if (!usable_)
            return false;
        const unsigned char* k = reinterpret_cast<const unsigned char*>(key);
        const unsigned char* end = k + keySize;
        for (const char* p = text; *p; p++, k += 2) {
            unsigned char c = (unsigned char)*p;
            if (c >= 128 || !simple_[c] || end - k < 2 || k[0] != weights_[c][0] || k[1] != weights_[c][1])
                return false;
        }
        return end - k == tailSize_ && memcmp(k, tail_, (size_t)tailSize_) == 0;
    }

private:
    // Characters such as the hyphen and the apostrophe (learnt from the locale: a key
    // of their own after the tail's last separator) are left out of the weights and
    // listed after them, each with the number of characters before it that are not.
    static constexpr size_t maxSpecialPlace = 300;

    bool build(const char* text, std::string& key) const
    {
        size_t length = 0, specials = 0;
        for (const char* p = text; *p; p++) {
            unsigned char c = (unsigned char)*p;
            if (c < 128 && simple_[c])
                length++;
            else if (c < 128 && special_[c])
                specials++;
            else
                return false;
        }
        if (specials && length >= maxSpecialPlace)
            return false;
        key.resize(length * 2 + (size_t)tailSize_ + specials * 4);
        char* out = key.data();
        for (const char* p = text; *p; p++) {
            if (simple_[(unsigned char)*p]) {
                *out++ = (char)weights_[(unsigned char)*p][0];
                *out++ = (char)weights_[(unsigned char)*p][1];
            }
        }
        memcpy(out, tail_, (size_t)tailSize_ - 1);
        out += tailSize_ - 1;
        if (specials) {
            unsigned before = 0;
            for (const char* p = text; *p; p++) {
                unsigned char c = (unsigned char)*p;
                if (simple_[c]) {
                    before++;
                    continue;
                }
                unsigned place = 0xffffu - before;
                *out++ = (char)(place >> 8);
                *out++ = (char)(place & 0xff);
                *out++ = (char)weights_[c][0];
                *out++ = (char)weights_[c][1];
            }
        }
        *out = (char)tail_[tailSize_ - 1];
        return true;
    }

    bool agrees(const std::string& text, std::string& mine) const
    {
        char theirs[2048];
        int size = LCMapStringA(LOCALE_USER_DEFAULT, LCMAP_SORTKEY | NORM_IGNORECASE, text.c_str(), -1, theirs,
                                sizeof theirs);
        return build(text.c_str(), mine) && size == (int)mine.size() && memcmp(theirs, mine.data(), mine.size()) == 0;
    }

    // Every pair of simple characters (a locale may sort two letters as one) and texts
    // of mixed lengths and cases, keyed both ways.
    bool probesAgree() const
    {
        std::string simpleChars;
        for (int c = 1; c < 128; c++)
            if (simple_[c])
                simpleChars += (char)c;
        std::string text, mine;
        for (char a : simpleChars)
            for (char b : simpleChars) {
                text.assign(1, a);
                text += b;
                if (!agrees(text, mine))
                    return false;
            }
        unsigned int state = 12345;
        for (int probe = 0; probe < 200; probe++) {
            text.clear();
            int length = probe % 24;
            for (int i = 0; i < length; i++) {
                state = state * 1103515245u + 12345u;
                text += simpleChars[(state >> 16) % simpleChars.size()];
            }
            if (!agrees(text, mine))
                return false;
        }
        return true;
    }

    // Each special character beside every other character, both ways, and texts of
    // mixed lengths with several of them, some long before their last one.
    bool specialProbesAgree() const
    {
        std::string specialChars, allChars;
        for (int c = 1; c < 128; c++) {
            if (special_[c])
                specialChars += (char)c;
            if (special_[c] || simple_[c])
                allChars += (char)c;
        }
        if (specialChars.empty())
            return true;
        std::string text, mine;
        for (char a : specialChars)
            for (char b : allChars) {
                for (const std::string& t : {std::string{a, b}, std::string{b, a}}) {
                    if (!agrees(t, mine))
                        return false;
                }
            }
        unsigned int state = 54321;
        auto next = [&state](size_t n) {
            state = state * 1103515245u + 12345u;
            return (state >> 16) % n;
        };
        const size_t longer[] = {250, 260, maxSpecialPlace - 1};
        for (int probe = 0; probe < 203; probe++) {
            text.clear();
            size_t length = probe < 200 ? (size_t)(probe % 40) : longer[probe - 200];
            for (size_t i = 0; i < length; i++)
                text += next(4) == 0 ? specialChars[next(specialChars.size())] : allChars[next(allChars.size())];
            if (probe >= 200)
                text += specialChars[next(specialChars.size())];
            if (!agrees(text, mine))
                return false;
        }
        return true;
    }

    bool usable_ = false;
    bool simple_[128] = {};
    bool special_[128] = {};
    unsigned char weights_[128][2] = {};
    unsigned char tail_[16] = {};
    int tailSize_ = 0;
};

const SimpleKeyTable& simpleKeyTable()
{
    static const SimpleKeyTable table;
    return table;
}

}   // namespace

void KeywordIndex::itemKeywords(const Item* item, std::vector<std::string>& keys)
{
    keys.clear();
    const char* p = item->cat;
    if (!p)
        return;
    while (*p) {
        const char* end = strchr(p, ';');
        size_t length = end ? (size_t)(end - p) : strlen(p);
        if (length > 0) {
            std::string key(p, length);
            if (key[0] == '*')
                key.erase(0, 1);
            if (!key.empty()) {
                lowerInPlace(key);
                if (std::find(keys.begin(), keys.end(), key) == keys.end())
                    keys.push_back(std::move(key));
            }
        }
        if (!end)
            break;
        p = end + 1;
    }
}

void KeywordIndex::nameSortKey(const char* name, std::string& key)
{
    const char* text = name ? name : "";
    if (simpleKeyTable().make(text, key))
        return;
    // One call for the usual short name; the size is asked for only when it is longer.
    char buffer[256];
    int size = LCMapStringA(LOCALE_USER_DEFAULT, LCMAP_SORTKEY | NORM_IGNORECASE, text, -1, buffer, sizeof buffer);
    if (size > 0) {
        key.assign(buffer, (size_t)size);
        return;
    }
    size = LCMapStringA(LOCALE_USER_DEFAULT, LCMAP_SORTKEY | NORM_IGNORECASE, text, -1, nullptr, 0);
    key.assign(size > 0 ? (size_t)size : 0, '\0');
    if (size <= 0 || LCMapStringA(LOCALE_USER_DEFAULT, LCMAP_SORTKEY | NORM_IGNORECASE, text, -1,
                                  reinterpret_cast<LPSTR>(key.data()), size) != size) {
        // Never met with a real name; lower-cased bytes still give a consistent order.
        key = text;
        CharLowerBuffA(key.data(), (DWORD)key.size());
    }
}

void KeywordIndex::makeRecordKey(KeyRecord& k, const char* name)
{
    const SimpleKeyTable& table = simpleKeyTable();
    size_t keySize = 0, nameSize = 0;
    bool simple = table.measure(name, keySize);
    if (!simple) {
        nameSortKey(name, made_);
        keySize = made_.size();
        nameSize = strlen(name);
    }
    size_t need = keySize + (simple ? 0 : nameSize + 1);
    if (need > sizeof k.place) {
        char* text = static_cast<char*>(std::realloc(k.text == k.place ? nullptr : k.text, need));
        if (!text)
            throw std::bad_alloc();
        k.text = text;
    } else if (k.text != k.place) {
        std::free(k.text);
        k.text = k.place;
    }
    if (simple) {
        table.write(name, k.text);
        k.nameSize = -1;
    } else {
        memcpy(k.text, made_.data(), keySize);
        memcpy(k.text + keySize, name, nameSize + 1);
        k.nameSize = (int32_t)nameSize;
    }
    k.keySize = (uint32_t)keySize;
}

bool KeywordIndex::recordFits(const KeyRecord& k, const char* name)
{
    if (k.nameSize >= 0)
        return strcmp(k.text + k.keySize, name) == 0;
    return simpleKeyTable().matches(name, k.text, k.keySize);
}

KeywordIndex::KeyView KeywordIndex::keyOf(const IndexedItem& entry)
{
    // A key is a function of the name's text alone, so a record whose item was renamed
    // is simply made again.
    KeyRecord& k = recordAt(entry.key);
    if (!trustNames_) {
        const char* name = nameOf(entry.item);
        if (!recordFits(k, name))
            makeRecordKey(k, name);
    }
    return {k.text, k.keySize};
}

int KeywordIndex::newKeyRecord(const Item* item)
{
    int record;
    if (!freeRecords_.empty()) {
        record = freeRecords_.back();
        freeRecords_.pop_back();
    } else {
        if (recordCount_ == recordBlocks_.size() * recordBlockSize)
            recordBlocks_.emplace_back(new KeyRecord[recordBlockSize]);
        record = (int)recordCount_++;
    }
    KeyRecord& k = recordAt(record);
    makeRecordKey(k, nameOf(item));
    k.uses = 0;
    return record;
}

void KeywordIndex::releaseKey(int record)
{
    if (--recordAt(record).uses == 0)
        freeRecords_.push_back(record);
}

void KeywordItems::insert(int i, IndexedItem entry)
{
    size_t at = (size_t)i;
    if (gapSize == 0) {
        // A new gap after the item, an eighth of the array's size: the items after it
        // are moved once for that many insertions.
        size_t tail = entries.size() - at;
        size_t grow = std::max<size_t>(16, entries.size() / 8);
        entries.resize(entries.size() + grow);
        std::memmove(entries.data() + at + grow, entries.data() + at, tail * sizeof(IndexedItem));
        gapAt = at;
        gapSize = grow;
    } else if (at > gapAt) {
        std::memmove(entries.data() + gapAt, entries.data() + gapAt + gapSize, (at - gapAt) * sizeof(IndexedItem));
        gapAt = at;
    } else if (at < gapAt) {
        std::memmove(entries.data() + at + gapSize, entries.data() + at, (gapAt - at) * sizeof(IndexedItem));
        gapAt = at;
    }
    entries[gapAt++] = entry;
    gapSize--;
}

void KeywordItems::closeGap()
{
    if (gapSize == 0)
        return;
    std::memmove(entries.data() + gapAt, entries.data() + gapAt + gapSize,
                 (entries.size() - gapAt - gapSize) * sizeof(IndexedItem));
    entries.resize(entries.size() - gapSize);
    gapSize = 0;
    gapAt = 0;
}

int KeywordIndex::insertSorted(KeywordItems& a, Item* item, int record)
{
    const KeyRecord& own = recordAt(record);
    const KeyView key{own.text, own.keySize};
    int size = a.size();
    // Data sheets list their items in name order: an item after the last one is
    // appended with one comparison (after the gap, which stays where it is).
    bool appended = size == 0 || (a.at(size - 1).item != item && compareKeys(key, keyOf(a.at(size - 1))) > 0);
    if (appended) {
        a.append({item, record});
        recordAt(record).uses++;
        return 1;
    }
    auto compare = [&](int i) { return compareKeys(key, keyOf(a.at(i))); };
    // The items of a data sheet come in name order, each after the one added before
    // it: the search starts after that one, taking steps that double, and halves the
    // span it ends in. Equal names are scanned both ways for the item itself, and a new
    // item goes after the run of equal names.
    int low = 0, high = size - 1;
    if (a.hint >= 0 && a.hint < size && a.at(a.hint).item == a.hintItem && a.hintItem != item && compare(a.hint) > 0) {
        low = a.hint + 1;
        for (int step = 1; low + step - 1 <= high; step *= 2) {
            int probe = low + step - 1;
            if (a.at(probe).item == item)
                return 0;
            int c = compare(probe);
            if (c <= 0) {
                high = c < 0 ? probe - 1 : probe;   // an equal name is met by the halving
                break;
            }
            low = probe + 1;
        }
    }
    while (low <= high) {
        int mid = (low + high) / 2;
        if (a.at(mid).item == item)
            return 0;
        int c = compare(mid);
        if (c == 0) {
            for (int i = mid - 1; i >= 0 && compare(i) == 0; i--)
                if (a.at(i).item == item)
                    return 0;
            int i = mid;
            for (; i < size && compare(i) == 0; i++)
                if (a.at(i).item == item)
                    return 0;
            low = i;
            break;
        }
        if (c < 0)
            high = mid - 1;
        else
            low = mid + 1;
    }
    a.insert(low, IndexedItem{item, record});
    recordAt(record).uses++;
    a.hint = low;
    a.hintItem = item;
    return 1;
}

void KeywordIndex::removeFrom(std::vector<IndexedItem>& array, Item* item, const std::string& key)
{
    // The item stands in the run of its name; a linear search covers a renamed item.
    auto first = std::lower_bound(array.begin(), array.end(), key, [this](const IndexedItem& e, const std::string& k) {
        return compareKeys(keyOf(e), k) < 0;
    });
    auto it = first;
    for (; it != array.end() && compareKeys(keyOf(*it), key) == 0; ++it)
        if (it->item == item)
            break;
    if (it == array.end() || it->item != item)
        it = std::find_if(array.begin(), array.end(), [item](const IndexedItem& e) { return e.item == item; });
    if (it != array.end()) {
        releaseKey(it->key);
        array.erase(it);
    }
}

int KeywordIndex::splitKeywords(const Item* item)
{
    int count = 0;
    const char* p = item->cat;
    if (!p)
        return 0;
    while (*p) {
        const char* end = p;
        while (*end && *end != ';')
            end++;
        const char* from = p;
        if (from < end && *from == '*')
            from++;
        if (from < end) {
            if ((size_t)count == keys_.size())
                keys_.emplace_back();
            std::string& key = keys_[(size_t)count];
            key.assign(from, (size_t)(end - from));
            lowerInPlace(key);
            bool repeated = false;
            for (int i = 0; i < count && !repeated; i++)
                repeated = keys_[(size_t)i] == key;
            if (!repeated)
                count++;
        }
        if (!*end)
            break;
        p = end + 1;
    }
    return count;
}

void KeywordIndex::addItem(Item* item)
{
    if (!item)
        return;
    if (item->kind == ITEM_SUBLIST) {
        for (Item* child = item->firstChild; child; child = child->next)
            addItem(child);
        return;
    }
    const std::vector<KeywordItems*>& arrays = arraysOf(item);
    if (arrays.empty())
        return;
    // One record serves every keyword the item is filed under now, and the searches
    // that later items of other data sheets make among these.
    int record = newKeyRecord(item);
    recordAt(record).uses++;   // held while filing
    for (KeywordItems* array : arrays)
        insertSorted(*array, item, record);
    releaseKey(record);
}

const std::vector<KeywordItems*>& KeywordIndex::arraysOf(const Item* item)
{
    static const std::vector<KeywordItems*> none;
    const char* cat = item->cat;
    if (!cat || !*cat)
        return none;
    uint32_t hash = 2166136261u;
    size_t length = 0;
    for (; cat[length]; length++)
        hash = (hash ^ (unsigned char)cat[length]) * 16777619u;
    hash ^= hash >> 15;
    if (catSlots_.empty())
        catSlots_.resize(catSlotCount);
    size_t at = hash & (catSlotCount - 1);
    for (; catSlots_[at].filled; at = (at + 1) & (catSlotCount - 1)) {
        const CatSlot& slot = catSlots_[at];
        if (slot.hash != hash || slot.cat.size() != length)
            continue;
        const char* kept = slot.cat.data();
        size_t i = 0;
        while (i < length && kept[i] == cat[i])
            i++;
        if (i == length)
            return slot.arrays;
    }
    // A full table forgets every text (their strings and arrays are reused).
    if (catFilled_ == catSlotCount * 3 / 4) {
        for (CatSlot& slot : catSlots_)
            slot.filled = false;
        catFilled_ = 0;
        at = hash & (catSlotCount - 1);
    }
    CatSlot& slot = catSlots_[at];
    slot.arrays.clear();
    int count = splitKeywords(item);
    for (int i = 0; i < count; i++) {
        auto found = arrays_.find(keys_[(size_t)i]);
        if (found == arrays_.end())
            found = arrays_.emplace(keys_[(size_t)i], KeywordItems()).first;
        slot.arrays.push_back(&found->second);
    }
    slot.cat.assign(cat, length);
    slot.hash = hash;
    slot.filled = true;
    catFilled_++;
    return slot.arrays;
}

void KeywordIndex::addItem(Item* item, unsigned edits)
{
    if (!namesChecked_ || edits != checkedEdits_) {
        namesChecked_ = false;
        for (auto& a : arrays_)
            for (int i = 0, n = a.second.size(); i < n; i++)
                keyOf(a.second.at(i));
        namesChecked_ = true;
        checkedEdits_ = edits;
    }
    trustNames_ = true;
    try {
        addItem(item);
    } catch (...) {
        trustNames_ = false;
        throw;
    }
    trustNames_ = false;
}

void KeywordIndex::removeItem(Item* item)
{
    if (!item)
        return;
    if (item->kind == ITEM_SUBLIST) {
        for (Item* child = item->firstChild; child; child = child->next)
            removeItem(child);
        return;
    }
    int count = splitKeywords(item);
    if (count == 0)
        return;
    nameSortKey(nameOf(item), key_);
    for (int i = 0; i < count; i++) {
        auto it = arrays_.find(keys_[(size_t)i]);
        if (it != arrays_.end()) {
            it->second.closeGap();
            removeFrom(it->second.entries, item, key_);
        }
    }
}

namespace {

void collectPlainItems(Item* item, std::vector<Item*>& out)
{
    if (item->kind != ITEM_SUBLIST) {
        out.push_back(item);
        return;
    }
    for (Item* child = item->firstChild; child; child = child->next)
        collectPlainItems(child, out);
}

}   // namespace

void KeywordIndex::removeItems(const std::vector<Item*>& items)
{
    std::vector<Item*> plain;
    for (Item* item : items)
        if (item)
            collectPlainItems(item, plain);
    std::unordered_map<std::string, std::vector<const Item*>> byKey;
    for (Item* item : plain) {
        int count = splitKeywords(item);
        for (int i = 0; i < count; i++)
            byKey[keys_[(size_t)i]].push_back(item);
    }
    for (auto& k : byKey) {
        auto it = arrays_.find(k.first);
        if (it == arrays_.end())
            continue;
        it->second.closeGap();
        std::vector<IndexedItem>& array = it->second.entries;
        // The array's items are looked at once each: most are told apart from the ones
        // that go by a bit of their address, the rest found in the sorted addresses.
        std::vector<const Item*>& gone = k.second;
        std::sort(gone.begin(), gone.end());
        std::vector<unsigned> bits(256);
        auto bit = [](const Item* i) { return (unsigned)(((uintptr_t)i >> 4) * 2654435761u) >> 19; };
        for (const Item* i : gone)
            bits[bit(i) >> 5] |= 1u << (bit(i) & 31);
        array.erase(std::remove_if(array.begin(), array.end(),
                                   [&](const IndexedItem& e) {
                                       bool goes = (bits[bit(e.item) >> 5] & (1u << (bit(e.item) & 31))) &&
                                                   std::binary_search(gone.begin(), gone.end(), e.item);
                                       if (goes)
                                           releaseKey(e.key);
                                       return goes;
                                   }),
                    array.end());
    }
}

bool KeywordIndex::findItems(const char* keyword, KeywordIterator& iterator) const
{
    auto it = arrays_.find(lowered(keyword));
    if (it == arrays_.end())
        return false;
    iterator.array = &it->second;
    iterator.index = 0;
    return it->second.size() > 0;
}

bool KeywordIndex::nextItem(KeywordIterator& iterator, Item** item)
{
    if (!iterator.array || iterator.index < 0 || iterator.index >= iterator.array->size())
        return false;
    *item = iterator.array->at(iterator.index++).item;
    return true;
}

void KeywordIndex::listKeywords(std::vector<std::string>& out) const
{
    out.clear();
    for (const auto& a : arrays_)
        out.push_back(a.first);
    std::sort(out.begin(), out.end());
}

void KeywordIndex::removeEmptyKeywords()
{
    catSlots_.clear();
    catFilled_ = 0;
    for (auto it = arrays_.begin(); it != arrays_.end();)
        it = it->second.size() == 0 ? arrays_.erase(it) : std::next(it);
}
