// The tabbed data sheet editor at a folder of 5,000 rows: the file opened in its window
// (maximised in a frame of 1000 x 800), the folder shown and every row drawn while the
// list is scrolled through page by page, against a plain owner-drawn list box of the
// same size on the screen, filled with the rows' 5,000 texts and drawn the same way.
// Both lists are shown, so both pay for the painting of their scroll bars that every
// change of the top row brings; a hidden list box, timed too, pays for none of it. Then
// opening alone at 2,000 and at 20,000 elements, to show how it grows.
// Last line "tabbed-editor: R x plain list box".
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "bench/benchapp.h"
#include "bench/benchclock.h"
#include "model/mdselements.h"
#include "resources/resource.h"
#include "services/appstate.h"
#include "windows/datasheets/tabbededitor.h"

namespace {

const int kMacros = 300;

// One category per 5,000 rows, the first holding `rows` or 5,000.
std::string makeFile(int elements)
{
    std::string text = benchMacroSheetHead("Benchland", kMacros);
    char line[256];
    for (int row = 0; row < elements; row++) {
        if (row % 5000 == 0) {
            if (row)
                text += "\tend\r\n";
            snprintf(line, sizeof line, "cat \"Folder %d\"\r\n", row / 5000);
            text += line;
        }
        if (row % 10 == 7)
            snprintf(line, sizeof line, "\tcomment \"Row %d of the bench\"\r\n", row);
        else
            snprintf(line, sizeof line, "\t$$gear%d\tItem %d\t%d\tA fine thing, row %d\r\n", row % kMacros, row,
                     row % 50, row);
        text += line;
    }
    return text + "\tend\r\nend\r\n";
}

HWND openFile(const std::string& path)
{
    HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    HWND window = openTabbedDataSheet(file, "bench.mds", path.c_str(), false, nullptr);
    CloseHandle(file);
    if (window)
        SendMessageA(appState.mdiClient, WM_MDIMAXIMIZE, (WPARAM)window, 0);
    return window;
}

void closeWindow(HWND window)
{
    if (TabbedEditor* editor = tabbedEditorOf(window))
        editor->modified = false;
    SendMessageA(appState.mdiClient, WM_MDIDESTROY, (WPARAM)window, 0);
}

// Where a pass through the list spent its time: scrolling it a page on, and the owner's
// drawing of the rows.
struct DrawTimes {
    int pages = 0;
    double scrolling = 0;
    double drawing = 0;
};

// Scrolls the list through, a page at a time, sending its owner the drawing of every
// row shown, on a memory bitmap; the rows drawn.
int drawThrough(HWND list, HWND owner, HDC dc, DrawTimes& times)
{
    RECT client;
    GetClientRect(list, &client);
    int height = std::max(1, (int)SendMessageA(list, LB_GETITEMHEIGHT, 0, 0));
    int page = std::max(1, (int)(client.bottom / height));
    int count = (int)SendMessageA(list, LB_GETCOUNT, 0, 0);
    int drawn = 0;
    for (int top = 0; top < count; top += page) {
        double scrollStart = benchSeconds();
        SendMessageA(list, LB_SETTOPINDEX, (WPARAM)top, 0);
        times.scrolling += benchSeconds() - scrollStart;
        times.pages++;
        for (int row = top; row < std::min(count, top + page); row++) {
            DRAWITEMSTRUCT draw = {};
            draw.CtlType = ODT_LISTBOX;
            draw.CtlID = (UINT)GetDlgCtrlID(list);
            draw.itemID = (UINT)row;
            draw.itemAction = ODA_DRAWENTIRE;
            draw.hwndItem = list;
            draw.hDC = dc;
            SendMessageA(list, LB_GETITEMRECT, (WPARAM)row, (LPARAM)&draw.rcItem);
            draw.itemData = (ULONG_PTR)SendMessageA(list, LB_GETITEMDATA, (WPARAM)row, 0);
            double drawStart = benchSeconds();
            SendMessageA(owner, WM_DRAWITEM, draw.CtlID, (LPARAM)&draw);
            times.drawing += benchSeconds() - drawStart;
            drawn++;
        }
    }
    return drawn;
}

LRESULT CALLBACK plainOwnerProc(HWND window, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == WM_DRAWITEM) {
        auto* draw = reinterpret_cast<DRAWITEMSTRUCT*>(lParam);
        char text[256] = "";
        SendMessageA(draw->hwndItem, LB_GETTEXT, draw->itemID, (LPARAM)text);
        RECT r = draw->rcItem;
        DrawTextA(draw->hDC, text, -1, &r, DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS);
        return TRUE;
    }
    return DefWindowProcA(window, msg, wParam, lParam);
}

}   // namespace

int main()
{
    BenchApplication app("tabbed-editor");
    if (!app.start())
        return 1;
    MoveWindow(appState.frameWindow, 0, 0, 1000, 800, TRUE);
    std::string five = writeBenchFile(app.folder() + "\\five.mds", makeFile(5000));
    HDC screen = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screen);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, 1200, 900);
    ReleaseDC(nullptr, screen);
    HGDIOBJ oldBitmap = SelectObject(dc, bitmap);

    double tabbed = 1e9;
    int tabbedRows = 0;
    double tabbedShow = 0;
    DrawTimes tabbedTimes;
    std::vector<std::string> texts;
    SIZE listSize{800, 300};
    int rowHeight = 16;
    for (int pass = 0; pass < 3; pass++) {
        double start = benchSeconds();
        HWND window = openFile(five);
        TabbedEditor* editor = tabbedEditorOf(window);
        if (!editor || editor->document.elements.empty()) {
            printf("the bench file did not open\n");
            return 1;
        }
        auto* folder = static_cast<MdsFolder*>(editor->document.elements[0]);
        SendMessageA(editor->tree, TVM_SELECTITEM, TVGN_CARET, (LPARAM)folder->treeItem);
        showFolder(*editor, folder);
        double shown = benchSeconds();
        DrawTimes times;
        tabbedRows = drawThrough(editor->list, editor->window, dc, times);
        double total = benchSeconds() - start;
        if (total < tabbed) {
            tabbed = total;
            tabbedShow = shown - start;
            tabbedTimes = times;
        }
        RECT listRect;
        GetWindowRect(editor->list, &listRect);
        listSize = SIZE{listRect.right - listRect.left, listRect.bottom - listRect.top};
        rowHeight = (int)SendMessageA(editor->list, LB_GETITEMHEIGHT, 0, 0);
        if (texts.empty())
            for (MdsElement* child : folder->children) {
                std::string name;
                child->getName(name);
                texts.push_back(name);
            }
        closeWindow(window);
    }

    WNDCLASSA cls = {};
    cls.lpfnWndProc = plainOwnerProc;
    cls.hInstance = GetModuleHandleA(nullptr);
    cls.lpszClassName = "RwBenchPlainOwner";
    RegisterClassA(&cls);
    // The plain list box as the headline has it, on the screen at the size of the
    // editor's list, and once more in a hidden owner, where nothing is painted.
    auto plainTime = [&](DWORD shown, int& rows, DrawTimes& best) {
        double fastest = 1e9;
        for (int pass = 0; pass < 3; pass++) {
            double start = benchSeconds();
            HWND owner = CreateWindowExA(0, "RwBenchPlainOwner", "", WS_POPUP | shown, 0, 0, 800, 600, nullptr, nullptr,
                                         GetModuleHandleA(nullptr), nullptr);
            HWND list = CreateWindowExA(0, "listbox", "",
                                        WS_CHILD | WS_VISIBLE | WS_BORDER | WS_VSCROLL | LBS_OWNERDRAWFIXED |
                                            LBS_HASSTRINGS | LBS_NOINTEGRALHEIGHT,
                                        0, 0, listSize.cx, listSize.cy, owner, (HMENU)1, GetModuleHandleA(nullptr),
                                        nullptr);
            SendMessageA(list, LB_SETITEMHEIGHT, 0, rowHeight);
            SendMessageA(list, WM_SETREDRAW, FALSE, 0);
            for (const std::string& text : texts)
                SendMessageA(list, LB_ADDSTRING, 0, (LPARAM)text.c_str());
            SendMessageA(list, WM_SETREDRAW, TRUE, 0);
            DrawTimes times;
            rows = drawThrough(list, owner, dc, times);
            double total = benchSeconds() - start;
            if (total < fastest) {
                fastest = total;
                best = times;
            }
            DestroyWindow(owner);
        }
        return fastest;
    };
    int plainRows = 0;
    int shownRows = 0;
    DrawTimes plainTimes;
    DrawTimes shownTimes;
    double plain = plainTime(WS_VISIBLE, plainRows, plainTimes);
    double plainHidden = plainTime(0, shownRows, shownTimes);

    auto openTime = [&](int elements) {
        std::string path = writeBenchFile(app.folder() + "\\grow.mds", makeFile(elements));
        double fastest = 1e9;
        for (int pass = 0; pass < 3; pass++) {
            double start = benchSeconds();
            HWND window = openFile(path);
            fastest = std::min(fastest, benchSeconds() - start);
            if (window)
                closeWindow(window);
        }
        return fastest;
    };
    double open2k = openTime(2000);
    double open20k = openTime(20000);

    SelectObject(dc, oldBitmap);
    DeleteObject(bitmap);
    DeleteDC(dc);
    printf("editor list %ld x %ld, rows of %d pixels\n", listSize.cx, listSize.cy, rowHeight);
    printf("open, show and draw %d rows: %.2f ms; plain list box %d rows: %.2f ms\n", tabbedRows, tabbed * 1000,
           plainRows, plain * 1000);
    printf("editor: open and show %.2f ms, %d pages scrolled %.2f ms, rows drawn %.2f ms\n", tabbedShow * 1000,
           tabbedTimes.pages, tabbedTimes.scrolling * 1000, tabbedTimes.drawing * 1000);
    printf("plain list box: %d pages scrolled %.2f ms, rows drawn %.2f ms\n", plainTimes.pages,
           plainTimes.scrolling * 1000, plainTimes.drawing * 1000);
    printf("plain list box hidden %d rows: %.2f ms, %d pages scrolled %.2f ms\n", shownRows, plainHidden * 1000,
           shownTimes.pages, shownTimes.scrolling * 1000);
    printf("opening 2,000 elements %.2f ms, 20,000 elements %.2f ms (%.1f x)\n", open2k * 1000, open20k * 1000,
           open20k / open2k);
    printf("tabbed-editor: %.2f x plain list box\n", tabbed / plain);
    return 0;
}
