// Starts the program as Runewright.exe does and then carries out one frame command, for
// looking at the frame with a dialog or window of its commands on a screen:
//   showframe.exe 1050     (Load Data Sheet)
//   showframe.exe 1303     (Preferences)
#include <windows.h>

#include <cstdlib>

#include "services/appstate.h"
#include "windows/frame/startup.h"
#include "windows/frame/wiring.h"

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR commandLine, int show)
{
    wireProgram();
    if (!startApplication(instance, "", show))
        return 0;
    if (int command = atoi(commandLine))
        PostMessageA(appState.frameWindow, WM_COMMAND, command, 0);
    return runMessageLoop();
}
