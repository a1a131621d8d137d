// The data sheet editor for looking at it on a screen:
//   showdatasheet.exe editor FILE    the program with the data sheet FILE open in its
//                                    editor, its last category and that category's
//                                    first sublist opened
//   showdatasheet.exe conflict       the Merge Conflict dialog alone
//   showdatasheet.exe info FILE      Data Sheet Information on FILE, not owned by the
//                                    frame
//   showdatasheet.exe preview FILE   the print preview of FILE's listing on the test
//                                    printer (set RW_SOURCE_DIR for its PPD)
// FILE is a *.cds, e.g. tests/fixtures/datasheeteditor/armoury.cds.
#include <windows.h>

#include <string>

#include "items/itemlistbox.h"
#include "model/item.h"
#include "resources/resource.h"
#include "services/appstate.h"
#include "services/controls.h"
#include "services/modaldialog.h"
#include "tests/support/testprinter.h"
#include "windows/datasheets/datasheetinfodialog.h"
#include "windows/datasheets/datasheetmerge.h"
#include "windows/datasheets/datasheetwindow.h"
#include "windows/frame/startup.h"
#include "windows/frame/wiring.h"
#include "windows/printing/printers.h"
#include "windows/printing/printpreview.h"

namespace {

HWND firstEditor()
{
    for (HWND w = GetWindow(appState.mdiClient, GW_CHILD); w; w = GetWindow(w, GW_HWNDNEXT))
        if (dataSheetWindowSheet(w))
            return w;
    return nullptr;
}

// Opens the row's sublist as Enter on it would.
void openRow(HWND window, HWND rows, int row)
{
    setListCurrent(rows, row);
    SendMessageA(window, WM_COMMAND, IDM_OPEN_CLOSE_SUBLIST, 0);
}

// Makes the preview big enough to show a whole page once it is up.
struct FillScreen : ModalDialogObserver {
    void dialogStarted(HWND dlg, const char* templateName) override
    {
        if (lstrcmpiA(templateName, "PrintPreview") == 0)
            MoveWindow(dlg, 0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN), TRUE);
    }
    void dialogStillOpen(HWND, const char*) override {}
};
FillScreen fillScreen;

}   // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR commandLine, int show)
{
    std::string args = commandLine ? commandLine : "";
    std::string word = args.substr(0, args.find(' '));
    std::string file = word.size() < args.size() ? args.substr(word.size() + 1) : "";
    wireProgram();
    if (word == "conflict")
        return (int)runMergeConflictDialog(nullptr, "Leather");
    if (!startApplication(instance, file.c_str(), show))
        return 0;
    HWND editor = firstEditor();
    if (!editor) {
        MessageBoxA(nullptr, file.c_str(), "No data sheet opened", MB_OK);
        return 1;
    }
    if (word == "info") {
        ShowWindow(appState.frameWindow, SW_HIDE);   // a dialog over the frame shows black
        runDataSheetInfoDialog(nullptr, dataSheetWindowSheet(editor));
        return 0;
    }
    if (word == "preview") {
        if (!installTestPrinter()) {
            MessageBoxA(nullptr, "The test printer could not be installed.", "No printer", MB_OK);
            return 1;
        }
        rememberPrinter(kTestPrinterName, "winspool", "FILE:");
        ShowWindow(appState.frameWindow, SW_HIDE);
        setModalDialogObserver(&fillScreen);
        runPrintPreview(nullptr, dataSheetWindowSheet(editor), IDM_PRINT_DATASHEET, nullptr, nullptr, nullptr);
        return 0;
    }
    HWND rows = dataSheetListBox(editor);
    int last = (int)SendMessageA(rows, LB_GETCOUNT, 0, 0) - 1;
    openRow(editor, rows, last);
    for (int row = last + 1; row < (int)SendMessageA(rows, LB_GETCOUNT, 0, 0); row++) {
        Item* item = rowItem(rows, row);
        if (item && item->kind == ITEM_SUBLIST) {
            openRow(editor, rows, row);
            break;
        }
    }
    return runMessageLoop();
}
