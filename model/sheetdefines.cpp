/*
 * Copies define values into a sheet and creates the variable, function or array each one stands
 * for in the sheet's symbol table. SheetDefineEntry indexes the sheet's chain by case-folded base
 * name, so a define already present is returned instead of being added twice. The other functions
 * feed it one define, a whole chain, or a chain for each open character sheet of a given game
 * system.
 */
#include "model/sheetdefines.h"

#include <windows.h>

#include <cstring>
#include <string>

#include "lang/exprerror.h"
#include "lang/symtab.h"
#include "services/appstate.h"
#include "services/messages.h"
#include "services/strutil.h"

namespace {

// The part of a define's name up to its first "[" or "(", at most 255 characters.
std::string baseName(const char* name)
{
    std::string s(name ? name : "");
    // "Skill[3]" and "Skill(x)" both become "Skill", so an array or function shares its key with a
    // plain variable of that name.
    size_t cut = s.find_first_of("[(");
    if (cut != std::string::npos)
        s.resize(cut);
    if (s.size() > 255)
        s.resize(255);
    return s;
}

}   // namespace

namespace {

// The key a define is found by: its base name, case folded.
std::string defineKey(const char* name)
{
    std::string key = baseName(name);
    lowerCaseInPlace(key.data(), key.size());
    return key;
}

}   // namespace

// Index and tail are taken once, here, so the chain must not be changed by other code while this
// object is in use. Starting the tail at the head pointer lets an empty chain be appended to like
// any other.
SheetDefineEntry::SheetDefineEntry(Sheet* sheet) : sheet_(sheet), tail_(&sheet->defines)
{
    for (DefineValue* d = sheet->defines; d; d = d->next) {
        byName_.emplace(defineKey(d->name), d);   // the first of a name is the one found
        tail_ = &d->next;
    }
}

// An existing define is returned unchanged, even if the new one has a different value. Null means
// out of memory or an unknown kind. A define whose symbol could not be made is still linked and
// returned, with a null variable.
DefineValue* SheetDefineEntry::enter(const DefineValue* define, bool* created)
{
    if (created)
        *created = false;
    std::string key = defineKey(define->name);
    auto found = byName_.find(key);
    if (found != byName_.end())
        return found->second;
    DefineValue* copy = newDefineValue(define->kind, define->name, define->value, define->dataSheetId);
    if (!copy) {
        showOutOfMemory();
        return nullptr;
    }
    copy->flags = define->flags;
    Sheet* sheet = sheet_;
    switch (copy->kind) {
    case DEFINE_VAR:
        copy->variable = defineVariable(sheet->symbols, copy->name, copy->value, nullptr, nullptr, nullptr);
        break;
    case DEFINE_FUNC: copy->variable = defineFunction(sheet->symbols, copy->name, copy->value); break;
    case DEFINE_ARRAY: copy->variable = defineArray(sheet->symbols, copy->name, copy->value); break;
    default:
        showInternalError("Fileio", 1986);
        // The copy is not yet in the chain or the index, so it can be freed on its own.
        freeDefineValue(copy);
        return nullptr;
    }
    *tail_ = copy;
    tail_ = &copy->next;
    byName_.emplace(std::move(key), copy);
    if (created)
        *created = true;
    return copy;
}

// Walks the sheet's whole chain to build an index for a single define; for several, one shared
// SheetDefineEntry does that work once.
DefineValue* defineSheetValue(Sheet* sheet, const DefineValue* define) { return SheetDefineEntry(sheet).enter(define); }

int defineGameSystemValues(Sheet* sheet, const DefineValue* first)
{
    SheetDefineEntry entry(sheet);
    for (const DefineValue* d = first; d; d = d->next) {
        DefineValue* made = entry.enter(d);
        if (!made)
            return 0;
        // A define that fails to evaluate is reported and the loop goes on; only a null result
        // stops it.
        if (!made->variable) {
            char error[256];
            getExprErrorText(error, sizeof error);
            showMessage("Error defining data sheet value in character sheet: '%s': '%s': %s", error, d->name,
                        d->value ? d->value : "");
        }
    }
    return 1;
}

namespace {

struct OpenSheetDefines {
    const char* gameSystemName;
    const DefineValue* first;
    bool failed;
};

// Returning TRUE continues the enumeration and FALSE ends it. EnumChildWindows also visits nested
// controls, hence the class name test before the window's extra data is read as a Sheet pointer.
BOOL CALLBACK defineInChild(HWND window, LPARAM param)
{
    auto* work = reinterpret_cast<OpenSheetDefines*>(param);
    char className[64] = "";
    GetClassNameA(window, className, sizeof className);
    if (strcmp(className, "MdiCharsheetChild") != 0)
        return TRUE;
    auto* sheet = reinterpret_cast<Sheet*>(GetWindowLongA(window, 30));
    if (!sheet || sheet->tag != liveSheetTag || lstrcmpiA(sheet->gameSystemName, work->gameSystemName) != 0)
        return TRUE;
    if (!defineGameSystemValues(sheet, work->first)) {
        work->failed = true;
        return FALSE;
    }
    return TRUE;
}

}   // namespace

void defineValuesInOpenSheets(const char* gameSystemName, const DefineValue* first)
{
    if (!first || !appState.frameWindow)
        return;
    HWND client = FindWindowExA(appState.frameWindow, nullptr, "MDICLIENT", nullptr);
    if (!client)
        return;
    OpenSheetDefines work{gameSystemName ? gameSystemName : "", first, false};
    // The enumeration finishes before this call returns, so passing the address of a local is
    // valid.
    EnumChildWindows(client, defineInChild, reinterpret_cast<LPARAM>(&work));
}
