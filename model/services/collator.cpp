/*
 * Compares names without regard to case after skipping one configured leading word. The shared
 * collator reads its words and on/off flag from the settings when it is constructed; saveSettings
 * writes only to the settings, so a live collator keeps its old words until loadSettings or
 * setWords runs.
 */
#include "model/services/collator.h"

#include <windows.h>

#include "lang/exprvalue.h"
#include "model/services/stringclasses.h"
#include "model/services/strutil.h"
#include "model/settings.h"

IgnoreInitialCollator::IgnoreInitialCollator() { loadSettings(); }

IgnoreInitialCollator::~IgnoreInitialCollator() = default;

int IgnoreInitialCollator::compare(const char* a, const char* b) const
{
    return lstrcmpiA(collationText(a), collationText(b));
}

// The result points into the name itself, or to a constant empty text for null, so it is valid
// only as long as the name is.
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
        if (compareTextNoCase(name, words_[i].c_str(), wordLengths_[i]) == 0)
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
    // Switched off, the list is not parsed and both vectors stay empty.
    if (!enabled)
        return;
    StringTokenizer tokens(list, ";");
    std::string word;
    while (tokens.next(word)) {
        trimString(word);
        // The blank makes the match end at a word boundary: "The" is stored as "The " with length
        // 4, so "The Hobbit" sorts as "Hobbit".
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
    // Constructed on the first call, which is when the settings are read.
    static IgnoreInitialCollator collator;
    return collator;
}
