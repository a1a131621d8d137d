// Shows the print preview of a sample character through the whole-character filter or
// through the crew-card print template (opened at page N), or the page setup dialogs,
// for looking at them on a screen:
//   showprintpreview.exe [preview|template [N]|pagesetup|formsetup|textprops]
// The preview needs a printer: the test PostScript printer is installed first (set
// RW_SOURCE_DIR to the source tree so that its PPD is found).
#include <windows.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

#include "model/charsheetfile.h"
#include "model/gamesysteminfo.h"
#include "model/sheet.h"
#include "resources/resource.h"
#include "services/modaldialog.h"
#include "services/paths.h"
#include "services/settings.h"
#include "tests/manual/manualsheet.h"
#include "tests/support/testprinter.h"
#include "windows/frame/wiring.h"
#include "windows/printing/filterfile.h"
#include "windows/printing/filterrun.h"
#include "windows/printing/formsetupdialog.h"
#include "windows/printing/pagesetupdialog.h"
#include "windows/printing/printers.h"
#include "windows/printing/printpreview.h"
#include "windows/printing/templateprint.h"
#include "windows/printing/textpropertiesdialog.h"

namespace {

// Turns the preview to the page asked for once it is up.
struct TurnToPage : ModalDialogObserver {
    int page = 1;
    void dialogStarted(HWND dlg, const char* templateName) override
    {
        if (lstrcmpiA(templateName, "PrintPreview") != 0)
            return;
        // Big enough to show a whole page at the screen's resolution.
        MoveWindow(dlg, 0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN), TRUE);
        for (int i = 1; i < page; i++)
            SendMessageA(dlg, WM_COMMAND, IDC_PREVIEW_NEXT, 0);
    }
    void dialogStillOpen(HWND, const char*) override {}
};
TurnToPage turnToPage;

}   // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR commandLine, int)
{
    wireProgram();
    initProgramDirectory();
    loadSourceDirectory();
    loadGameSystemInfoFiles();
    registerPreviewDisplayClass();
    std::string what = commandLine && *commandLine ? commandLine : "preview";
    Sheet* sheet = readSheet(joinPath(sourceDirectory, "Glasswater\\oskar-reedmarsh.chr"));
    if (!sheet) {
        MessageBoxA(nullptr, "oskar-reedmarsh.chr", "Cannot read the sheet", MB_OK);
        return 1;
    }
    std::string filterPath = joinPath(sourceDirectory, "Glasswater\\whole-character.flt");
    PrintFilter filter{};
    if (!loadFilter(sheet, filterPath.c_str(), &filter))
        return 1;
    if (what == "pagesetup") {
        PageSetupData data{"whole-character.flt", &filter.pageSetup};
        runPageSetupDialog(nullptr, data);
    } else if (what == "textprops") {
        editTextProperties(nullptr, &filter.pageSetup.text);
    } else if (what.rfind("template", 0) == 0) {
        if (!installTestPrinter()) {
            MessageBoxA(nullptr, "The test printer could not be installed.", "No printer", MB_OK);
            return 1;
        }
        rememberPrinter(kTestPrinterName, "winspool", "FILE:");
        turnToPage.page = std::max(1, atoi(what.c_str() + 8));
        setModalDialogObserver(&turnToPage);
        PrintTemplate* tmpl = readTemplateForSheet(joinPath(sourceDirectory, "Glasswater\\crew-card.prt").c_str(),
                                                   sheet);
        if (tmpl)
            runPrintPreview(nullptr, sheet, IDM_PRINT_PREVIEW_TEMPLATE, nullptr, nullptr, tmpl);
        freePrintTemplate(tmpl);
    } else if (what == "formsetup") {
        PrintJob job(nullptr);
        job.formName = "crew.prt";
        runFormSetupDialog(nullptr, job);
    } else {
        if (!installTestPrinter()) {
            MessageBoxA(nullptr, "The test printer could not be installed.", "No printer", MB_OK);
            return 1;
        }
        rememberPrinter(kTestPrinterName, "winspool", "FILE:");
        HGLOBAL text = runFilter(sheet, &filter, 0);
        if (text)
            runPrintPreview(nullptr, sheet, IDM_PRINT_PREVIEW_FILTER, &filter, text, nullptr);
        GlobalFree(text);
    }
    freeFilter(&filter);
    freeTextProperties(&filter.pageSetup.text);
    freeSheet(sheet);
    return 0;
}
