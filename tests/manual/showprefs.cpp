// Shows the Preferences dialog as the program has its preferences now, for looking at it
// on a screen:
//   showprefs.exe
#include <windows.h>

#include "app/preferencesdialog.h"
#include "app/wiring.h"
#include "services/paths.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int)
{
    wireProgram();
    initProgramDirectory();
    sourceDirectory = programDirectory;
    return (int)editPreferences(nullptr);
}
