// Shows an item dialog or an option dialog on an item of a sample character, for looking
// at them on a screen:
//   showitemdialog.exe [item|expand|option|full|value|choose] [sheet.chr]
// item: the item's edit dialog; expand: the item's edit dialog opened without options,
// then "Options >>" pressed; option: the short option dialog; full: the full option
// editor; value: the option value editor; choose: the option chooser. The item is the
// first of the sheet's Gear list, given the game system's "Heirloom" and "Glass Grade"
// options (not for expand). The sheet defaults to the sample character Wren Tallow.
#include <windows.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "items/itemcost.h"
#include "items/optiondefs.h"
#include "items/optionstep.h"
#include "model/charsheetfile.h"
#include "model/gamesysteminfo.h"
#include "model/itemcopy.h"
#include "resources/resource.h"
#include "services/paths.h"
#include "services/settings.h"
#include "tests/manual/manualsheet.h"
#include "windows/frame/wiring.h"
#include "windows/itemdialogs/itemeditdialog.h"
#include "windows/itemdialogs/optioneditdialog.h"
#include "windows/itemdialogs/optionlist.h"
#include "windows/itemdialogs/optionvalueeditor.h"
#include "windows/itemdialogs/selectoptiondialog.h"

namespace {

// Gives the item a copy of the game system's definition of that name, first.
void giveOption(Sheet* sheet, Item* item, const char* name)
{
    OptionDef* def = sheet->gameSystem ? findOptionDef(sheet->gameSystem->optionDefs, name) : nullptr;
    if (!def)
        return;
    OptionLeaf* copy = copyOptionDef(&def->leaf);
    if (!copy)
        return;
    copy->next = item->options;
    item->options = copy;
}

// Presses "Options >>" of the item dialog in front, as the user would.
void CALLBACK pressOptions(HWND, UINT, UINT_PTR timer, DWORD)
{
    KillTimer(nullptr, timer);
    HWND dialog = GetActiveWindow();
    if (HWND button = GetDlgItem(dialog, IDC_ITEMDLG_OPTIONS))
        SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDC_ITEMDLG_OPTIONS, BN_CLICKED), (LPARAM)button);
}

}   // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR commandLine, int)
{
    wireProgram();
    initProgramDirectory();
    loadSourceDirectory();
    loadGameSystemInfoFiles();
    std::string what = "item", path;
    const char* args = commandLine ? commandLine : "";
    while (*args == ' ')
        ++args;
    if (*args) {
        const char* space = strchr(args, ' ');
        what.assign(args, space ? (size_t)(space - args) : strlen(args));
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
    if (what != "expand") {
        giveOption(sheet, item, "Glass Grade");
        giveOption(sheet, item, "Heirloom");
    } else {
        SetTimer(nullptr, 0, 1000, pressOptions);
    }
    computeItemModifiers(item);
    computeItemTotalCost(item);
    optionEditTarget = OptionEditTarget{sheet, item};
    OptionEditRecord record;
    if (item->options)
        optionToEditRecord(item->options, &record);
    int cancelled = 0;
    if (what == "option")
        runEditAdjDialog(nullptr, record, false);
    else if (what == "full")
        runEditAdjDialog(nullptr, record, true);
    else if (what == "value")
        runEditOptionValueDialog(nullptr, record);
    else if (what == "choose")
        runSelectOptionDialog(nullptr, nullptr);
    else
        editListItem(nullptr, sheet, list, nullptr, -1, &item, &cancelled, true, false);
    return 0;
}
