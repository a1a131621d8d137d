// The file keyword table of sheets and data sheets (model/keywords.def): 211 keywords
// with fixed numeric identifiers, which binary files store, sorted by name without
// regard to case. Text files write the names; binary files the identifiers with bit 15
// set.
#pragma once

// Identifiers, named KW_ and the keyword as written (KW_item == KW_univar == 14).
enum KeywordId : int {
#define KEYWORD(id, name) KW_##name = id,
#include "model/keywords.def"
};

// A row of a keyword table.
struct KeywordEntry {
    int id;
    const char* name;
};

constexpr int fileKeywordCount = 211;
constexpr int maxKeywordId = 213;
extern const KeywordEntry fileKeywords[fileKeywordCount];

// Binary search of a table sorted by name without regard to case: the identifier of the
// word, or -6 when the table has no such name.
int lookupKeyword(const char* word, const KeywordEntry* table, int count);
// lookupKeyword in the file keyword table.
int lookupFileKeyword(const char* word);
// The name of the first row of the file keyword table with that identifier (item for
// 14), or null when no row has it.
const char* fileKeywordName(int id);
// ASCII comparison without regard to case, the order of keyword tables.
int compareKeywordNames(const char* a, const char* b);
