// Shows the Preferences dialog as the program has its preferences now, for looking at it
// on a screen:
//   showprefs.exe
#include <windows.h>

#include "services/paths.h"
#include "windows/frame/preferencesdialog.h"
#include "windows/frame/wiring.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int)
{
    wireProgram();
    initProgramDirectory();
    sourceDirectory = programDirectory;
    return (int)editPreferences(nullptr);
}
