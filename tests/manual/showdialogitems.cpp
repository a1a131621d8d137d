// Starts the program, opens a character's second dialog in edit mode, adds a field of
// the kind named and opens its property dialog, for looking at it on a screen:
//   showdialogitems.exe editvar Z:\path\wren-tallow.chr
// Kinds: list formula text checkbox edittext groupbox editvar combobox picture button
// dispbm, and fonts (the Fonts dialog of an edit-variable field), entry (a combo box
// value), script (the script editor of a combo box).
#include <windows.h>

#include <string>

#include "model/keywords.h"
#include "resources/resource.h"
#include "services/appstate.h"
#include "windows/editors/dlgitemadd.h"
#include "windows/editors/dlgitemdialog.h"
#include "windows/frame/openfile.h"
#include "windows/frame/startup.h"
#include "windows/frame/wiring.h"
#include "windows/sheets/charsheetwindow.h"
#include "windows/sheets/sheetdialogwindow.h"

namespace {

const struct {
    const char* name;
    int kind;
} kKinds[] = {
    {"list", KW_list},         {"formula", KW_formula},   {"text", KW_text},       {"checkbox", KW_checkbox},
    {"edittext", KW_edittext}, {"groupbox", KW_groupbox}, {"editvar", KW_editvar}, {"combobox", KW_combobox},
    {"picture", KW_picture},   {"button", KW_button},     {"dispbm", KW_dispbm},   {"fonts", KW_editvar},
    {"entry", KW_combobox},    {"script", KW_combobox},
};

// The auxiliary dialogs open from their property dialog as the user opens them.
std::string wanted;
UINT_PTR timer = 0;
void CALLBACK openAuxiliary(HWND, UINT, UINT_PTR, DWORD)
{
    KillTimer(nullptr, timer);
    HWND dlg = GetActiveWindow();
    int id = wanted == "fonts" ? IDC_DLGITEM_FONTS : wanted == "entry" ? IDC_DLGITEM_VALUE_EDIT : IDC_DLGITEM_SCRIPT_BUTTON;
    PostMessageA(dlg, WM_COMMAND, id, 0);
}

}   // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR commandLine, int show)
{
    wireProgram();
    if (!startApplication(instance, "", show))
        return 0;
    std::string line = commandLine;
    size_t blank = line.find(' ');
    if (blank == std::string::npos)
        return runMessageLoop();
    wanted = line.substr(0, blank);
    std::string path = line.substr(blank + 1);
    int kind = 0;
    for (const auto& k : kKinds)
        if (wanted == k.name)
            kind = k.kind;
    HWND window = nullptr;
    openFileByType(appState.frameWindow, path, nullptr, &window, false);
    Sheet* sheet = window ? getWindowSheet(window) : nullptr;
    if (!kind || !sheet || sheet->dialogCount < 2 || !openDlgWindow(sheet, 1))
        return runMessageLoop();
    SheetDialog* dialog = &sheet->dialogs[1];
    HWND dlg = dialog->window;
    SendMessageA(dlg, WM_COMMAND, IDM_MODIFY_DIALOG_FIELDS, 0);
    DlgItem* item = addDlgItem(dlg, sheet, dialog, kind, 10, 10);
    // A dialog lying wholly inside the frame is drawn black by the display used for
    // screenshots: a small frame keeps it outside.
    SetWindowPos(appState.frameWindow, nullptr, 0, 0, 220, 160, SWP_NOZORDER);
    if (item) {
        if (wanted == "fonts" || wanted == "entry" || wanted == "script")
            timer = SetTimer(nullptr, 0, 500, openAuxiliary);
        int position = 0;
        for (DlgItem* i = dialog->items; i && i != item; i = i->next)
            position++;
        editDlgItem(dlg, sheet, dialog, position, item);
    }
    return runMessageLoop();
}
