// Entry point of Runewright.exe.
#include <windows.h>

#include "windows/frame/startup.h"
#include "windows/frame/wiring.h"

// Wiring comes first so that start-up already finds the hooks set; a failed start-up returns 0.
int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR commandLine, int show)
{
    wireProgram();
    if (!startApplication(instance, commandLine, show))
        return 0;
    return runMessageLoop();
}
