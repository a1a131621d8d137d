// Shows the Search and Change dialog on the Gear list of a sample character, with no
// owner, for looking at it on a screen:
//   showsearch.exe [sheet.chr]
#include <windows.h>

#include <string>

#include "model/gamesysteminfo.h"
#include "services/paths.h"
#include "services/settings.h"
#include "tests/manual/manualsheet.h"
#include "windows/frame/wiring.h"
#include "windows/lists/searchchange.h"
#include "windows/lists/searchdialog.h"

// Loads the game system files and then the sheet, points the search position at its Gear list, and
// opens the dialog with "glass" as the text to find. A sheet that cannot be read, or one without
// Gear items, gives a message box and exit code 1.
int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR commandLine, int)
{
    wireProgram();
    initProgramDirectory();
    loadSourceDirectory();
    loadGameSystemInfoFiles();
    std::string path = commandLine && *commandLine ? commandLine : "";
    if (path.empty())
        path = joinPath(sourceDirectory, "Glasswater\\wren-tallow.chr");
    Sheet* sheet = readSheet(path);
    if (!sheet) {
        MessageBoxA(nullptr, path.c_str(), "Cannot read the sheet", MB_OK);
        return 1;
    }
    SearchPosition& position = searchPosition();
    position.sheet = sheet;
    // The loop ends at the first match because its condition tests position.list, which therefore
    // has to be null on entry. lstrcmpiA ignores case, so "GEAR" matches too.
    for (int i = 0; i < sheet->listCount && !position.list; ++i)
        if (lstrcmpiA(sheet->lists[i].name, "Gear") == 0)
            position.list = &sheet->lists[i];
    if (!position.list || !position.list->items) {
        MessageBoxA(nullptr, "The sheet has no Gear items.", "Nothing to show", MB_OK);
        return 1;
    }
    beginSearch(position, position.list->items);
    searchSettings().findText = "glass";
    runSearchDialog(nullptr, position);
    return 0;
}
