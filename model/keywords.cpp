/*
 * Builds the file keyword table from model/keywords.def and serves lookups both ways: a word to
 * its identifier by binary search, an identifier to its name by direct index. The static_asserts
 * prove at compile time what both rely on, a strict order under compareNoCase and identifiers from
 * 1 to maxKeywordId. The constexpr copy in rows is there because constant expressions cannot read
 * fileKeywords, which is only const.
 */
#include "model/keywords.h"

#include <iterator>

namespace {

constexpr int lowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? c - 'A' + 'a' : (unsigned char)c; }

// Compares lower case, so `_` (95) sorts before `Z`, taken as `z` (122). A prefix sorts before the
// longer word.
constexpr int compareNoCase(const char* a, const char* b)
{
    for (;; a++, b++) {
        int ca = lowerAscii(*a), cb = lowerAscii(*b);
        if (ca != cb)
            return ca - cb;
        if (!ca)
            return 0;
    }
}

}   // namespace

const KeywordEntry fileKeywords[fileKeywordCount] = {
#define KEYWORD(id, name) {id, #name},
#include "model/keywords.def"
};

namespace {

constexpr KeywordEntry rows[] = {
#define KEYWORD(id, name) {id, #name},
#include "model/keywords.def"
};
static_assert(std::size(rows) == fileKeywordCount, "the file keyword table has 211 rows");

constexpr bool rowsSorted()
{
    for (int i = 1; i < fileKeywordCount; i++)
        if (compareNoCase(rows[i - 1].name, rows[i].name) >= 0)
            return false;
    return true;
}
static_assert(rowsSorted(), "keywords.def must stay sorted by name without regard to case");

constexpr bool idsInRange()
{
    for (const auto& r : rows)
        if (r.id < 1 || r.id > maxKeywordId)
            return false;
    return true;
}
static_assert(idsInRange(), "keyword identifiers run from 1 to 213");

// The first row's name for every identifier (the writer's choice of `item` over `univar`).
struct NameById {
    // Identifiers without a row, 0 among them, stay null.
    const char* names[maxKeywordId + 1] = {};
    constexpr NameById()
    {
        for (const auto& r : rows)
            if (!names[r.id])
                names[r.id] = r.name;
    }
};
constexpr NameById nameById;

}   // namespace

int compareKeywordNames(const char* a, const char* b) { return compareNoCase(a, b); }

int lookupKeyword(const char* word, const KeywordEntry* table, int count)
{
    if (!word || !table)
        return -6;
    // A count of 0 makes hi -1, so the loop is skipped and the result is -6.
    int lo = 0, hi = count - 1;
    while (lo <= hi) {
        int mid = (lo + hi) / 2;
        int c = compareNoCase(word, table[mid].name);
        if (c == 0)
            return table[mid].id;
        if (c < 0)
            hi = mid - 1;
        else
            lo = mid + 1;
    }
    return -6;
}

int lookupFileKeyword(const char* word) { return lookupKeyword(word, fileKeywords, fileKeywordCount); }

const char* fileKeywordName(int id)
{
    if (id < 0 || id > maxKeywordId)
        return nullptr;
    return nameById.names[id];
}
