// Shows the requirement dialogs on the sample character Wren Tallow, for looking at them
// on a screen:
//   showprereqs.exe [item|checkall|category] [sheet.chr]
// item: the requirements dialog of the first Gear item, given a requirement with a held
// term, a NOT term, a branch and a stage; checkall: the check-all dialog of the sheet,
// where that item and the Callings item fail; category: the dialog that picks the Tool
// items a requirement of three of them still lacks.
#include <windows.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "items/prereqcheck.h"
#include "items/satisfy.h"
#include "model/charsheetfile.h"
#include "model/gamesysteminfo.h"
#include "services/paths.h"
#include "services/settings.h"
#include "tests/manual/manualsheet.h"
#include "windows/frame/wiring.h"
#include "windows/itemdialogs/prereqdialog.h"

namespace {

SheetList* findList(Sheet* sheet, const char* name)
{
    for (int i = 0; i < sheet->listCount; ++i)
        if (lstrcmpiA(sheet->lists[i].name, name) == 0)
            return &sheet->lists[i];
    return nullptr;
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
    SheetList* gear = findList(sheet, "Gear");
    Item* item = gear ? gear->items : nullptr;
    if (!item) {
        MessageBoxA(nullptr, "The sheet has no Gear items.", "Nothing to show", MB_OK);
        return 1;
    }
    free(item->prereq);
    item->prereq = _strdup("Gear:Pole Hook;!Gear:Mooring Line|Gear:Lantern~#2,Gear:Tool;Charms:Eel Tooth");
    if (what == "checkall") {
        checkAllPrereqs(nullptr, sheet);
    } else if (what == "category") {
        Prereq term;
        if (parsePrereq(sheet, item, "#3,Gear:Tool", &term))
            satisfyCategoryCount(nullptr, sheet, gear, item, &term, nullptr, 0);
        clearPrereqValue(&term);
    } else {
        showPrereqs(nullptr, sheet, gear, item, 1, nullptr, nullptr);
    }
    return 0;
}
