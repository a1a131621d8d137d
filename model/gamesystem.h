// Game systems: everything the loaded data sheets of one game system contribute (the
// loaded data sheets, categories of items, option definitions, string definitions,
// defines with their symbol table, dynamic option sets) and what start-up reads for it
// (description file, script menus and accelerators, preferences, selection rules).
// Game systems live in one program-wide list from the first time their name is met
// until all data sheets are unloaded or the program exits.
#pragma once
#include <windows.h>

#include <string>
#include <vector>

#include "model/item.h"
#include "model/sheet.h"

class KeywordIndex;
struct SortKeyCache;
class ItemDataMap;
class DynamicOptionSets;
class RuleTable;
struct RuleDefaults;
struct ScriptMenuEntry;
struct GamePreference;

struct Category {
    Category* next;
    char name[32];                // compared exactly when looked up
    short sort;                   // sort type of the category's items (`sort`)
    Item* items;                  // owned chain
    RuleTable* rules;             // selection rules of the category; owned
    KeywordIndex* keywordIndex;   // owned, or null
    ItemDataMap* itemData;        // owned, or null (made by the first idata block)
    SortKeyCache* sortKeys;       // owned, or null: the keys of the last sortItems
    // Counts the changes to the category's items other than new items linked at the end
    // of a chain: whoever takes items out, moves them, renames them or changes their data
    // sheet code or priority adds one, so that a sort can tell its kept order still holds.
    unsigned chainEdits;
};

// OptionDef::defFlags.
enum : DWORD {
    OPTDEF_FOLDER = 1u << 0,
    OPTDEF_OPEN = 1u << 1,    // a folder shown open in an outline list
    OPTDEF_DEPTH_SHIFT = 2,   // bits 2-9: depth, 0 at the top of an `options` block
};

// A game system's option definition: an option leaf, or a folder of definitions.
struct OptionDef {
    OptionDef* next;       // definitions of the same level, in name order
    OptionLeaf leaf;       // a leaf's option (its own next link unused)
    DWORD defFlags;        // OPTDEF_...
    char* folderName;      // a folder's name (owned)
    OptionDef* children;   // a folder's definitions, in name order (owned)
};
inline int optionDefDepth(const OptionDef* def) { return (int)((def->defFlags >> OPTDEF_DEPTH_SHIFT) & 0xFF); }
inline bool isOptionFolder(const OptionDef* def) { return (def->defFlags & OPTDEF_FOLDER) != 0; }

// DefineValue::kind.
enum : int { DEFINE_VAR = 25, DEFINE_FUNC = 27, DEFINE_ARRAY = 28 };
// DefineValue::flags.
enum : DWORD { DEFINE_SCRIPTADDED = 1u << 0 };

// One define of a sheet or game system.
struct DefineValue {
    DefineValue* next;
    int kind;             // DEFINE_VAR, DEFINE_FUNC or DEFINE_ARRAY
    DWORD flags;          // DEFINE_SCRIPTADDED
    int dataSheetId;      // 0 for a sheet's own define, else the defining data sheet
    char* name;           // owned
    char* value;          // owned
    Variable* variable;   // not owned: it lives in a symbol table
};

// A string definition: name and value held in the record's own allocation. Names
// compare case-sensitively.
struct StringDef {
    StringDef* next;
    const char* name;    // points into `text`
    const char* value;   // points into `text`
    char text[1];
};

// A file extension of the game system with its description for file dialogs.
struct ExtensionPair {
    std::string extension;   // without the dot
    std::string description;
};

// GameSystem::flags.
enum : DWORD { GAMESYSTEM_COPYRIGHT_SHOWN = 1u << 0 };

struct GameSystem {
    GameSystem* next;                         // program-wide list, newest first
    char name[24];                            // compared without regard to case
    DWORD flags;                              // GAMESYSTEM_...
    int level;                                // -1 until a data sheet or character sheet sets it
    DataFileEntry* dataSheets;                // owned: the loaded data sheets
    Category* categories;                     // owned, in the order first read
    StringDef* stringDefs;                    // owned
    OptionDef* optionDefs;                    // owned, in name order
    int scriptMenuCount;                      // number of script commands
    ScriptMenuEntry* scriptMenus;             // owned
    GamePreference* preferences;              // owned
    char* preferenceSheet;                    // owned: the name space whose preference values are loaded
    unsigned char separateNameSpaces;         // preference "SeparateNameSpaces"
    SymbolTable* symbols;                     // owned: the defines; owner sheet is `sheet`
    DefineValue* defines;                     // owned, moved here from each loaded data sheet
    Sheet sheet;                              // the sheet its expressions are evaluated in
    HACCEL accelerators;                      // shortcut keys of the script menus; destroyed with it
    RuleTable* rules;                         // owned
    RuleDefaults* pendingRuleDefaults;        // owned, null when empty (items/rulesfile.h)
    DynamicOptionSets* dynamicOptions;        // owned, or null
    char* searchPath;                         // owned: `SearchPath` of the description file
    char* helpFile;                           // owned: help file of the description file
    char* coreSystem;                         // owned: `CoreSystem` of the description file
    std::vector<ExtensionPair>* extensions;   // owned, or null
};

// The program-wide list of game systems (newest first).
extern GameSystem* gameSystems;
// The one zero-filled record that stands for the empty game-system name; never in the
// list and never released.
GameSystem* defaultGameSystem();

// Frees everything the game system owns; the record itself stays (emptied).
void freeGameSystem(GameSystem* gs);
// freeGameSystem and release of every game system of the list; the list becomes empty.
// The default record is emptied too.
void freeGameSystems();
// A folder: its name and, recursively, every child; a leaf: its texts; then the record.
void freeOptionDef(OptionDef* def);
// Frees a chain of option definitions.
void freeOptionDefList(OptionDef* first);
// Inserts in name order (folders by their folder name, case-insensitively; after any
// of an equal name) and returns the number of definitions in front of it.
int insertOptionDefSorted(OptionDef** head, OptionDef* def);
// A chain's definitions in order, with the sort keys of their names beside them
// (KeywordIndex::nameSortKey: compared as bytes they order as the case-insensitive
// comparison does), for many insertions into the chain.
struct OptionDefChain {
    std::vector<OptionDef*> defs;
    std::vector<std::string> keys;
};
// The same for many insertions into one chain: `chain` holds the chain's definitions in
// order (filled from the chain when empty) and is kept so, and the place is found by
// halving over the keys, which in a chain in name order is the place the walk finds.
int insertOptionDefSorted(OptionDef** head, OptionDef* def, OptionDefChain& chain);
// Frees the name, the value and the record; a whole chain.
void freeDefineValue(DefineValue* define);
void freeDefineValueList(DefineValue* first);
// A new define with copies of the name and value; null when out of memory.
DefineValue* newDefineValue(int kind, const char* name, const char* value, int dataSheetId);
// Deletes every rule the table holds, then the table.
void freeRuleMap(RuleTable* rules);
// Appends a string definition; null when out of memory.
StringDef* addStringDef(GameSystem* gs, const char* name, const char* value);
// The value of the definition of exactly that name, or null.
const char* findStringDef(const GameSystem* gs, const char* name);
