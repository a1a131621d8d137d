/*
 * Loads an INI file into one string and answers lookups by section and key, ignoring case. A
 * single pass over the lines records names as offsets, puts lower-cased copies in a second string
 * and fills two hash tables of indexes. A lookup folds the asked name the same way, finds the
 * section first, then the key by a scan or through the table, and takes the value at the same
 * index.
 */
#include "services/profilefile.h"

#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "services/strutil.h"

namespace {

const size_t kNone = std::string::npos;
// The most keys a section has before they are indexed.
const size_t kListedKeys = 8;

std::string folded(std::string text)
{
    lowerCaseInPlace(text.data(), text.size());
    return text;
}

size_t hashName(const char* text, size_t length, size_t seed)
{
    // Section names use seed 0 and keys their section's index + 1, so a key name repeated in many
    // sections usually starts its probing at different slots.
    uint32_t h = 2166136261u ^ ((uint32_t)seed * 0x9E3779B1u);
    for (size_t i = 0; i < length; i++) {
        h ^= (unsigned char)text[i];
        h *= 16777619u;
    }
    // The table takes the low bits, which the multiplications leave poorly mixed.
    h ^= h >> 15;
    h *= 0x2C1B3C6Du;
    h ^= h >> 12;
    return h;
}

// The blanks around [from, to) of the text cut off.
void trimBlanks(const std::string& text, size_t& from, size_t& to)
{
    while (from < to && (text[from] == ' ' || text[from] == '\t'))
        from++;
    while (to > from && (text[to - 1] == ' ' || text[to - 1] == '\t'))
        to--;
}

}   // namespace

bool ProfileFile::sameFolded(Span span, const char* text, size_t length) const
{
    return span.length == length && memcmp(folded_.data() + span.at, text, length) == 0;
}

// Gives the slot holding this name, or the free slot where it belongs. The name must already be
// folded. The mask works because table sizes are powers of two (16, then doubled), and the loop
// ends because growSlots keeps slots free.
size_t ProfileFile::sectionSlot(const char* folded, size_t length) const
{
    size_t mask = sectionSlots_.size() - 1;
    for (size_t i = hashName(folded, length, 0) & mask;; i = (i + 1) & mask) {
        size_t held = sectionSlots_[i];
        if (!held || sameFolded(sections_[held - 1].folded, folded, length))
            return i;
    }
}

size_t ProfileFile::keySlot(size_t section, const char* folded, size_t length) const
{
    size_t mask = keySlots_.size() - 1;
    for (size_t i = hashName(folded, length, section + 1) & mask;; i = (i + 1) & mask) {
        size_t held = keySlots_[i];
        // The section is compared too, since the keys of all indexed sections share this table.
        if (!held || (keys_[held - 1].section == section && sameFolded(keys_[held - 1].folded, folded, length)))
            return i;
    }
}

size_t ProfileFile::findKey(size_t section, const char* folded, size_t length) const
{
    const Section& s = sections_[section];
    if (s.indexed) {
        size_t held = keySlots_[keySlot(section, folded, length)];
        return held ? held - 1 : kNone;
    }
    for (size_t n = s.firstKey; n < s.firstKey + s.keyCount; n++)
        if (sameFolded(keys_[n].folded, folded, length))
            return n;
    return kNone;
}

// The key's section must already be marked indexed, because a growth of the table here puts back
// only the keys of such sections.
void ProfileFile::indexKey(size_t key)
{
    const Key& k = keys_[key];
    keySlots_[keySlot(k.section, folded_.data() + k.folded.at, k.folded.length)] = key + 1;
    indexedKeys_++;
    growSlots(keySlots_, true);
}

// Appending may move the storage of folded_; spans are offsets and stay good, while pointers from
// data() do not. A caller that drops the name cuts folded_ back to span.at.
ProfileFile::Span ProfileFile::foldName(size_t at, size_t length)
{
    Span span{folded_.size(), length};
    folded_.append(text_, at, length);
    lowerCaseInPlace(&folded_[span.at], length);
    return span;
}

void ProfileFile::growSlots(Slots& slots, bool keys)
{
    // With 16 slots 8 entries fit; the ninth makes 18 > 16 and doubles the table to 32.
    if ((keys ? indexedKeys_ : sections_.size()) * 2 <= slots.size())
        return;
    // Positions depend on the mask, so the table is emptied and refilled. `slots` must be the
    // member itself, as sectionSlot and keySlot probe the members.
    slots.assign(slots.size() * 2, 0);
    size_t count = keys ? keys_.size() : sections_.size();
    for (size_t n = 0; n < count; n++) {
        if (keys && !sections_[keys_[n].section].indexed)
            continue;
        const Span& f = keys ? keys_[n].folded : sections_[n].folded;
        const char* text = folded_.data() + f.at;
        slots[keys ? keySlot(keys_[n].section, text, f.length) : sectionSlot(text, f.length)] = n + 1;
    }
}

bool ProfileFile::read(const char* path)
{
    text_.clear();
    folded_.clear();
    names_.clear();
    sections_.clear();
    keys_.clear();
    values_.clear();
    // Made before the file is opened, so lookups after a failed open probe empty tables and find
    // nothing.
    sectionSlots_.assign(16, 0);
    keySlots_.assign(16, 0);
    indexedKeys_ = 0;
    // lastAsked_ may still hold a name from the previous file; without this reset findSection
    // could answer with an old index.
    lastFound_ = kNone;
    longestName_ = 0;
    FILE* file = path ? fopen(path, "rb") : nullptr;
    if (!file)
        return false;
    // Read in one piece when the size is known, so that a large file is not copied as it
    // grows.
    long size = fseek(file, 0, SEEK_END) == 0 ? ftell(file) : -1;
    if (size > 0 && fseek(file, 0, SEEK_SET) == 0) {
        text_.resize((size_t)size);
        text_.resize(fread(&text_[0], 1, (size_t)size, file));
    }
    // Takes the whole file when its size was not known, and otherwise whatever lies past that
    // size.
    char block[65536];
    size_t got;
    while ((got = fread(block, 1, sizeof block, file)) > 0)
        text_.append(block, got);
    fclose(file);
    size_t lines = (size_t)std::count(text_.begin(), text_.end(), '\n') + 1;
    keys_.reserve(lines);
    values_.reserve(lines);
    size_t at = text_.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
    size_t current = kNone;   // the section keys go to; those before any section, or in a
                              // repeated one, go nowhere
    while (at < text_.size()) {
        // A CR LF pair ends the line at the CR and leaves an empty line before the LF, which is
        // skipped below.
        size_t end = text_.find_first_of("\r\n", at);
        if (end == std::string::npos)
            end = text_.size();
        size_t from = at, to = end;
        trimBlanks(text_, from, to);
        at = end + 1;
        if (from == to || text_[from] == ';')
            continue;
        if (text_[from] == '[') {
            // The last ']' of the line closes the name: "[a]b] x" gives "a]b". The search can run
            // back into earlier lines, which the test against `from` catches.
            size_t close = text_.rfind(']', to - 1);
            if (close == std::string::npos || close <= from)
                continue;
            size_t nameFrom = from + 1, nameTo = close;
            trimBlanks(text_, nameFrom, nameTo);
            names_.emplace_back(text_, nameFrom, nameTo - nameFrom);
            longestName_ = std::max(longestName_, nameTo - nameFrom);
            Span name = foldName(nameFrom, nameTo - nameFrom);
            size_t slot = sectionSlot(folded_.data() + name.at, name.length);
            if (sectionSlots_[slot]) {
                // A second section of a name adds nothing the first does not answer.
                folded_.resize(name.at);
                current = kNone;
                continue;
            }
            // Keys are added only to the newest section, so they lie side by side in keys_ from
            // this index on.
            sections_.push_back({name, keys_.size(), 0, false});
            sectionSlots_[slot] = sections_.size();
            growSlots(sectionSlots_, false);
            current = sections_.size() - 1;
            continue;
        }
        if (current == kNone)
            continue;
        // The search may run past this line; a '=' at or after `to` belongs to a later one, and
        // npos passes the same test. The whole line is then a key with an empty value.
        size_t equals = text_.find('=', from);
        if (equals >= to)
            equals = kNone;
        size_t keyFrom = from, keyTo = equals == kNone ? to : equals;
        trimBlanks(text_, keyFrom, keyTo);
        Span key = foldName(keyFrom, keyTo - keyFrom);
        if (findKey(current, folded_.data() + key.at, key.length) != kNone) {
            folded_.resize(key.at);   // the first key of a name is the one found
            continue;
        }
        size_t valueFrom = equals == kNone ? to : equals + 1, valueTo = to;
        trimBlanks(text_, valueFrom, valueTo);
        // Blanks were cut before the quotes, so those inside the quotes stay. A lone quote is too
        // short to be a pair.
        if (valueTo - valueFrom >= 2 && (text_[valueFrom] == '"' || text_[valueFrom] == '\'') &&
            text_[valueTo - 1] == text_[valueFrom]) {
            valueFrom++;
            valueTo--;
        }
        keys_.push_back({current, key, {keyFrom, keyTo - keyFrom}});
        values_.emplace_back(text_, valueFrom, valueTo - valueFrom);
        Section& section = sections_[current];
        section.keyCount++;
        if (section.indexed) {
            indexKey(keys_.size() - 1);
        } else if (section.keyCount > kListedKeys) {
            // The ninth key moves the whole section to the table. If the table grows during this
            // loop, it already places the keys still to come; their own indexKey call then finds
            // the same slot and writes the same number.
            section.indexed = true;
            for (size_t n = section.firstKey; n < keys_.size(); n++)
                indexKey(n);
        }
    }
    return true;
}

const ProfileFile::Section* ProfileFile::findSection(const std::string& section) const
{
    // Before the first read the table has no slots, and the mask in sectionSlot would wrap round
    // to the largest number.
    if (sectionSlots_.empty())
        return nullptr;
    // Names are compared as asked, so a repeat in the same spelling saves folding and hashing. A
    // miss leaves the remembered section as it was.
    if (lastFound_ == kNone || section != lastAsked_) {
        std::string name = folded(section);
        size_t held = sectionSlots_[sectionSlot(name.data(), name.size())];
        if (!held)
            return nullptr;
        lastAsked_ = section;
        lastFound_ = held - 1;
    }
    return &sections_[lastFound_];
}

std::string ProfileFile::value(const std::string& section, const std::string& key, size_t limit) const
{
    const std::string* v = find(section, key);
    if (!v)
        return "";
    return v->size() > limit ? v->substr(0, limit) : *v;
}

// The pointer leads into values_ and holds until the next read.
const std::string* ProfileFile::find(const std::string& section, const std::string& key) const
{
    const Section* s = findSection(section);
    if (!s)
        return nullptr;
    std::string name = folded(key);
    size_t found = findKey((size_t)(s - sections_.data()), name.data(), name.size());
    return found == kNone ? nullptr : &values_[found];
}

std::vector<std::string> ProfileFile::keyNames(const std::string& section) const
{
    std::vector<std::string> names;
    if (const Section* s = findSection(section))
        for (size_t n = s->firstKey; n < s->firstKey + s->keyCount; n++)
            names.emplace_back(text_, keys_[n].written.at, keys_[n].written.length);
    return names;
}
