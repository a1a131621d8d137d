// The picture library's keyword index: the description files (*.pdsc) of the library
// directory read into one index of pictures, keywords, synonyms and ignored words; keyword
// queries ranked by matches; keyword changes; and the writer that puts changed
// description files back through a temporary file and the safe replacement.
//
// A description file is a section file with ':' as separator:
//   [Synonyms]  head: synonym synonym ...
//   [Ignore]    word word ...
//   [Files]     relative\path.jpg: keyword keyword ...
// Any other section (or an entry before the first section) is an error that stops the
// read; what was read before it stays in the index.
#pragma once
#include <windows.h>

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

struct PictureIndex;

// One *.pdsc file of the index.
struct PictureDescriptionFile {
    std::string path;
    int changed = 0;                 // a picture of this file has changed keywords
    PictureIndex* index = nullptr;   // the owning index (not owned)
    // 0 when the read of the file stopped at an error: the file is then never written
    // back, because what could not be read would be lost.
    int readWhole = 1;

    // Writes the file from the index through a temporary file in its folder, which
    // replaces it only once complete (keeping a ".bak" when backups are on). 1 on
    // success (the changed flag cleared); 0 after a message, with the file untouched
    // and the flags kept so that saving can be tried again.
    int save();
};

// One picture of the library.
struct PictureEntry {
    std::string path;                                    // relative to the library directory, as written
    std::vector<int> keywords;                           // word numbers as written (before synonyms)
    int number = 0;                                      // position in the index
    PictureDescriptionFile* descriptionFile = nullptr;   // not owned
    int changed = 0;

    // Replaces the keywords with those of the text (split at blanks and tabs), refiling
    // the picture under the words they resolve to.
    void setKeywords(PictureIndex& index, const char* text);
    // The keywords joined by single blanks; their number.
    int getKeywordText(const PictureIndex& index, std::string& text) const;
    // Sets the flag; setting it marks the description file and the index changed.
    void setChanged(int flag);
};

// One word: a keyword, a synonym or a head word.
struct PictureWord {
    std::string text;            // lower case
    int number = 0;              // position in the index
    std::vector<int> pictures;   // picture numbers filed under it, one per mention
    int synonymOf = -1;          // the word it stands for, -1 when it is no synonym
};

struct PictureIndex {
    std::vector<std::unique_ptr<PictureDescriptionFile>> descriptionFiles;   // in reading order
    std::vector<std::unique_ptr<PictureWord>> words;
    std::map<std::string, int> wordMap;      // lower-case text to word number
    std::map<std::string, int> synonymMap;   // lower-case synonym to the head word's number
    std::set<std::string> ignoredWords;      // starts with and, or, with, the, a
    std::vector<std::unique_ptr<PictureEntry>> pictures;
    int changed = 0;   // some keywords changed and not yet saved

    PictureIndex();
    PictureIndex(const PictureIndex&) = delete;
    PictureIndex& operator=(const PictureIndex&) = delete;

    // Adds the file and its entries. 0 when it cannot be opened (error left empty) or
    // holds an entry outside the three sections (error: "Unrecognized section [%s]
    // found in keyword description file: %s"); what came before the error stays.
    int readDescriptionFile(const char* path, std::string& error);
    // Fills `result` best first; 1 when it is not empty. An empty query gives the
    // pictures without keywords. Without matchAll pictures rank by how many query words
    // (after synonyms, counting repeated mentions) they carry; with it only pictures
    // carrying every known query word remain, ranked by the first word's count, and a
    // word the index does not know gives nothing. Ignored words are skipped.
    int query(const char* text, bool matchAll, std::vector<PictureEntry*>& result) const;
    // The first picture of that relative path (case ignored), or null.
    PictureEntry* findPicture(const char* path) const;
    // A new picture with the keywords, filed under them; its number.
    int addPicture(const char* path, const char* keywords, PictureDescriptionFile* file);
    PictureDescriptionFile* addDescriptionFile(const char* path);
    // The description file whose file name equals the name (case ignored), or null.
    PictureDescriptionFile* findDescriptionFile(const char* fileName) const;
    // Empties the list box and adds every word's text; the number of words.
    int fillWordList(HWND listBox) const;
    // Adds each description file's name ("*" after a changed one), the file as the
    // row's data; the number of files.
    int fillDescriptionFileList(HWND listBox) const;
    // When changed asks "Descriptions Changed" (Yes, No, Cancel). 0 after Cancel or a
    // failed save: the caller must not go on.
    int confirmSave();
    // Saves every changed description file; stops with a message and 0 at the first
    // that fails. All saved clears the changed flag.
    int saveAll();
    // Forgets words, synonyms, pictures and files; ignored words and the changed flag stay.
    void clear();
    int wordCount() const { return (int)words.size(); }

    // The word's number (added when new; the text is lower-cased).
    int addWord(const std::string& text);
    // The number of the word it stands for after following synonyms (at most 21 links;
    // a longer chain or a loop stands for itself).
    int resolveWord(int number) const;
    // The word of that text (any case), or -1.
    int findWord(const std::string& text) const;
};
