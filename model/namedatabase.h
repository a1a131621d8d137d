// The database of names behind the Name Finder and the name generator's star element:
// names with their attributes (primary or secondary words such as a people, a gender or
// a use) and notes, merged from any number of names files, and searched by attributes.
//
// Names and attribute names compare without regard to case. Attribute ids are given out
// from 1 in increasing order and start again from 1 when the database is cleared, so
// that reloading never runs them out; id 0 stands for no attribute.
#pragma once
#include <windows.h>

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "model/filepathlist.h"

class NameFileReader;

// One name of the database.
struct NameEntry {
    explicit NameEntry(std::string text) : name(std::move(text)) {}
    // False when the entry has the id already.
    bool addAttribute(int id);
    // The text becomes the note when there is none, else follows it after "\r\n".
    void appendNote(const std::string& text);
    bool hasAttribute(int id) const;

    std::string name;              // as first written
    std::string notes;             // several notes joined by "\r\n"
    std::vector<int> attributes;   // ids, each once, in the order added
};

class NameDatabase {
public:
    NameDatabase() = default;
    ~NameDatabase() { clear(); }
    NameDatabase(const NameDatabase&) = delete;
    NameDatabase& operator=(const NameDatabase&) = delete;

    // Deletes every entry and empties the attributes (ids start again from 1), the
    // notes and the loaded-file list.
    void clear();

    // Reads a names file once: a path without '\' or '/' is looked up as a data file
    // (the source directory, then the program directory). A path already loaded counts
    // as success without reading. Binary files go to readBinaryFile, others to
    // readTextFile. False after an error was shown; what was merged before it stays.
    bool loadFile(const std::string& path);
    // Reads a binary names file ("NMKB", version 5). Every count, offset and size is
    // checked against the file; attribute bytes naming no record are skipped.
    bool readBinaryFile(const std::string& path);
    // Reads one name-list section of a text names file.
    bool readTextFile(const std::string& path);
    // Reads one header part and name list from the reader. A header line that is not a
    // directive is given back to the reader, for its caller to read next. False after
    // an error was shown.
    bool readSections(NameFileReader& reader);

    // The id of the attribute, entered with the primary flag when new (the flag of a
    // known attribute never changes).
    int findOrAddAttribute(const std::string& name, bool primary);
    int addPrimaryAttribute(const std::string& name) { return findOrAddAttribute(name, true); }
    int addSecondaryAttribute(const std::string& name) { return findOrAddAttribute(name, false); }
    // Gives the entry the attribute and counts the entry for it.
    void addEntryAttribute(NameEntry& entry, int id);
    // The entry of that name (any case), or null.
    NameEntry* findEntry(const std::string& name) const;
    // The entry of that name, made when missing.
    NameEntry& findOrAddEntry(const std::string& name);

    // A bit set over the attribute ids of the names (bit id of byte id / 8), or empty for
    // an empty list. Names that are no attribute yet become secondary attributes.
    std::vector<unsigned char> attributeBits(const std::vector<std::string>& names);
    // Empties the result and fills it with the entries that have, for each list that
    // is not empty, at least one of its attributes; nothing when both are empty. In the
    // order the entries were first made.
    void search(const std::vector<std::string>& first, const std::vector<std::string>& second,
                std::vector<NameEntry*>& result);

    // The attribute's name; false when no attribute has the id.
    bool attributeName(int id, std::string& text) const;
    bool isPrimary(int id) const;
    // The number of names that carry the attribute (0 for an unknown id).
    int attributeNameCount(int id) const;
    // Appends the names of the primary attributes, in id order.
    void primaryAttributeNames(std::vector<std::string>& names) const;
    // Adds each attribute to the first list box when primary, else to the second, with
    // the id as item data.
    void fillAttributeLists(HWND primaryList, HWND secondaryList) const;

    // The notes sections of every file read, each after its file's name.
    const std::string& notes() const { return notes_; }
    // Appends "\r\n" (unless the notes are empty), the file-name part of the path and
    // ":\r\n": the heading of a file's notes.
    void beginFileNotes(const std::string& path);
    void appendNotes(const std::string& text) { notes_ += text; }

    size_t entryCount() const { return entries_.size(); }
    const NameEntry& entryAt(size_t i) const { return *entries_[i]; }
    int attributeCount() const { return counter_; }
    const FilePathList& loadedFiles() const { return loadedFiles_; }

private:
    struct AttributeRecord {
        std::string name;
        bool primary = false;
        int count = 0;   // names carrying it
    };

    int counter_ = 0;                                         // the last id given out
    std::unordered_map<std::string, int> attributeIndex_;     // lower-cased name to id
    std::vector<AttributeRecord> records_;                    // by id; record 0 unused
    std::vector<std::unique_ptr<NameEntry>> entries_;         // in the order made
    std::unordered_map<std::string, NameEntry*> nameIndex_;   // lower-cased name
    std::string notes_;
    FilePathList loadedFiles_;
};

// Whether the file opens, holds at least a 30-byte header and begins with "NMKB".
bool isBinaryNamesFile(const std::string& path);
