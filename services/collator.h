// The one comparison of item names: a leading listed word such as an article does not
// decide a name's place, so with the default words "The Sword" sorts as "Sword" and
// "A Horse" as "Horse". The words and whether they are ignored are the user's settings
// "IgnoreInitial\Words" (default "the;a;an") and "IgnoreInitial" (default 1) of the
// main section, edited in the preferences dialog.
#pragma once
#include <string>
#include <vector>

class IgnoreInitialCollator {
public:
    // Starts empty, then loads the settings.
    IgnoreInitialCollator();
    ~IgnoreInitialCollator();

    // lstrcmpi of the two names, each after its leading listed word while ignoring is
    // on and words are listed: negative, 0 or positive. A null name counts as empty.
    int compare(const char* a, const char* b) const;
    // The text compare hands to lstrcmpi for this name: a null name as empty, and past
    // its leading listed word while ignoring is on. Sorting by a case-insensitive key
    // of this text orders names as compare does.
    const char* collationText(const char* name) const;
    // The position in the name after its first listed word that it begins with (the
    // word's blank included, without regard to case), or the name itself.
    const char* skipInitialWord(const char* name) const;

    // Reads both settings and applies them with setWords.
    void loadSettings();
    // Applies a new state: when enabled, the ';'-separated words, each trimmed and
    // followed by one blank; when not, no words.
    void setWords(int enabled, const char* list);
    // Writes both settings (not applied: setWords does that).
    void saveSettings(int enabled, const char* list);

    int enabled() const { return enabled_; }
    // The stored words, each with its trailing blank.
    const std::vector<std::string>& words() const { return words_; }

private:
    int enabled_ = 0;
    std::vector<std::string> words_;
    std::vector<int> wordLengths_;   // parallel to words_, the blank included
};

// The program-wide collator, made (and its settings loaded) on first use, which the
// frame's start-up makes happen after the settings store is chosen and before any
// window opens.
IgnoreInitialCollator& ignoreInitialCollator();
// The byte tolower gives for c, as the word matching of skipInitialWord uses it (from a
// table made once).
int collatorLowerByte(unsigned char c);
