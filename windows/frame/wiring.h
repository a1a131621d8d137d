// The one place where the program connects its layers: every hook through which a
// lower layer calls up into a higher one is set here. WinMain calls wireProgram before
// it creates any window, and the tests call it before they run, so both run the same
// connections.
#pragma once
#include <vector>

// Sets every hook of every layer to the function that serves it. Calling it again sets
// the same functions.
void wireProgram();

// Each hook wireProgram sets, by layer and name, with whether it is set now.
struct WiredHook {
    const char* name;
    bool set;
};
std::vector<WiredHook> wiredHooks();
