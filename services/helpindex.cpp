/*
 * Answers keyword questions by one of two paths, fixed when the index is opened. Description mode
 * keeps just the file name and asks the profile API, or accepts any keyword. Otherwise the file
 * stays open: its directory tree is searched for "|KWBTREE", whose value is the offset of the
 * keyword tree, and both trees share the same search and page cache. Structural errors travel as
 * HelpFileError and are turned into return values in open and hasKeyword, so they never reach the
 * caller.
 */
#include "services/helpindex.h"

#include <windows.h>

#include <cstring>

namespace {

constexpr unsigned long kHelpMagic = 0x00035F3F;
constexpr unsigned kTreeMagic = 0x293B;
constexpr int kTreeHeaderSize = 47;

// A short read, a bad seek or a structure that does not hold together.
struct HelpFileError {};

unsigned readU16(const unsigned char* p) { return p[0] | (p[1] << 8); }
short readS16(const unsigned char* p) { return static_cast<short>(readU16(p)); }
unsigned long readU32(const unsigned char* p)
{
    return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<unsigned long>(p[3]) << 24);
}

void readAt(FILE* file, long offset, unsigned char* buffer, size_t size)
{
    if (offset < 0 || fseek(file, offset, SEEK_SET) != 0 || ftell(file) != offset)
        throw HelpFileError();
    if (fread(buffer, 1, size, file) != size)
        throw HelpFileError();
}

bool endsWithNoCase(const std::string& text, const char* suffix)
{
    // The length test comes first, as a shorter text would put the pointer before its start.
    size_t n = strlen(suffix);
    return text.size() >= n && lstrcmpiA(text.c_str() + text.size() - n, suffix) == 0;
}

// Reads a zero-terminated key inside the page; throws when it runs past the end.
const unsigned char* readKey(const unsigned char* p, const unsigned char* end, std::string& key)
{
    const unsigned char* start = p;
    while (p < end && *p)
        p++;
    if (p >= end)
        throw HelpFileError();
    key.assign(reinterpret_cast<const char*>(start), static_cast<size_t>(p - start));
    return p + 1;
}

}   // namespace

HelpIndex::~HelpIndex() { close(); }

// held_ is set before the header is parsed, so after a failure the file stays open until close or
// the destructor releases it.
int HelpIndex::open(const char* path)
{
    if (held_ || !path)
        return 0;
    std::string name = path;
    if (endsWithNoCase(name, ".help") || endsWithNoCase(name, ".chm")) {
        DWORD attributes = GetFileAttributesA(path);
        if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY))
            return 0;
        descriptionMode_ = true;
        chm_ = endsWithNoCase(name, ".chm");
        fileName_ = name;
        held_ = true;
        return 1;
    }
    file_ = fopen(path, "rb");
    if (!file_)
        return 0;
    held_ = true;
    try {
        unsigned char header[16];
        readAt(file_, 0, header, sizeof header);
        if (readU32(header) != kHelpMagic)
            return 0;
        startTree(directory_, static_cast<long>(readU32(header + 4)), false);
        const Entry* entry = find(directory_, "|KWBTREE");
        if (!entry)
            return 0;
        startTree(keywords_, entry->value, true);
        return 1;
    } catch (const HelpFileError&) {
        return 0;
    }
}

int HelpIndex::hasKeyword(const char* keyword)
{
    if (!keyword)
        return -1;
    if (descriptionMode_) {
        if (chm_)
            return 1;
        char value[256] = "";
        GetPrivateProfileStringA("Index", keyword, "", value, sizeof value, fileName_.c_str());
        return value[0] ? 1 : -1;
    }
    // A failed open can leave the file held with no keyword pages; the answer is then -1.
    if (!file_ || keywords_.pages.empty())
        return -1;
    try {
        const Entry* entry = find(keywords_, keyword);
        return entry ? static_cast<int>(entry->value) : -1;
    } catch (const HelpFileError&) {
        return -1;
    }
}

void HelpIndex::close()
{
    if (file_)
        fclose(file_);
    file_ = nullptr;
    held_ = false;
    descriptionMode_ = false;
    chm_ = false;
    fileName_.clear();
    directory_ = Tree();
    keywords_ = Tree();
}

// Pages are numbered from the end of the 47-byte header. The minimum page size of 8 lets loadPage
// read a page's header without a further check.
void HelpIndex::startTree(Tree& tree, long offset, bool keywords)
{
    unsigned char header[kTreeHeaderSize];
    readAt(file_, offset, header, sizeof header);
    if (readU16(header + 9) != kTreeMagic)
        throw HelpFileError();
    tree = Tree();
    tree.keywords = keywords;
    tree.dataStart = offset + kTreeHeaderSize;
    tree.pageSize = readU16(header + 13);
    tree.rootPage = readS16(header + 35);
    short count = readS16(header + 39);
    tree.levels = readS16(header + 41);
    if (count <= 0 || tree.pageSize < 8 || tree.levels < 1)
        throw HelpFileError();
    tree.pages.resize(static_cast<size_t>(count));
}

// Page n lies at dataStart + n * pageSize: with a tree at offset 1000 and pages of 1024, page 3
// starts at 1047 + 3072 = 4119. The number check also refuses negative child links.
const HelpIndex::Page& HelpIndex::loadPage(Tree& tree, int level, int number)
{
    if (number < 0 || number >= static_cast<int>(tree.pages.size()))
        throw HelpFileError();
    Page& page = tree.pages[static_cast<size_t>(number)];
    if (page.loaded)
        return page;
    std::vector<unsigned char> bytes(tree.pageSize);
    readAt(file_, tree.dataStart + static_cast<long>(number) * static_cast<long>(tree.pageSize), bytes.data(),
           bytes.size());
    const unsigned char* end = bytes.data() + bytes.size();
    bool leaf = level == 1;
    int entries = readS16(bytes.data() + 2);
    page.previous = readS16(bytes.data() + 4);
    const unsigned char* p = bytes.data() + (leaf ? 8 : 6);
    // Each entry's fixed part after its key.
    int tail = !leaf ? 2 : tree.keywords ? 6 : 4;
    // An earlier attempt may have thrown halfway and left entries behind; loaded is set only after
    // the last one, so such a page is read again.
    page.entries.clear();
    for (int i = 0; i < entries; i++) {
        Entry entry;
        p = readKey(p, end, entry.key);
        if (end - p < tail)
            throw HelpFileError();
        entry.value = !leaf           ? readS16(p)
                      : tree.keywords ? static_cast<long>(readU16(p))
                                      : static_cast<long>(readU32(p));
        p += tail;
        page.entries.push_back(entry);
    }
    page.loaded = true;
    return page;
}

// Descends from the root to level 1, one page per level. The returned entry belongs to the cached
// page and lasts until the tree is reset.
const HelpIndex::Entry* HelpIndex::find(Tree& tree, const char* text)
{
    if (!file_)
        return nullptr;
    int number = tree.rootPage;
    for (int level = tree.levels; level >= 1; level--) {
        const Page& page = loadPage(tree, level, number);
        if (level == 1) {
            for (const Entry& entry : page.entries) {
                int c = lstrcmpiA(entry.key.c_str(), text);
                if (c == 0)
                    return &entry;
                // Keys are expected in ascending lstrcmpiA order, so the first greater one ends
                // the search.
                if (c > 0)
                    return nullptr;
            }
            return nullptr;
        }
        if (page.entries.empty() || lstrcmpiA(page.entries[0].key.c_str(), text) > 0) {
            number = page.previous;
            continue;
        }
        size_t i = 0;
        // Takes the last entry not greater than the text. With keys "Dog" and "Map", "Fox" follows
        // "Dog", "Map" follows "Map", and "Cat" has already gone to previous.
        while (i + 1 < page.entries.size() && lstrcmpiA(page.entries[i + 1].key.c_str(), text) <= 0)
            i++;
        number = static_cast<int>(page.entries[i].value);
    }
    return nullptr;
}
