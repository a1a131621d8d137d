// A list window with 5,000 items: the window is opened (its list box filled) and every
// row painted, page by page, with a 10-column display format that holds two expression
// fields; compared in the same run with filling a plain list box with the same row texts
// and painting it the same way. Prints the figures and, last,
// "list-window: R x plain list box".
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

#include "bench/benchapp.h"
#include "bench/benchclock.h"
#include "items/displayformat.h"
#include "model/item.h"
#include "model/sheet.h"
#include "resources/resource.h"
#include "services/appstate.h"
#include "services/modaldialog.h"
#include "services/settings.h"
#include "tests/support/registrytree.h"
#include "windows/frame/openfile.h"
#include "windows/frame/startup.h"
#include "windows/frame/wiring.h"
#include "windows/lists/listwindow.h"
#include "windows/sheets/charsheetwindow.h"

namespace {

constexpr int itemCount = 5000;
constexpr int rounds = 5;
constexpr const char* rowFormat = "%0ln%16lc%21lb%26le%30ll%36ld%40lx|Nerve*2+1|%46lx|Nerve+3|%52lt%64lf";

std::string writeBenchSheet(const std::string& folder)
{
    std::string text =
        "\"Character Sheet file v. 1\"\r\ngamesystem Benchland\r\nversion 273\r\nlevel 1\r\n"
        "pixinx 96 pixiny 96\r\ndefine\r\nvar Nerve 2\r\nend\r\n"
        "list Rows var RowTotal 0 listprompt Total loc 0 0 600 400\r\nformat \"";
    text += rowFormat;
    text += "\"\r\n";
    for (int i = 0; i < itemCount; i++) {
        char line[200];
        snprintf(line, sizeof line,
                 "item \"Item %05d\" class Class%d cat \"Gear;Tool\" level %d default %d cost %d totalcost %d\r\n", i,
                 i % 7, i % 5 + 1, i % 3, i % 11, i % 11 + 1);
        text += line;
    }
    text += "end\r\ndialog Main 200 90\r\nloc 620 0\r\ntext \"Bench\" 5 5 100 10 left\r\nend\r\nend\r\n";
    return writeBenchFile(folder + "\\bench.chr", text);
}

// Paints every row of the list box into a memory DC, one page at a time.
void paintAllRows(HWND listBox)
{
    RECT client;
    GetClientRect(listBox, &client);
    HDC screen = GetDC(listBox);
    HDC dc = CreateCompatibleDC(screen);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, client.right, client.bottom);
    HGDIOBJ old = SelectObject(dc, bitmap);
    int count = (int)SendMessageA(listBox, LB_GETCOUNT, 0, 0);
    int rowHeight = (int)SendMessageA(listBox, LB_GETITEMHEIGHT, 0, 0);
    int page = rowHeight > 0 ? client.bottom / rowHeight : 1;
    for (int top = 0; top<count; top += page> 0 ? page : 1) {
        SendMessageA(listBox, LB_SETTOPINDEX, top, 0);
        SendMessageA(listBox, WM_PRINTCLIENT, (WPARAM)dc, PRF_CLIENT);
    }
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
    ReleaseDC(listBox, screen);
}

// Opening the list window and painting it; seconds.
double listWindow(Sheet* sheet, bool* ok)
{
    double start = benchSeconds();
    openListWindow(sheet, 0);
    HWND window = sheet->lists[0].window;
    HWND listBox = window ? GetDlgItem(window, IDC_LIST_ROWS) : nullptr;
    *ok = listBox && SendMessageA(listBox, LB_GETCOUNT, 0, 0) == itemCount;
    if (listBox)
        paintAllRows(listBox);
    if (window)
        SendMessageA(appState.mdiClient, WM_MDIDESTROY, (WPARAM)window, 0);
    return benchSeconds() - start;
}

LRESULT CALLBACK plainProc(HWND window, UINT msg, WPARAM wParam, LPARAM lParam)
{
    return DefWindowProcA(window, msg, wParam, lParam);
}

// The same rows as texts in a plain list box of the same size; seconds.
double plainListBox(const std::vector<std::string>& texts)
{
    double start = benchSeconds();
    // shown, as the list window is: scrolling a hidden list box moves no pixels
    HWND window = CreateWindowExA(0, "BenchPlainWindow", "plain", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 600, 400,
                                  nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
    RECT client;
    GetClientRect(window, &client);
    HWND listBox = CreateWindowA("LISTBOX", "", WS_CHILD | WS_VISIBLE | WS_VSCROLL | LBS_NOINTEGRALHEIGHT, 0, 0,
                                 client.right, client.bottom, window, nullptr, GetModuleHandleA(nullptr), nullptr);
    SendMessageA(listBox, WM_SETREDRAW, FALSE, 0);
    for (const std::string& text : texts)
        SendMessageA(listBox, LB_ADDSTRING, 0, (LPARAM)text.c_str());
    SendMessageA(listBox, WM_SETREDRAW, TRUE, 0);
    paintAllRows(listBox);
    DestroyWindow(window);
    return benchSeconds() - start;
}

// The rows' texts as the format lays them out, columns joined by blanks.
std::vector<std::string> rowTexts(Sheet* sheet)
{
    std::vector<std::string> texts;
    RECT rect{0, 0, 600, 16};
    for (Item* item = sheet->lists[0].items; item; item = item->next) {
        char text[kListRowTextSize];
        ListColumn columns[kMaxListColumns];
        int count = formatListItem(sheet, sheet->gameSystem, item, columns, kMaxListColumns, rowFormat, text,
                                   sizeof text, rect, 7, false);
        std::string row;
        for (int i = 0; i < count; i++)
            row += std::string(text + columns[i].start, columns[i].length) + " ";
        texts.push_back(row);
    }
    return texts;
}

}   // namespace

int main()
{
    BenchApplication app("list-window");
    std::string path = writeBenchSheet(app.folder());
    WNDCLASSA wc = {};
    wc.lpfnWndProc = plainProc;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = "BenchPlainWindow";
    RegisterClassA(&wc);

    int status = 0;
    HWND sheetWindow = nullptr;
    if (!app.start()) {
        status = 1;
    } else if (openFileByType(appState.frameWindow, path, nullptr, &sheetWindow, false), !sheetWindow) {
        printf("the sheet did not open\n");
        status = 1;
    } else {
        Sheet* sheet = getWindowSheet(sheetWindow);
        std::vector<std::string> texts = rowTexts(sheet);
        bool ok = true;
        listWindow(sheet, &ok);   // warm-up: classes, fonts, kept expression code
        plainListBox(texts);
        double listBest = 1e9, plainBest = 1e9;
        for (int i = 0; i < rounds && ok; i++) {
            double l = listWindow(sheet, &ok);
            double p = plainListBox(texts);
            listBest = l < listBest ? l : listBest;
            plainBest = p < plainBest ? p : plainBest;
        }
        if (!ok) {
            printf("the list window did not show all %d items\n", itemCount);
            status = 1;
        } else {
            printf("list window, %d items, 10 columns, 2 expressions: %.2f ms (best of %d)\n", itemCount,
                   listBest * 1000, rounds);
            printf("plain list box: %.2f ms (best of %d)\n", plainBest * 1000, rounds);
            printf("list-window: %.2f x plain list box\n", listBest / plainBest);
        }
        DestroyWindow(appState.frameWindow);
    }
    return status;
}
