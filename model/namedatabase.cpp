/*
 * Keeps names with the attributes they carry, finds both without regard to case through indexes of
 * folded keys, and answers searches by attribute. Attributes are numbered from 1 in the order they
 * are added, and the number is also the position in records_, where slot 0 belongs to none.
 * Entries hold only these numbers; a search turns attribute names into bit sets and tests every
 * entry against them.
 */
#include "model/namedatabase.h"

#include <algorithm>

#include "services/paths.h"

namespace {

// The index key of a name: folded to lower case as the code page does it.
std::string foldedKey(const std::string& text)
{
    std::string key = text;
    // ASCII letters are folded in the loop; only a byte of 0x80 or above makes the call to
    // CharLowerBuffA necessary.
    bool plain = true;
    for (char& c : key) {
        unsigned char u = (unsigned char)c;
        if (u >= 0x80)
            plain = false;
        else if (u >= 'A' && u <= 'Z')
            c = (char)(u + ('a' - 'A'));
    }
    if (!plain && !key.empty())
        CharLowerBuffA(&key[0], (DWORD)key.size());
    return key;
}

}   // namespace

// The result tells whether the id is new to the entry, which addEntryAttribute relies on to count
// it once.
bool NameEntry::addAttribute(int id)
{
    if (hasAttribute(id))
        return false;
    attributes.push_back(id);
    return true;
}

void NameEntry::appendNote(const std::string& text)
{
    if (notes.empty())
        notes = text;
    else
        notes += "\r\n" + text;
}

bool NameEntry::hasAttribute(int id) const
{
    return std::find(attributes.begin(), attributes.end(), id) != attributes.end();
}

void NameDatabase::clear()
{
    // The index points into the entries that entries_ owns, so it goes first. Entry pointers
    // handed out earlier are invalid after this.
    nameIndex_.clear();
    entries_.clear();
    attributeIndex_.clear();
    records_.clear();
    // Ids start again: every holder of old ids (entries, a generator's search results)
    // is emptied together with the database.
    counter_ = 0;
    notes_.clear();
    loadedFiles_.clear();
}

bool NameDatabase::loadFile(const std::string& path)
{
    std::string found = path;
    // Only a bare file name is looked up; a path with a slash or backslash is taken as given.
    if (path.find_first_of("\\/") == std::string::npos)
        findDataFile(path.c_str(), found);
    if (loadedFiles_.contains(found))
        return true;
    // Remembered as resolved rather than as passed in, and before reading; until clear(), a later
    // call for the same file returns true at once.
    loadedFiles_.add(found);
    if (isBinaryNamesFile(found))
        return readBinaryFile(found);
    return readTextFile(found);
}

int NameDatabase::findOrAddAttribute(const std::string& name, bool primary)
{
    std::string key = foldedKey(name);
    auto known = attributeIndex_.find(key);
    // A known attribute keeps its first spelling and its primary flag; `primary` counts only for a
    // new one.
    if (known != attributeIndex_.end())
        return known->second;
    int id = ++counter_;
    attributeIndex_.emplace(std::move(key), id);
    if (records_.size() <= (size_t)id)
        records_.resize((size_t)id + 1);
    records_[(size_t)id].name = name;
    records_[(size_t)id].primary = primary;
    records_[(size_t)id].count = 0;
    return id;
}

void NameDatabase::addEntryAttribute(NameEntry& entry, int id)
{
    // An id outside the records is still put on the entry but counted nowhere.
    if (entry.addAttribute(id) && id > 0 && (size_t)id < records_.size())
        records_[(size_t)id].count++;
}

NameEntry* NameDatabase::findEntry(const std::string& name) const
{
    auto known = nameIndex_.find(foldedKey(name));
    return known == nameIndex_.end() ? nullptr : known->second;
}

NameEntry& NameDatabase::findOrAddEntry(const std::string& name)
{
    std::string key = foldedKey(name);
    auto known = nameIndex_.find(key);
    if (known != nameIndex_.end())
        return *known->second;
    // Each entry is allocated on its own, so the index's pointers and the references returned stay
    // valid while the vector grows.
    entries_.push_back(std::make_unique<NameEntry>(name));
    NameEntry* entry = entries_.back().get();
    nameIndex_.emplace(std::move(key), entry);
    return *entry;
}

std::vector<unsigned char> NameDatabase::attributeBits(const std::vector<std::string>& names)
{
    std::vector<unsigned char> bits;
    if (names.empty())
        return bits;
    std::vector<int> ids;
    for (const std::string& name : names)
        ids.push_back(addSecondaryAttribute(name));
    // Sized only after the ids are fetched, as a new name may raise counter_. With counter_ at 10
    // there are two bytes, and id 10 sets bit 2 of the second.
    bits.assign((size_t)counter_ / 8 + 1, 0);
    for (int id : ids)
        if (id >= 1 && id <= counter_)
            bits[(size_t)id / 8] |= (unsigned char)(1u << (id % 8));
    return bits;
}

void NameDatabase::search(const std::vector<std::string>& first, const std::vector<std::string>& second,
                          std::vector<NameEntry*>& result)
{
    result.clear();
    std::vector<unsigned char> firstBits = attributeBits(first);
    std::vector<unsigned char> secondBits = attributeBits(second);
    // Two empty lists find nothing, while a single empty one sets no condition.
    if (firstBits.empty() && secondBits.empty())
        return;
    auto meets = [](const NameEntry& entry, const std::vector<unsigned char>& bits) {
        if (bits.empty())
            return true;
        // One shared attribute is enough within a list, but both lists must be met: A, B in the
        // first and C in the second keep the entries having C and at least one of A and B.
        for (int id : entry.attributes)
            if (id > 0 && (size_t)id / 8 < bits.size() && (bits[(size_t)id / 8] & (1u << (id % 8))))
                return true;
        return false;
    };
    for (const auto& entry : entries_)
        if (meets(*entry, firstBits) && meets(*entry, secondBits))
            result.push_back(entry.get());
}

bool NameDatabase::attributeName(int id, std::string& text) const
{
    if (id < 1 || id > counter_ || (size_t)id >= records_.size())
        return false;
    text = records_[(size_t)id].name;
    return true;
}

bool NameDatabase::isPrimary(int id) const
{
    return id >= 1 && (size_t)id < records_.size() && records_[(size_t)id].primary;
}

int NameDatabase::attributeNameCount(int id) const
{
    return id >= 1 && (size_t)id < records_.size() ? records_[(size_t)id].count : 0;
}

void NameDatabase::primaryAttributeNames(std::vector<std::string>& names) const
{
    // Appends in id order without emptying `names` first.
    for (size_t id = 1; id < records_.size(); id++)
        if (records_[id].primary)
            names.push_back(records_[id].name);
}

void NameDatabase::fillAttributeLists(HWND primaryList, HWND secondaryList) const
{
    for (size_t id = 1; id < records_.size(); id++) {
        HWND list = records_[id].primary ? primaryList : secondaryList;
        LRESULT index = SendMessageA(list, LB_ADDSTRING, 0, (LPARAM)records_[id].name.c_str());
        // The id is stored with the item because a sorted list box may place the text anywhere. A
        // negative index means that adding failed.
        if (index >= 0)
            SendMessageA(list, LB_SETITEMDATA, (WPARAM)index, (LPARAM)id);
    }
}

void NameDatabase::beginFileNotes(const std::string& path)
{
    // Separates this file's heading from the notes already collected; the first heading gets no
    // line break before it.
    if (!notes_.empty())
        notes_ += "\r\n";
    const char* name = findFileName(path.c_str());
    notes_ += name ? name : "";
    notes_ += ":\r\n";
}
