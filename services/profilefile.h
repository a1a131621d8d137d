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
#include <unordered_map>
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

private:
    struct Section {
        std::unordered_map<std::string, std::string> values;   // by folded key
    };
    std::vector<std::string> names_;
    std::vector<Section> sections_;
    std::unordered_map<std::string, size_t> bySection_;   // folded name to its first section
    size_t longestName_ = 0;
};
