// Shows one message dialog of the application, for looking at it on a screen:
//   showmessage.exe FLAGS TITLE TEXT [HELPCONTEXT]
#include <windows.h>

#include <cstdlib>

#include "services/messages.h"
#include "windows/frame/wiring.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int)
{
    if (__argc < 4)
        return 2;
    wireProgram();
    UINT flags = (UINT)strtoul(__argv[1], nullptr, 0);
    DWORD help = __argc > 4 ? (DWORD)strtoul(__argv[4], nullptr, 0) : 0;
    return showMessageBoxHelp(nullptr, __argv[2], flags, help, "%s", __argv[3]);
}
