// The preferences a game system defines in its *.pref files, as the game system holds
// them. Records are allocated zero-filled with malloc; every text is owned.
#pragma once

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
