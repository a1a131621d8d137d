// Opening a character-sheet window: a sheet whose 12 dialogs hold 300 fields in all
// (texts, formulas, edit fields, edit-variable fields, check boxes and combo boxes) is
// opened with every dialog shown, from reading the file to the last control, and closed
// again; compared in the same run with creating the same 300 controls bare with
// CreateWindowEx in one plain window. Prints the figures and, last,
// "sheet-window: R x bare controls".
#include <windows.h>

#include <cstdio>
#include <string>

#include "bench/benchapp.h"
#include "bench/benchclock.h"
#include "model/sheet.h"
#include "services/appstate.h"
#include "services/modaldialog.h"
#include "services/settings.h"
#include "tests/support/registrytree.h"
#include "windows/frame/openfile.h"
#include "windows/frame/startup.h"
#include "windows/frame/wiring.h"
#include "windows/sheets/charsheetwindow.h"

namespace {

constexpr int dialogCount = 12;
constexpr int fieldsPerDialog = 25;
constexpr int rounds = 10;

// One field line by its number in the dialog, and the class and style its bare twin gets.
struct FieldKind {
    const char* cls;
    DWORD style;
};
// Indexed by f % 6, so the order has to match the cases of fieldLine; otherwise the bare run would
// create a different mix of controls. With 25 fields a dialog gets five of the first kind and four
// of each other.
const FieldKind kinds[] = {
    {"static", SS_LEFT},
    {"static", SS_RIGHT},
    {"edit", WS_BORDER | ES_AUTOHSCROLL | WS_TABSTOP},
    {"edit", WS_BORDER | ES_AUTOHSCROLL | WS_TABSTOP},
    {"button", BS_AUTOCHECKBOX | WS_TABSTOP},
    {"combobox", CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP},
};

std::string fieldLine(int d, int f)
{
    char line[200];
    // Three columns, 100 apart, and rows 20 apart: field 7 lands in column 1 and row 2, at x 105
    // and y 45.
    int x = 5 + (f % 3) * 100, y = 5 + (f / 3) * 20;
    switch (f % 6) {
    case 0: snprintf(line, sizeof line, "text \"Label %d\" %d %d 90 14 left", f, x, y); break;
    // Base%d is one of the variables writeBenchSheet defines, so dialog 2, field 7 reads "Base2 *
    // 7" with Base2 defined as 3. The names after the sizes carry both d and f, which keeps them
    // distinct across the dialogs.
    case 1: snprintf(line, sizeof line, "formula \"Base%d * %d\" %d %d 90 14 right F%d_%d", d, f, x, y, d, f); break;
    case 2: snprintf(line, sizeof line, "edittext \"Note %d\" %d %d 90 16 T%d_%d", f, x, y, d, f); break;
    case 3: snprintf(line, sizeof line, "editvar \"%d\" %d %d 90 16 V%d_%d", f, x, y, d, f); break;
    case 4: snprintf(line, sizeof line, "checkbox \"Check %d\" %d %d 90 14 C%d_%d 1", f, x, y, d, f); break;
    default:
        snprintf(line, sizeof line, "combobox \"0\" %d %d 90 80 M%d_%d \"One;1;Two;2;Three;3\"", x, y, d, f);
        break;
    }
    return line;
}

std::string writeBenchSheet(const std::string& folder)
{
    std::string text =
        "\"Character Sheet file v. 1\"\r\ngamesystem Benchland\r\nversion 273\r\nlevel 1\r\n"
        "pixinx 96 pixiny 96\r\ndefine\r\n";
    // The variables come ahead of the dialogs whose formulas use them, one for each dialog, so
    // both loops must run to the same count.
    for (int d = 0; d < dialogCount; d++)
        text += "var Base" + std::to_string(d) + " " + std::to_string(d + 1) + "\r\n";
    text += "end\r\n";
    for (int d = 0; d < dialogCount; d++) {
        // Each dialog starts 10 further along and down than the one before, and has an "open" line
        // because openSheetWindow counts the dialogs that got a window.
        text += "dialog D" + std::to_string(d) + " 320 200\r\nloc " + std::to_string(d * 10) + " " +
                std::to_string(d * 10) + "\r\nopen\r\n";
        for (int f = 0; f < fieldsPerDialog; f++)
            text += fieldLine(d, f) + "\r\n";
        text += "end\r\n";
    }
    text += "end\r\n";
    return writeBenchFile(folder + "\\bench.chr", text);
}

LRESULT CALLBACK plainProc(HWND window, UINT msg, WPARAM wParam, LPARAM lParam)
{
    return DefWindowProcA(window, msg, wParam, lParam);
}

// The same 300 controls made bare in one plain window, with one font; seconds.
double bareControls()
{
    WNDCLASSA wc = {};
    wc.lpfnWndProc = plainProc;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = "BenchPlainWindow";
    // The class stays registered after the first call, so later calls fail here and the window is
    // created from that first registration.
    RegisterClassA(&wc);
    HFONT font = CreateFontA(-13, 0, 0, 0, FW_NORMAL, 0, 0, 0, 0, 0, 0, 0, 0, "Arial");
    double start = benchSeconds();
    // Created without WS_VISIBLE, so the controls are made but not painted on the screen.
    HWND window = CreateWindowExA(0, "BenchPlainWindow", "bare", WS_OVERLAPPEDWINDOW, 0, 0, 400, 300, nullptr, nullptr,
                                  wc.hInstance, nullptr);
    for (int d = 0; d < dialogCount; d++) {
        for (int f = 0; f < fieldsPerDialog; f++) {
            const FieldKind& kind = kinds[f % 6];
            // The ids run from 20000 to 20024 and repeat for every dialog's share; nothing here
            // looks a control up by its id.
            HWND control = CreateWindowExA(0, kind.cls, "Label", WS_CHILD | WS_VISIBLE | kind.style, 5, 5, 90, 14,
                                           window, (HMENU)(INT_PTR)(20000 + f), wc.hInstance, nullptr);
            SendMessageA(control, WM_SETFONT, (WPARAM)font, FALSE);
        }
    }
    // Takes the child controls with it, and is timed because the sheet's figure includes closing
    // too.
    DestroyWindow(window);
    double seconds = benchSeconds() - start;
    // WM_SETFONT does not hand over the font, so it is freed here, once the controls using it are
    // gone.
    DeleteObject(font);
    return seconds;
}

double openSheetWindow(const std::string& path, bool* ok)
{
    double start = benchSeconds();
    HWND window = nullptr;
    std::string copy = path;
    openFileByType(appState.frameWindow, copy, nullptr, &window, false);
    // A failed open leaves the sheet null and the count at 0, which makes *ok false. The dialogs
    // are counted before the window is closed, while the sheet is still there to read.
    Sheet* sheet = window ? getWindowSheet(window) : nullptr;
    int shown = 0;
    for (int d = 0; sheet && d < sheet->dialogCount; d++)
        shown += sheet->dialogs[d].window != nullptr;
    if (window)
        SendMessageA(appState.mdiClient, WM_MDIDESTROY, (WPARAM)window, 0);
    double seconds = benchSeconds() - start;
    *ok = shown == dialogCount;
    return seconds;
}

}   // namespace

int main()
{
    BenchApplication app("sheet-window");
    std::string path = writeBenchSheet(app.folder());

    int status = 0;
    if (!app.start()) {
        status = 1;
    } else {
        bool ok = true;
        openSheetWindow(path, &ok);   // warm-up: classes, fonts, caches
        bareControls();
        double sheetBest = 1e9, bareBest = 1e9;
        // The two measurements alternate, so a slow spell of the machine tends to touch both. A
        // failed warm-up skips the loop, and a later failure ends it after that round.
        for (int i = 0; i < rounds && ok; i++) {
            double s = openSheetWindow(path, &ok);
            double b = bareControls();
            // The smallest time is kept, since other work on the machine mostly adds to a round.
            sheetBest = s < sheetBest ? s : sheetBest;
            bareBest = b < bareBest ? b : bareBest;
        }
        if (!ok) {
            printf("the sheet did not open with all its dialogs\n");
            status = 1;
        } else {
            printf("sheet window, %d dialogs, %d fields: %.2f ms (best of %d)\n", dialogCount,
                   dialogCount * fieldsPerDialog, sheetBest * 1000, rounds);
            printf("bare controls: %.2f ms (best of %d)\n", bareBest * 1000, rounds);
            printf("sheet-window: %.2f x bare controls\n", sheetBest / bareBest);
        }
        // Reached whether or not the sheet opened fully, but not when the start failed.
        DestroyWindow(appState.frameWindow);
    }
    return status;
}
