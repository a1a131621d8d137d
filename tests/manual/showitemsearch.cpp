// Shows the item-search dialog or the list-item dialog over a list of a sample
// character, for looking at them on a screen:
//   showitemsearch.exe search [list [filter]]   the items of the list passing the filter
//   showitemsearch.exe list [list [pattern]]    the items of the list matching the pattern
// The list defaults to Gear and the sheet is the sample character Oskar Reedmarsh.
#include <windows.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "model/charsheetfile.h"
#include "model/gamesysteminfo.h"
#include "services/paths.h"
#include "services/settings.h"
#include "tests/manual/manualsheet.h"
#include "windows/frame/wiring.h"
#include "windows/itemdialogs/getlistitemdialog.h"
#include "windows/itemdialogs/itemeditdialog.h"
#include "windows/selectitem/itemsearchdialog.h"

namespace {

// The next blank-separated word of the command line; the rest when `rest`.
std::string nextWord(const char*& args, bool rest = false)
{
    while (*args == ' ')
        ++args;
    const char* end = rest ? args + strlen(args) : strchr(args, ' ');
    if (!end)
        end = args + strlen(args);
    std::string word(args, end - args);
    args = end;
    return word;
}

}   // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR commandLine, int)
{
    wireProgram();
    initProgramDirectory();
    loadSourceDirectory();
    loadGameSystemInfoFiles();
    const char* args = commandLine ? commandLine : "";
    std::string mode = nextWord(args);
    std::string listName = nextWord(args);
    std::string filter = nextWord(args, true);
    if (filter.size() >= 2 && filter.front() == '"' && filter.back() == '"')
        filter = filter.substr(1, filter.size() - 2);
    if (listName.empty())
        listName = "Gear";
    std::string path = joinPath(sourceDirectory, "Glasswater\\oskar-reedmarsh.chr");
    Sheet* sheet = readSheet(path);
    SheetList* list = nullptr;
    for (int i = 0; sheet && i < sheet->listCount; i++)
        if (lstrcmpiA(sheet->lists[i].name, listName.c_str()) == 0)
            list = &sheet->lists[i];
    if (!list) {
        MessageBoxA(nullptr, path.c_str(), "No list of that name", MB_OK);
        return 1;
    }
    Item* chosen = nullptr;
    if (mode == "list") {
        itemEditContext.sheet = sheet;
        GetListItemDlg dialog(nullptr, listName.c_str(), filter.c_str());
        dialog.choose(&chosen);
    } else {
        std::string title = "Choose from " + listName;
        ItemSearchDlg dialog(nullptr, sheet, list, title.c_str(), filter.c_str());
        dialog.choose(&chosen);
    }
    freeSheet(sheet);
    return 0;
}
