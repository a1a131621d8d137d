// The calls the items layer makes into the layers above it. wireProgram
// (app/wiring.cpp) sets every one before anything else runs, in the program and in the
// tests alike; nothing else sets them.
#pragma once

struct Item;
struct Sheet;

struct ItemHooks {
    // The automatic-item id of the running script's current item (which = 1) or of the
    // item it added last (which = 0), 0 when there is none.
    int (*scriptItemId)(int which);
    // Runs an item's script text on the sheet (the script engine's entry for item
    // scripts): 1 on success, 0 after a script error; the script may set *cancelled.
    int (*runScriptText)(Sheet* sheet, Item* item, const char* displayName, const char* fullText, const char* start,
                         int firstLine, int* cancelled);
};
extern ItemHooks itemHooks;
