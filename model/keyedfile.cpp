/*
 * Looks up long texts by key in separator-divided files and reads two other line formats. A keyed
 * lookup goes through the cache to one open file, which checks size and write time, consults its
 * index and scans on from where earlier scans stopped if the key is not there. Index, scan
 * position and separator belong together and are renewed together when the file changes. The
 * section reader builds entries from lines, lines from raw lines and raw lines from single
 * buffered bytes, carrying the current section along. The comment-dropping reader stands alone and
 * can be reopened.
 */
#include "model/keyedfile.h"

#include <share.h>

#include <memory>
#include <new>
#include <vector>

#include "model/gamesystem.h"
#include "model/searchpath.h"
#include "model/sheet.h"
#include "services/strutil.h"

namespace {

constexpr size_t maxCachedFiles = 4;

// Oldest first.
std::vector<std::unique_ptr<TextSectionFile>>& cache()
{
    static std::vector<std::unique_ptr<TextSectionFile>> files;
    return files;
}

// Joins the two size halves into 64 bits: a high half of 1 and a low half of 0 give 4294967296. On
// failure both outputs are left untouched.
bool readFileStatus(const std::string& path, ULONGLONG* size, FILETIME* modified)
{
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data))
        return false;
    *size = ((ULONGLONG)data.nFileSizeHigh << 32) | data.nFileSizeLow;
    *modified = data.ftLastWriteTime;
    return true;
}

bool sameTime(const FILETIME& a, const FILETIME& b)
{
    return a.dwLowDateTime == b.dwLowDateTime && a.dwHighDateTime == b.dwHighDateTime;
}

}   // namespace

// TextSectionFile ------------------------------------------------------------------------

TextSectionFile::TextSectionFile(const std::string& name, const std::string& path) : name_(name), path_(path) {}

TextSectionFile::~TextSectionFile()
{
    if (file_)
        fclose(file_);
}

bool TextSectionFile::open()
{
    // Binary reads keep file positions exact; line ends are handled in readLine.
    file_ = _fsopen(path_.c_str(), "rb", _SH_DENYNO);
    if (!file_)
        return false;
    scanned_ = 0;
    // A file without even one line has no separator to search for, so it is closed again and open_
    // stays false.
    if (!readLine(separator_)) {
        fclose(file_);
        file_ = nullptr;
        return false;
    }
    open_ = true;
    readFileStatus(path_, &size_, &modified_);
    // The first line starts the first entry too: scan from the start.
    scanned_ = 0;
    return true;
}

// An empty line gives true with empty text; false means no byte was left. A last line without a
// line end still counts as a line.
bool TextSectionFile::readLine(std::string& line)
{
    line.clear();
    int c = getc(file_);
    if (c == EOF)
        return false;
    while (c != EOF && c != '\n') {
        line.push_back((char)c);
        c = getc(file_);
    }
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    ++linesRead_;
    return true;
}

void TextSectionFile::addKey(const std::string& keyLine, long position)
{
    std::string key = keyLine;
    trimString(key);
    // emplace leaves an existing key alone, so filing the same entry again during a later scan
    // does no harm.
    index_.emplace(key, position);   // the first entry of a key counts
}

// Must run before the index is consulted, since a rewrite makes stored offsets meaningless. If the
// status cannot be read, the old index stays in use.
void TextSectionFile::checkChanged()
{
    ULONGLONG size;
    FILETIME modified;
    if (!readFileStatus(path_, &size, &modified))
        return;
    // Either change means the remembered positions may point anywhere now: a rewrite of
    // the same size is as stale as one of another size.
    if (size != size_ || !sameTime(modified, modified_)) {
        index_.clear();
        scanned_ = 0;
        size_ = size;
        modified_ = modified;
        // The rewrite may have chosen another separator line too.
        std::string separator;
        if (fseek(file_, 0, SEEK_SET) == 0 && readLine(separator))
            separator_ = separator;
    }
}

// Answers from the index without touching the file when it can; otherwise reads on from scanned_,
// filing each key it passes, and stops at the wanted one. With lines "##", "Elf", "Tall" ended by
// "\r\n", the text of Elf starts at 4 + 5 = 9, the offset returned.
long TextSectionFile::findKey(const char* key)
{
    std::string wanted = key ? key : "";
    trimString(wanted);
    auto found = index_.find(wanted);
    if (found != index_.end())
        return found->second;
    if (fseek(file_, scanned_, SEEK_SET) != 0)
        return -1;
    std::string line;
    long result = -1;
    while (readLine(line)) {
        if (line != separator_)
            continue;
        std::string keyLine;
        if (!readLine(keyLine))
            break;
        // Taken right after the key line, so it is the offset of the first text line.
        long position = ftell(file_);
        addKey(keyLine, position);
        trimString(keyLine);
        if (lstrcmpiA(keyLine.c_str(), wanted.c_str()) == 0) {
            result = index_.find(wanted)->second;
            break;
        }
    }
    long reached = ftell(file_);
    if (reached > scanned_)
        scanned_ = reached;
    return result;
}

bool TextSectionFile::hasKey(const char* key)
{
    if (!open_)
        return false;
    checkChanged();
    return findKey(key) >= 0;
}

bool TextSectionFile::getText(std::string& text, const char* key)
{
    text.clear();
    if (!open_)
        return false;
    // Order matters: the check may clear the index and reset the scan, and findKey then fills it
    // from the current file.
    checkChanged();
    long position = findKey(key);
    if (position < 0 || fseek(file_, position, SEEK_SET) != 0)
        return false;
    std::string line;
    bool started = false;
    while (readLine(line)) {
        if (line == separator_) {
            // The next entry's separator has been consumed here. Its key must be filed now,
            // because scanned_ may move past it and later scans would not see it.
            std::string keyLine;
            if (readLine(keyLine))
                addKey(keyLine, ftell(file_));
            break;
        }
        // Only empty lines before the text are dropped; those inside it or at its end are kept.
        if (!started && line.empty())
            continue;
        if (started)
            text += "\r\n";
        text += line;
        started = true;
    }
    long reached = ftell(file_);
    // Rereading an early entry ends before scanned_, so the mark only moves forward and known
    // ground is not scanned again.
    if (reached > scanned_)
        scanned_ = reached;
    return true;
}

// The cache --------------------------------------------------------------------------------

TextSectionFile* getTextSectionFile(const Sheet* sheet, const char* fileName)
{
    if (!fileName || !*fileName)
        return nullptr;
    // A hit depends on the file name alone; the sheet matters only when the file is first opened.
    // The cache owns the returned object, so the pointer is good until that file is evicted or the
    // cache is cleared.
    for (auto& file : cache())
        if (lstrcmpiA(file->name().c_str(), fileName) == 0)
            return file.get();

    std::string path;
    if (sheet && sheet->gameSystem)
        findOnSearchPath(sheet->gameSystem, fileName, path);
    else
        joinPath(sourceDirectory.c_str(), fileName, path);
    ULONGLONG size = 0;
    FILETIME modified;
    if (!readFileStatus(path, &size, &modified) || size == 0)
        return nullptr;

    auto& files = cache();
    // Runs after the file was found to exist, so a missing one evicts nothing. Hits do not reorder
    // the list: the first opened goes, even if used most recently.
    if (files.size() >= maxCachedFiles)
        files.erase(files.begin());
    files.push_back(std::make_unique<TextSectionFile>(fileName, path));
    TextSectionFile* file = files.back().get();
    file->open();   // a failed open stays cached and answers with nothing
    return file;
}

void extractTextSection(std::string& text, const Sheet* sheet, const char* fileName, const char* key)
{
    text.clear();
    if (TextSectionFile* file = getTextSectionFile(sheet, fileName))
        file->getText(text, key);
}

bool textSectionExists(const Sheet* sheet, const char* fileName, const char* key)
{
    TextSectionFile* file = getTextSectionFile(sheet, fileName);
    return file && file->hasKey(key);
}

void closeTextSectionFiles() { cache().clear(); }

int cachedTextSectionFileCount() { return (int)cache().size(); }

const char* cachedTextSectionFileName(int index)
{
    if (index < 0 || index >= (int)cache().size())
        return nullptr;
    return cache()[index]->name().c_str();
}

// SectionFileReader ------------------------------------------------------------------------

SectionFileReader::SectionFileReader(char separator) : separator_(separator) {}

SectionFileReader::~SectionFileReader() { close(); }

bool SectionFileReader::open(const char* path)
{
    if (file_ != INVALID_HANDLE_VALUE || closed_ || !path)
        return false;
    HANDLE file = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                              nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    // file_ is set only once both handle and buffer exist, so a failed open leaves the reader as
    // it was.
    buffer_ = new (std::nothrow) char[512];
    if (!buffer_) {
        CloseHandle(file);
        return false;
    }
    file_ = file;
    index_ = filled_ = 0;
    return true;
}

void SectionFileReader::close()
{
    // closed_ is set only if a file was open; closing an unopened reader does not bar a later
    // open.
    if (file_ != INVALID_HANDLE_VALUE) {
        CloseHandle(file_);
        file_ = INVALID_HANDLE_VALUE;
        closed_ = true;
    }
    delete[] buffer_;
    buffer_ = nullptr;
}

int SectionFileReader::nextByte()
{
    if (pushedBack_ >= 0) {
        int c = pushedBack_;
        pushedBack_ = -1;
        return c;
    }
    if (index_ >= filled_) {
        DWORD got = 0;
        if (file_ == INVALID_HANDLE_VALUE || !buffer_ || !ReadFile(file_, buffer_, 512, &got, nullptr) || got == 0)
            return -1;
        filled_ = (int)got;
        index_ = 0;
    }
    // The cast keeps byte 0xFF at 255 rather than -1, which means the end.
    return (unsigned char)buffer_[index_++];
}

bool SectionFileReader::readRawLine(std::string& line)
{
    line.clear();
    int c = nextByte();
    if (c < 0)
        return false;
    while (c >= 0) {
        if (c == '\n')
            break;
        // "\r\n", "\n" and a lone "\r" each end a line. For "a\rb" the "b" read ahead is pushed
        // back to start the next line; one slot is enough, since nextByte empties it before
        // reading further.
        if (c == '\r') {
            int after = nextByte();
            if (after >= 0 && after != '\n')
                pushedBack_ = after;
            break;
        }
        if (line.size() == line.capacity())
            line.reserve(line.size() + 128);
        line.push_back((char)c);
        c = nextByte();
    }
    return true;
}

bool SectionFileReader::readLine(std::string& section, std::string& line)
{
    if (atEnd_)
        return false;
    std::string raw;
    while (readRawLine(raw)) {
        trimString(raw);
        // Only the first "#" is examined: "a\#b#c" becomes "a#b#c", while "a#b" becomes "a".
        size_t hash = raw.find('#');
        if (hash != std::string::npos) {
            if (hash > 0 && raw[hash - 1] == '\\')
                raw.erase(hash - 1, 1);
            else
                raw.erase(hash);
        }
        if (raw.empty())
            continue;
        if (raw[0] == '[') {
            // "[Feats]" has 7 characters, so the 5 after the first give "Feats"; a lone "[" gives
            // an empty section name.
            section_ = raw.size() >= 2 ? raw.substr(1, raw.size() - 2) : std::string();
            continue;
        }
        section = section_;
        line = raw;
        return true;
    }
    atEnd_ = true;
    return false;
}

bool SectionFileReader::readEntry(std::string& section, std::string& key, std::string& value)
{
    std::string line;
    if (!readLine(section, line))
        return false;
    // Splits at the first separator only: with "=", "a=b=c" gives key "a" and value "b=c".
    size_t at = line.find(separator_);
    if (at == std::string::npos) {
        key.clear();
        value = line;
    } else {
        key = line.substr(0, at);
        value = line.substr(at + 1);
    }
    trimString(key);
    trimString(value);
    return true;
}

// CommentedTextFile ------------------------------------------------------------------------

CommentedTextFile::~CommentedTextFile() { Close(); }

bool CommentedTextFile::Open(const char* path)
{
    Close();
    // Text mode turns "\r\n" into "\n", so ReadString needs no "\r" handling of its own.
    file_ = path ? _fsopen(path, "r", _SH_DENYNO) : nullptr;
    return file_ != nullptr;
}

void CommentedTextFile::Close()
{
    if (file_)
        fclose(file_);
    file_ = nullptr;
}

bool CommentedTextFile::ReadString(std::string& line)
{
    if (!file_)
        return false;
    for (;;) {
        line.clear();
        int c = getc(file_);
        if (c == EOF)
            return false;
        while (c != EOF && c != '\n') {
            line.push_back((char)c);
            c = getc(file_);
        }
        // There is no escape here: "a\#b" is cut to "a\".
        size_t hash = line.find('#');
        if (hash != std::string::npos)
            line.erase(hash);
        trimString(line);
        if (!line.empty())
            return true;
    }
}
