/*
 * Reads idata blocks into per-category tables of records and answers queries on them. Data flows
 * from readItemData through getTable and addEntry into a record, whose keys, values and
 * requirement are stored as indexes from internItemDataString. Queries go the other way:
 * findItemDataString turns the wanted texts into indexes, the records are scanned by comparing
 * integers, and atomText turns the hits back into text. The interned table is shared by all maps
 * and does not shrink when records go, so clearItemDataAtoms may run only when no record is left.
 */
#include "model/itemdata.h"

#include <climits>
#include <cstdlib>
#include <cstring>
#include <new>
#include <unordered_map>

#include "lang/exprvalue.h"
#include "lang/symtab.h"
#include "model/gamesystem.h"
#include "model/keywords.h"
#include "model/tokenfile.h"
#include "services/messages.h"
#include "services/numformat.h"

namespace {

// Lower case of every code-page character, as the platform lowers them.
const unsigned char* lowerTable()
{
    // Filled at the first call and then left alone: the hashes stored in the string index were
    // computed through it, so a later change would make interned texts impossible to find.
    static unsigned char table[256];
    static bool made = false;
    if (!made) {
        for (int i = 0; i < 256; i++)
            table[i] = (unsigned char)i;
        // Starts at 1 because byte 0 already maps to itself from the loop above.
        CharLowerBuffA(reinterpret_cast<char*>(table + 1), 255);
        made = true;
    }
    return table;
}

// Hashes the lowered bytes, through the same table NoCaseEqual uses. "Sword" and "SWORD" must hash
// alike, or the map would look in different buckets and intern both.
struct NoCaseHash {
    size_t operator()(const std::string& s) const
    {
        const unsigned char* lower = lowerTable();
        size_t h = 2166136261u;
        for (unsigned char c : s)
            h = (h ^ lower[c]) * 16777619u;
        return h;
    }
};

struct NoCaseEqual {
    bool operator()(const std::string& a, const std::string& b) const
    {
        // Lowering works byte for byte and keeps the length, so texts of different sizes cannot be
        // equal.
        if (a.size() != b.size())
            return false;
        const unsigned char* lower = lowerTable();
        for (size_t i = 0; i < a.size(); i++)
            if (lower[(unsigned char)a[i]] != lower[(unsigned char)b[i]])
                return false;
        return true;
    }
};

// Two views of the same strings: `texts[i]` is the text of index i, and `indexes` maps that text
// back to i. Both must be changed together.
struct AtomTable {
    std::unordered_map<std::string, int, NoCaseHash, NoCaseEqual> indexes;
    std::vector<std::string> texts;
};

// A static inside the function is built at the first call, so interning does not depend on the
// order in which other global objects are constructed.
AtomTable& atoms()
{
    static AtomTable table;
    return table;
}

}   // namespace

// Interned strings ------------------------------------------------------------------------

int internItemDataString(const char* text)
{
    // Null and the empty text share one index, here and in findItemDataString.
    if (!text)
        text = "";
    AtomTable& table = atoms();
    std::string key(text);
    auto it = table.indexes.find(key);
    if (it != table.indexes.end())
        return it->second;
    if (table.texts.size() >= (size_t)INT_MAX)
        throw std::bad_alloc();
    // The new index is the position the text is about to take, so indexes run from 0 without gaps
    // and stay valid because single texts are never removed.
    int index = (int)table.texts.size();
    table.texts.push_back(key);
    try {
        table.indexes.emplace(std::move(key), index);
    } catch (...) {
        // Without this a failed insertion would leave a text that no lookup finds, and the next
        // attempt would append it a second time.
        table.texts.pop_back();
        throw;
    }
    return index;
}

int findItemDataString(const char* text)
{
    AtomTable& table = atoms();
    auto it = table.indexes.find(std::string(text ? text : ""));
    return it == table.indexes.end() ? -1 : it->second;
}

bool getItemDataString(int index, std::string& text)
{
    AtomTable& table = atoms();
    if (index < 0 || (size_t)index >= table.texts.size())
        return false;
    text = table.texts[(size_t)index];
    return true;
}

int itemDataStringCount() { return (int)atoms().texts.size(); }

void clearItemDataAtoms()
{
    AtomTable& table = atoms();
    // Numbering starts again at 0 afterwards, so an index kept from before would name a different
    // text or none.
    table.indexes = {};
    table.texts = {};
}

namespace {

// The text of an index, or an empty one when the index is out of range. The reference points into
// the table's vector: use or copy it before the next text is interned, which may move the strings.
const std::string& atomText(int index)
{
    static const std::string empty;
    AtomTable& table = atoms();
    return index >= 0 && (size_t)index < table.texts.size() ? table.texts[(size_t)index] : empty;
}

bool isArrayVariable(const Variable* v) { return v && v->kind == VAR_ARRAY; }

}   // namespace

bool setItemDataElement(Variable* array, int index, const std::string& text)
{
    ExprValue value{};
    const char* t = text.c_str();
    if (isNumberText(t)) {
        if (isIntegerText(t)) {
            // strtoll stops at the limits of long long, and the two tests below then narrow to the
            // int range: "99999999999" becomes 2147483647 instead of wrapping round.
            long long n = strtoll(t, nullptr, 10);
            if (n > INT_MAX)
                n = INT_MAX;
            if (n < INT_MIN)
                n = INT_MIN;
            value = makeIntegerValue((int32_t)n);
        } else {
            value = makeRealValue(parseFractionNumber(t));
        }
    } else {
        char* copy = strdup(t);
        if (!copy) {
            showOutOfMemory();
            return false;
        }
        value = makeStringValue(copy);
    }
    if (!setArrayVariableElement(array, index, value)) {
        // A stored value belongs to the array; only one the array did not take is freed here,
        // which releases the duplicated text.
        freeValue(value);
        return false;
    }
    return true;
}

// Records -------------------------------------------------------------------------------

bool ItemDataEntry::addPair(const char* key, const char* value)
{
    // The pair is appended last, so a failure leaves the record as it was. Texts interned before
    // the failure simply stay in the shared table.
    try {
        ItemDataPair pair;
        pair.value = internItemDataString(value);
        pair.key = internItemDataString(key);
        pairs_.push_back(pair);
        return true;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

int ItemDataEntry::valueIndexOf(int keyIndex) const
{
    // Lets callers pass the result of findItemDataString straight in: a key that was never
    // interned cannot occur in a record.
    if (keyIndex < 0)
        return -1;
    for (const ItemDataPair& p : pairs_)
        if (p.key == keyIndex)
            return p.value;
    return -1;
}

// Leaves `value` untouched when the key is missing. A key stored with an empty value still counts
// as found.
bool ItemDataEntry::getValue(const char* key, std::string& value) const
{
    int v = valueIndexOf(findItemDataString(key));
    if (v < 0)
        return false;
    value = atomText(v);
    return true;
}

bool ItemDataEntry::hasKey(const char* key) const { return valueIndexOf(findItemDataString(key)) >= 0; }

// A later non-empty text replaces an earlier requirement; an empty or null one leaves it standing.
// When memory runs out this is reported here and the old requirement stays, so callers get no sign
// of it.
void ItemDataEntry::setPrereq(const char* text)
{
    if (text && *text) {
        try {
            prereq_ = internItemDataString(text);
        } catch (const std::bad_alloc&) {
            showOutOfMemory();
        }
    }
}

bool ItemDataEntry::getPrereq(std::string& text) const
{
    if (prereq_ < 0)
        return false;
    text = atomText(prereq_);
    return true;
}

ItemDataTable::~ItemDataTable()
{
    for (ItemDataEntry* e : entries_)
        delete e;
}

ItemDataEntry* ItemDataTable::addEntry(int dataSheetId, const char* prereq)
{
    auto* entry = new (std::nothrow) ItemDataEntry(dataSheetId);
    if (!entry)
        return nullptr;
    try {
        entries_.push_back(entry);
    } catch (const std::bad_alloc&) {
        // The table does not own the record until it is in the vector, so it must be deleted here.
        delete entry;
        return nullptr;
    }
    entry->setPrereq(prereq);
    return entry;
}

bool ItemDataTable::joinPrereqs(std::string& out) const
{
    out.clear();
    for (const ItemDataEntry* e : entries_) {
        if (e->prereq_ < 0)
            continue;
        // setPrereq stores no empty text, so `out` is empty only before the first requirement:
        // "A", none, "B" gives "A|B".
        if (!out.empty())
            out += '|';
        out += atomText(e->prereq_);
    }
    return !out.empty();
}

// Compares indexes rather than strings, so a text missing from the interned table ends the search
// at once. Only a record's first pair with the key counts: a record with color=red and then
// color=blue is found by "red" but not by "blue".
ItemDataEntry* ItemDataTable::findEntry(const char* key, const char* text) const
{
    int keyIndex = findItemDataString(key);
    if (keyIndex < 0)
        return nullptr;
    // Texts equal without regard to case share one index.
    int textIndex = findItemDataString(text);
    if (textIndex < 0)
        return nullptr;
    for (ItemDataEntry* e : entries_)
        if (e->valueIndexOf(keyIndex) == textIndex)
            return e;
    return nullptr;
}

bool ItemDataTable::getValues(const char* key, Variable* array) const
{
    if (!isArrayVariable(array))
        return false;
    int keyIndex = findItemDataString(key);
    std::vector<int> values;
    if (keyIndex >= 0)
        for (const ItemDataEntry* e : entries_) {
            int v = e->valueIndexOf(keyIndex);
            if (v >= 0)
                values.push_back(v);
        }
    // Emptied even when no record has the key, so old elements never pass for results. A failure
    // after this point leaves the array partly filled.
    clearArrayVariable(array);
    if (values.empty())
        return true;
    if (!sizeArrayVariable(array, (int)values.size()))
        return false;
    for (size_t i = 0; i < values.size(); i++)
        if (!setItemDataElement(array, (int)i, atomText(values[i])))
            return false;
    return true;
}

// Empty values are skipped together with their separator: "a", "", "b" with ", " gives "a, b". A
// null separator joins the values directly.
bool ItemDataTable::joinValues(const char* key, const char* separator, std::string& out) const
{
    out.clear();
    int keyIndex = findItemDataString(key);
    if (keyIndex < 0)
        return true;
    for (const ItemDataEntry* e : entries_) {
        int v = e->valueIndexOf(keyIndex);
        if (v < 0 || atomText(v).empty())
            continue;
        if (!out.empty() && separator)
            out += separator;
        out += atomText(v);
    }
    return true;
}

// Only the first record that matches is asked: if it lacks key B the result is false, even when a
// later match has it.
bool ItemDataTable::lookupValue(const char* keyA, const char* text, const char* keyB, std::string& out) const
{
    const ItemDataEntry* e = findEntry(keyA, text);
    return e && e->getValue(keyB, out);
}

bool ItemDataTable::getValuePairs(const char* keyA, Variable* arrayA, const char* keyB, Variable* arrayB) const
{
    if (!isArrayVariable(arrayA) || !isArrayVariable(arrayB))
        return false;
    int a = findItemDataString(keyA), b = findItemDataString(keyB);
    // The first pass counts because both arrays are sized before they are filled. The second pass
    // repeats the same test, so `n` ends at `count`.
    int count = 0;
    if (a >= 0 && b >= 0)
        for (const ItemDataEntry* e : entries_)
            if (e->valueIndexOf(a) >= 0 && e->valueIndexOf(b) >= 0)
                count++;
    clearArrayVariable(arrayA);
    clearArrayVariable(arrayB);
    if (count == 0)
        return true;
    if (!sizeArrayVariable(arrayA, count) || !sizeArrayVariable(arrayB, count))
        return false;
    int n = 0;
    for (const ItemDataEntry* e : entries_) {
        int va = e->valueIndexOf(a), vb = e->valueIndexOf(b);
        if (va < 0 || vb < 0)
            continue;
        if (!setItemDataElement(arrayA, n, atomText(va)) || !setItemDataElement(arrayB, n, atomText(vb)))
            return false;
        // Advances only for records having both keys, which keeps the arrays aligned: with records
        // having both, only A, both, the third record fills element 1.
        n++;
    }
    return true;
}

void ItemDataTable::removeEntriesOf(int dataSheetId)
{
    // Closes the gaps in place and keeps the order. `kept` never passes the entry being read, so
    // nothing unread is overwritten: with ids 1, 2, 1, 3, removing 1 leaves 2 and 3 in front and
    // `kept` at 2.
    size_t kept = 0;
    for (ItemDataEntry* e : entries_) {
        if (e->dataSheetId() == dataSheetId)
            delete e;
        else
            entries_[kept++] = e;
    }
    // Cuts off the tail, which still holds pointers that were moved forward or deleted.
    entries_.resize(kept);
}

bool ItemDataTable::hasPrereqs() const
{
    for (const ItemDataEntry* e : entries_)
        if (e->prereq_ >= 0)
            return true;
    return false;
}

ItemDataMap::~ItemDataMap() { clear(); }

ItemDataTable* ItemDataMap::getTable(const char* name)
{
    std::string key(name ? name : "");
    auto it = tables_.find(key);
    if (it != tables_.end())
        return it->second;
    auto* table = new (std::nothrow) ItemDataTable();
    if (!table)
        return nullptr;
    try {
        tables_.emplace(std::move(key), table);
    } catch (const std::bad_alloc&) {
        // The map did not take the table, so nothing else would free it.
        delete table;
        return nullptr;
    }
    return table;
}

ItemDataTable* ItemDataMap::findTable(const char* name) const
{
    auto it = tables_.find(std::string(name ? name : ""));
    return it == tables_.end() ? nullptr : it->second;
}

bool ItemDataMap::getTableNames(Variable* array) const
{
    if (!isArrayVariable(array))
        return false;
    clearArrayVariable(array);
    if (tables_.empty())
        return true;
    if (!sizeArrayVariable(array, (int)tables_.size()))
        return false;
    int n = 0;
    // Names go through the same conversion as values, so a table named "12" yields an integer
    // element.
    for (const auto& t : tables_)
        if (!setItemDataElement(array, n++, t.first))
            return false;
    return true;
}

bool ItemDataMap::lookupValue(const char* table, const char* keyA, const char* text, const char* keyB,
                              std::string& out) const
{
    const ItemDataTable* t = findTable(table);
    return t && t->lookupValue(keyA, text, keyB, out);
}

bool ItemDataMap::getValues(const char* table, const char* key, Variable* array) const
{
    const ItemDataTable* t = findTable(table);
    return t && t->getValues(key, array);
}

// Without such a table `out` keeps its old content; with one it is cleared first, even if the key
// is unknown.
bool ItemDataMap::joinValues(const char* table, const char* key, const char* separator, std::string& out) const
{
    const ItemDataTable* t = findTable(table);
    return t && t->joinValues(key, separator, out);
}

bool ItemDataMap::getValuePairs(const char* table, const char* keyA, Variable* arrayA, const char* keyB,
                                Variable* arrayB) const
{
    const ItemDataTable* t = findTable(table);
    return t && t->getValuePairs(keyA, arrayA, keyB, arrayB);
}

bool ItemDataMap::hasPrereqs(const char* table) const
{
    const ItemDataTable* t = findTable(table);
    return t && t->hasPrereqs();
}

// The count matters because getTable creates tables empty, so one may exist without records.
// Records without a requirement count too; hasPrereqs tests for the requirement itself.
bool ItemDataMap::hasLiveRecord(const char* tableName) const
{
    const ItemDataTable* t = findTable(tableName);
    return t && t->entryCount() > 0;
}

void ItemDataMap::removeDataSheet(int dataSheetId)
{
    for (auto it = tables_.begin(); it != tables_.end();) {
        it->second->removeEntriesOf(dataSheetId);
        if (it->second->entryCount() == 0) {
            // The table is deleted before its map node goes, as the node holds the only pointer to
            // it. Going on from erase's result keeps the loop off the removed node.
            delete it->second;
            it = tables_.erase(it);
        } else {
            ++it;
        }
    }
}

void ItemDataMap::clear()
{
    for (auto& t : tables_)
        delete t.second;
    tables_.clear();
}

// Reading ---------------------------------------------------------------------------------

namespace {

// A string token; 0 or the token layer's code.
int readString(Sheet* sheet, std::string& out)
{
    // Starts null so that the free below is harmless when the read fails before setting it. `out`
    // changes only on success.
    char* text = nullptr;
    int r = readSheetText(sheet, &text);
    if (!r)
        out = text;
    free(text);
    return r;
}

}   // namespace

int readItemData(Sheet* sheet, int* keyword, char* buffer, int capacity, SheetList*, Category* category,
                 int dataSheetId)
{
    std::string tableName;
    // Code -8 ends the read without a message, here and at each later read of the block; other
    // failures are reported.
    if (int r = readString(sheet, tableName)) {
        if (r != -8)
            showMessage("%s", "Unable to read idata.");
        return 0;
    }
    // Without a category the block is read into a map of its own and dropped.
    ItemDataMap dropped;
    // Its destructor frees the tables at whichever return is taken.
    ItemDataMap* map = &dropped;
    if (category) {
        if (!category->itemData)
            category->itemData = new (std::nothrow) ItemDataMap();
        if (!category->itemData) {
            showOutOfMemory();
            return 0;
        }
        map = category->itemData;
    }
    // A second block of the same name continues the same table, so records from several data
    // sheets can stand side by side, told apart by `dataSheetId`.
    ItemDataTable* table = map->getTable(tableName.c_str());
    if (!table) {
        showOutOfMemory();
        return 0;
    }
    std::string value;
    for (;;) {
        buffer[0] = 0;
        int kw = readSheetKeyword(sheet, buffer, capacity);
        if (kw == KW_end) {
            buffer[0] = 0;
            *keyword = readSheetKeyword(sheet, buffer, capacity);
            // Success even if the input ends right after the block: the caller finds that code in
            // `*keyword`.
            return 1;
        }
        if (kw == -8)
            return 0;
        if (kw == -1) {
            showMessage("Missing end in idata for %s", tableName.c_str());
            return 0;
        }
        if (kw != KW_entry) {
            showMessage("Unrecognized keyword in idata: %s", sheetTokenText(kw, buffer));
            return 0;
        }
        // The record joins the table before its contents are read. After an error the category
        // keeps what was read so far, including this record; removeDataSheet with the same id
        // takes it out.
        ItemDataEntry* entry = table->addEntry(dataSheetId, nullptr);
        if (!entry) {
            showOutOfMemory();
            return 0;
        }
        for (;;) {
            buffer[0] = 0;
            int k = readSheetKeyword(sheet, buffer, capacity);
            if (k == KW_end)
                break;
            if (k == -8)
                return 0;
            if (k == -1) {
                showMessage("Missing end in idata for %s", tableName.c_str());
                return 0;
            }
            // Inside a record only `end` and `prereq` are special. Any other token, even one the
            // sheet language knows as a keyword such as `entry`, is turned back into its text and
            // used as a key.
            std::string key = sheetTokenText(k, buffer);
            int r = readString(sheet, value);
            if (r) {
                if (r == -8)
                    return 0;
                if (r == -1)
                    showMessage("Missing end in idata for %s", tableName.c_str());
                else
                    showMessage("%s", "Unable to read idata.");
                return 0;
            }
            // A requirement is kept apart from the pairs, so looking up "prereq" as a key does not
            // find it.
            if (k == KW_prereq) {
                entry->setPrereq(value.c_str());
            } else if (!entry->addPair(key.c_str(), value.c_str())) {
                showOutOfMemory();
                return 0;
            }
        }
    }
}
