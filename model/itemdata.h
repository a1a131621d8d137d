// The item attributes of a category: free-form tables of records read from the idata
// blocks of data sheets. Each record is a list of key/value texts and may carry a
// requirement text; expressions query the tables by name and key, requirement checks
// read their requirement texts. The category owns its map, made by the first idata
// block.
//
// The same keys and values recur in thousands of records, so every text of the store is
// held once in a program-wide table of interned strings (compared without regard to
// case; the spelling met first is kept) and records hold 32-bit indexes into it.
#pragma once
#include <map>
#include <string>
#include <vector>

#include <windows.h>

struct Sheet;
struct SheetList;
struct Category;
struct Variable;

// Interned strings ------------------------------------------------------------------------

// The index of the text, appending it when new.
int internItemDataString(const char* text);
// The index of a text already interned (without regard to case), or -1; adds nothing.
int findItemDataString(const char* text);
// True and the text of the index; false when the index is not below the table's size.
bool getItemDataString(int index, std::string& text);
// The number of interned texts.
int itemDataStringCount();
// Empties the table. Only after every record is gone: all data sheets unloaded, or exit.
void clearItemDataAtoms();

// Records -------------------------------------------------------------------------------

struct ItemDataPair {
    int key = -1;     // interned index
    int value = -1;   // interned index
};

class ItemDataEntry {
public:
    explicit ItemDataEntry(int dataSheetId) : dataSheetId_(dataSheetId) {}

    // Interns the value, then the key, and appends the pair. False when out of memory.
    bool addPair(const char* key, const char* value);
    // The value of the first pair with that key.
    bool getValue(const char* key, std::string& value) const;
    bool hasKey(const char* key) const;
    // A non-empty text becomes the requirement.
    void setPrereq(const char* text);
    // False when the record has no requirement.
    bool getPrereq(std::string& text) const;
    int dataSheetId() const { return dataSheetId_; }
    const std::vector<ItemDataPair>& pairs() const { return pairs_; }

private:
    // The interned value index of the first pair with the key index, or -1.
    int valueIndexOf(int keyIndex) const;
    friend class ItemDataTable;

    int prereq_ = -1;
    int dataSheetId_;
    std::vector<ItemDataPair> pairs_;
};

// The records of one table, in the order read; owns them.
class ItemDataTable {
public:
    ItemDataTable() = default;
    ~ItemDataTable();
    ItemDataTable(const ItemDataTable&) = delete;
    ItemDataTable& operator=(const ItemDataTable&) = delete;

    // A new record appended (its requirement set when the text is not empty); null when
    // out of memory.
    ItemDataEntry* addEntry(int dataSheetId, const char* prereq);
    // The requirements of all records that have one, in order, joined with "|"; true
    // when the result is not empty.
    bool joinPrereqs(std::string& out) const;
    // The first record whose value for the key equals the text without regard to case.
    ItemDataEntry* findEntry(const char* key, const char* text) const;
    // Empties the array and gives it one element per record that has the key, in
    // record order, converted (see below). False when the variable is no array or
    // memory runs out.
    bool getValues(const char* key, Variable* array) const;
    // The non-empty values of the key, in order, joined with the separator. Always true.
    bool joinValues(const char* key, const char* separator, std::string& out) const;
    // The value of key B in the record findEntry gives for key A and the text.
    bool lookupValue(const char* keyA, const char* text, const char* keyB, std::string& out) const;
    // Both arrays emptied and sized to the records having both keys; element n of each
    // holds the values of the n-th such record.
    bool getValuePairs(const char* keyA, Variable* arrayA, const char* keyB, Variable* arrayB) const;
    // Deletes every record of that data sheet.
    void removeEntriesOf(int dataSheetId);
    bool hasPrereqs() const;
    int entryCount() const { return (int)entries_.size(); }
    ItemDataEntry* entryAt(int i) const { return entries_[i]; }

private:
    std::vector<ItemDataEntry*> entries_;
};

// Table names compare without regard to case.
struct ItemDataNameLess {
    bool operator()(const std::string& a, const std::string& b) const { return lstrcmpiA(a.c_str(), b.c_str()) < 0; }
};

// The tables of a category by name; owns them.
class ItemDataMap {
public:
    ItemDataMap() = default;
    virtual ~ItemDataMap();
    ItemDataMap(const ItemDataMap&) = delete;
    ItemDataMap& operator=(const ItemDataMap&) = delete;

    // The table of that name, created empty when missing; null when out of memory.
    ItemDataTable* getTable(const char* name);
    ItemDataTable* findTable(const char* name) const;
    // Empties the array and gives it one element per table name, in name order.
    bool getTableNames(Variable* array) const;
    // The table operations by table name: false when there is no such table.
    bool lookupValue(const char* table, const char* keyA, const char* text, const char* keyB, std::string& out) const;
    bool getValues(const char* table, const char* key, Variable* array) const;
    bool joinValues(const char* table, const char* key, const char* separator, std::string& out) const;
    bool getValuePairs(const char* table, const char* keyA, Variable* arrayA, const char* keyB, Variable* arrayB) const;
    bool hasPrereqs(const char* table) const;
    // Whether a table of that name holds at least one record (the item of that name has
    // requirements there).
    virtual bool hasLiveRecord(const char* tableName) const;
    // Removes that data sheet's records from every table and deletes tables left empty.
    void removeDataSheet(int dataSheetId);
    void clear();
    int tableCount() const { return (int)tables_.size(); }

private:
    std::map<std::string, ItemDataTable*, ItemDataNameLess> tables_;
};

// The element a text of the store becomes in an array: an integer for an optional sign
// and digits, a real for another number text (fraction characters allowed), else a copy
// of the text. False after "Insufficient memory.".
bool setItemDataElement(Variable* array, int index, const std::string& text);

// Reads an idata block after its keyword into the category's item attributes and leaves
// in `*keyword` the keyword after the block. Without a category (an idata block in a
// character sheet's list) the block is read and dropped. 1, or 0 after reporting.
int readItemData(Sheet* sheet, int* keyword, char* buffer, int capacity, SheetList* list, Category* category,
                 int dataSheetId);
