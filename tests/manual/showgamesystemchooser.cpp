// Shows the chooser of Utilities > Selection Rules with no sheet open, over three game
// systems, for looking at it on a screen:
//   showgamesystemchooser.exe
#include <windows.h>

#include "model/gamesystem.h"
#include "model/itemfind.h"
#include "services/appstate.h"
#include "services/paths.h"
#include "windows/frame/wiring.h"
#include "windows/gamesystems/gamesystemchooser.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int)
{
    wireProgram();
    initProgramDirectory();
    sourceDirectory = programDirectory;
    for (const char* name : {"Glasswater", "Northreach", "Tide Lands"})
        findGameSystem(name, &gameSystems);
    appState.gameSystemName = "Northreach";
    return editChosenGameSystemRules(nullptr) ? 1 : 0;
}
