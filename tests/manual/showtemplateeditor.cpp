// Starts the program and opens a print template in its editor, maximized, with its first
// text object selected (so that its ruler shows) and every other object's handles, for
// looking at the editor on a screen:
//   showtemplateeditor.exe PATH.prt [page]
// The page comes from the test PostScript printer, installed first (set RW_SOURCE_DIR to
// the source tree so that its PPD is found).
#include <windows.h>

#include <cstdlib>
#include <string>

#include "services/appstate.h"
#include "tests/support/testprinter.h"
#include "windows/frame/openfile.h"
#include "windows/frame/startup.h"
#include "windows/frame/wiring.h"
#include "windows/printing/printers.h"
#include "windows/templates/templateeditor.h"
#include "windows/templates/templateregions.h"

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR commandLine, int show)
{
    wireProgram();
    if (installTestPrinter())
        rememberPrinter(kTestPrinterName, "winspool", "FILE:");
    if (!startApplication(instance, "", show))
        return 0;
    std::string path = commandLine ? commandLine : "";
    int page = 0;
    if (size_t blank = path.rfind(' '); blank != std::string::npos && atoi(path.c_str() + blank + 1) > 0) {
        page = atoi(path.c_str() + blank + 1) - 1;
        path.resize(blank);
    }
    HWND window = nullptr;
    openFileByType(appState.frameWindow, path, nullptr, &window, false);
    if (PrintTemplate* tmpl = editorTemplate(window)) {
        SendMessageA(appState.mdiClient, WM_MDIMAXIMIZE, (WPARAM)window, 0);
        if (page > 0 && page < tmpl->pageCount()) {
            setCurrentPage(tmpl, page);
            retitleEditor(window, tmpl);
        }
        bool rulerShown = false;
        for (TemplateObject* object : tmpl->currentPage->objects) {
            bool text = object->kind == TOBJ_TEXT || object->kind == TOBJ_TEXTBOX;
            if (!text || !rulerShown)
                selectObject(window, tmpl, object, true);
            rulerShown = rulerShown || text;
        }
        InvalidateRect(window, nullptr, TRUE);
    }
    return runMessageLoop();
}
