// Entry point of Runewright.exe.
#include <windows.h>

#include "app/startup.h"
#include "app/wiring.h"

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR commandLine, int show)
{
    // Wiring comes before startup so that the hooks are set when application code runs.
    wireProgram();
    if (!startApplication(instance, commandLine, show))
        return 0;
    return runMessageLoop();
}
