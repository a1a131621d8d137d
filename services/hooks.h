// The calls the shared services make into the layers above them. wireProgram
// (windows/frame/wiring.cpp) sets every one before anything else runs, in the program and in the
// tests alike; nothing else sets them.
#pragma once
#include <windows.h>

struct ServiceHooks {
    // The modeless select-item window, null while it is closed: a modal dialog disables
    // it while it runs.
    HWND (*selectItemWindow)();
};
extern ServiceHooks serviceHooks;
