/*
 * Turns the entries of a macro argument type into the choices its dialogs show. gatherMacroChoices
 * sorts the entries by prefix: plain ones go straight to the output, while directives look up a
 * category or option folder in the data sheet's game system and collect names in one shared list.
 * Category items can be narrowed by a pattern, whose split form is kept between calls in a
 * file-wide variable. Without a data sheet there is no game system, and the directives yield no
 * values.
 */
#include "windows/datasheets/macrochoices.h"

#include <windows.h>

#include <cstring>

#include "items/catpattern.h"
#include "model/dynoptions.h"
#include "model/gamesystem.h"
#include "model/itemfind.h"
#include "model/macroargtype.h"
#include "model/macrodatasheet.h"
#include "services/messages.h"
#include "services/stringclasses.h"
#include "services/strutil.h"

namespace {

bool startsWithIgnoringCase(const std::string& text, const char* prefix)
{
    size_t n = strlen(prefix);
    return text.size() >= n && _strnicmp(text.c_str(), prefix, n) == 0;
}

// The ';'-separated patterns of the last pattern that had several: a dialog over a long
// list asks for the same pattern once per item.
struct PatternSplit {
    std::string text;
    std::vector<std::string> parts;
};
PatternSplit lastSplit;

// The returned reference points into lastSplit, so it holds the caller's parts just until a call
// with another pattern replaces them.
const std::vector<std::string>& splitPatterns(const std::string& pattern)
{
    if (lstrcmpiA(lastSplit.text.c_str(), pattern.c_str()) != 0 || lastSplit.text.empty()) {
        lastSplit.text = pattern;
        lastSplit.parts.clear();
        size_t start = 0;
        for (;;) {
            size_t end = pattern.find(';', start);
            // The last part has no ';' after it and runs to the end of the text: "a; b" gives "a"
            // and "b" after trimming.
            std::string part = pattern.substr(start, end == std::string::npos ? std::string::npos : end - start);
            trimString(part);
            lastSplit.parts.push_back(part);
            if (end == std::string::npos)
                break;
            start = end + 1;
        }
    }
    return lastSplit.parts;
}

// An empty pattern accepts every item, and a ';' list accepts an item that matches at least one
// part. The ';' test comes first, so a leading '!' is turned into a negation here just for a
// pattern without ';'.
bool itemWanted(const Item* item, const std::string& pattern)
{
    if (pattern.empty())
        return true;
    if (pattern.find(';') != std::string::npos) {
        for (const std::string& part : splitPatterns(pattern))
            if (itemMatchesCategories(item, part.c_str()))
                return true;
        return false;
    }
    if (pattern[0] == '!')
        return !itemMatchesCategories(item, pattern.c_str() + 1);
    return itemMatchesCategories(item, pattern.c_str());
}

// Sublists are entered recursively and contribute the names of their items, not their own. Items
// flagged ITEM2_SEE and items without a name are passed over.
void addItemNames(const Item* chain, const std::string& pattern, StringList& values)
{
    for (const Item* item = chain; item; item = item->next) {
        if (item->kind == ITEM_SUBLIST) {
            addItemNames(item->firstChild, pattern, values);
            continue;
        }
        if ((item->flags2 & ITEM2_SEE) || !item->name)
            continue;
        if (itemWanted(item, pattern))
            values.add(item->name);
    }
}

// "?list:" category [":" pattern]; false when the directive cannot be followed.
bool addListValues(const GameSystem* gs, const std::string& entry, StringList& values)
{
    std::string rest = entry.substr(strlen("?list:"));
    // The first colon alone separates name and pattern: "?list:Skills:Combat;Magic" gives the name
    // "Skills" and the pattern "Combat;Magic". Without a colon the whole rest is the name and the
    // empty pattern lets all items through.
    size_t colon = rest.find(':');
    std::string name = rest.substr(0, colon);
    std::string pattern = colon == std::string::npos ? "" : rest.substr(colon + 1);
    trimString(name);
    trimString(pattern);
    Category* category = gs && !name.empty() ? findCategory(gs, name.c_str(), 1) : nullptr;
    if (!category)
        return false;
    addItemNames(category->items, pattern, values);
    return true;
}

// Searches depth first, ignoring case: a folder is tested before its children, and those before
// its later siblings, so the first match in that order wins when a name occurs twice.
const OptionDef* findOptionFolder(const OptionDef* chain, const char* name)
{
    for (const OptionDef* def = chain; def; def = def->next) {
        if (!isOptionFolder(def))
            continue;
        if (def->folderName && lstrcmpiA(def->folderName, name) == 0)
            return def;
        if (const OptionDef* found = findOptionFolder(def->children, name))
            return found;
    }
    return nullptr;
}

// The option definitions directly inside the option folder of that name.
bool addOptionFolderValues(const GameSystem* gs, const std::string& name, StringList& values)
{
    const OptionDef* folder = gs ? findOptionFolder(gs->optionDefs, name.c_str()) : nullptr;
    if (!folder)
        return false;
    // Folders nested in this one are skipped, not searched, so their options do not appear.
    for (const OptionDef* def = folder->children; def; def = def->next)
        if (!isOptionFolder(def) && def->leaf.name)
            values.add(def->leaf.name);
    return true;
}

std::string directiveValue(const std::string& entry, size_t prefixLength)
{
    std::string value = entry.substr(prefixLength);
    trimString(value);
    return value;
}

}   // namespace

std::string terminatorDelimiters(const std::string& terminator)
{
    std::string out;
    for (char c : terminator)
        if (c != ' ')
            out += c;
    return out;
}

void gatherMacroChoices(HWND owner, const ArgType& type, const std::vector<std::string>& entries, MacroChoices& out)
{
    out.plain.clear();
    out.gathered.clear();
    const GameSystem* gs = type.dataSheet ? type.dataSheet->gameSystem : nullptr;
    StringList values(10, 1);
    bool sorted = false;
    for (const std::string& entry : entries) {
        // The prefixes include their colon, so "?listopt:" cannot be taken for "?list:" and the
        // order of these tests does not matter.
        if (startsWithIgnoringCase(entry, "?list:")) {
            if (addListValues(gs, entry, values))
                sorted = true;
            else
                showMessageBox(owner, "Incorrect Choice Directive", MB_ICONEXCLAMATION,
                               "The '%s' directive is incorrectly formatted, or the list does not exist, or no data "
                               "sheets have been loaded for %s.",
                               entry.c_str(), type.dataSheet ? type.dataSheet->gameSystemName.c_str() : "");
        } else if (startsWithIgnoringCase(entry, "?listopt:")) {
            // Unlike "?list:", a folder that is not found is passed over without a message.
            if (addOptionFolderValues(gs, directiveValue(entry, strlen("?listopt:")), values))
                sorted = true;
        } else if (startsWithIgnoringCase(entry, "?optset:")) {
            // One name can draw on both sources, the dynamic options and an option folder. This
            // branch leaves `sorted` alone, so values from "?optset:" entries by themselves are
            // not sorted here.
            std::string name = directiveValue(entry, strlen("?optset:"));
            if (gs && gs->dynamicOptions)
                gs->dynamicOptions->appendValueNames(name.c_str(), values);
            addOptionFolderValues(gs, name, values);
        } else {
            out.plain.push_back(entry);
        }
    }
    // One successful "?list:" or "?listopt:" entry is enough to sort the whole gathered list,
    // including values that came from "?optset:" entries. The plain entries are kept apart and
    // hold their written order.
    if (sorted)
        values.sort(1, 1);
    for (int i = 0; i < values.count(); i++)
        out.gathered.push_back(values.at(i));
}
