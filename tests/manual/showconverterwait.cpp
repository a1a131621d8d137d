// Shows the window that stands over the program while an external converter runs, for
// looking at it on a screen: the program starts with its frame, then waits (at most a
// minute) on a converter that never ends, as a slow one would:
//   showconverterwait.exe
#include <windows.h>

#include "services/appstate.h"
#include "windows/conversion/converterwait.h"
#include "windows/frame/startup.h"
#include "windows/frame/wiring.h"

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int show)
{
    wireProgram();
    HWND frame = startApplication(instance, "", show);
    if (!frame)
        return 1;
    HANDLE never = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    waitForConverter(frame, never, 60000, "crewconv.exe");
    CloseHandle(never);
    DestroyWindow(frame);
    return 0;
}
