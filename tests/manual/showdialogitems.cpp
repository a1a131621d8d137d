// Starts the program, opens a character's second dialog in edit mode, adds a field of
// the kind named and opens its property dialog, for looking at it on a screen:
//   showdialogitems.exe editvar Z:\path\wren-tallow.chr
// Kinds: list formula text checkbox edittext groupbox editvar combobox picture button
// dispbm, and fonts (the Fonts dialog of an edit-variable field), entry (a combo box
// value), script (the script editor).
#include <windows.h>

#include <string>

#include "model/keywords.h"
#include "resources/resource.h"
#include "services/appstate.h"
#include "windows/editors/comboentrydialog.h"
#include "windows/editors/dlgitemadd.h"
#include "windows/editors/dlgitemdialog.h"
#include "windows/editors/fontlistdialog.h"
#include "windows/editors/scriptdialog.h"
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

std::string wanted;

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
    if (!item)
        return runMessageLoop();
    // The dialogs a property dialog opens are shown over the dialog window instead: one
    // lying wholly inside its owner would be drawn black as well.
    if (wanted == "fonts") {
        FontListState state;
        runFontListDialog(dlg, dialog, item, state);
    } else if (wanted == "entry" || wanted == "script") {
        HWND holder = CreateWindowExA(0, "static", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, instance, nullptr);
        HWND list = CreateWindowExA(0, "listbox", "", WS_CHILD, 0, 0, 10, 10, holder, nullptr, instance, nullptr);
        SendMessageA(list, LB_ADDSTRING, 0, (LPARAM) "12\tSmall");
        SendMessageA(list, LB_SETCURSEL, 0, 0);
        CreateWindowExA(0, "edit", "x = 1\r\nshow(x)", WS_CHILD | ES_MULTILINE, 0, 0, 10, 10, holder,
                        (HMENU)(INT_PTR)IDC_DLGITEM_SCRIPT, instance, nullptr);
        if (wanted == "entry")
            runComboEntryDialog(dlg, list);
        else
            runScriptDialog(holder);
    } else {
        int position = 0;
        for (DlgItem* i = dialog->items; i && i != item; i = i->next)
            position++;
        editDlgItem(dlg, sheet, dialog, position, item);
    }
    return runMessageLoop();
}
