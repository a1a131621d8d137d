// Starts the program and, once its message loop runs, opens the Multiple Character Sheet
// Filter on the sheet files named on the command line, for looking at it on a screen:
//   showmultiplesheets.exe Z:\samples\Glasswater\oskar-reedmarsh.chr Z:\...\wren-tallow.chr
#include <windows.h>

#include <sstream>
#include <string>
#include <vector>

#include "services/appstate.h"
#include "windows/frame/frame.h"
#include "windows/frame/startup.h"
#include "windows/frame/wiring.h"
#include "windows/printing/multiplesheetsdialog.h"

namespace {

std::vector<std::string> files;

void CALLBACK openDialog(HWND, UINT, UINT_PTR id, DWORD)
{
    KillTimer(nullptr, id);
    runMultipleSheetsDialog(appState.frameWindow, nullptr, &files);
}

}   // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR commandLine, int show)
{
    wireProgram();
    if (!startApplication(instance, "", show))
        return 0;
    std::istringstream words(commandLine);
    for (std::string word; words >> word;)
        files.push_back(word);
    SetTimer(nullptr, 0, 500, openDialog);
    return runMessageLoop();
}
