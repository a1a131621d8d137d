// Named maps from text keys to values (putmap, getmap, listmap, clearmap). Each map is a
// ValueArray; the maps of one SymbolTable are kept by name in its ArrayTable, made on
// the first store and freed with the table. Names and keys ignore case.
#pragma once
#include <cstdint>
#include <list>
#include <memory>
#include <string>
#include <unordered_map>

#include "lang/exprvalue.h"

struct SymbolTable;

// The hash of every string-keyed map of the program: h = h * 33 + the character lowered
// (CharLowerA), in 32-bit unsigned arithmetic.
uint32_t hashKeyNoCase(const char* text);

struct NoCaseKeyHash {
    size_t operator()(const std::string& key) const { return hashKeyNoCase(key.c_str()); }
};
struct NoCaseKeyEqual {
    bool operator()(const std::string& a, const std::string& b) const;
};

// One map. It owns its keys and a deep copy of each value. Operations that give a
// value write a fresh value into `out` (its old contents are not released).
class ValueArray {
public:
    ValueArray() = default;
    ~ValueArray();
    ValueArray(const ValueArray&) = delete;
    ValueArray& operator=(const ValueArray&) = delete;

    // Replaces the key's value with a copy of `value`; integer 0 removes the key (a real
    // 0.0 or an empty text is stored); a key already there keeps its spelling and place.
    // False when out of memory (the map is then unchanged).
    bool set(const char* key, const ExprValue& value);
    // A copy of the key's value and true; integer 0 and false when absent.
    bool get(const char* key, ExprValue& out) const;
    // A copy of the smallest (largest) value by compareValues and true; among equal
    // values the one stored first. Integer 0 and false when empty.
    bool minValue(ExprValue& out) const;
    bool maxValue(ExprValue& out) const;
    // The sum of all values: a real when any value is a real (every value then read as a
    // real), else an integer (every value read as an integer). Always true.
    bool sum(ExprValue& out) const;
    // The number of keys, as an integer.
    void count(ExprValue& out) const;
    // The keys in ascending order without regard to case, joined with the separator,
    // as a new text value. False when out of memory (out is then integer 0).
    bool joinSortedKeys(const char* separator, ExprValue& out) const;
    // Frees every key and value; the map stays, empty.
    void clear();

    size_t size() const { return entries_.size(); }

private:
    struct Entry {
        std::string key;
        ExprValue value;
    };
    bool extreme(int sign, ExprValue& out) const;

    // Entries in the order they were first stored: a fixed visiting order for ties.
    std::list<Entry> entries_;
    std::unordered_map<std::string, std::list<Entry>::iterator, NoCaseKeyHash, NoCaseKeyEqual> index_;
};

// The maps of one symbol table, by name. Operations on a missing map give integer 0
// and false (join: the empty text); clear does nothing.
struct ArrayTable {
    bool put(const char* name, const char* key, const ExprValue& value);
    bool get(const char* name, const char* key, ExprValue& out) const;
    bool minValue(const char* name, ExprValue& out) const;
    bool maxValue(const char* name, ExprValue& out) const;
    bool sum(const char* name, ExprValue& out) const;
    bool count(const char* name, ExprValue& out) const;
    bool join(const char* name, const char* separator, ExprValue& out) const;
    void clear(const char* name);

    // The named map, or null.
    ValueArray* find(const char* name) const;

    std::unordered_map<std::string, std::unique_ptr<ValueArray>, NoCaseKeyHash, NoCaseKeyEqual> maps;
};

// Entry points of the interpreter, on the running symbol table. putMapValue makes the
// table's ArrayTable when it has none (freed with the table); the others give integer 0
// (listMapKeys the empty text) and false when there is none, and create nothing.
bool putMapValue(SymbolTable* table, const char* name, const char* key, const ExprValue& value);
bool getMapValue(SymbolTable* table, const char* name, const char* key, ExprValue& out);
bool getMapMin(SymbolTable* table, const char* name, ExprValue& out);
bool getMapMax(SymbolTable* table, const char* name, ExprValue& out);
bool getMapSum(SymbolTable* table, const char* name, ExprValue& out);
bool getMapCount(SymbolTable* table, const char* name, ExprValue& out);
bool listMapKeys(SymbolTable* table, const char* name, const char* separator, ExprValue& out);
void clearMapValues(SymbolTable* table, const char* name);
