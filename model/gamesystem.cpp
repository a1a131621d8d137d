/*
 * Owns the list of game systems and the records hanging from each one, and builds three kinds of
 * them: option definitions in name order, define values and string definitions. Freeing works from
 * the top down: freeGameSystems empties each system through freeGameSystem, then releases the
 * record itself. Records are plain C memory released with free, while the members that are C++
 * objects go through delete, so a new member must be released the way it was made.
 */
#include "model/gamesystem.h"

#include <cstddef>
#include <cstring>
#include <new>

#include "lang/symtab.h"
#include "model/datafileentry.h"
#include "model/dynoptions.h"
#include "model/gameprefs.h"
#include "model/itemcopy.h"
#include "model/itemdata.h"
#include "model/itemfind.h"
#include "model/keywordindex.h"
#include "model/ownedtext.h"
#include "model/ruletable.h"
#include "model/scriptmenu.h"
#include "services/lists.h"
#include "services/strutil.h"

GameSystem* gameSystems = nullptr;

// The record has static storage and must never reach free, so freeGameSystems empties it but does
// not release it.
GameSystem* defaultGameSystem()
{
    static GameSystem record{};
    return &record;
}

namespace {

void freeCategory(Category* category)
{
    delete category->keywordIndex;
    freeSortKeyCache(category->sortKeys);
    freeItemList(category->items);
    freeRuleMap(category->rules);
    delete category->itemData;
    free(category);
}

void freePreference(GamePreference* pref)
{
    for (auto text :
         {&GamePreference::name, &GamePreference::prompt, &GamePreference::defaultValue, &GamePreference::current})
        free(pref->*text);
    for (ScriptListEntry* e = pref->values; e;) {
        ScriptListEntry* next = e->next;
        free(e->text);
        free(e);
        e = next;
    }
    free(pref);
}

// Folders and leaves share one chain and sort together, a folder by its folder name and a leaf by
// its own name.
const char* optionDefKey(const OptionDef* def) { return isOptionFolder(def) ? def->folderName : def->leaf.name; }

}   // namespace

// Releases what the record holds but not the record, so it also serves the static default one.
// List heads become null as they are freed, which lets the record be emptied again or filled anew.
void freeGameSystem(GameSystem* gs)
{
    if (!gs)
        return;
    freeSymbolTable(gs->symbols);
    gs->symbols = nullptr;
    // Only cleared, not freed: the symbol table is released once, through gs->symbols.
    gs->sheet.symbols = nullptr;
    freeDataFileList(gs->dataSheets);
    gs->dataSheets = nullptr;
    for (Category* c = gs->categories; c;) {
        Category* next = c->next;
        freeCategory(c);
        c = next;
    }
    gs->categories = nullptr;
    freeOptionDefList(gs->optionDefs);
    gs->optionDefs = nullptr;
    for (StringDef* s = gs->stringDefs; s;) {
        StringDef* next = s->next;
        // One free is enough, because addStringDef puts the name and the value in the same block
        // as the record.
        free(s);
        s = next;
    }
    gs->stringDefs = nullptr;
    for (ScriptMenuEntry* e = gs->scriptMenus; e;) {
        ScriptMenuEntry* next = e->next;
        freeScriptMenu(e->tree);
        free(e->title);
        free(e->file);
        free(e);
        e = next;
    }
    gs->scriptMenus = nullptr;
    gs->scriptMenuCount = 0;
    if (gs->accelerators)
        DestroyAcceleratorTable(gs->accelerators);
    gs->accelerators = nullptr;
    for (GamePreference* p = gs->preferences; p;) {
        GamePreference* next = p->next;
        freePreference(p);
        p = next;
    }
    gs->preferences = nullptr;
    freeDefineValueList(gs->defines);
    gs->defines = nullptr;
    freeRuleMap(gs->rules);
    gs->rules = nullptr;
    delete gs->pendingRuleDefaults;
    gs->pendingRuleDefaults = nullptr;
    delete gs->dynamicOptions;
    gs->dynamicOptions = nullptr;
    for (auto text :
         {&GameSystem::searchPath, &GameSystem::helpFile, &GameSystem::coreSystem, &GameSystem::preferenceSheet})
        freeText(gs->*text);
    delete gs->extensions;
    gs->extensions = nullptr;
}

void freeGameSystems()
{
    for (GameSystem* gs = gameSystems; gs;) {
        GameSystem* next = gs->next;
        freeGameSystem(gs);
        free(gs);
        gs = next;
    }
    gameSystems = nullptr;
    // The default record is never released, but what the loaders attached to it goes
    // too, so that loading again does not add it twice.
    freeGameSystem(defaultGameSystem());
}

// Works together with freeOptionDefList: each calls the other, so a folder takes its whole subtree
// with it. The definition is not unlinked, so the caller must take it out of its chain first.
void freeOptionDef(OptionDef* def)
{
    if (!def)
        return;
    free(def->folderName);
    freeOptionDefList(def->children);
    freeOptionLeafFields(&def->leaf);
    free(def);
}

void freeOptionDefList(OptionDef* first)
{
    while (first) {
        OptionDef* next = first->next;
        freeOptionDef(first);
        first = next;
    }
}

int insertOptionDefSorted(OptionDef** head, OptionDef* def)
{
    const char* key = optionDefKey(def);
    int position = 0;
    OptionDef** link = head;
    // The test passes equal names too, so a new definition goes after those with the same name.
    // Inserting B into A, B, B, C passes three links and returns position 3. The chain must
    // already be in order.
    while (*link && compareStringsNoCase(optionDefKey(*link), key) <= 0) {
        link = &(*link)->next;
        position++;
    }
    def->next = *link;
    *link = def;
    return position;
}

int insertOptionDefSorted(OptionDef** head, OptionDef* def, OptionDefChain& chain)
{
    std::string key;
    size_t low = 0;
    try {
        // An empty chain is filled from the list; a filled one is taken as it is. Code that
        // changes the list by other means must therefore empty the chain, or the search works on
        // stale pointers.
        if (chain.defs.empty()) {
            chain.keys.clear();
            for (OptionDef* d = *head; d; d = d->next) {
                chain.defs.push_back(d);
                chain.keys.emplace_back();
                KeywordIndex::nameSortKey(optionDefKey(d), chain.keys.back());
            }
        }
        KeywordIndex::nameSortKey(optionDefKey(def), key);
        // After every definition whose name is not greater.
        size_t high = chain.defs.size();
        // Finds the first name greater than the key. For B in A, B, B, C: low 0 and high 4 give
        // mid 2, so low becomes 3; then mid 3 is C, so high becomes 3, and the search ends at 3.
        while (low < high) {
            size_t mid = (low + high) / 2;
            if (compareSortKeys(chain.keys[mid], key) <= 0)
                low = mid + 1;
            else
                high = mid;
        }
        // Room is made before the list is touched, so the two inserts below need no new memory and
        // the list and the arrays cannot end up different.
        chain.defs.reserve(chain.defs.size() + 1);
        chain.keys.reserve(chain.keys.size() + 1);
    } catch (const std::bad_alloc&) {
        // Running out of memory may leave the arrays half filled, so both are emptied, to be
        // rebuilt on a later call, and the linear version, which allocates nothing itself, does
        // the insertion.
        chain.defs.clear();
        chain.keys.clear();
        return insertOptionDefSorted(head, def);
    }
    OptionDef** link = low ? &chain.defs[low - 1]->next : head;
    def->next = *link;
    *link = def;
    chain.defs.insert(chain.defs.begin() + (ptrdiff_t)low, def);
    chain.keys.insert(chain.keys.begin() + (ptrdiff_t)low, std::move(key));
    return (int)low;
}

void freeDefineValue(DefineValue* define)
{
    if (!define)
        return;
    free(define->name);
    free(define->value);
    free(define);
}

void freeDefineValueList(DefineValue* first)
{
    while (first) {
        DefineValue* next = first->next;
        freeDefineValue(first);
        first = next;
    }
}

DefineValue* newDefineValue(int kind, const char* name, const char* value, int dataSheetId)
{
    auto* define = static_cast<DefineValue*>(calloc(1, sizeof(DefineValue)));
    if (!define)
        return nullptr;
    define->kind = kind;
    define->dataSheetId = dataSheetId;
    // calloc left both texts null, so freeDefineValue can release the record even when only the
    // name was copied.
    if (!replaceText(define->name, name ? name : "") || !replaceText(define->value, value ? value : "")) {
        freeDefineValue(define);
        return nullptr;
    }
    return define;
}

void freeRuleMap(RuleTable* rules)
{
    if (!rules)
        return;
    auto pos = rules->firstPosition();
    std::string name;
    Rule* rule = nullptr;
    // The table still holds the pointers of deleted rules during this walk; removeAll then drops
    // those entries before the table itself goes.
    while (rules->next(pos, name, rule))
        delete rule;
    rules->removeAll();
    delete rules;
}

StringDef* addStringDef(GameSystem* gs, const char* name, const char* value)
{
    if (!name)
        name = "";
    if (!value)
        value = "";
    size_t nameLength = strlen(name), valueLength = strlen(value);
    // One block holds the record and both texts, the 2 being their terminators. For name "HP" and
    // value "10" the name takes bytes 0 to 2 of text and the value bytes 3 to 5.
    auto* def = static_cast<StringDef*>(malloc(offsetof(StringDef, text) + nameLength + valueLength + 2));
    if (!def)
        return nullptr;
    def->next = nullptr;
    memcpy(def->text, name, nameLength + 1);
    memcpy(def->text + nameLength + 1, value, valueLength + 1);
    def->name = def->text;
    def->value = def->text + nameLength + 1;
    appendListNode(&gs->stringDefs, def);
    return def;
}

// Names are compared with case, and the first match in the list wins. The text returned belongs to
// the definition and lasts until the game system is freed.
const char* findStringDef(const GameSystem* gs, const char* name)
{
    if (!gs || !name)
        return nullptr;
    for (const StringDef* s = gs->stringDefs; s; s = s->next)
        if (strcmp(s->name, name) == 0)
            return s->value;
    return nullptr;
}
