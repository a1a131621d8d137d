/*
 * Keeps the picture library's words, synonyms, pictures and description files in memory, answers
 * keyword queries and writes changed files back. Reading turns words into numbers, which are
 * positions in the word list; a picture keeps the numbers of its keywords as written, but is filed
 * under the words they resolve to. Queries resolve their terms the same way, so a synonym and its
 * head word find the same pictures. An edit goes through setKeywords and then setChanged, whose
 * flags decide what saveAll writes. Numbers and entry pointers hold until clear() empties the
 * index.
 */
#include "windows/tools/pictureindex.h"

#include <io.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "model/keyedfile.h"
#include "services/fileservices.h"
#include "services/messages.h"
#include "services/paths.h"
#include "services/strutil.h"

namespace {

// Bounds the walk in resolveWord, so that words standing for each other in a circle cannot hang
// it.
constexpr int kMaxSynonymLinks = 21;
// The running length of an [Ignore] line after which the line is broken.
constexpr int kIgnoreLineLength = 60;

std::string lowerCase(std::string text)
{
    // The cast keeps letters above 127 from reaching tolower as negative values, for which its
    // behaviour is undefined.
    for (char& c : text)
        c = (char)tolower((unsigned char)c);
    return text;
}

// The words of a text separated by blanks and tabs.
std::vector<std::string> splitWords(const char* text)
{
    std::vector<std::string> words;
    const char* p = text ? text : "";
    while (*p) {
        while (*p == ' ' || *p == '\t')
            p++;
        const char* start = p;
        while (*p && *p != ' ' && *p != '\t')
            p++;
        // Blanks at the end of the text leave p at start, so no empty word is added for them. A
        // null text gives no words.
        if (p > start)
            words.emplace_back(start, p);
    }
    return words;
}

// Removes a single occurrence, because a picture is filed once per mention: keywords "cat cat" put
// its number under cat twice, and setKeywords then takes it out twice. A number that is not there
// is ignored.
void eraseOnce(std::vector<int>& numbers, int number)
{
    auto it = std::find(numbers.begin(), numbers.end(), number);
    if (it != numbers.end())
        numbers.erase(it);
}

bool writeText(FILE* file, const std::string& text) { return fwrite(text.data(), 1, text.size(), file) == text.size(); }

// The line as the reader takes it back whole: its first '#' would start a comment
// unless a backslash stands before it (which the reader drops again).
std::string keptWhole(const std::string& line)
{
    // The mark goes before the first '#' of the line: "c#: note" is written as "c\#: note".
    size_t hash = line.find('#');
    if (hash == std::string::npos)
        return line;
    return line.substr(0, hash) + "\\" + line.substr(hash);
}

}   // namespace

// PictureEntry -----------------------------------------------------------------------------

void PictureEntry::setKeywords(PictureIndex& index, const char* text)
{
    // The old filings are taken out before the keyword list is cleared, since that list is the
    // record of where the picture is filed. The numbers must resolve here as they did when filed,
    // or stale numbers would stay under some word.
    for (int keyword : keywords)
        eraseOnce(index.words[index.resolveWord(keyword)]->pictures, number);
    keywords.clear();
    for (const std::string& word : splitWords(text)) {
        // The picture keeps the number of the word as written, while the filing goes to the word
        // it stands for. With auto a synonym of car, the keyword list shows auto and the picture
        // is found under car.
        int n = index.addWord(word);
        keywords.push_back(n);
        index.words[index.resolveWord(n)]->pictures.push_back(number);
    }
}

int PictureEntry::getKeywordText(const PictureIndex& index, std::string& text) const
{
    text.clear();
    for (int keyword : keywords) {
        if (!text.empty())
            text += ' ';
        text += index.words[keyword]->text;
    }
    return (int)keywords.size();
}

void PictureEntry::setChanged(int flag)
{
    // Clearing the flag stops here: other pictures of the same file may still be changed, so the
    // file's and the index's flags are left alone.
    changed = flag;
    if (flag && descriptionFile) {
        descriptionFile->changed = 1;
        if (descriptionFile->index)
            descriptionFile->index->changed = 1;
    }
}

// PictureDescriptionFile -------------------------------------------------------------------

int PictureDescriptionFile::save()
{
    if (!index)
        return 0;
    if (!readWhole) {
        showMessageBox(nullptr, "Error", MB_ICONEXCLAMATION,
                       "The picture description file %s could not be read whole, so it is not written: what could "
                       "not be read would be lost.",
                       path.c_str());
        return 0;
    }
    char drive[_MAX_DRIVE], dir[_MAX_DIR], name[_MAX_FNAME], ext[_MAX_EXT];
    _splitpath(path.c_str(), drive, dir, name, ext);
    char temp[MAX_PATH];
    snprintf(temp, sizeof temp, "%s%spdXXXXXX", drive, dir);
    // _mktemp fills in the X characters within the buffer itself and returns null when it finds no
    // unused name.
    if (!_mktemp(temp)) {
        showMessageBox(nullptr, "Error", MB_ICONEXCLAMATION, "Unable to create temporary file: %s", temp);
        return 0;
    }
    // Binary mode, because the text carries its own "\r\n"; text mode would write a second
    // carriage return on each line.
    FILE* file = fopen(temp, "wb");
    if (!file) {
        showMessageBox(nullptr, "Error", MB_ICONEXCLAMATION,
                       "Unable to create temporary file for picture description file: %s", temp);
        return 0;
    }

    // Synonyms must come before the pictures. When the file is read again, a synonym is linked to
    // its head only if the word is still unknown, and a keyword under [Files] would already have
    // made it known. Synonyms and ignored words belong to the whole index, so a saved file gets
    // those read from the other files too.
    std::string text = "[Synonyms]\r\n# List of words that are treated the same.\r\n";
    // The map runs from synonym to head, so it is regrouped by head number. With word 3 being car,
    // the pairs auto to 3 and sedan to 3 become the one line "car: auto sedan".
    std::map<int, std::string> synonymLines;
    for (const auto& [synonym, head] : index->synonymMap) {
        std::string& line = synonymLines[head];
        line += line.empty() ? index->words[head]->text + ": " : " ";
        line += synonym;
    }
    for (const auto& [head, line] : synonymLines)
        text += keptWhole(line) + "\r\n";

    text += "\r\n[Ignore]\r\n# List of words that should just be ignored when they occur in a query.\r\n";
    int running = 0;
    std::string line;
    for (const std::string& word : index->ignoredWords) {
        if (running > 0)
            line += ' ';
        line += word;
        // Counts the word and one blank. The test comes after the word is added, so a line can
        // pass the limit: with words of 9 letters six give 60, which is not above it, and the
        // seventh gives 70 and ends the line.
        running += (int)word.size() + 1;
        if (running > kIgnoreLineLength) {
            text += keptWhole(line) + "\r\n";
            line.clear();
            running = 0;
        }
    }
    // The last words, when they did not fill a line.
    if (running > 0)
        text += keptWhole(line) + "\r\n";

    text += "\r\n[Files]\r\n";
    std::vector<PictureEntry*> written;
    // The index holds the pictures of all description files, so those of other files are passed
    // over. The written ones are remembered, because their flags may be cleared only once the file
    // is in place.
    for (const auto& picture : index->pictures) {
        if (picture->descriptionFile != this)
            continue;
        std::string keywords;
        picture->getKeywordText(*index, keywords);
        text += keptWhole(picture->path + ": " + keywords) + "\r\n";
        written.push_back(picture.get());
    }

    bool ok = writeText(file, text);
    // fclose stands first so that the file is closed even after a failed write. Its result counts
    // as well, since buffered text may reach the disk only now.
    ok = fclose(file) == 0 && ok;
    if (!ok || !replaceFileWithBackup(temp, path.c_str(), drive, dir, name)) {
        DeleteFileA(temp);
        return 0;
    }
    for (PictureEntry* picture : written)
        picture->changed = 0;
    changed = 0;
    return 1;
}

// PictureIndex -----------------------------------------------------------------------------

PictureIndex::PictureIndex() : ignoredWords{"and", "or", "with", "the", "a"} {}

// Returns the existing number for a known word, whatever its case. New words go to the end and
// none is removed singly, so a number stays a valid position until clear().
int PictureIndex::addWord(const std::string& text)
{
    std::string lower = lowerCase(text);
    auto found = wordMap.find(lower);
    if (found != wordMap.end())
        return found->second;
    auto word = std::make_unique<PictureWord>();
    word->text = lower;
    word->number = (int)words.size();
    wordMap.emplace(lower, word->number);
    words.push_back(std::move(word));
    return (int)words.size() - 1;
}

int PictureIndex::findWord(const std::string& text) const
{
    auto found = wordMap.find(lowerCase(text));
    return found == wordMap.end() ? -1 : found->second;
}

int PictureIndex::resolveWord(int number) const
{
    // A word that is no synonym is returned at once. The number must be a valid position; it is
    // not checked.
    int target = words[number]->synonymOf;
    if (target < 0)
        return number;
    // The first link was taken above, so the loop starts counting at 1 and follows at most 20
    // more.
    for (int links = 1; links < kMaxSynonymLinks && words[target]->synonymOf >= 0; links++)
        target = words[target]->synonymOf;
    // If the word reached is still a synonym, the walk ended in a circle or at the limit, and the
    // starting number is returned. With a standing for b and b for a, each resolves to itself.
    return words[target]->synonymOf >= 0 ? number : target;
}

int PictureIndex::readDescriptionFile(const char* path, std::string& error)
{
    error.clear();
    SectionFileReader reader(':');
    if (!reader.open(path))
        return 0;
    // Added once the file is open and before its entries are read, as the pictures point to it. It
    // therefore stays in the index even when the read stops at an error.
    PictureDescriptionFile* file = addDescriptionFile(path);
    std::string section, key, value;
    while (reader.readEntry(section, key, value)) {
        if (lstrcmpiA(section.c_str(), "Files") == 0) {
            addPicture(key.c_str(), value.c_str(), file);
        } else if (lstrcmpiA(section.c_str(), "Synonyms") == 0) {
            int head = addWord(key);
            for (const std::string& word : splitWords(value.c_str())) {
                std::string synonym = lowerCase(word);
                // The first head recorded for a synonym wins, as emplace leaves an existing pair
                // alone.
                synonymMap.emplace(synonym, head);
                // A word that is already known stays as it is, because pictures may be filed under
                // it and a new link would change where they resolve to. This also keeps a line
                // such as "car: car" from linking a word to itself.
                if (wordMap.count(synonym))
                    continue;
                int n = addWord(synonym);
                words[n]->synonymOf = head;
            }
        } else if (lstrcmpiA(section.c_str(), "Ignore") == 0) {
            for (const std::string& word : splitWords(value.c_str()))
                ignoredWords.insert(lowerCase(word));
        } else {
            char message[600];
            snprintf(message, sizeof message, "Unrecognized section [%s] found in keyword description file: %s",
                     quotedExcerpt(section).c_str(), path);
            error = message;
            // Set before returning, so that save() refuses to replace the file with the part that
            // was read.
            file->readWhole = 0;
            return 0;
        }
    }
    return 1;
}

int PictureIndex::query(const char* text, bool matchAll, std::vector<PictureEntry*>& result) const
{
    result.clear();
    const char* p = text ? text : "";
    while (isspace((unsigned char)*p))
        p++;
    if (!*p) {
        for (const auto& picture : pictures)
            if (picture->keywords.empty())
                result.push_back(picture.get());
        return !result.empty();
    }

    // (picture number, count), sorted by picture number.
    std::vector<std::pair<int, int>> pairs;
    // Counts the terms that took part. With matchAll the first one fills the list and later ones
    // can only remove from it. A query made up of ignored words leaves the list empty and returns
    // 0, unlike an empty query.
    int used = 0;
    for (const std::string& term : splitWords(p)) {
        std::string lower = lowerCase(term);
        if (ignoredWords.count(lower))
            continue;
        int n = findWord(lower);
        if (n < 0) {
            if (matchAll)
                return 0;
            used++;
            continue;
        }
        const std::vector<int>& filed = words[resolveWord(n)]->pictures;
        if (!matchAll || used == 0) {
            for (int picture : filed) {
                // Keeps the pairs sorted by picture number with one pair per picture. A filing
                // list of 4, 4, 7 gives (4, 2) and (7, 1), so a repeated mention raises the rank.
                auto at = std::lower_bound(pairs.begin(), pairs.end(), std::make_pair(picture, 0),
                                           [](const auto& a, const auto& b) { return a.first < b.first; });
                if (at != pairs.end() && at->first == picture)
                    at->second++;
                else
                    pairs.insert(at, {picture, 1});
            }
        } else {
            // Drops the pictures that are not filed under this term as well; the counts of those
            // that remain are left as they were.
            pairs.erase(std::remove_if(pairs.begin(), pairs.end(),
                                       [&filed](const auto& pair) {
                                           return std::find(filed.begin(), filed.end(), pair.first) == filed.end();
                                       }),
                        pairs.end());
        }
        used++;
    }
    // The sort is stable, so pictures with equal counts stay in the order of their numbers: (2,
    // 1), (5, 3), (8, 1) becomes 5, 2, 8.
    std::stable_sort(pairs.begin(), pairs.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
    for (const auto& pair : pairs)
        result.push_back(pictures[pair.first].get());
    return !result.empty();
}

PictureEntry* PictureIndex::findPicture(const char* path) const
{
    for (const auto& picture : pictures)
        if (lstrcmpiA(picture->path.c_str(), path ? path : "") == 0)
            return picture.get();
    return nullptr;
}

int PictureIndex::addPicture(const char* path, const char* keywords, PictureDescriptionFile* file)
{
    auto picture = std::make_unique<PictureEntry>();
    picture->path = path ? path : "";
    // The number must be set before setKeywords runs, because that is what gets filed under the
    // words.
    picture->number = (int)pictures.size();
    picture->descriptionFile = file;
    pictures.push_back(std::move(picture));
    pictures.back()->setKeywords(*this, keywords);
    return (int)pictures.size() - 1;
}

PictureDescriptionFile* PictureIndex::addDescriptionFile(const char* path)
{
    auto file = std::make_unique<PictureDescriptionFile>();
    file->path = path ? path : "";
    file->index = this;
    descriptionFiles.push_back(std::move(file));
    // The index owns the object through a unique_ptr, so the returned pointer stays good when the
    // vector grows and ends with clear().
    return descriptionFiles.back().get();
}

PictureDescriptionFile* PictureIndex::findDescriptionFile(const char* fileName) const
{
    // Compares the file name without its folder, so two files of the same name in different
    // folders count as one here.
    for (const auto& file : descriptionFiles)
        if (lstrcmpiA(findFileName(file->path.c_str()), fileName ? fileName : "") == 0)
            return file.get();
    return nullptr;
}

int PictureIndex::fillWordList(HWND listBox) const
{
    SendMessageA(listBox, LB_RESETCONTENT, 0, 0);
    for (const auto& word : words)
        SendMessageA(listBox, LB_ADDSTRING, 0, (LPARAM)word->text.c_str());
    return (int)words.size();
}

int PictureIndex::fillDescriptionFileList(HWND listBox) const
{
    // Unlike fillWordList this does not empty the list box first; the caller does.
    for (const auto& file : descriptionFiles) {
        std::string row = findFileName(file->path.c_str());
        if (file->changed)
            row += '*';
        // The row's data is set at the position the list box returns, since a sorted list box does
        // not add at the end. A negative result means that the row was not added.
        LRESULT at = SendMessageA(listBox, LB_ADDSTRING, 0, (LPARAM)row.c_str());
        if (at >= 0)
            SendMessageA(listBox, LB_SETITEMDATA, at, (LPARAM)file.get());
    }
    return (int)descriptionFiles.size();
}

int PictureIndex::saveAll()
{
    // Files saved before a failure have had their flags cleared, so another try goes on with those
    // still to be written.
    for (const auto& file : descriptionFiles) {
        if (!file->changed)
            continue;
        if (!file->save()) {
            showMessageBox(nullptr, "Write Error", MB_OK | MB_ICONINFORMATION,
                           "An error occurred writing the description file %s", file->path.c_str());
            return 0;
        }
    }
    changed = 0;
    return 1;
}

int PictureIndex::confirmSave()
{
    if (!changed)
        return 1;
    int answer = showMessageBox(nullptr, "Descriptions Changed", MB_YESNOCANCEL | MB_ICONQUESTION,
                                "One or more picture descriptions have changed.\r\n\r\nDo you wish to save the "
                                "changed descriptions?");
    if (answer == IDCANCEL)
        return 0;
    // Answering No returns 1 like a successful save, but leaves the changed flags set.
    if (answer == IDYES && !saveAll())
        return 0;
    return 1;
}

void PictureIndex::clear()
{
    // These go together, because they refer to each other by number and pointer. Whoever holds a
    // picture or file pointer from the index must drop it before this call.
    words.clear();
    wordMap.clear();
    synonymMap.clear();
    pictures.clear();
    descriptionFiles.clear();
}
