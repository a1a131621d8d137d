// The preferences a game system defines in its *.pref files, as the game system holds
// them: loading them, keeping their values in the settings store (in one shared name
// space, or one per selection-rule set when the game system asks for separate name
// spaces), and the configuration parameters expressions read and write by name. Records
// are allocated zero-filled with malloc; every text is owned.
#pragma once
#include <string>

// One entry of a list of texts (the values of a list preference, the entries of a
// script dialog control).
struct ScriptListEntry {
    ScriptListEntry* next;
    char* text;   // owned
    int value;
};

struct GamePreference {
    GamePreference* next;      // the game system's chain, in file order
    char* name;                // owned; the preference's name (its section name)
    char* prompt;              // owned; text shown in the dialog
    int kind;                  // the control kind
    char* defaultValue;        // owned; the default value (empty when absent)
    char* current;             // owned; the current value
    ScriptListEntry* values;   // owned; the values of a list preference
    unsigned char flags;       // 1 hidden, 2 common to all name spaces
};

// The control kinds of a preference, from its Type.
enum PreferenceKind : int {
    PREF_CHECKBOX,
    PREF_TEXT,   // Type "prompt": a text shown, no value
    PREF_NUMBER,
    PREF_EDITTEXT,
    PREF_DROPDOWN,
    PREF_LISTBOX,
    PREF_TREELIST,
};
// GamePreference::flags.
enum : unsigned char {
    PREF_HIDDEN = 1,   // not shown in the dialog
    PREF_COMMON = 2,   // one value for every name space
};

struct GameSystem;
struct Sheet;

// Frees a chain of list entries with their texts; null does nothing.
void freeScriptListEntries(ScriptListEntry* first);
// The game system's preference of that name (ignoring case), or null.
GamePreference* findGamePreference(const GameSystem* gs, const char* name);

// The *.pref files of every directory of every game system's search path and of the
// source directory, in order (loadPreferenceFiles on each).
void loadGameSystemPrefs();
// Each *.pref file of the directory whose Configuration section names a game system is
// read into that game system (made when it is new); other files are passed over.
void loadPreferenceFiles(const char* directory);
// Appends the file's preferences to the game system's list, each with its current value
// from the shared section of the store (the default when none is stored). Sections
// without Type or Prompt, or of an unknown Type, are passed over; a file that gives a
// name longer than 255 characters is refused whole with a message. 1, or 0 after
// "Insufficient memory." (what was read stays).
int readPreferenceFile(GameSystem* gs, const char* path);

// The settings section of a name space: "ConfigParams\<game system>\<name space>" when
// the game system keeps separate name spaces and one is given, else the shared
// "ConfigParams\<game system>".
void preferenceSection(const GameSystem* gs, const char* nameSpace, std::string& section);
// Makes the current values those of the name space (none: the shared one), reading the
// store only when the name space changes: a common preference from the shared section,
// another from the name space's, else the shared one, else its default.
void syncPreferences(GameSystem* gs, const char* nameSpace);
// Writes every current value: common ones to the shared section, others to the name
// space's.
void savePreferences(GameSystem* gs, const char* nameSpace);

// A configuration parameter for the sheet: "UseMetric" ("1" while metric units are set,
// with or without a sheet), a preference of the sheet's game system in the name space of
// its rule set, else a value of that name in the store (the name space's section, then
// the shared one). False when there is none or it is empty (and always for
// "PrintInheritedOptions" and "UseAliases" that are no preferences).
bool getConfigParam(Sheet* sheet, const char* name, std::string& out);
// Sets a configuration parameter: "UseMetric" switches the units (the setting
// "Measure"); a preference takes the value and is stored where it lives; any other name
// is stored in the rule set's section. 1 on success, 0 on failure or without a sheet
// with a game system.
int setConfigParam(Sheet* sheet, const char* name, const char* value);
