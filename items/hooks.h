// The calls the items layer makes into the layers above it. wireProgram
// (app/wiring.cpp) sets every one before anything else runs, in the program and in the
// tests alike; nothing else sets them.
#pragma once

struct ItemHooks {
    // The automatic-item id of the running script's current item (which = 1) or of the
    // item it added last (which = 0), 0 when there is none.
    int (*scriptItemId)(int which);
};
extern ItemHooks itemHooks;
