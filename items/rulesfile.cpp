/*
 * Loads selection rules from profile-format files into the tables of game systems already in
 * memory, and writes single rules back. Loading goes from the search directories to the files in
 * them, and through a file in a fixed order: rule-set names, rule sections, default entries.
 * Defaults come last because they need their rule in its table; those that find none wait in the
 * game system's pendingRuleDefaults and are tried again after later files. Writing changes a
 * temporary copy, which then takes the place of the real file. Rule states come from the settings
 * key, held open while one file is read.
 */
#include "items/rulesfile.h"

#include <cstring>

#include "items/selectionrules.h"
#include "model/gamesystem.h"
#include "model/searchpath.h"
#include "services/fileservices.h"
#include "services/messages.h"
#include "services/paths.h"
#include "services/settings.h"
#include "services/stringclasses.h"
#include "services/strutil.h"

namespace {

// Holds one value or a whole list of section or key names, so it also limits how many names one
// file can give.
constexpr int kIniBufferSize = 2000;
constexpr const char* kConfiguration = "Configuration";
constexpr const char* kDefaultValues = "DefaultValues";

bool sameText(const char* a, const char* b) { return compareStringsNoCase(a, b) == 0; }

// The zero-separated list a profile function fills, as texts.
std::vector<std::string> splitZeroList(const char* buffer, DWORD length)
{
    std::vector<std::string> texts;
    // Stops at the returned length or at an empty text, whichever comes first. For "A", zero,
    // "BC", zero with length 5 the positions are 0, 2 and 5, and 5 ends the loop.
    for (DWORD pos = 0; pos < length && buffer[pos];) {
        texts.emplace_back(buffer + pos);
        pos += (DWORD)texts.back().size() + 1;
    }
    return texts;
}

// The loaded game system of that name; unlike findGameSystem it makes none.
GameSystem* findLoadedGameSystem(const char* name)
{
    for (GameSystem* gs = gameSystems; gs; gs = gs->next)
        if (sameText(gs->name, name))
            return gs;
    return nullptr;
}

// The rule's file as it keeps it: relative to the source directory when the file lies
// under it; a file elsewhere keeps its full path, so that writing goes back to it.
std::string fileForRule(const char* path)
{
    std::string dir = sourceDirectory;
    if (!dir.empty() && dir.back() != '\\' && dir.back() != '/')
        dir += '\\';
    size_t length = strlen(path);
    // The path has to be longer than the directory: the comparison reads dir.size() characters of
    // it, and something must remain as the file name.
    if (!sourceDirectory.empty() && length > dir.size() &&
        CompareStringA(LOCALE_SYSTEM_DEFAULT, NORM_IGNORECASE, path, (int)dir.size(), dir.c_str(), (int)dir.size()) ==
            CSTR_EQUAL)
        return std::string(path + dir.size());
    return path;
}

// "Rulesets" of [Configuration]: the file's names first, then those already stored.
void mergeRuleSetNames(HKEY settings, GameSystem* gs, const char* path)
{
    std::string fileNames;
    readIniString(kConfiguration, "Rulesets", "", fileNames, path);
    if (fileNames.empty())
        return;
    char stored[setting::activeRulesets.size];
    readSettingString(settings, setting::rulesets, gs->name, "", stored, sizeof stored);
    std::vector<std::string> names;
    // Both calls fill one vector, so a stored name the file also gives is dropped.
    // "Basic;Advanced" in the file and "advanced;House" in the settings become
    // "Basic;Advanced;House".
    splitRuleSetNames(fileNames.c_str(), names);
    splitRuleSetNames(stored, names);
    std::string joined;
    for (const std::string& n : names)
        joined += (joined.empty() ? "" : ";") + n;
    writeSettingString(settings, setting::rulesets, gs->name, joined.c_str());
}

// Reads the rule sections; false when memory ran out and reading must stop.
bool readRuleSections(HKEY settings, GameSystem* gs, const char* path, const char* ruleSet)
{
    char buffer[kIniBufferSize];
    DWORD length = GetPrivateProfileSectionNamesA(buffer, sizeof buffer, path);
    // Worked out once, since the rules of one file share the same file text.
    std::string file = fileForRule(path);
    for (const std::string& section : splitZeroList(buffer, length)) {
        if (sameText(section.c_str(), kConfiguration) || sameText(section.c_str(), kDefaultValues))
            continue;
        std::string type, value, description, duplicatesOnly, defaults, negate;
        readIniString(section.c_str(), "Type", "", type, path);
        readIniString(section.c_str(), "Value", "", value, path);
        readIniString(section.c_str(), "Description", "", description, path);
        if (type.empty() || value.empty() || description.empty())
            continue;   // incomplete, or deleted in the rules dialog
        readIniString(section.c_str(), "DuplicatesOnly", "false", duplicatesOnly, path);
        readIniString(section.c_str(), "DefaultValue", "false", defaults, path);
        readIniString(section.c_str(), "Not", "false", negate, path);
        std::string name, category, settingsSection;
        // A missing category is made on the way, so null means that memory ran out and reading
        // ends.
        RuleTable* table = resolveRuleSection(gs, section, name, category, settingsSection);
        if (!table)
            return false;
        Rule* existing = nullptr;
        // The lookup is in the table of the section's own category, so equal names in two
        // categories do not clash.
        if (table->lookup(name, existing)) {
            showMessageBox(GetActiveWindow(), "Duplicate Rule", MB_ICONERROR,
                           "The rule %s is duplicated in the file %s", name.c_str(), path);
            // Leaves the loop but not with false: the rules read so far stay, and readRulesFile
            // still goes on to the default entries.
            if (readMessagesExhausted())
                break;
            continue;
        }
        Rule* rule = createRule(gs, type.c_str(), settingsSection.c_str(), category.c_str(), name.c_str(),
                                value.c_str(), description.c_str());
        if (!rule) {
            showOutOfMemory();
            return false;
        }
        rule->duplicatesOnly = isTrueText(duplicatesOnly.c_str()) != 0;
        rule->parseDefaultValue(defaults.c_str());
        rule->notFlag = isTrueText(negate.c_str()) != 0;
        setTextMember(rule, file.c_str());
        table->add(name, rule);
        rule->setActive(ruleSet, rule->readActive(settings, ruleSet));
    }
    return true;
}

// Applies the waiting [DefaultValues] entries whose rule is now loaded.
void applyPendingDefaults(GameSystem* gs)
{
    if (!gs->pendingRuleDefaults)
        return;
    std::vector<std::string>& entries = gs->pendingRuleDefaults->entries;
    // The index moves on only past an entry that stays; after an erase the next entry already lies
    // at i.
    for (size_t i = 0; i < entries.size();) {
        size_t eq = entries[i].find('=');
        if (eq == std::string::npos || eq == 0) {
            ++i;
            continue;
        }
        // The first '=' ends the rule reference and later ones belong to the rule sets.
        // "Combat:Parry=Basic=true;House=false" sets the default of the rule Parry in category
        // Combat to true for Basic and false for House.
        std::string reference = entries[i].substr(0, eq), defaults = entries[i].substr(eq + 1);
        trimString(reference);
        trimString(defaults);
        std::string name, category, section;
        RuleTable* table = resolveRuleSection(gs, reference, name, category, section);
        Rule* rule = nullptr;
        if (!table || !table->lookup(name, rule)) {
            ++i;
            continue;
        }
        // Taken out as soon as its rule is found, even if no part of its text can be used. The
        // texts needed below are copies, so the erase does not touch them.
        entries.erase(entries.begin() + (long)i);
        StringTokenizer parts(defaults.c_str(), ";");
        std::string part;
        while (parts.next(part)) {
            size_t partEq = part.find('=');
            if (partEq == std::string::npos || partEq == 0)
                continue;
            std::string set = part.substr(0, partEq), state = part.substr(partEq + 1);
            trimString(set);
            trimString(state);
            rule->setDefaultFor(set.c_str(), isTrueText(state.c_str()) != 0);
        }
    }
    // A null pointer stands for "nothing waits": the check at the top and the creation in
    // readRulesFile both rely on it.
    if (entries.empty()) {
        delete gs->pendingRuleDefaults;
        gs->pendingRuleDefaults = nullptr;
    }
}

}   // namespace

void readIniString(const char* section, const char* key, const char* defaultText, std::string& out, const char* path)
{
    char buffer[kIniBufferSize];
    DWORD length = GetPrivateProfileStringA(section, key, defaultText, buffer, sizeof buffer, path);
    out.assign(buffer, length);
}

void splitRuleSetNames(const char* text, std::vector<std::string>& names)
{
    StringTokenizer parts(text ? text : "", ";");
    std::string part;
    while (parts.next(part)) {
        trimString(part);
        if (part.empty())
            continue;
        // Names that were in the vector before the call count too, and the spelling that came
        // first is kept.
        bool held = false;
        for (const std::string& n : names)
            held = held || sameText(n.c_str(), part.c_str());
        if (!held)
            names.push_back(part);
    }
}

RuleTable* resolveRuleSection(GameSystem* gs, const std::string& reference, std::string& name, std::string& category,
                              std::string& section)
{
    // "Combat: Parry" gives category "Combat" and name "Parry". ":Parry" has nothing before the
    // colon, so the whole text, colon included, is the name and the category is empty.
    size_t colon = reference.find(':');
    if (colon == std::string::npos || colon == 0) {
        name = reference;
        category.clear();
    } else {
        category = reference.substr(0, colon);
        name = reference.substr(colon + 1);
        trimString(category);
        trimString(name);
    }
    char buffer[200];
    if (category.empty())
        snprintf(buffer, sizeof buffer, setting::rulesFormat, gs->name);
    else
        snprintf(buffer, sizeof buffer, setting::rulesSubFormat, gs->name, category.c_str());
    section = buffer;
    return getRuleTable(gs, category.c_str());
}

void readRulesFile(GameSystem* gs, const char* path, const char* ruleSet)
{
    // A file of many faults shows a few boxes, not one per fault.
    ReadMessageScope messageScope;
    HKEY settings = openSettingsKey();
    mergeRuleSetNames(settings, gs, path);
    // After running out of memory the default entries are not read.
    if (readRuleSections(settings, gs, path, ruleSet)) {
        char keys[kIniBufferSize];
        // A null key asks for the names of the section's keys, separated by zeros, instead of one
        // value.
        DWORD length = GetPrivateProfileStringA(kDefaultValues, nullptr, "", keys, sizeof keys, path);
        for (const std::string& key : splitZeroList(keys, length)) {
            std::string value;
            readIniString(kDefaultValues, key.c_str(), "", value, path);
            if (!gs->pendingRuleDefaults)
                gs->pendingRuleDefaults = new RuleDefaults;
            gs->pendingRuleDefaults->entries.push_back(key + "=" + value);
        }
        // Runs even when this file has no default entries, because entries left by earlier files
        // may be waiting for a rule just read.
        applyPendingDefaults(gs);
    }
    closeSettingsKey(settings);
}

void loadRulesDirectory(const char* directory, const char* ruleSet)
{
    std::string pattern;
    joinPath(directory, "*.rules", pattern);
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA(pattern.c_str(), &found);
    if (search == INVALID_HANDLE_VALUE)
        return;
    do {
        // In a do loop, continue goes to the condition, so the search still moves to the next
        // file.
        if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
            continue;
        std::string path;
        joinPath(directory, found.cFileName, path);
        // The name is cut to 23 characters before it is looked up.
        char gameSystemName[24];
        GetPrivateProfileStringA(kConfiguration, "GameSystem", "", gameSystemName, sizeof gameSystemName, path.c_str());
        // A file without a name, or with the name of a game system that is not loaded, gives null
        // and is skipped.
        GameSystem* gs = *gameSystemName ? findLoadedGameSystem(gameSystemName) : nullptr;
        if (gs)
            readRulesFile(gs, path.c_str(), ruleSet);
    } while (FindNextFileA(search, &found));
    FindClose(search);
}

void loadAllRules()
{
    // Two game systems may share a directory, and a search path may name the source
    // directory again: each directory is read once, or its rules would be reported
    // duplicated.
    StringList dirs;
    listAllSearchDirs(dirs);
    std::vector<std::string> seen;
    for (int i = 0; i < dirs.count(); ++i) {
        char full[MAX_PATH];
        DWORD length = GetFullPathNameA(dirs.at(i), sizeof full, full, nullptr);
        // A length of at least the buffer size is the size that would be needed, not a result;
        // then, as on failure, the directory is used as listed.
        std::string dir = length > 0 && length < sizeof full ? std::string(full, length) : dirs.at(i);
        // Trailing separators would make one directory look like two. The limit of 3 keeps the
        // root "C:\" whole, while "C:\Rules\" becomes "C:\Rules".
        while (dir.size() > 3 && (dir.back() == '\\' || dir.back() == '/'))
            dir.pop_back();
        bool again = false;
        for (const std::string& s : seen)
            again = again || sameText(s.c_str(), dir.c_str());
        if (again)
            continue;
        seen.push_back(dir);
        loadRulesDirectory(dir.c_str(), nullptr);
    }
}

bool prepareRulesFile(Rule* rule, GameSystem* gs, std::string* path)
{
    // Undoes fileForRule: a relative name lies under the source directory, a full path is taken as
    // it is.
    std::string full = isRelativePath(rule->file.c_str()) ? joinPath(sourceDirectory, rule->file) : rule->file;
    DWORD attributes = GetFileAttributesA(full.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        WritePrivateProfileStringA(kConfiguration, "GameSystem", gs->name, full.c_str());
    } else {
        std::string owner;
        readIniString(kConfiguration, "GameSystem", "", owner, full.c_str());
        // A file that names no game system is claimed for this one; a file naming another is
        // refused below and left unchanged.
        if (owner.empty()) {
            WritePrivateProfileStringA(kConfiguration, "GameSystem", gs->name, full.c_str());
        } else if (!sameText(owner.c_str(), gs->name)) {
            showMessageBox(GetActiveWindow(), "Incompatible Game System", MB_ICONEXCLAMATION,
                           "The file %s uses the %s game system. This rule uses %s and cannot be written into this "
                           "file.",
                           rule->file.c_str(), owner.c_str(), gs->name);
            return false;
        }
    }
    if (path)
        *path = full;
    return true;
}

bool Rule::writeToFile(GameSystem* gs) { return writeRuleSection(this, gs, nullptr); }

std::string ruleSectionName(const Rule& rule)
{
    // Has to agree with the split in resolveRuleSection, or a rule written here would be read back
    // under another name or category.
    return rule.category.empty() ? rule.name : rule.category + ":" + rule.name;
}

bool writeRuleSection(Rule* rule, GameSystem* gs, const char* retiredSection)
{
    std::string path;
    // Comes first because it may create the file, and the copy below needs one to start from.
    if (!prepareRulesFile(rule, gs, &path))
        return false;
    char drive[_MAX_DRIVE] = "", dir[_MAX_DIR] = "", name[_MAX_FNAME] = "", ext[_MAX_EXT] = "";
    _splitpath(path.c_str(), drive, dir, name, ext);
    std::string folder = std::string(drive) + dir;
    // Stays empty until a temporary file exists; the clean-up after a failure goes by that.
    char temp[MAX_PATH] = "";
    // The copy lies beside the file, so that it takes the file's place by a rename.
    bool written = GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES &&
                   GetTempFileNameA(folder.empty() ? "." : folder.c_str(), "rul", 0, temp) &&
                   CopyFileA(path.c_str(), temp, FALSE);
    if (written) {
        std::string section = ruleSectionName(*rule);
        const char* s = section.c_str();
        const std::pair<const char*, std::string> keys[] = {
            {"Type", rule->typeName()},
            {"Value", rule->value},
            {"Description", rule->description},
            {"DuplicatesOnly", rule->duplicatesOnly ? "true" : "false"},
            {"DefaultValue", rule->defaultValueText()},
            {"Not", rule->notFlag ? "true" : "false"},
        };
        // After the first failed key the rest are skipped, and the copy is thrown away as a whole.
        for (const auto& [key, text] : keys)
            written = written && WritePrivateProfileStringA(s, key, text.c_str(), temp);
        // Profile section names are matched without regard to case. If a rename changed only the
        // case, old and new name are the same section, and blanking it would wipe the keys just
        // written.
        if (written && retiredSection && !sameText(retiredSection, s)) {
            std::string type;
            // Writing to a section that is not there would create it, so its "Type" is looked for
            // first.
            readIniString(retiredSection, "Type", "", type, temp);
            // An empty "Value" or "Description" is enough for readRuleSections to pass the section
            // over.
            if (!type.empty())
                written = WritePrivateProfileStringA(retiredSection, "Value", "", temp) &&
                          WritePrivateProfileStringA(retiredSection, "Description", "", temp);
        }
        // Flushes the profile cache; its result says nothing about the flush.
        WritePrivateProfileStringA(nullptr, nullptr, nullptr, temp);
    }
    if (!written) {
        if (*temp)
            DeleteFileA(temp);
        showMessageBox(GetActiveWindow(), "Write Error", MB_ICONEXCLAMATION,
                       "The rule %s cannot be written into the file %s.", rule->name.c_str(), path.c_str());
        return false;
    }
    if (!replaceFileWithBackup(temp, path.c_str(), drive, dir, name)) {
        DeleteFileA(temp);
        return false;
    }
    return true;
}
