// Merge Data Sheet: another data sheet of the same game system read and merged into the
// edited one. Items, sublists and option definitions it lacks are added; those present
// in both and equal are left; those that differ are conflicts the user settles in the
// "Merge Conflict" dialog, one by one or for all the rest. Cancel ends the whole merge,
// keeping what was merged before it.
#pragma once
#include <windows.h>

#include "model/gamesystem.h"
#include "model/item.h"
#include "model/sheet.h"

// The answers of "Merge Conflict", its button ids.
enum MergeAnswer : int {
    MERGE_CANCEL = IDCANCEL,
    MERGE_KEEP = 100,
    MERGE_OVERWRITE = 101,
    MERGE_KEEP_BOTH = 102,
    MERGE_KEEP_ALL = 103,
    MERGE_OVERWRITE_ALL = 104,
    MERGE_BOTH_ALL = 106,
};

// What one merge remembers between conflicts.
struct MergeState {
    int lastAnswer = 0;
    bool applyToAll = false;
    bool cancelled = false;
};

// The whole command on the editor window: asks for the file, checks it, reads it and
// merges it. The file is only read.
void mergeDataSheet(HWND window, HWND listBox, Sheet* sheet);

// Merges the source chain into the target chain under `parent` (null: the top level):
// copies go in name order; with a list box the outline is shown again afterwards (its
// open sublists staying open). False when cancelled or out of memory; what was settled
// until then stays merged.
bool mergeTreeItems(HWND window, HWND listBox, Sheet* sheet, Item* parent, const Item* source, MergeState& state);

// Merges the source definitions into the target chain at that depth. False when
// cancelled or out of memory.
bool mergeOptionDefs(HWND window, Sheet* sheet, OptionDef** target, const OptionDef* source, int depth,
                     MergeState& state);

// Settles one conflict of that name: the answer (asked unless the state applies one to
// all) and whether the merged one is added and the edited one removed.
int askMergeConflict(HWND window, MergeState& state, const char* name, bool* add, bool* remove);

// Runs "Merge Conflict" for the name; the id of the button that ended it.
INT_PTR runMergeConflictDialog(HWND owner, const char* name);
