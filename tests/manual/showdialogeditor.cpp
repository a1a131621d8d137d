// Starts the program, opens a character's second dialog and puts it into edit mode with
// two fields selected, for looking at the dialog editor on a screen:
//   showdialogeditor.exe Z:\path\wren-tallow.chr        (selection frames and handles)
//   showdialogeditor.exe tab Z:\path\wren-tallow.chr    (Set Tab Order, one field numbered)
#include <windows.h>

#include <cstring>
#include <string>

#include "resources/resource.h"
#include "services/appstate.h"
#include "windows/editors/dialogeditor.h"
#include "windows/frame/openfile.h"
#include "windows/frame/startup.h"
#include "windows/frame/wiring.h"
#include "windows/sheets/charsheetwindow.h"
#include "windows/sheets/sheetdialogwindow.h"

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR commandLine, int show)
{
    wireProgram();
    if (!startApplication(instance, "", show))
        return 0;
    std::string path = commandLine;
    bool tabOrder = path.rfind("tab ", 0) == 0;
    if (tabOrder)
        path = path.substr(4);
    HWND window = nullptr;
    openFileByType(appState.frameWindow, path, nullptr, &window, false);
    Sheet* sheet = window ? getWindowSheet(window) : nullptr;
    if (!sheet || sheet->dialogCount < 2 || !openDlgWindow(sheet, 1))
        return runMessageLoop();
    SheetDialog* dialog = &sheet->dialogs[1];
    HWND dlg = dialog->window;
    SendMessageA(dlg, WM_COMMAND, IDM_MODIFY_DIALOG_FIELDS, 0);
    if (tabOrder) {
        SendMessageA(dlg, WM_COMMAND, IDM_SET_TAB_ORDER, 0);
        if (DlgItem* first = dialog->items)
            SendMessageA(dlg, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(first->rect[0] + 2, first->rect[1] + 2));
    } else {
        int n = 0;
        for (DlgItem* item = dialog->items; item && n < 2; item = item->next, n++)
            setDlgItemSelected(item, true);
    }
    return runMessageLoop();
}
