/*
 * Parses the setup information file into sections and answers lookups on them. load opens a file
 * and hands it to parse, which calls load again for each include, so all files fill the same
 * section list. The set of names already read stops repeats and circular includes. Lookups go
 * through a lower-cased name index into that list.
 */
#include "setup/inffile.h"

#include <windows.h>

#include <share.h>

#include "setup/setuptext.h"

void InfSection::addLine(const std::string& line)
{
    InfEntry entry;
    entry.line = line;
    size_t equals = line.find('=');
    if (equals != std::string::npos) {
        entry.key = trimText(line.substr(0, equals));
        // Only the first '=' splits the line: "a=b=c" gives key "a" and value "b=c".
        entry.value = trimText(line.substr(equals + 1));
    }
    entries.push_back(std::move(entry));
}

// The pointer leads into the entry itself, so it holds only until a line is added to the section
// or the file is cleared.
const std::string* InfSection::getValue(const std::string& key) const
{
    for (const InfEntry& e : entries)
        if (equalNoCase(e.key, key))
            return &e.value;
    return nullptr;
}

const std::string* InfSection::keyAt(size_t index) const
{
    return index < entries.size() ? &entries[index].key : nullptr;
}

const std::string* InfSection::valueAt(size_t index) const
{
    return index < entries.size() ? &entries[index].value : nullptr;
}

const std::string* InfSection::lineAt(size_t index) const
{
    return index < entries.size() ? &entries[index].line : nullptr;
}

bool readLine(FILE* file, std::string& line)
{
    line.clear();
    int c;
    // Tells an empty line from the end of the file: both leave the text empty, but only the end
    // has read no character.
    bool any = false;
    while ((c = getc(file)) != EOF) {
        any = true;
        if (c == '\n') {
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            return true;
        }
        line += (char)c;
    }
    return any;
}

bool InfFile::load(const std::string& path)
{
    size_t slash = path.find_last_of('\\');
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    readNames.insert(lowerCase(name));
    FILE* file = _fsopen(path.c_str(), "rb", _SH_DENYNO);
    if (!file) {
        std::string text = "Unable to open include file " + path;
        MessageBoxA(GetActiveWindow(), text.c_str(), "Include Error", MB_OK);
        return false;
    }
    // The backslash is kept so that an include name can be joined on directly:
    // "C:\Setup\setup.inf" gives "C:\Setup\".
    std::string directory = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
    bool ok = parse(file, directory);
    fclose(file);
    return ok;
}

bool InfFile::loadAlone(const std::string& path)
{
    FILE* file = _fsopen(path.c_str(), "rb", _SH_DENYNO);
    if (!file)
        return false;
    // The flag makes parse pass over the include names; it is set back afterwards so that a later
    // load follows them again.
    followIncludes = false;
    bool ok = parse(file, std::string());
    followIncludes = true;
    fclose(file);
    return ok;
}

bool InfFile::parse(FILE* file, const std::string& directory)
{
    // The pointer survives includes that add sections, because the list holds owning pointers: its
    // growth moves those, not the sections.
    InfSection* current = nullptr;
    bool including = false;
    std::string line;
    while (readLine(file, line)) {
        if (line.empty() || line[0] == '#')
            continue;
        if (line[0] == '[') {
            size_t close = line.find(']');
            // For "[Files]" the bracket is at 6, so five characters from position 1 are taken. A
            // header without "]" opens the section with the empty name.
            std::string name = close == std::string::npos ? std::string() : trimText(line.substr(1, close - 1));
            current = openSection(name);
            including = equalNoCase(name, "Include");
            continue;
        }
        // Lines before a file's first header belong to no section and are dropped, in an included
        // file too.
        if (!current)
            continue;
        if (including && !followIncludes)
            continue;
        if (including) {
            // The name as written joins the set too: a path that reaches a file read
            // before by another spelling (..\inf\x.inf) is then not followed for ever.
            std::string lowered = lowerCase(line);
            if (readNames.count(lowered))
                continue;
            readNames.insert(lowered);
            if (!load(directory + lowered))
                return false;
            continue;
        }
        current->addLine(line);
    }
    return true;
}

void InfFile::clear()
{
    // The three go together: byName holds positions in sections, and names left in readNames would
    // keep their files from being included again.
    sections.clear();
    readNames.clear();
    byName.clear();
}

InfSection* InfFile::openSection(const std::string& name)
{
    std::string key = lowerCase(name);
    auto found = byName.find(key);
    if (found != byName.end())
        return sections[found->second].get();
    sections.push_back(std::make_unique<InfSection>());
    sections.back()->name = name;
    // Positions stay valid because sections are only appended, or all cleared at once.
    byName[key] = sections.size() - 1;
    return sections.back().get();
}

InfSection* InfFile::findSection(const std::string& name) const
{
    auto found = byName.find(lowerCase(name));
    return found == byName.end() ? nullptr : sections[found->second].get();
}

const std::string* InfFile::findValue(const std::string& section, const std::string& key) const
{
    InfSection* s = findSection(section);
    return s ? s->getValue(key) : nullptr;
}

std::string InfFile::getString(const std::string& section, const std::string& key, const std::string& fallback) const
{
    const std::string* value = findValue(section, key);
    return value ? *value : fallback;
}

long InfFile::getInt(const std::string& section, const std::string& key, long fallback) const
{
    const std::string* value = findValue(section, key);
    return value ? leadingInteger(*value) : fallback;
}
