#include "model/keywordindex.h"

#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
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
            }
        }
        usable_ = simpleCount > 0 && probesAgree();
    }

    // Makes the key of text when every character is simple; false otherwise.
    bool make(const char* text, std::string& key) const { return usable_ && build(text, key); }

private:
    bool build(const char* text, std::string& key) const
    {
        size_t length = 0;
        for (const char* p = text; *p; p++, length++)
            if ((unsigned char)*p >= 128 || !simple_[(unsigned char)*p])
                return false;
        key.resize(length * 2 + (size_t)tailSize_);
        char* out = key.data();
        for (const char* p = text; *p; p++) {
            *out++ = (char)weights_[(unsigned char)*p][0];
            *out++ = (char)weights_[(unsigned char)*p][1];
        }
        memcpy(out, tail_, (size_t)tailSize_);
        return true;
    }

    bool agrees(const std::string& text, std::string& mine) const
    {
        char theirs[128];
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

    bool usable_ = false;
    bool simple_[128] = {};
    unsigned char weights_[128][2] = {};
    unsigned char tail_[16] = {};
    int tailSize_ = 0;
};

const SimpleKeyTable& simpleKeyTable()
{
    static const SimpleKeyTable table;
    return table;
}

}  // namespace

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

const std::string& KeywordIndex::keyOf(const Item* item)
{
    // A key is a function of the name's text alone, so a record whose name (or item)
    // changed is simply made again.
    SortKey& k = keys_[item];
    const char* name = nameOf(item);
    if (!k.made || k.name != name) {
        k.name = name;
        nameSortKey(name, k.key);
        k.made = true;
    }
    return k.key;
}

int KeywordIndex::compareNames(const Item* a, const Item* b)
{
    const std::string& ka = keyOf(a);
    const std::string& kb = keyOf(b);
    return ka.compare(kb) < 0 ? -1 : ka == kb ? 0 : 1;
}

void KeywordIndex::insertSorted(KeywordArray& a, Item* item, const std::string& key)
{
    std::vector<Item*>& array = a.items;
    // Data sheets list their items in name order: an item after the last one is
    // appended with one comparison.
    bool appended = array.empty();
    if (!appended && array.back() != item) {
        const Item* back = array.back();
        const std::string& backKey =
            a.last == back && a.lastName == nameOf(back) ? a.lastKey : keyOf(back);
        appended = key.compare(backKey) > 0;
    }
    if (appended) {
        array.push_back(item);
    } else {
        auto compare = [&](const Item* other) {
            int c = key.compare(keyOf(other));
            return c < 0 ? -1 : c > 0 ? 1 : 0;
        };
        // The items of a data sheet come in name order, each after the one added before
        // it: the search starts after that one, taking steps that double, and halves
        // the span it ends in. Equal names are scanned both ways for the item itself,
        // and a new item goes after the run of equal names.
        int low = 0, high = (int)array.size() - 1;
        if (a.hint >= 0 && a.hint < (int)array.size() && array[a.hint] == a.hintItem && a.hintItem != item &&
            compare(a.hintItem) > 0) {
            low = a.hint + 1;
            for (int step = 1; low + step - 1 <= high; step *= 2) {
                int probe = low + step - 1;
                if (array[probe] == item)
                    return;
                int c = compare(array[probe]);
                if (c <= 0) {
                    high = c < 0 ? probe - 1 : probe;  // an equal name is met by the halving
                    break;
                }
                low = probe + 1;
            }
        }
        while (low <= high) {
            int mid = (low + high) / 2;
            if (array[mid] == item)
                return;
            int c = compare(array[mid]);
            if (c == 0) {
                for (int i = mid - 1; i >= 0 && compare(array[i]) == 0; i--)
                    if (array[i] == item)
                        return;
                int i = mid;
                for (; i < (int)array.size() && compare(array[i]) == 0; i++)
                    if (array[i] == item)
                        return;
                low = i;
                break;
            }
            if (c < 0)
                high = mid - 1;
            else
                low = mid + 1;
        }
        array.insert(array.begin() + low, item);
        a.hint = low;
        a.hintItem = item;
    }
    if (array.back() == item) {
        a.last = item;
        a.lastName = nameOf(item);
        a.lastKey = key;
    }
}

void KeywordIndex::removeFrom(std::vector<Item*>& array, Item* item)
{
    // The item stands in the run of its name; a linear search covers a renamed item.
    auto first = std::lower_bound(array.begin(), array.end(), item,
                                  [this](const Item* a, const Item* b) { return compareNames(a, b) < 0; });
    for (auto it = first; it != array.end() && compareNames(*it, item) == 0; ++it)
        if (*it == item) {
            array.erase(it);
            return;
        }
    auto it = std::find(array.begin(), array.end(), item);
    if (it != array.end())
        array.erase(it);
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
    std::vector<std::string> keys;
    itemKeywords(item, keys);
    if (keys.empty())
        return;
    // Kept for the searches that later items of other data sheets make among these.
    SortKey& k = keys_[item];
    if (!k.made || k.name != nameOf(item)) {
        k.name = nameOf(item);
        nameSortKey(k.name.c_str(), k.key);
        k.made = true;
    }
    for (std::string& key : keys)
        insertSorted(arrays_[std::move(key)], item, k.key);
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
    std::vector<std::string> keys;
    itemKeywords(item, keys);
    for (const std::string& key : keys) {
        auto it = arrays_.find(key);
        if (it != arrays_.end())
            removeFrom(it->second.items, item);
    }
    keys_.erase(item);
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

}  // namespace

void KeywordIndex::removeItems(const std::vector<Item*>& items)
{
    std::vector<Item*> plain;
    for (Item* item : items)
        if (item)
            collectPlainItems(item, plain);
    std::unordered_map<std::string, std::vector<const Item*>> byKey;
    std::vector<std::string> keys;
    for (Item* item : plain) {
        itemKeywords(item, keys);
        for (std::string& key : keys)
            byKey[std::move(key)].push_back(item);
    }
    for (auto& k : byKey) {
        auto it = arrays_.find(k.first);
        if (it == arrays_.end())
            continue;
        std::vector<Item*>& array = it->second.items;
        // The array's items are looked at once each: most are told apart from the ones
        // that go by a bit of their address, the rest found in the sorted addresses.
        std::vector<const Item*>& gone = k.second;
        std::sort(gone.begin(), gone.end());
        std::vector<unsigned> bits(256);
        auto bit = [](const Item* i) { return (unsigned)(((uintptr_t)i >> 4) * 2654435761u) >> 19; };
        for (const Item* i : gone)
            bits[bit(i) >> 5] |= 1u << (bit(i) & 31);
        array.erase(std::remove_if(array.begin(), array.end(),
                                   [&](Item* i) {
                                       return (bits[bit(i) >> 5] & (1u << (bit(i) & 31))) &&
                                              std::binary_search(gone.begin(), gone.end(), i);
                                   }),
                    array.end());
    }
    for (Item* item : plain)
        keys_.erase(item);
}

bool KeywordIndex::findItems(const char* keyword, KeywordIterator& iterator) const
{
    auto it = arrays_.find(lowered(keyword));
    if (it == arrays_.end())
        return false;
    iterator.array = &it->second.items;
    iterator.index = 0;
    return !it->second.items.empty();
}

bool KeywordIndex::nextItem(KeywordIterator& iterator, Item** item)
{
    if (!iterator.array || iterator.index < 0 || iterator.index >= (int)iterator.array->size())
        return false;
    *item = (*iterator.array)[iterator.index++];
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
    for (auto it = arrays_.begin(); it != arrays_.end();)
        it = it->second.items.empty() ? arrays_.erase(it) : std::next(it);
}
