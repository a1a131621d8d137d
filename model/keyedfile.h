// Three readers of plain text files that game systems ship:
//
// Keyed text files hold long texts (descriptions, rules excerpts), each under a key.
// Line 1 is the separator line; every line equal to it (exactly, blanks included)
// starts an entry, line 1 included. The line after a separator is the entry's key
// (trimmed, compared without regard to case); the lines after the key up to the next
// separator are its text, joined with "\r\n", with the empty lines before its first
// non-empty line dropped. The first entry of a key counts. Up to four such files stay
// open in a cache and are indexed lazily, so a lookup reads no further than the key.
//
// SectionFileReader reads ini-like files: "[section]" lines and key<sep>value lines,
// with "#" comments ("\#" keeps a literal "#" and the whole line).
//
// CommentedTextFile reads lines with everything from the first "#" dropped, trimmed,
// skipping the lines left empty.
#pragma once
#include <windows.h>

#include <cstdio>
#include <map>
#include <string>

struct Sheet;

// Keys compare without regard to case.
struct KeyNoCaseLess {
    bool operator()(const std::string& a, const std::string& b) const { return lstrcmpiA(a.c_str(), b.c_str()) < 0; }
};

// One open keyed text file.
class TextSectionFile {
public:
    TextSectionFile(const std::string& name, const std::string& path);
    ~TextSectionFile();
    TextSectionFile(const TextSectionFile&) = delete;
    TextSectionFile& operator=(const TextSectionFile&) = delete;

    // Opens the file and reads its separator line; false (the object then answers every
    // lookup with nothing) when it cannot be opened or has no first line.
    bool open();
    // The entry's text into `text` (emptied first); false when the key is missing or
    // the file is not open.
    bool getText(std::string& text, const char* key);
    bool hasKey(const char* key);

    const std::string& name() const { return name_; }
    const std::string& path() const { return path_; }
    bool isOpen() const { return open_; }
    // Lines read from the file since it was opened (to show that known keys are not
    // read again).
    long linesRead() const { return linesRead_; }

private:
    // Re-indexes from the start when the file was rewritten since it was last seen.
    void checkChanged();
    // The file position of the text of the key, scanning on as needed; -1 when none.
    long findKey(const char* key);
    // Reads one line without its line end; false at the end of the file.
    bool readLine(std::string& line);
    void addKey(const std::string& keyLine, long position);

    std::string name_;
    std::string path_;
    FILE* file_ = nullptr;
    std::string separator_;
    std::map<std::string, long, KeyNoCaseLess> index_;
    long scanned_ = 0;
    ULONGLONG size_ = 0;
    FILETIME modified_{};
    bool open_ = false;
    long linesRead_ = 0;
};

// The cached object of the file name (compared without regard to case), opening and
// caching it first: found along the search path of the sheet's game system, else in
// the source directory. Null when the file is missing or empty (nothing is cached then).
// When four files are cached the oldest one opened is closed first.
TextSectionFile* getTextSectionFile(const Sheet* sheet, const char* fileName);
// The entry's text; empty when the file or the key is missing.
void extractTextSection(std::string& text, const Sheet* sheet, const char* fileName, const char* key);
bool textSectionExists(const Sheet* sheet, const char* fileName, const char* key);
// Closes and forgets every cached file.
void closeTextSectionFiles();
// The number of cached files and the name of the i-th (oldest first), for the
// operations that list them.
int cachedTextSectionFileCount();
const char* cachedTextSectionFileName(int index);

// Reader of ini-like section files.
class SectionFileReader {
public:
    explicit SectionFileReader(char separator);
    ~SectionFileReader();
    SectionFileReader(const SectionFileReader&) = delete;
    SectionFileReader& operator=(const SectionFileReader&) = delete;

    // Opens the file for reading (others may read it too); false when a file is open
    // already, the reader was closed, or the open fails.
    bool open(const char* path);
    // The next line with content after comments are removed, with the current section.
    bool readLine(std::string& section, std::string& line);
    // The next line split at the first separator into trimmed key and value; a line
    // without the separator gives an empty key and the whole line as value.
    bool readEntry(std::string& section, std::string& key, std::string& value);
    // Closes the file and releases the buffer; the reader cannot be opened again.
    void close();

private:
    // The next byte, or -1 at the end of the file.
    int nextByte();
    bool readRawLine(std::string& line);

    char separator_;
    std::string section_;
    bool atEnd_ = false;
    bool closed_ = false;
    HANDLE file_ = INVALID_HANDLE_VALUE;
    char* buffer_ = nullptr;   // 512 bytes while open
    int index_ = 0;
    int filled_ = 0;
    int pushedBack_ = -1;
};

// Line reader that drops comments and blank lines.
class CommentedTextFile {
public:
    CommentedTextFile() = default;
    ~CommentedTextFile();
    CommentedTextFile(const CommentedTextFile&) = delete;
    CommentedTextFile& operator=(const CommentedTextFile&) = delete;

    bool Open(const char* path);
    void Close();
    // The next line not empty once everything from its first "#" is cut off and the
    // rest trimmed; false at the end of the file.
    bool ReadString(std::string& line);

private:
    FILE* file_ = nullptr;
};
