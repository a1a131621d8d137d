/*
 * Declares the argument types of $$argtype and starts the choice of their values. declareArgType
 * reads name, class, title and prompt, creates a ChooseArgType or a ListArgType, adds it to the
 * MacroInput's list and lets its readDefinition read the remaining arguments. Both classes pass
 * their choice list to parseArgTypeChoices, which separates plain choices from entries that change
 * settings. Later chooseValue stores the data sheet and the call in the type and hands the dialog
 * over to a function in modelHooks.
 */
#include "model/macroargtype.h"

#include <windows.h>

#include "model/hooks.h"
#include "model/macrodirectives.h"
#include "model/macrostate.h"
#include "services/stringclasses.h"
#include "services/strutil.h"

namespace {

// Sorted by name without regard to case.
const MacroKeyword kArgTypeNames[] = {
    {"adj", kArgAdjustment},    {"adjustment", kArgAdjustment},
    {"auto", kArgAutoItems},    {"autoitems", kArgAutoItems},
    {"cat", kArgCategory},      {"categories", kArgCategory},
    {"category", kArgCategory}, {"literal", kArgLiteral},
    {"req", kArgRequirement},   {"requirement", kArgRequirement},
    {"text", kArgText},
};

// Splits "key:value:second" of a "?" entry; the value and second value are trimmed.
void splitDirective(const std::string& entry, std::string& key, std::string& value, std::string& second)
{
    size_t colon = entry.find(':');
    key = entry.substr(0, colon);
    trimString(key);
    value.clear();
    second.clear();
    if (colon == std::string::npos)
        return;
    std::string rest = entry.substr(colon + 1);
    // Only the first two colons split the entry: "?choose:spells:Pick: one" gives the key
    // "?choose", the value "spells" and the second value "Pick: one".
    size_t next = rest.find(':');
    value = rest.substr(0, next);
    if (next != std::string::npos)
        second = rest.substr(next + 1);
    trimString(value);
    trimString(second);
}

}   // namespace

// Appends to `choices` in list order and only ever turns `freeEntry` on, so the caller supplies
// the starting state. "a|b|*" gives the choices a and b with free entry.
void parseArgTypeChoices(ArgType* type, const std::string& list, std::vector<std::string>& choices, bool& freeEntry)
{
    StringTokenizer tokens(list.c_str(), "|", '\\');
    std::string entry;
    while (tokens.next(entry)) {
        trimString(entry);
        if (entry == "*") {
            freeEntry = true;
            continue;
        }
        if (!entry.empty() && entry[0] == '?') {
            std::string key, value, second;
            splitDirective(entry, key, value, second);
            if (lstrcmpiA(key.c_str(), "?choose") == 0) {
                type->chooseCategory = value;
                type->chooseTitle = second;
                // A "?choose" entry allows free entry by itself, without a "*" in the list.
                freeEntry = true;
                continue;
            }
            if (lstrcmpiA(key.c_str(), "?checkexp") == 0) {
                type->checkExpression = value;
                continue;
            }
            if (lstrcmpiA(key.c_str(), "?checkmsg") == 0) {
                type->checkMessage = value;
                continue;
            }
        }
        // A "?" entry with an unknown key also arrives here and becomes an ordinary choice.
        choices.push_back(entry);
    }
}

int ChooseArgType::readDefinition(MacroInput* mi)
{
    std::string list;
    if (readQuotedDefineString(mi, list, ")") < 0) {
        reportMacroError(mi, "Missing ) in definition of %s argtype.", name.c_str());
        return -1;
    }
    parseArgTypeChoices(this, list, choices, freeEntry);
    return 0;
}

int ListArgType::readDefinition(MacroInput* mi)
{
    // Errors here leave the type with what was read and the directive succeeds.
    int c = readQuotedDefineString(mi, terminator, ",)");
    if (c < 0) {
        reportMacroError(mi, "Missing , or ) after terminator for $$argtype(%s", name.c_str());
        return 0;
    }
    // The character that ended the terminator decides the form: after ")" the directive is
    // complete and the type has no choices, after "," a choice list follows.
    if (c == ',') {
        std::string list;
        if (readQuotedDefineString(mi, list, ")") < 0) {
            reportMacroError(mi, "Missing ) after value list for $$argtype(%s)", name.c_str());
            return 0;
        }
        parseArgTypeChoices(this, list, choices, freeEntry);
    }
    return 0;
}

int ChooseArgType::chooseValue(HWND parent, void*, std::string& value, MacroDataSheet* sheet, MdsElement* call)
{
    // Both members are set before the hook runs, because the hook is given only the type, the
    // parent and the value. Without an installed hook the result is 0 and the value stays as it
    // was.
    dataSheet = sheet;
    element = call;
    return modelHooks.chooseMacroValue && modelHooks.chooseMacroValue(this, parent, value) == 1 ? 1 : 0;
}

int ListArgType::chooseValue(HWND parent, void*, std::string& value, MacroDataSheet* sheet, MdsElement* call)
{
    dataSheet = sheet;
    element = call;
    return modelHooks.chooseMacroValues && modelHooks.chooseMacroValues(this, parent, value) == 1 ? 1 : 0;
}

int lookupArgTypeName(const char* name)
{
    return lookupMacroKeyword(name, kArgTypeNames, (int)(sizeof kArgTypeNames / sizeof kArgTypeNames[0]));
}

ArgType* findArgType(MacroInput* mi, const char* name)
{
    // The list does not exist until declareArgType adds the first type.
    if (!mi->argTypes)
        return nullptr;
    for (ArgType* type : *mi->argTypes)
        if (lstrcmpiA(type->name.c_str(), name) == 0)
            return type;
    return nullptr;
}

int declareArgType(MacroInput* mi)
{
    char name[64], typeClass[64];
    bool ended = false;
    if (readMacroName(mi, name, sizeof name) < 0)
        return -1;
    // The comma test also fails when the input ended; then no message is added here.
    if (skipMacroSpace(mi, readRawMacroChar(mi), &ended) != ',') {
        if (!ended)
            reportMacroError(mi, "Expected , after $$argtype(%s", name);
        return -1;
    }
    if (readMacroName(mi, typeClass, sizeof typeClass) < 0)
        return -1;
    if (skipMacroSpace(mi, readRawMacroChar(mi), &ended) != ',') {
        if (!ended)
            reportMacroError(mi, "Expected , after class for $$argtype(%s", name);
        return -1;
    }
    // A name from kArgTypeNames, such as "req" or "text", is refused before any type is created.
    if (lookupArgTypeName(name) >= 0) {
        reportMacroError(mi, "The type name %s is reserved and may not be used in $$argtype", name);
        return -1;
    }
    std::string title, prompt;
    if (readQuotedDefineString(mi, title, ",") < 0) {
        reportMacroError(mi, "Expected , after title for $$argtype(%s", name);
        return -1;
    }
    if (readQuotedDefineString(mi, prompt, ",") < 0) {
        reportMacroError(mi, "Expected , after prompt for $$argtype(%s", name);
        return -1;
    }
    // Nothing is allocated until the common arguments are read, so the returns above have nothing
    // to free.
    ArgType* type;
    if (lstrcmpiA(typeClass, "choose") == 0) {
        type = new ChooseArgType;
    } else if (lstrcmpiA(typeClass, "list") == 0 || lstrcmpiA(typeClass, "duplist") == 0) {
        ListArgType* list = new ListArgType;
        list->duplicates = lstrcmpiA(typeClass, "duplist") == 0;
        type = list;
    } else {
        reportMacroError(mi, "Unknown argument class (%s) for argtype %s", typeClass, name);
        return -1;
    }
    type->name = name;
    type->title = title;
    type->prompt = prompt;
    if (!mi->argTypes)
        mi->argTypes = new std::vector<ArgType*>;
    // The type joins the list before its own arguments are read. The MacroInput therefore owns it
    // even when readDefinition fails, and it must not be deleted here.
    mi->argTypes->push_back(type);
    return type->readDefinition(mi);
}
