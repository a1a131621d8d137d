// Repainting a sheet dialog window of 100 fields in the dialog editor, every field
// selected (frames and corner handles over the controls), against repainting the same
// window out of edit mode. Prints the figures and, last, "dialog-editor: R x normal mode".
#include <windows.h>

#include <cstdio>
#include <string>

#include "bench/benchapp.h"
#include "bench/benchclock.h"
#include "model/sheet.h"
#include "resources/resource.h"
#include "services/appstate.h"
#include "windows/editors/dialogeditor.h"
#include "windows/frame/openfile.h"
#include "windows/sheets/charsheetwindow.h"
#include "windows/sheets/sheetdialogwindow.h"

namespace {

constexpr int fieldCount = 100;
constexpr int rounds = 200;

std::string writeBenchSheet(const std::string& folder)
{
    std::string text =
        "\"Character Sheet file v. 1\"\r\ngamesystem Benchland\r\nversion 273\r\nlevel 1\r\n"
        "pixinx 96 pixiny 96\r\ndialog Main 200 100\r\nloc 0 0\r\nopen\r\nend\r\n"
        "dialog Fields 620 420\r\nloc 20 20\r\n";
    for (int f = 0; f < fieldCount; f++) {
        char line[160];
        int x = 5 + (f % 6) * 100, y = 5 + (f / 6) * 24;
        if (f % 2)
            snprintf(line, sizeof line, "editvar \"%d\" %d %d 90 18 V%d\r\n", f, x, y, f);
        else
            snprintf(line, sizeof line, "text \"Label %d\" %d %d 90 18 left\r\n", f, x, y);
        text += line;
    }
    text += "end\r\nend\r\n";
    return writeBenchFile(folder + "\\bench.chr", text);
}

// Seconds for repainting the whole window, controls and all, that many times.
double repaint(HWND window)
{
    double start = benchSeconds();
    for (int i = 0; i < rounds; i++)
        RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    return benchSeconds() - start;
}

}   // namespace

int main()
{
    BenchApplication app("dialog-editor");
    if (!app.start())
        return 1;
    std::string path = writeBenchSheet(app.folder());
    HWND window = nullptr;
    openFileByType(appState.frameWindow, path, nullptr, &window, false);
    Sheet* sheet = window ? getWindowSheet(window) : nullptr;
    if (!sheet || sheet->dialogCount < 2 || !openDlgWindow(sheet, 1)) {
        printf("the bench sheet did not open\n");
        return 1;
    }
    SheetDialog* dialog = &sheet->dialogs[1];
    HWND dlg = dialog->window;
    repaint(dlg);
    double normal = repaint(dlg);
    SendMessageA(dlg, WM_COMMAND, IDM_MODIFY_DIALOG_FIELDS, 0);
    selectAllDlgItems(dialog, true);
    repaint(dlg);
    double editing = repaint(dlg);
    if (!isDlgEditMode(dialog) || selectedDlgItemCount(dialog) != fieldCount) {
        printf("the dialog did not go into edit mode\n");
        return 1;
    }
    printf("normal mode: %.3f ms per repaint\n", normal * 1000 / rounds);
    printf("edit mode: %.3f ms per repaint\n", editing * 1000 / rounds);
    printf("dialog-editor: %.2f x normal mode\n", normal > 0 ? editing / normal : 0.0);
    return 0;
}
