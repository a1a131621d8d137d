// Deleting a selection with its associated items: 100 items selected in a list window,
// each of which added 3 items automatically to the sheet's 11 other lists, are deleted
// together with those 300 (one undoable action) from a sheet of 500 and of 5,000 items
// in 12 lists. Prints both times and, last, "list-editing: G x growth" (the time at
// 5,000 items over the time at 500).
#include <windows.h>

#include <cstdio>
#include <string>

#include "bench/benchapp.h"
#include "bench/benchclock.h"
#include "model/item.h"
#include "model/sheet.h"
#include "resources/resource.h"
#include "services/appstate.h"
#include "windows/frame/openfile.h"
#include "windows/lists/listcommands.h"
#include "windows/lists/listwindow.h"
#include "windows/sheets/charsheetwindow.h"

namespace {

constexpr int listCount = 12;
constexpr int selectedCount = 100;
constexpr int addedEach = 3;
constexpr int rounds = 5;

// The sheet: list 0 holds the 100 selected items spread among its own, each added item
// lies in one of the other lists, and the rest of the items fill all twelve evenly.
std::string writeBenchSheet(const std::string& folder, int itemCount)
{
    int fillers = itemCount - selectedCount * (1 + addedEach);
    std::string text =
        "\"Character Sheet file v. 1\"\r\ngamesystem Benchland\r\nversion 273\r\nlevel 1\r\n"
        "pixinx 96 pixiny 96\r\n";
    char line[200];
    for (int list = 0; list < listCount; list++) {
        snprintf(line, sizeof line, "list List%02d var Total%02d 0 listprompt Total loc %d 0 200 300\r\n", list, list,
                 list * 10);
        text += line;
        // Each list's own added items, spread among its fillers.
        int added = 0;
        for (int i = 0; i < selectedCount * addedEach; i++)
            if (list > 0 && i % (listCount - 1) == list - 1)
                added++;
        int fillersPerList = fillers / listCount + (list < fillers % listCount ? 1 : 0);
        int own = list == 0 ? selectedCount : added;
        int total = fillersPerList + own;
        int spacing = own > 0 ? total / own : total + 1;
        int ownDone = 0, fillerDone = 0, pick = 0;
        for (int row = 0; row < total; row++) {
            bool isOwn = ownDone < own && (row % spacing == 0 || fillerDone >= fillersPerList);
            if (!isOwn) {
                snprintf(line, sizeof line, "item \"Filler %02d-%05d\" level 1 cost 1 totalcost 1\r\n", list,
                         fillerDone++);
            } else if (list == 0) {
                snprintf(line, sizeof line, "item \"Power %05d\" level 1 cost 2 totalcost 2 autoid %d\r\n", ownDone,
                         ownDone + 1);
                ownDone++;
            } else {
                while (pick % (listCount - 1) != list - 1)
                    pick++;
                snprintf(line, sizeof line, "item \"Gift %05d\" level 1 cost 1 totalcost 1 autoparent %d\r\n", pick,
                         pick / addedEach + 1);
                pick++;
                ownDone++;
            }
            text += line;
        }
        text += "end\r\n";
    }
    text += "dialog Main 200 90\r\nloc 620 0\r\ntext \"Bench\" 5 5 100 10 left\r\nend\r\nend\r\n";
    return writeBenchFile(folder + "\\bench" + std::to_string(itemCount) + ".chr", text);
}

int countItems(const Sheet* sheet)
{
    int count = 0;
    for (int i = 0; i < sheet->listCount; i++)
        for (const Item* item = sheet->lists[i].items; item; item = item->next)
            count++;
    return count;
}

// Opens the sheet, selects the 100 items in list 0's window and deletes them with their
// associated items; the seconds the delete took, -1 when it did not do all of it.
double deleteRound(const std::string& path, int itemCount)
{
    HWND sheetWindow = nullptr;
    std::string copy = path;
    openFileByType(appState.frameWindow, copy, nullptr, &sheetWindow, false);
    Sheet* sheet = sheetWindow ? getWindowSheet(sheetWindow) : nullptr;
    if (!sheet || countItems(sheet) != itemCount || !openListWindow(sheet, 0)) {
        printf("the sheet of %d items did not open\n", itemCount);
        return -1;
    }
    HWND window = sheet->lists[0].window;
    HWND listBox = GetDlgItem(window, IDC_LIST_ROWS);
    int rows = (int)SendMessageA(listBox, LB_GETCOUNT, 0, 0);
    SendMessageA(listBox, LB_SETSEL, FALSE, -1);
    for (int row = 0; row < rows; row++) {
        auto* item = reinterpret_cast<Item*>(SendMessageA(listBox, LB_GETITEMDATA, row, 0));
        if (item->autoId > 0)
            SendMessageA(listBox, LB_SETSEL, TRUE, row);
    }
    double start = benchSeconds();
    deleteListItems(window, sheet, &sheet->lists[0], listBox);
    double seconds = benchSeconds() - start;
    int left = countItems(sheet);
    setSheetModified(sheet, 0, 1);
    SendMessageA(appState.mdiClient, WM_MDIDESTROY, (WPARAM)window, 0);
    SendMessageA(appState.mdiClient, WM_MDIDESTROY, (WPARAM)sheetWindow, 0);
    if (left != itemCount - selectedCount * (1 + addedEach)) {
        printf("the delete left %d of %d items\n", left, itemCount);
        return -1;
    }
    return seconds;
}

double bestOf(const std::string& path, int itemCount)
{
    double best = 1e9;
    for (int i = 0; i < rounds; i++) {
        double s = deleteRound(path, itemCount);
        if (s < 0)
            return -1;
        best = s < best ? s : best;
    }
    return best;
}

}   // namespace

int main()
{
    BenchApplication app("list-editing");
    std::string small = writeBenchSheet(app.folder(), 500);
    std::string large = writeBenchSheet(app.folder(), 5000);
    int status = 0;
    if (!app.start()) {
        status = 1;
    } else {
        deleteRound(small, 500);   // warm-up
        double smallTime = bestOf(small, 500);
        double largeTime = bestOf(large, 5000);
        if (smallTime <= 0 || largeTime <= 0) {
            status = 1;
        } else {
            printf("delete 100 selected + 300 associated items of 500 in 12 lists: %.2f ms (best of %d)\n",
                   smallTime * 1000, rounds);
            printf("delete 100 selected + 300 associated items of 5000 in 12 lists: %.2f ms (best of %d)\n",
                   largeTime * 1000, rounds);
            printf("list-editing: %.2f x growth\n", largeTime / smallTime);
        }
        DestroyWindow(appState.frameWindow);
    }
    return status;
}
