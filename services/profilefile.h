// A profile (INI) file read whole into memory, answering as the platform's profile
// functions do, but in time linear in the file: sections and keys are found through an
// index, and no name or line is too long for it.
//
//     [section]        names are trimmed and compared ignoring case
//     key = value      the first key of a name in a section is the one found; blanks
//                      around the value are cut, and so is one pair of matching quotes
//     ; comment        lines starting with ';' are passed over
#pragma once
#include <string>
#include <vector>

class ProfileFile {
public:
    // Reads the file; false (and nothing held) when it cannot be read.
    bool read(const char* path);
    // Every section name in file order, duplicates included.
    const std::vector<std::string>& sectionNames() const { return names_; }
    // The longest section name, in characters.
    size_t longestSectionName() const { return longestName_; }
    // The key's value in the first section of that name, cut to at most `limit`
    // characters; empty when either is missing.
    std::string value(const std::string& section, const std::string& key, size_t limit) const;
    // The key's whole value in the first section of that name; null when either is
    // missing, so that a key written empty is told apart from one not written.
    const std::string* find(const std::string& section, const std::string& key) const;
    // The keys of the first section of that name as written, in file order, each once.
    std::vector<std::string> keyNames(const std::string& section) const;

private:
    // A stretch of text_ or of folded_.
    struct Span {
        size_t at, length;
    };
    struct Key {
        size_t section;   // in sections_
        Span folded;      // in folded_
        Span written;     // in text_
    };
    // The first section of each name; its keys are keys_[firstKey, firstKey + keyCount).
    // The few keys of most sections are searched in turn, lying side by side; only a
    // section of many keys has them in keySlots_.
    struct Section {
        Span folded;
        size_t firstKey, keyCount;
        bool indexed;
    };
    // Open-addressed tables of indexes + 1 (0 for a free slot), never more than half full.
    using Slots = std::vector<size_t>;

    bool sameFolded(Span span, const char* text, size_t length) const;
    size_t sectionSlot(const char* folded, size_t length) const;
    size_t keySlot(size_t section, const char* folded, size_t length) const;
    // The key's index in keys_, or npos.
    size_t findKey(size_t section, const char* folded, size_t length) const;
    void indexKey(size_t key);
    Span foldName(size_t at, size_t length);
    void growSlots(Slots& slots, bool keys);
    const Section* findSection(const std::string& section) const;

    // Every name and value lies in the file's text, and every folded name in one text
    // beside it: a file of many short lines costs few allocations.
    std::string text_, folded_;
    std::vector<std::string> names_;
    std::vector<Section> sections_;
    std::vector<Key> keys_;
    std::vector<std::string> values_;   // values_[i] is keys_[i]'s
    Slots sectionSlots_, keySlots_;
    size_t indexedKeys_ = 0;
    // The last section asked for, as asked: a reader asks for several keys of each.
    mutable std::string lastAsked_;
    mutable size_t lastFound_ = std::string::npos;
    size_t longestName_ = 0;
};
