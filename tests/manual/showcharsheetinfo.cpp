// Shows Character Sheet Info, unowned, for a sheet of the sample game system, for
// looking at it on a screen:
//   showcharsheetinfo.exe SAMPLES-FOLDER [PAGE]
// PAGE (0 to 3) is the tab to switch to once the sheet is up.
#include <windows.h>
#include <commctrl.h>
#include <prsht.h>

#include <cstdlib>
#include <cstring>

#include "model/gamesystem.h"
#include "model/itemfind.h"
#include "model/ownedtext.h"
#include "model/sheet.h"
#include "services/paths.h"
#include "windows/editors/charsheetinfo.h"
#include "windows/frame/wiring.h"

namespace {

int startPage = 0;

void CALLBACK switchPage(HWND, UINT, UINT_PTR timer, DWORD)
{
    KillTimer(nullptr, timer);
    char caption[64];
    HWND sheet = GetForegroundWindow();
    if (sheet && GetWindowTextA(sheet, caption, sizeof caption) && strncmp(caption, "Character Sheet Info", 20) == 0)
        PropSheet_SetCurSel(sheet, nullptr, startPage);
}

}   // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int)
{
    wireProgram();
    if (__argc > 1)
        sourceDirectory = __argv[1];
    if (__argc > 2)
        startPage = atoi(__argv[2]);
    Sheet sheet{};
    strcpy(sheet.name, "wren-tallow.chr");
    strcpy(sheet.gameSystemName, "Glasswater");
    sheet.gameSystem = findGameSystem("Glasswater", &gameSystems);
    strcpy(sheet.sheetType, "River crew");
    strcpy(sheet.templateName, "crew.cst");
    strcpy(sheet.defaultExtension, "gwr");
    sheet.level = 2;
    sheet.maxAttempts = 0;
    sheet.rounding = 1;
    replaceText(sheet.description, "A river-barge crew member of the Drowned Delta");
    replaceText(sheet.copyright, "Brightmoor crews");
    replaceText(sheet.totalCostFormula, "Cost * Level");
    // No data sheet listed: this game system has no search path here, so leaving the
    // first page would ask about a data sheet it cannot find.
    if (startPage)
        SetTimer(nullptr, 0, 1500, switchPage);
    editCharsheetInfo(nullptr, &sheet);
    freeSheetContents(&sheet);
    return 0;
}
