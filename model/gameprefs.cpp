/*
 * Keeps a game system's preferences as a linked chain and their values in the settings store.
 * Loading scans directories for *.pref files and appends a record for each valid section, with its
 * value from the shared section of the store. From then on gs->preferenceSheet remembers which
 * name space the current texts belong to, and syncPreferences reloads them when another one is
 * asked for. getConfigParam and setConfigParam run that sync before they touch a preference, and
 * use the store directly for other names. The SeparateNameSpaces preference sets the switch that
 * decides which section is used.
 */
#include "model/gameprefs.h"

#include <windows.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "model/gamesystem.h"
#include "model/itemfind.h"
#include "model/searchpath.h"
#include "services/appstate.h"
#include "services/messages.h"
#include "services/paths.h"
#include "services/profilefile.h"
#include "services/settings.h"
#include "services/stringclasses.h"
#include "services/strutil.h"

namespace {

// What a store read answers for a value that is not there, told apart from any value a
// user could have stored.
const char kMissing[] = "\t\t\n";

// Reading limits of the *.pref fields and of a stored value, with the terminator.
constexpr int kTypeSize = 256;
constexpr int kPromptSize = 512;
constexpr int kFlagsSize = 256;
constexpr int kValuesSize = 1024;
constexpr int kValueSize = 512;

// Ties a Type word to a control kind. The word is matched ignoring case, and one not in the table
// makes readPreferenceFile pass the section over.
struct KindName {
    const char* word;
    int kind;
};
const KindName kKinds[] = {
    {"checkbox", PREF_CHECKBOX}, {"prompt", PREF_TEXT},     {"number", PREF_NUMBER},     {"edittext", PREF_EDITTEXT},
    {"dropdown", PREF_DROPDOWN}, {"listbox", PREF_LISTBOX}, {"treelist", PREF_TREELIST},
};

// Only for these kinds does readPreferenceFile read the Values key; other preferences keep a null
// list.
bool isListKind(int kind) { return kind == PREF_DROPDOWN || kind == PREF_LISTBOX || kind == PREF_TREELIST; }

bool sameNoCase(const char* a, const char* b) { return sameTextNoCase(a, b); }

// The longest preference name a file may give: a name becomes a name in the settings
// store, which takes no longer ones.
constexpr size_t kMostNameLength = 255;

// size counts the terminator, so the limit handed on is one less: the GameSystem key, read with
// 24, gives at most 23 characters.
std::string profileString(const ProfileFile& file, const std::string& section, const char* key, int size)
{
    return file.value(section, key, (size_t)size - 1);
}

// A stored value of at most kValueSize - 1 characters, or kMissing.
std::string readStored(const char* section, const char* name, const char* missing)
{
    // This form opens and closes the settings key on each call, which suits single lookups; the
    // overload below works on a section that is already open.
    char buffer[kValueSize];
    HKEY key = openSettingsKey();
    readSettingString(key, section, name, missing, buffer, sizeof buffer);
    closeSettingsKey(key);
    return buffer;
}

// The settings key, open while it lives.
struct SettingsKey {
    HKEY handle = openSettingsKey();
    SettingsKey() = default;
    // A copy would close the same handle a second time when it is destroyed.
    SettingsKey(const SettingsKey&) = delete;
    SettingsKey& operator=(const SettingsKey&) = delete;
    ~SettingsKey() { closeSettingsKey(handle); }
};

// A stored value of the reader's section, as readStored.
std::string readStored(const SettingsSectionReader& section, const char* name, const char* missing)
{
    char buffer[kValueSize];
    section.read(name, missing, buffer, sizeof buffer);
    return buffer;
}

int writeStored(const char* section, const char* name, const char* text)
{
    HKEY key = openSettingsKey();
    int written = writeSettingString(key, section, name, text);
    closeSettingsKey(key);
    return written;
}

void sharedSection(const GameSystem* gs, std::string& section)
{
    char buffer[128];
    snprintf(buffer, sizeof buffer, setting::configParamsFormat, gs->name);
    section = buffer;
}

bool isSeparateNameSpaces(const GamePreference* pref) { return sameNoCase(pref->name, "SeparateNameSpaces"); }

// atoi decides: "1" turns the switch on, while "0", a null or empty text, or a word such as "yes"
// turns it off.
void takeSwitch(GameSystem* gs, const char* value) { gs->separateNameSpaces = atoi(value ? value : "") != 0; }

// Replaces an owned text with a copy; false (the old text kept) when out of memory.
bool replaceText(char*& field, const char* text)
{
    // The copy is made before the old text is freed, so text may even point into the field being
    // replaced.
    char* copy = strdup(text ? text : "");
    if (!copy)
        return false;
    free(field);
    field = copy;
    return true;
}

// The chain is walked in load order, so of two preferences with the same name the one loaded first
// answers.
GamePreference* findPreference(const GameSystem* gs, const char* name)
{
    for (GamePreference* p = gs->preferences; p; p = p->next)
        if (sameNoCase(p->name, name))
            return p;
    return nullptr;
}

void freeEntries(ScriptListEntry* entry)
{
    while (entry) {
        ScriptListEntry* next = entry->next;
        free(entry->text);
        free(entry);
        entry = next;
    }
}

// For a record not yet in the chain. calloc left its unset pointers null and free ignores null, so
// this works at whatever point the construction stopped, including after splitValues linked only
// some entries.
void freeHalfMade(GamePreference* pref)
{
    free(pref->name);
    free(pref->prompt);
    free(pref->defaultValue);
    free(pref->current);
    freeEntries(pref->values);
    free(pref);
}

// The entries of a Values text, empty ones dropped; false when out of memory.
bool splitValues(const std::string& values, ScriptListEntry** out)
{
    ScriptListEntry** tail = out;
    size_t start = 0;
    // For "a;;b" (size 4) the ranges are 0-1, 2-2 and 3-4: "a" is kept, the empty middle is
    // dropped, "b" is kept, and start becomes 5, which ends the loop. A trailing semicolon only
    // adds one more empty range.
    while (start <= values.size()) {
        size_t end = values.find(';', start);
        if (end == std::string::npos)
            end = values.size();
        if (end > start) {
            auto* entry = static_cast<ScriptListEntry*>(calloc(1, sizeof(ScriptListEntry)));
            if (!entry)
                return false;
            *tail = entry;
            tail = &entry->next;
            // The entry is linked before its text is copied, so when strdup fails the caller still
            // reaches it through the list and frees it.
            entry->text = strdup(values.substr(start, end - start).c_str());
            if (!entry->text)
                return false;
        }
        start = end + 1;
    }
    return true;
}

int parseFlags(const std::string& text)
{
    int flags = 0;
    size_t start = 0;
    // For "hidden, common" the words are "hidden" and " common"; trimming the second makes it
    // match, and the result is 1 | 2 = 3. Unknown words add nothing.
    while (start <= text.size()) {
        size_t end = text.find(',', start);
        if (end == std::string::npos)
            end = text.size();
        std::string word = text.substr(start, end - start);
        size_t first = word.find_first_not_of(" \t");
        size_t last = word.find_last_not_of(" \t");
        // A blank word has no first character to keep, and substr throws when its start lies past
        // the end, so that case is made empty separately.
        word = first == std::string::npos ? std::string() : word.substr(first, last - first + 1);
        if (sameNoCase(word.c_str(), "hidden"))
            flags |= PREF_HIDDEN;
        else if (sameNoCase(word.c_str(), "common"))
            flags |= PREF_COMMON;
        start = end + 1;
    }
    return flags;
}

}   // namespace

// Loading only appends, without looking for names already there, so a second load needs the chains
// freed first or the preferences appear twice.
void loadGameSystemPrefs()
{
    StringList dirs;
    listAllSearchDirs(dirs);
    for (int i = 0; i < dirs.count(); i++)
        loadPreferenceFiles(dirs.at(i));
}

void loadPreferenceFiles(const char* directory)
{
    std::string pattern;
    joinPath(directory, "*.pref", pattern);
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA(pattern.c_str(), &found);
    if (search == INVALID_HANDLE_VALUE)
        return;
    do {
        // In a do-while loop continue goes to the condition, so a skipped entry still moves the
        // search on to the next file.
        if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
            continue;
        std::string path;
        joinPath(directory, found.cFileName, path);
        ProfileFile file;
        if (!file.read(path.c_str()))
            continue;
        // The file is read here only to learn its game system; readPreferenceFile reads it again
        // for the sections.
        std::string name = profileString(file, "Configuration", "GameSystem", 24);
        if (name.empty())
            continue;
        if (GameSystem* gs = findGameSystem(name.c_str(), &gameSystems))
            readPreferenceFile(gs, path.c_str());
    } while (FindNextFileA(search, &found));
    FindClose(search);
}

int readPreferenceFile(GameSystem* gs, const char* path)
{
    ProfileFile file;
    if (!file.read(path))
        return 1;
    // Tested before the first record is made, so a refused file leaves the chain as it was.
    if (file.longestSectionName() > kMostNameLength) {
        showMessage("The preferences file %s was not read: a preference name is longer than %d characters.", path,
                    (int)kMostNameLength);
        return 1;
    }
    std::string shared;
    sharedSection(gs, shared);
    // A file of many preferences asks the store for each: the key and its section are
    // opened once for them all.
    SettingsKey key;
    // Declared after key and therefore destroyed before it, so the reader never outlives the
    // handle it uses.
    SettingsSectionReader stored(key.handle, shared.c_str());
    // Starts at the end of the existing chain, so the preferences of several files follow one
    // another in the order the files are read.
    GamePreference** tail = &gs->preferences;
    while (*tail)
        tail = &(*tail)->next;
    for (const std::string& section : file.sectionNames()) {
        if (sameNoCase(section.c_str(), "Configuration"))
            continue;
        const char* name = section.c_str();
        std::string type = profileString(file, section, "Type", kTypeSize);
        std::string prompt = profileString(file, section, "Prompt", kPromptSize);
        if (type.empty() || prompt.empty())
            continue;
        int kind = -1;
        for (const KindName& k : kKinds)
            if (sameNoCase(type.c_str(), k.word))
                kind = k.kind;
        if (kind < 0)
            continue;
        std::string defaultValue = profileString(file, section, "DefaultValue", kPromptSize);
        std::string flags = profileString(file, section, "Flags", kFlagsSize);

        auto* pref = static_cast<GamePreference*>(calloc(1, sizeof(GamePreference)));
        if (!pref) {
            showOutOfMemory();
            return 0;
        }
        pref->kind = kind;
        pref->flags = static_cast<unsigned char>(parseFlags(flags));
        pref->name = strdup(name);
        pref->prompt = strdup(prompt.c_str());
        pref->defaultValue = strdup(defaultValue.c_str());
        // The three copies are checked together, and the later steps run only while made holds, so
        // one place below handles a failure at any of them.
        bool made = pref->name && pref->prompt && pref->defaultValue;
        if (made && isListKind(kind))
            made = splitValues(profileString(file, section, "Values", kValuesSize), &pref->values);
        if (made) {
            // The value comes from the shared section whether or not the preference is common;
            // values of a separate name space arrive with the first syncPreferences for it.
            std::string current = readStored(stored, name, defaultValue.c_str());
            pref->current = strdup(current.c_str());
            made = pref->current != nullptr;
        }
        if (!made) {
            freeHalfMade(pref);
            showOutOfMemory();
            return 0;
        }
        // Sets the switch during loading, so that the first sync already picks the right section.
        if (isSeparateNameSpaces(pref))
            takeSwitch(gs, pref->current);
        *tail = pref;
        tail = &pref->next;
    }
    return 1;
}

void preferenceSection(const GameSystem* gs, const char* nameSpace, std::string& section)
{
    // Both conditions are needed: a null or empty name space uses the shared section even while
    // the switch is on.
    if (gs->separateNameSpaces && nameSpace && *nameSpace) {
        char buffer[300];
        snprintf(buffer, sizeof buffer, setting::configParamsSheetFormat, gs->name, nameSpace);
        section = buffer;
        return;
    }
    sharedSection(gs, section);
}

void syncPreferences(GameSystem* gs, const char* nameSpace)
{
    // With separate name spaces the current texts are kept while the same one is asked for again.
    // Without them, a null preferenceSheet means the texts are already the shared ones; a name
    // left there from when the switch was on forces one reload from the shared section.
    if (gs->separateNameSpaces) {
        if (sameNoCase(nameSpace, gs->preferenceSheet))
            return;
    } else {
        if (!gs->preferenceSheet)
            return;
        nameSpace = nullptr;
    }
    if (nameSpace && !*nameSpace)
        nameSpace = nullptr;
    std::string shared, own;
    sharedSection(gs, shared);
    preferenceSection(gs, nameSpace, own);
    for (GamePreference* p = gs->preferences; p; p = p->next) {
        bool common = (p->flags & PREF_COMMON) != 0;
        // The lookup goes from the name space to the shared section to the default. kMissing keeps
        // a stored empty text apart from a missing one, so a value deliberately left empty is not
        // replaced by the default.
        std::string value = readStored(common ? shared.c_str() : own.c_str(), p->name, kMissing);
        if (value == kMissing && nameSpace && !common)
            value = readStored(shared.c_str(), p->name, kMissing);
        if (value == kMissing)
            value = p->defaultValue ? p->defaultValue : "";
        if (!sameNoCase(value.c_str(), p->current) && !replaceText(p->current, value.c_str()))
            showOutOfMemory();
    }
    // The game system keeps its own copy, which the next call compares against; null stands for
    // the shared name space.
    char* copy = nameSpace ? strdup(nameSpace) : nullptr;
    free(gs->preferenceSheet);
    gs->preferenceSheet = copy;
}

void savePreferences(GameSystem* gs, const char* nameSpace)
{
    // Both section names are fixed before the loop. When the loop changes the SeparateNameSpaces
    // switch, the remaining values still go to the sections chosen here, and the new setting
    // counts from the next call.
    std::string shared, own;
    sharedSection(gs, shared);
    preferenceSection(gs, nameSpace, own);
    for (GamePreference* p = gs->preferences; p; p = p->next) {
        bool common = (p->flags & PREF_COMMON) != 0;
        writeStored(common ? shared.c_str() : own.c_str(), p->name, p->current ? p->current : "");
        if (common && isSeparateNameSpaces(p))
            takeSwitch(gs, p->current);
    }
}

bool getConfigParam(Sheet* sheet, const char* name, std::string& out)
{
    out.clear();
    if (!name)
        return false;
    if (sameNoCase(name, "UseMetric")) {
        // The parameter runs opposite to the setting: measure 0 means metric and gives "1", any
        // other value gives "0".
        out = appPreferences.measure == 0 ? "1" : "0";
        return true;
    }
    GameSystem* gs = sheet ? sheet->gameSystem : nullptr;
    if (!gs)
        return false;
    syncPreferences(gs, sheet->ruleSet);
    // A preference answers true even when its text is empty, unlike a plain stored value below,
    // where empty counts as none.
    if (const GamePreference* pref = findPreference(gs, name)) {
        out = pref->current ? pref->current : "";
        return true;
    }
    if (sameNoCase(name, "PrintInheritedOptions") || sameNoCase(name, "UseAliases"))
        return false;
    std::string section;
    preferenceSection(gs, sheet->ruleSet, section);
    std::string value = readStored(section.c_str(), name, kMissing);
    // Only a missing entry leads on to the shared section. A text stored empty in the name space's
    // own section ends the search, and the call returns false.
    if (value == kMissing) {
        value.clear();
        if (sheet->ruleSet && *sheet->ruleSet) {
            std::string shared;
            sharedSection(gs, shared);
            value = readStored(shared.c_str(), name, "");
        }
    }
    if (value.empty())
        return false;
    out = value;
    return true;
}

int setConfigParam(Sheet* sheet, const char* name, const char* value)
{
    if (!name)
        return 0;
    if (!value)
        value = "";
    if (sameNoCase(name, "UseMetric")) {
        appPreferences.measure = atoi(value) != 0 ? 0 : 1;
        HKEY key = openSettingsKey();
        int written = writeSetting(key, setting::measure, appPreferences.measure);
        closeSettingsKey(key);
        return written ? 1 : 0;
    }
    GameSystem* gs = sheet ? sheet->gameSystem : nullptr;
    if (!gs)
        return 0;
    // Must precede the change: otherwise the new text would land among the values of whichever
    // name space was loaded last.
    syncPreferences(gs, sheet->ruleSet);
    std::string section;
    preferenceSection(gs, sheet->ruleSet, section);
    if (GamePreference* pref = findPreference(gs, name)) {
        if (replaceText(pref->current, value)) {
            if (pref->flags & PREF_COMMON) {
                // A common preference is stored in the shared section whichever rule set the sheet
                // has, so the section chosen above is replaced.
                sharedSection(gs, section);
                if (isSeparateNameSpaces(pref))
                    takeSwitch(gs, value);
            }
        } else {
            showOutOfMemory();
        }
    }
    return writeStored(section.c_str(), name, value) ? 1 : 0;
}

void freeScriptListEntries(ScriptListEntry* first) { freeEntries(first); }

GamePreference* findGamePreference(const GameSystem* gs, const char* name) { return findPreference(gs, name); }
