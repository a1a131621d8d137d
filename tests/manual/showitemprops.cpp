// Shows the item property sheet on the first Gear item of a sample character, with no
// owner, for looking at it on a screen:
//   showitemprops.exe [tab] [sheet.chr]
//   showitemprops.exe autoitem ENTRY      the automatic-item editor on the entry
//   showitemprops.exe editreq TERM        Edit Requirement on the requirement term
// The item's empty category, adjustment, automatic-item and requirement texts get
// samples, so that their pages have rows to show.
// tab: the index of the page shown first (0 Basic ... 9 Automation). The sheet defaults
// to the sample character Wren Tallow.
#include <windows.h>

#include <commctrl.h>
#include <prsht.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "model/gamesysteminfo.h"
#include "model/itemcopy.h"
#include "services/paths.h"
#include "services/settings.h"
#include "tests/manual/manualsheet.h"
#include "windows/editors/autoitemdialog.h"
#include "windows/editors/itempropertysheet.h"
#include "windows/frame/wiring.h"
#include "windows/itemdialogs/editrequirementdialog.h"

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
    std::string mode;
    std::string entry;
    for (const char* word : {"autoitem", "editreq"})
        if (strncmp(args, word, strlen(word)) == 0) {
            mode = word;
            entry = args + strlen(word);
            entry.erase(0, entry.find_first_not_of(' '));
            // An entry with blanks arrives in quotes.
            if (entry.size() >= 2 && entry.front() == '"' && entry.back() == '"')
                entry = entry.substr(1, entry.size() - 2);
            args = "";
        }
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
    auto sample = [](char** text, const char* value) {
        if (!*text)
            *text = strdup(value);
    };
    sample(&item->cat, "Tools;Climbing");
    sample(&item->adj, "Climbing+1!Climbing-1");
    sample(&item->autoItems, "?if:level>2;Gear:Piton[Spike]=3;?endif");
    sample(&item->prereq, "Skills:Archery>=2|#2,Gear~!Rope");
    if (mode == "autoitem") {
        runAutoItemDialog(nullptr, sheet->gameSystem, entry);
        return 0;
    }
    if (mode == "editreq") {
        ItemPropertyContext context;
        context.sheet = sheet;
        context.item = item;
        for (int i = 0; i < sheet->listCount; ++i)
            context.listNames.push_back(sheet->lists[i].name);
        context.currentList = (int)(list - sheet->lists);
        context.gameSystem = sheet->gameSystem;
        Prereq term;
        if (!parsePrereq(sheet, item, entry.c_str(), &term))
            return 1;
        runEditRequirementDialog(nullptr, context, term);
        clearPrereqValue(&term);
        return 0;
    }
    if (startTab > 0)
        SetTimer(nullptr, 0, 200, chooseTab);
    std::vector<std::string> listNames;
    for (int i = 0; i < sheet->listCount; ++i)
        listNames.push_back(sheet->lists[i].name);
    freeItem(runItemPropertySheet(nullptr, item, listNames, (int)(list - sheet->lists), false), 1);
    return 0;
}
