// Shows the select-item window over a list of a sample character, for looking at it on a
// screen:
//   showselectitem.exe [list [sheet.chr]]
// The list defaults to Gear and the sheet to the sample character Oskar Reedmarsh; the
// window shows the list's category with its first sublist opened.
#include <windows.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "model/charsheetfile.h"
#include "model/gamesysteminfo.h"
#include "model/itemfind.h"
#include "resources/resource.h"
#include "services/appstate.h"
#include "services/paths.h"
#include "services/settings.h"
#include "tests/manual/manualsheet.h"
#include "windows/frame/wiring.h"
#include "windows/selectitem/selectitemdialog.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR commandLine, int)
{
    wireProgram();
    initProgramDirectory();
    loadSourceDirectory();
    loadGameSystemInfoFiles();
    std::string listName = "Gear", path;
    const char* args = commandLine ? commandLine : "";
    while (*args == ' ')
        ++args;
    if (*args) {
        const char* space = strchr(args, ' ');
        listName.assign(args, space ? (size_t)(space - args) : strlen(args));
        if (space)
            path = space + 1;
    }
    if (path.empty())
        path = joinPath(sourceDirectory, "Glasswater\\oskar-reedmarsh.chr");
    Sheet* sheet = readSheet(path);
    SheetList* list = nullptr;
    for (int i = 0; sheet && i < sheet->listCount; i++)
        if (lstrcmpiA(sheet->lists[i].name, listName.c_str()) == 0)
            list = &sheet->lists[i];
    Category* category = list ? findSheetCategory(sheet, list->categoryName) : nullptr;
    if (!category) {
        MessageBoxA(nullptr, path.c_str(), "No list of that name with a loaded category", MB_OK);
        return 1;
    }
    // The list window's rows stand behind the window, unseen.
    HWND rows = CreateWindowA("LISTBOX", "", WS_POPUP | LBS_EXTENDEDSEL, 0, 0, 10, 10, nullptr, nullptr,
                              GetModuleHandleA(nullptr), nullptr);
    auto* window = new SelectItemWindowDlg(nullptr, sheet->gameSystem, sheet, category, list, nullptr, nullptr, rows,
                                           -1);
    HWND dialog = window->open();
    if (!dialog)
        return 1;
    HWND items = GetDlgItem(dialog, IDC_SELITEM_LIST);
    int count = (int)SendMessageA(items, LB_GETCOUNT, 0, 0);
    for (int row = 0; row < count; row++) {
        auto* item = reinterpret_cast<Item*>(SendMessageA(items, LB_GETITEMDATA, row, 0));
        if (item && item->kind == ITEM_SUBLIST) {
            SendMessageA(items, LB_SETCURSEL, row, 0);
            SendMessageA(dialog, WM_COMMAND, IDC_SELITEM_OPEN, 0);
            break;
        }
    }
    MSG msg;
    while (IsWindow(dialog) && GetMessageA(&msg, nullptr, 0, 0) > 0) {
        if (IsDialogMessageA(dialog, &msg))
            continue;
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
    return 0;
}
