// The item whose item script runs as its edit dialog. A script that deletes that very
// item only asks for its removal: the edit removes it once the script has ended, since
// the edit still holds the item while the script runs.
#pragma once

struct Item;

struct ScriptEdit {
    Item* item = nullptr;           // the item being edited by its script, or none
    bool deleteRequested = false;   // its script asked to delete it
};
extern ScriptEdit scriptEdit;
