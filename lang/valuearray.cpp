/*
 * Keeps named associative arrays for a symbol table, with keys and array names looked up through
 * maps. A call enters through one of the map functions at the end, goes to the table's ArrayTable,
 * from there to the ValueArray of that name, and works on its entries. Each ValueArray holds its
 * values in entries_ and finds them through index_, whose iterators point into entries_, so the
 * two must change together. Writing creates the ArrayTable and the array on demand; reading
 * creates nothing and reports a missing one with false.
 */
#include "lang/valuearray.h"

#include <windows.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "lang/symtab.h"

namespace {

unsigned char lowerChar(unsigned char c)
{
    if (c == 0)
        return 0;
    // CharLowerA takes a single character in place of a pointer when the upper bits are zero. The
    // unsigned type keeps them zero for characters above 127, and 0 itself was answered above
    // because it would be a null pointer.
    return (unsigned char)(UINT_PTR)CharLowerA((LPSTR)(UINT_PTR)c);
}

// A new text value holding a copy of the text; integer 0 and false when out of memory.
bool makeText(const std::string& text, ExprValue& out)
{
    char* copy = static_cast<char*>(std::malloc(text.size() + 1));
    if (!copy) {
        out = makeIntegerValue(0);
        return false;
    }
    std::memcpy(copy, text.c_str(), text.size() + 1);
    out = makeStringValue(copy);
    return true;
}

// The value converted without touching the stored one.
double readAsReal(const ExprValue& value)
{
    if (value.type == EXPR_REAL)
        return value.real;
    if (value.type == EXPR_INTEGER)
        return value.integer;
    // forceDouble converts in place, so it is given a copy; a value that does not become real
    // counts as 0.0.
    ExprValue copy{};
    if (!copyValue(copy, value))
        return 0.0;
    forceDouble(copy);
    return copy.type == EXPR_REAL ? copy.real : 0.0;
}

int32_t readAsInteger(const ExprValue& value)
{
    if (value.type == EXPR_INTEGER)
        return value.integer;
    ExprValue copy{};
    if (!copyValue(copy, value))
        return 0;
    forceInteger(copy);
    return copy.type == EXPR_INTEGER ? copy.integer : 0;
}

// Installed as the symbol table's freeArrays, so that code knowing ArrayTable only by its forward
// declaration can still delete it.
void freeArrayTable(ArrayTable* arrays) { delete arrays; }

}   // namespace

uint32_t hashKeyNoCase(const char* text)
{
    uint32_t h = 0;
    // The sum wraps at 32 bits. "ab" and "AB" both give 97 * 33 + 98 = 3299.
    for (const unsigned char* s = reinterpret_cast<const unsigned char*>(text); *s; s++)
        h = h * 33 + lowerChar(*s);
    return h;
}

bool NoCaseKeyEqual::operator()(const std::string& a, const std::string& b) const
{
    return lstrcmpiA(a.c_str(), b.c_str()) == 0;
}

ValueArray::~ValueArray() { clear(); }

bool ValueArray::set(const char* key, const ExprValue& value)
{
    std::string name(key ? key : "");
    auto found = index_.find(name);
    // Integer 0 is what get reports for an absent key, so storing it removes the entry instead. A
    // real 0.0 or a text is stored like any other value.
    if (value.type == EXPR_INTEGER && value.integer == 0) {
        if (found != index_.end()) {
            // Taken out before index_.erase, which invalidates found.
            auto entry = found->second;
            freeValue(entry->value);
            index_.erase(found);
            entries_.erase(entry);
        }
        return true;
    }
    // Copied before the old value is freed, so a failed copy leaves the entry unchanged and value
    // may refer to the stored one.
    ExprValue copy{};
    if (!copyValue(copy, value))
        return false;
    if (found != index_.end()) {
        // The key keeps its spelling and its place; only the value changes.
        freeValue(found->second->value);
        found->second->value = copy;
        return true;
    }
    try {
        entries_.push_back(Entry{name, copy});
    } catch (const std::bad_alloc&) {
        freeValue(copy);
        return false;
    }
    // An entry without its index record could not be found or removed by key, so a failure here
    // takes the entry back out.
    try {
        index_.emplace(name, std::prev(entries_.end()));
    } catch (const std::bad_alloc&) {
        freeValue(entries_.back().value);
        entries_.pop_back();
        return false;
    }
    return true;
}

bool ValueArray::get(const char* key, ExprValue& out) const
{
    auto found = index_.find(std::string(key ? key : ""));
    if (found == index_.end()) {
        out = makeIntegerValue(0);
        return false;
    }
    return copyValue(out, found->second->value) != 0;
}

// The sign turns one comparison into both searches: with -1 a smaller value gives a positive
// product and takes over. The strict test keeps the earliest of equal values.
bool ValueArray::extreme(int sign, ExprValue& out) const
{
    if (entries_.empty()) {
        out = makeIntegerValue(0);
        return false;
    }
    const ExprValue* best = &entries_.front().value;
    for (const Entry& e : entries_) {
        if (compareValues(e.value, *best) * sign > 0)
            best = &e.value;
    }
    return copyValue(out, *best) != 0;
}

bool ValueArray::minValue(ExprValue& out) const { return extreme(-1, out); }
bool ValueArray::maxValue(ExprValue& out) const { return extreme(1, out); }

bool ValueArray::sum(ExprValue& out) const
{
    // Whether the sum is real is decided over all values first, so that the result does
    // not depend on the order the entries are visited in.
    bool real = std::any_of(entries_.begin(), entries_.end(), [](const Entry& e) { return e.value.type == EXPR_REAL; });
    if (real) {
        double total = 0.0;
        for (const Entry& e : entries_)
            total += readAsReal(e.value);
        out = makeRealValue(total);
    } else {
        // Added in 64 bits and limited only at the end, so 2147483647, 1 and -5 give 2147483643,
        // while 2147483647 and 1 give 2147483647. An array without entries sums to integer 0 and
        // still returns true.
        int64_t total = 0;
        for (const Entry& e : entries_)
            total += readAsInteger(e.value);
        out = makeIntegerValue((int32_t)std::clamp<int64_t>(total, INT_MIN, INT_MAX));
    }
    return true;
}

void ValueArray::count(ExprValue& out) const { out = makeIntegerValue((int32_t)entries_.size()); }

bool ValueArray::joinSortedKeys(const char* separator, ExprValue& out) const
{
    // Pointers to the keys are sorted, which leaves entries_ in its own order. Keys "b", "A" and
    // "c" with separator ", " give "A, b, c"; a null separator joins them directly.
    std::vector<const std::string*> keys;
    keys.reserve(entries_.size());
    for (const Entry& e : entries_)
        keys.push_back(&e.key);
    std::stable_sort(keys.begin(), keys.end(),
                     [](const std::string* a, const std::string* b) { return lstrcmpiA(a->c_str(), b->c_str()) < 0; });
    std::string joined;
    for (size_t i = 0; i < keys.size(); i++) {
        if (i > 0 && separator)
            joined += separator;
        joined += *keys[i];
    }
    return makeText(joined, out);
}

void ValueArray::clear()
{
    // The values are freed while the entries still exist; the index goes before the entries its
    // iterators point to.
    for (Entry& e : entries_)
        freeValue(e.value);
    index_.clear();
    entries_.clear();
}

// The pointer is borrowed: maps keeps ownership. A null name means the empty name.
ValueArray* ArrayTable::find(const char* name) const
{
    auto found = maps.find(std::string(name ? name : ""));
    return found == maps.end() ? nullptr : found->second.get();
}

bool ArrayTable::put(const char* name, const char* key, const ExprValue& value)
{
    ValueArray* map = find(name);
    if (!map) {
        try {
            auto made = std::make_unique<ValueArray>();
            // The raw pointer stays good after the move, since only ownership passes to maps. The
            // array is created even when the value is integer 0 and nothing gets stored in it.
            map = made.get();
            maps.emplace(std::string(name ? name : ""), std::move(made));
        } catch (const std::bad_alloc&) {
            return false;
        }
    }
    return map->set(key, value);
}

bool ArrayTable::get(const char* name, const char* key, ExprValue& out) const
{
    ValueArray* map = find(name);
    if (!map) {
        out = makeIntegerValue(0);
        return false;
    }
    return map->get(key, out);
}

bool ArrayTable::minValue(const char* name, ExprValue& out) const
{
    ValueArray* map = find(name);
    if (!map) {
        out = makeIntegerValue(0);
        return false;
    }
    return map->minValue(out);
}

bool ArrayTable::maxValue(const char* name, ExprValue& out) const
{
    ValueArray* map = find(name);
    if (!map) {
        out = makeIntegerValue(0);
        return false;
    }
    return map->maxValue(out);
}

bool ArrayTable::sum(const char* name, ExprValue& out) const
{
    ValueArray* map = find(name);
    if (!map) {
        out = makeIntegerValue(0);
        return false;
    }
    return map->sum(out);
}

// The result tells a missing array (false) from an empty one (true), although both give 0.
bool ArrayTable::count(const char* name, ExprValue& out) const
{
    ValueArray* map = find(name);
    if (!map) {
        out = makeIntegerValue(0);
        return false;
    }
    map->count(out);
    return true;
}

bool ArrayTable::join(const char* name, const char* separator, ExprValue& out) const
{
    ValueArray* map = find(name);
    if (!map) {
        // A missing array gives an empty text rather than integer 0, so the caller gets the same
        // type as from an array without keys.
        makeText("", out);
        return false;
    }
    return map->joinSortedKeys(separator, out);
}

void ArrayTable::clear(const char* name)
{
    // Only the entries go; the array stays known under its name, and count then returns true with
    // 0.
    if (ValueArray* map = find(name))
        map->clear();
}

bool putMapValue(SymbolTable* table, const char* name, const char* key, const ExprValue& value)
{
    if (!table)
        return false;
    if (!table->arrayTable) {
        table->arrayTable = new (std::nothrow) ArrayTable;
        if (!table->arrayTable)
            return false;
        // Set together with arrayTable, because the symbol table frees the arrays through this
        // pointer.
        table->freeArrays = freeArrayTable;
    }
    return table->arrayTable->put(name, key, value);
}

bool getMapValue(SymbolTable* table, const char* name, const char* key, ExprValue& out)
{
    // No ArrayTable means that nothing has been written yet, which reads like a missing array.
    if (!table || !table->arrayTable) {
        out = makeIntegerValue(0);
        return false;
    }
    return table->arrayTable->get(name, key, out);
}

bool getMapMin(SymbolTable* table, const char* name, ExprValue& out)
{
    if (!table || !table->arrayTable) {
        out = makeIntegerValue(0);
        return false;
    }
    return table->arrayTable->minValue(name, out);
}

bool getMapMax(SymbolTable* table, const char* name, ExprValue& out)
{
    if (!table || !table->arrayTable) {
        out = makeIntegerValue(0);
        return false;
    }
    return table->arrayTable->maxValue(name, out);
}

bool getMapSum(SymbolTable* table, const char* name, ExprValue& out)
{
    if (!table || !table->arrayTable) {
        out = makeIntegerValue(0);
        return false;
    }
    return table->arrayTable->sum(name, out);
}

bool getMapCount(SymbolTable* table, const char* name, ExprValue& out)
{
    if (!table || !table->arrayTable) {
        out = makeIntegerValue(0);
        return false;
    }
    return table->arrayTable->count(name, out);
}

bool listMapKeys(SymbolTable* table, const char* name, const char* separator, ExprValue& out)
{
    if (!table || !table->arrayTable) {
        makeText("", out);
        return false;
    }
    return table->arrayTable->join(name, separator, out);
}

void clearMapValues(SymbolTable* table, const char* name)
{
    if (table && table->arrayTable)
        table->arrayTable->clear(name);
}
