// Opens the Multiple Character Sheet Filter on the sheet files named on the command line
// after the source directory, for looking at it on a screen:
//   showmultiplesheets.exe Z:\samples Z:\samples\Glasswater\oskar-reedmarsh.chr
#include <windows.h>

#include <sstream>
#include <string>
#include <vector>

#include "services/paths.h"
#include "services/settings.h"
#include "windows/frame/wiring.h"
#include "windows/printing/multiplesheetsdialog.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR commandLine, int)
{
    wireProgram();
    initProgramDirectory();
    initSettingsStore();
    loadSourceDirectory();
    std::vector<std::string> files;
    std::istringstream words(commandLine);
    if (std::string folder; words >> folder)
        sourceDirectory = folder;
    for (std::string word; words >> word;)
        files.push_back(word);
    return (int)runMultipleSheetsDialog(nullptr, nullptr, &files);
}
