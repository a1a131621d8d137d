// Starts the program with a group file and then carries out one command of the group
// window, for looking at the window and its dialogs on a screen:
//   showgroup.exe 1429 Z:\tmp\party.group    (Group Info)
#include <windows.h>

#include <cstdlib>
#include <cstring>

#include "services/appstate.h"
#include "windows/frame/frame.h"
#include "windows/frame/startup.h"
#include "windows/frame/wiring.h"

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR commandLine, int show)
{
    wireProgram();
    int command = atoi(commandLine);
    const char* path = strchr(commandLine, ' ');
    if (!startApplication(instance, path ? path + 1 : "", show))
        return 0;
    if (HWND group = activeMdiChild())
        PostMessageA(group, WM_COMMAND, command, 0);
    return runMessageLoop();
}
