// The two forms of names file: the binary form read whole, and the name-list sections
// of text names files read line by line.
#include <cstdio>
#include <cstring>
#include <new>

#include "model/namedatabase.h"
#include "model/nameerror.h"
#include "model/namefilereader.h"
#include "services/messages.h"
#include "services/paths.h"
#include "services/strutil.h"

namespace {

// The fields read below fill the header exactly: a 4-byte signature, the 16-bit version at 4 and
// record count at 6, five 32-bit sizes and offsets from 8 to 27, and the 16-bit primary count at
// 28.
constexpr size_t kHeaderSize = 30;
constexpr size_t kRecordSize = 32;
constexpr int kBinaryVersion = 5;

// An open file, closed on every path out.
struct ReadFileHandle {
    // Binary mode keeps line ends untranslated, so the offsets stored in the file match what fseek
    // and fread see. The file is null when opening failed, which users of the handle test first.
    explicit ReadFileHandle(const std::string& path) : file(fopen(path.c_str(), "rb")) {}
    ~ReadFileHandle()
    {
        if (file)
            fclose(file);
    }
    // A copy would close the same FILE a second time.
    ReadFileHandle(const ReadFileHandle&) = delete;
    ReadFileHandle& operator=(const ReadFileHandle&) = delete;
    FILE* file;
};

// Assembles the low byte first, whatever the alignment of the pointer: bytes 05 00 give 5.
unsigned readU16(const unsigned char* p) { return (unsigned)p[0] | (unsigned)p[1] << 8; }
// The cast to short brings back the sign: bytes FF FF are 65535 unsigned and become -1.
int readS16(const unsigned char* p) { return (short)readU16(p); }
long readS32(const unsigned char* p)
{
    return (long)((unsigned long)p[0] | (unsigned long)p[1] << 8 | (unsigned long)p[2] << 16 |
                  (unsigned long)p[3] << 24);
}

// Reads `size` bytes at `offset` into a zero-filled buffer one byte longer; false when
// the range lies outside the file or fewer bytes arrive.
bool readBlock(FILE* file, long fileSize, long offset, long size, std::string& block)
{
    // Comparing with the remainder avoids the overflow that offset + size could cause: in a
    // 100-byte file, offset 90 with size 20 fails because 20 exceeds 10. A file size of -1 refuses
    // every range.
    if (offset < 0 || size < 0 || offset > fileSize || size > fileSize - offset)
        return false;
    // The extra zero byte lets callers scan the block as C text even when the file's data lacks a
    // terminator. The allocation may throw std::bad_alloc, which the callers turn into a message.
    block.assign((size_t)size + 1, '\0');
    if (fseek(file, offset, SEEK_SET) != 0)
        return false;
    return fread(&block[0], 1, (size_t)size, file) == (size_t)size;
}

// The words of a directive or a name line, split at commas and trimmed; empty words
// are dropped.
std::vector<std::string> splitWords(const std::string& text)
{
    std::vector<std::string> words;
    size_t start = 0;
    for (;;) {
        size_t comma = text.find(',', start);
        // After a trailing comma start equals the text's length, which substr accepts, giving an
        // empty word. "Elf,, Male," thus yields just "Elf" and "Male".
        std::string word = text.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        trimString(word);
        if (!word.empty())
            words.push_back(word);
        if (comma == std::string::npos)
            return words;
        start = comma + 1;
    }
}

// The directive's word (up to the first space) and the text after that space.
void splitDirective(const std::string& line, std::string& word, std::string& rest, bool& hasSpace)
{
    // Only a space separates, not a tab. "@attr Elf, Male" gives "@attr" and "Elf, Male"; further
    // leading spaces stay in the rest and are trimmed by splitWords.
    size_t space = line.find(' ');
    hasSpace = space != std::string::npos;
    word = hasSpace ? line.substr(0, space) : line;
    rest = hasSpace ? line.substr(space + 1) : std::string();
}

}   // namespace

// A file that can't be opened or is shorter than the header counts as not binary. The version
// isn't checked here, so a file of another version still answers true and readBinaryFile reports
// the mismatch.
bool isBinaryNamesFile(const std::string& path)
{
    ReadFileHandle in(path);
    unsigned char header[kHeaderSize];
    return in.file && fread(header, 1, kHeaderSize, in.file) == kHeaderSize && memcmp(header, "NMKB", 4) == 0;
}

// Works in file order of dependence: the attribute records first, since entries refer to them by
// number, then the entries, then the notes. A failure in a later part doesn't take back what
// earlier parts added to the database.
bool NameDatabase::readBinaryFile(const std::string& path)
{
    const char* shown = path.c_str();
    ReadFileHandle in(path);
    if (!in.file) {
        showMessage("Can't open names file '%s'", shown);
        return false;
    }
    unsigned char header[kHeaderSize];
    if (fread(header, 1, kHeaderSize, in.file) != kHeaderSize) {
        showMessage("Error reading name file header for %s", shown);
        return false;
    }
    if (memcmp(header, "NMKB", 4) != 0) {
        showMessage("The file %s is not a properly formatted binary names file", shown);
        return false;
    }
    if (readS16(header + 4) != kBinaryVersion) {
        showMessage("The file %s is not compatible with this version of the application", shown);
        return false;
    }
    // When the size can't be found it is -1, and every readBlock below then fails with its own
    // message.
    long fileSize = fseek(in.file, 0, SEEK_END) == 0 ? ftell(in.file) : -1;
    int recordCount = readS16(header + 6);
    long recordOffset = readS32(header + 8);
    long namesSize = readS32(header + 12);
    long namesOffset = readS32(header + 16);
    long notesSize = readS32(header + 20);
    long notesOffset = readS32(header + 24);
    int primaryCount = readS16(header + 28);

    // Record 0 is never used, so a file needs at least one record.
    std::string records;
    try {
        if (recordCount < 1 ||
            !readBlock(in.file, fileSize, recordOffset, (long)recordCount * (long)kRecordSize, records)) {
            showMessage("Error reading attribute list");
            return false;
        }
    } catch (const std::bad_alloc&) {
        showMessage("No memory for attribute list");
        return false;
    }
    // A record's name ends at its 31st character even without its terminator.
    auto recordName = [&](int i) {
        // The index isn't checked here, so callers keep it below recordCount. Record 2 starts at
        // byte 64.
        return std::string(records.c_str() + (size_t)i * kRecordSize,
                           strnlen(records.c_str() + (size_t)i * kRecordSize, kRecordSize - 1));
    };
    // Record 0 doesn't count, so 5 records allow at most 4 primary attributes, and a stored count
    // of 9 is cut to 4.
    if (primaryCount > recordCount - 1)
        primaryCount = recordCount - 1;
    // The primary attributes come first: with 5 records and a primary count of 2, records 1 and 2
    // pass true, 3 and 4 false.
    for (int i = 1; i < recordCount; i++) {
        std::string name = recordName(i);
        if (!name.empty())
            findOrAddAttribute(name, i <= primaryCount);
    }

    std::string block;
    try {
        if (!readBlock(in.file, fileSize, namesOffset, namesSize, block)) {
            showMessage("Error reading name list");
            return false;
        }
    } catch (const std::bad_alloc&) {
        showMessage("No memory for name list");
        return false;
    }
    // Every entry is read inside the block: one that runs past its end is dropped.
    const char* p = block.c_str();
    const char* end = p + namesSize;
    // An entry is three zero-terminated runs: the name, one byte per attribute, and the note. An
    // empty name ends the list.
    while (p < end && *p) {
        const char* nameEnd = (const char*)memchr(p, 0, (size_t)(end - p));
        if (!nameEnd)
            break;
        const char* attrs = nameEnd + 1;
        // When the name's terminator is the block's last byte, attrs equals end and there is
        // nothing left to search.
        const char* attrsEnd = attrs < end ? (const char*)memchr(attrs, 0, (size_t)(end - attrs)) : nullptr;
        if (!attrsEnd)
            break;
        const char* note = attrsEnd + 1;
        const char* noteEnd = note < end ? (const char*)memchr(note, 0, (size_t)(end - note)) : nullptr;
        if (!noteEnd)
            break;
        NameEntry& entry = findOrAddEntry(std::string(p, nameEnd));
        for (const char* a = attrs; a < attrsEnd; a++) {
            // Without the unsigned cast, bytes above 127 could become negative indexes. One byte
            // reaches records up to 255; numbers past the table are skipped.
            int record = (unsigned char)*a;
            if (record >= recordCount)
                continue;
            // The byte is a record number of this file, while addEntryAttribute takes the id that
            // addSecondaryAttribute returns, so the name links the two.
            std::string name = recordName(record);
            if (!name.empty())
                addEntryAttribute(entry, addSecondaryAttribute(name));
        }
        if (noteEnd > note)
            entry.appendNote(std::string(note, noteEnd));
        p = noteEnd + 1;
    }

    // A zero offset or size means there are no notes, and the read still succeeds.
    if (notesOffset > 0 && notesSize > 0) {
        std::string text;
        try {
            if (!readBlock(in.file, fileSize, notesOffset, notesSize, text)) {
                showMessage("Error reading notes");
                return false;
            }
        } catch (const std::bad_alloc&) {
            showMessage("Error allocating space for name notes");
            return false;
        }
        // Cuts the text at its first zero byte, which also drops the extra byte readBlock added.
        text.resize(strlen(text.c_str()));
        beginFileNotes(path);
        notes_ += text;
    }
    return true;
}

bool NameDatabase::readTextFile(const std::string& path)
{
    NameFileReader reader(*this);
    if (!reader.open(path)) {
        showMessage("Can't open input file: %s\n", path.c_str());
        return false;
    }
    // The reader's own errors ("$$" directives, includes) end the read like a section's.
    try {
        return readSections(reader);
    } catch (const NameRuleError& error) {
        // The text goes through "%s" so that percent signs in it aren't taken as format codes.
        showMessage("%s", error.what());
        return false;
    }
}

// Runs in two parts: directives and notes up to "@names", then names up to "@endnames". The end of
// the file in either part counts as success; false means a message has been shown.
bool NameDatabase::readSections(NameFileReader& reader)
{
    std::string line;
    std::string word;
    std::string rest;
    bool hasSpace = false;
    bool inNotes = false;
    // The header part.
    for (;;) {
        // Taken before readLine moves the reader on.
        int lineNumber = reader.lineNumber();
        if (!reader.readLine(line))
            return true;
        // Lines aren't trimmed here, so a directive must start in the first column. The test comes
        // before the notes branch, because otherwise "@endnotes" would be stored as note text.
        if (!line.empty() && line[0] == '@') {
            splitDirective(line, word, rest, hasSpace);
            if (lstrcmpiA(word.c_str(), "@primary") == 0) {
                // Only a missing space is an error; "@primary " with nothing after it adds no
                // attributes.
                if (!hasSpace) {
                    showMessage("Primary attributes missing (line %d)\n", lineNumber);
                    return false;
                }
                for (const std::string& name : splitWords(rest))
                    addPrimaryAttribute(name);
            } else if (lstrcmpiA(word.c_str(), "@notes") == 0) {
                inNotes = true;
                beginFileNotes(reader.fileName());
            } else if (lstrcmpiA(word.c_str(), "@endnotes") == 0) {
                inNotes = false;
            } else if (lstrcmpiA(word.c_str(), "@names") == 0) {
                break;
            } else {
                showMessage("Unknown directive: %s (line %d)", quotedExcerpt(word).c_str(), lineNumber);
                return false;
            }
            continue;
        }
        // Tested before the empty-line check so that blank lines inside the notes are kept.
        if (inNotes) {
            notes_ += line + "\r\n";
            continue;
        }
        if (line.empty())
            continue;
        // Not ours (a rule, say): the caller reads it next.
        reader.pushBackText(line);
        return true;
    }
    // The name list.
    std::vector<int> current;
    while (reader.readLine(line)) {
        trimString(line);
        if (line.empty())
            continue;
        if (line[0] == '@') {
            // A new "@attr" replaces the earlier attributes instead of adding to them; one without
            // words leaves none.
            current.clear();
            splitDirective(line, word, rest, hasSpace);
            if (lstrcmpiA(word.c_str(), "@endnames") == 0)
                return true;
            if (lstrcmpiA(word.c_str(), "@attr") != 0) {
                showMessage("Unrecognized directive: %s\n", quotedExcerpt(line).c_str());
                return false;
            }
            for (const std::string& name : splitWords(rest))
                current.push_back(addSecondaryAttribute(name));
            continue;
        }
        // name[,attribute...][:note]; a ':' in the first column is part of the name.
        size_t colon = line.find(':', 1);
        // "Ann, Elf: Queen, north" gives the head "Ann, Elf" and the note " Queen, north": commas
        // and further colons after the first colon belong to the note. Without a colon the head is
        // the whole line.
        std::string head = line.substr(0, colon);
        size_t comma = head.find(',');
        std::string name = head.substr(0, comma);
        trimString(name);
        // A line such as ", Elf" has no name and is skipped along with its attributes.
        if (name.empty())
            continue;
        NameEntry& entry = findOrAddEntry(name);
        for (int id : current)
            addEntryAttribute(entry, id);
        if (comma != std::string::npos)
            for (const std::string& attribute : splitWords(head.substr(comma + 1)))
                addEntryAttribute(entry, addSecondaryAttribute(attribute));
        if (colon != std::string::npos)
            entry.appendNote(line.substr(colon + 1));
    }
    return true;
}
