// The setup information file: a text file of named sections of lines, read together
// with the files its [Include] section names, and looked up by section and key.
//
// Section names and keys compare ignoring case. Headers of one name (in any case) make
// one section; a key may occur several times and lookups find its first occurrence.
// The meaning of sections and keys belongs to the setup description (setupinfo.h).
#pragma once
#include <cstdio>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

// One line of a section.
struct InfEntry {
    std::string key;     // text before the first '=', trimmed; empty without '='
    std::string value;   // text after the first '=', trimmed; empty without '='
    std::string line;    // the whole line as read, untrimmed ([Files] and [Append:] read this)
};

struct InfSection {
    std::string name;                // trimmed, as first written
    std::vector<InfEntry> entries;   // in file order

    // Appends an entry built from the line.
    void addLine(const std::string& line);
    // The value of the first entry with that key, or null.
    const std::string* getValue(const std::string& key) const;
    // The entries by index; null out of range.
    const std::string* keyAt(size_t index) const;
    const std::string* valueAt(size_t index) const;
    const std::string* lineAt(size_t index) const;
    size_t count() const { return entries.size(); }
};

// Reads one line of the open file into `line`: up to a line feed, which is dropped with
// a carriage return right before it; a last line without a line feed is returned as it
// is. False at the end of the file, when nothing was read.
bool readLine(FILE* file, std::string& line);

struct InfFile {
    std::vector<std::unique_ptr<InfSection>> sections;   // in order of first appearance
    std::set<std::string> readNames;                     // lower-cased names of the files read
    std::unordered_map<std::string, size_t> byName;      // lower-cased section name -> index

    // Reads the file at `path` (a full path holding a '\') and every file it includes,
    // merging their sections. A file that cannot be opened is reported in a box titled
    // "Include Error" and gives false; what was read before it stays.
    bool load(const std::string& path);
    // Reads the file at `path` alone: its [Include] section names files that are not
    // read. False, without a message, when it cannot be opened.
    bool loadAlone(const std::string& path);
    // Reads the lines of an open file; includes are resolved against `directory` (which
    // ends in '\'). False when an include failed.
    bool parse(FILE* file, const std::string& directory);

    // Everything read is forgotten.
    void clear();

    InfSection* findSection(const std::string& name) const;
    InfSection* sectionAt(size_t index) const { return index < sections.size() ? sections[index].get() : nullptr; }
    size_t sectionCount() const { return sections.size(); }
    // The value of the key's first entry in the section, or null when the section or the
    // key is missing. A key present with an empty value gives the empty text.
    const std::string* findValue(const std::string& section, const std::string& key) const;
    // The value, or `fallback` when it is missing.
    std::string getString(const std::string& section, const std::string& key, const std::string& fallback = "") const;
    // The value as a decimal integer (0 when it starts with no digits), or `fallback`
    // when it is missing.
    long getInt(const std::string& section, const std::string& key, long fallback) const;

private:
    InfSection* openSection(const std::string& name);
    bool followIncludes = true;
};
