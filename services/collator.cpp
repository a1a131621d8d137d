#include "services/collator.h"

#include <windows.h>

#include <cctype>

#include "services/settings.h"
#include "services/stringclasses.h"
#include "services/strutil.h"

namespace {

// tolower of every byte, asked of the library once: a call for each compared
// character cost more than the comparison.
struct LowerTable {
    unsigned char lower[256];
    LowerTable()
    {
        for (int c = 0; c < 256; c++)
            lower[c] = (unsigned char)tolower(c);
    }
};

const LowerTable& lowerTable()
{
    static const LowerTable table;
    return table;
}

// Whether the name begins with the word's n characters, case aside, as
// compareTextNoCase(name, word, n) == 0 tells; every name of a sort is asked, and most
// differ at their first character, so nothing is measured first.
bool startsWithWord(const char* name, const char* word, size_t n)
{
    const unsigned char* lower = lowerTable().lower;
    for (size_t i = 0; i < n; i++) {
        unsigned char a = (unsigned char)name[i], b = (unsigned char)word[i];
        if (!a || !b || (a != b && lower[a] != lower[b]))
            return false;
    }
    return true;
}

}   // namespace

int collatorLowerByte(unsigned char c) { return lowerTable().lower[c]; }

IgnoreInitialCollator::IgnoreInitialCollator() { loadSettings(); }

IgnoreInitialCollator::~IgnoreInitialCollator() = default;

int IgnoreInitialCollator::compare(const char* a, const char* b) const
{
    return lstrcmpiA(collationText(a), collationText(b));
}

const char* IgnoreInitialCollator::collationText(const char* name) const
{
    if (!name)
        return "";
    return enabled_ && !words_.empty() ? skipInitialWord(name) : name;
}

const char* IgnoreInitialCollator::skipInitialWord(const char* name) const
{
    if (!name)
        return name;
    // The comparison needs the name to hold the whole word with its blank, so "Theory"
    // and a bare "The" keep their first word.
    for (size_t i = 0; i < words_.size(); ++i)
        if (startsWithWord(name, words_[i].c_str(), (size_t)wordLengths_[i]))
            return name + wordLengths_[i];
    return name;
}

void IgnoreInitialCollator::loadSettings()
{
    HKEY key = openSettingsKey();
    char list[512];
    readSetting(key, setting::ignoreInitialWords, list);
    int enabled = static_cast<int>(readSetting(key, setting::ignoreInitial));
    closeSettingsKey(key);
    setWords(enabled, list);
}

void IgnoreInitialCollator::setWords(int enabled, const char* list)
{
    enabled_ = enabled;
    words_.clear();
    wordLengths_.clear();
    if (!enabled)
        return;
    StringTokenizer tokens(list, ";");
    std::string word;
    while (tokens.next(word)) {
        trimString(word);
        word += ' ';
        words_.push_back(word);
        wordLengths_.push_back(static_cast<int>(word.size()));
    }
}

void IgnoreInitialCollator::saveSettings(int enabled, const char* list)
{
    HKEY key = openSettingsKey();
    writeSetting(key, setting::ignoreInitialWords, list ? list : "");
    writeSetting(key, setting::ignoreInitial, enabled);
    closeSettingsKey(key);
}

IgnoreInitialCollator& ignoreInitialCollator()
{
    static IgnoreInitialCollator collator;
    return collator;
}
