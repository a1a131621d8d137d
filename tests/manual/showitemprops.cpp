// Shows the item property sheet on the first Gear item of a sample character, with no
// owner, for looking at it on a screen:
//   showitemprops.exe [tab] [sheet.chr]
// tab: the index of the page shown first (0 Basic ... 5 Automation). The sheet defaults
// to the sample character Wren Tallow.
#include <windows.h>

#include <commctrl.h>
#include <prsht.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "model/gamesysteminfo.h"
#include "model/itemcopy.h"
#include "services/paths.h"
#include "services/settings.h"
#include "tests/manual/manualsheet.h"
#include "windows/editors/itempropertysheet.h"
#include "windows/frame/wiring.h"

namespace {

int startTab = 0;

// Switches the sheet, once it is up, to the page asked for.
void CALLBACK chooseTab(HWND, UINT, UINT_PTR id, DWORD)
{
    HWND sheet = GetActiveWindow();
    if (!sheet)
        return;
    KillTimer(nullptr, id);
    SendMessageA(sheet, PSM_SETCURSEL, startTab, 0);
}

}   // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR commandLine, int)
{
    wireProgram();
    initProgramDirectory();
    loadSourceDirectory();
    loadGameSystemInfoFiles();
    std::string path;
    const char* args = commandLine ? commandLine : "";
    while (*args == ' ')
        ++args;
    if (*args) {
        startTab = atoi(args);
        const char* space = strchr(args, ' ');
        if (space)
            path = space + 1;
    }
    if (path.empty())
        path = joinPath(sourceDirectory, "Glasswater\\wren-tallow.chr");
    Sheet* sheet = readSheet(path);
    if (!sheet) {
        MessageBoxA(nullptr, path.c_str(), "Cannot read the sheet", MB_OK);
        return 1;
    }
    SheetList* list = nullptr;
    for (int i = 0; i < sheet->listCount && !list; ++i)
        if (lstrcmpiA(sheet->lists[i].name, "Gear") == 0)
            list = &sheet->lists[i];
    Item* item = list ? list->items : nullptr;
    if (!item) {
        MessageBoxA(nullptr, "The sheet has no Gear items.", "Nothing to show", MB_OK);
        return 1;
    }
    if (startTab > 0)
        SetTimer(nullptr, 0, 200, chooseTab);
    freeItem(runItemPropertySheet(nullptr, item, false), 1);
    return 0;
}
