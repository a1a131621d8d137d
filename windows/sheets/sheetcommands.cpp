#include "windows/sheets/sheetcommands.h"

#include <algorithm>
#include <string>

#include "items/prereqcheck.h"
#include "items/recalc.h"
#include "model/gamesystem.h"
#include "model/helpfiles.h"
#include "model/keywords.h"
#include "model/sheet.h"
#include "resources/resource.h"
#include "script/scriptmenus.h"
#include "script/sheetscript.h"
#include "services/appstate.h"
#include "services/messages.h"
#include "windows/conversion/sheetconversion.h"
#include "windows/frame/frame.h"
#include "windows/frame/helpdispatch.h"
#include "windows/gamesystems/gameprefsdialog.h"
#include "windows/gamesystems/gamesystemchooser.h"
#include "windows/gamesystems/loaddatasheetdialog.h"
#include "windows/lists/listcommands.h"
#include "windows/lists/listwindow.h"
#include "windows/printing/filtercopy.h"
#include "windows/printing/pagesetupdialog.h"
#include "windows/printing/printpreview.h"
#include "windows/printing/printrun.h"
#include "windows/printing/setfiltersdialog.h"
#include "windows/rules/selectionrulesdialog.h"
#include "windows/selectitem/selectitemcommand.h"
#include "windows/sheets/associatedfilesdialog.h"
#include "windows/sheets/charsheetsave.h"
#include "windows/sheets/charsheetwindow.h"
#include "windows/sheets/noteswindow.h"
#include "windows/sheets/sheetdialogwindow.h"
#include "windows/sheets/windowpacking.h"
#include "windows/tools/dieroller.h"
#include "windows/tools/picturesearchdialog.h"

namespace {

// Commands of the sheet menu whose dialogs, windows or output belong to parts of the
// program that are not there yet, with the name the user knows them by.
struct UnavailableCommand {
    UINT id;
    const char* name;
};
const UnavailableCommand kUnavailable[] = {
    {IDM_PRINT_TEMPLATE, "Print Through Template"},
    {IDM_PRINT_PREVIEW_TEMPLATE, "Print Preview Through Template"},
    {IDM_NAME_FINDER, "Name Finder"},
    {IDM_DETAILS, "Details"},
    {IDM_CHARSHEET_INFO, "Character Sheet Info"},
    {IDM_DEFINES, "Defines"},
    {IDM_DATA_MENU, "Data Menu"},
    {IDM_SELECT_FROM_MASTER, "Select from Master List"},
    {IDM_SEARCH, "Search"},
    {IDM_SEARCH_AGAIN, "Search Again"},
};

const UnavailableCommand* findUnavailable(UINT id)
{
    auto it = std::find_if(std::begin(kUnavailable), std::end(kUnavailable),
                           [id](const UnavailableCommand& c) { return c.id == id; });
    return it == std::end(kUnavailable) ? nullptr : it;
}

void reportUnavailable(const char* name) { showMessage("%s is not available yet.", name); }

// The contents (no keyword) or a topic of the sheet's help file, when it names one.
void showSheetHelp(HWND window, Sheet* sheet, const char* keyword)
{
    std::string path;
    if (sheet->help[0] && locateHelpFile(sheet->help, path, true, sheet->gameSystem ? sheet->gameSystem->name : ""))
        showHelp(window, path.c_str(), keyword, keyword != nullptr);
}

void sendToFocus(UINT msg)
{
    if (HWND focus = GetFocus())
        SendMessageA(focus, msg, 0, 0);
}

void activate(HWND window)
{
    if (window && appState.mdiClient)
        SendMessageA(appState.mdiClient, WM_MDIACTIVATE, (WPARAM)window, 0);
}

void openAllWindows(Sheet* sheet, HWND window)
{
    for (int i = 0; i < sheet->dialogCount && i < maxSheetDialogs; i++) {
        if (i == 0)
            activate(sheet->window);
        else
            openDlgWindow(sheet, i);
    }
    for (int i = 0; i < sheet->listCount && i < maxSheetLists; i++)
        openListWindow(sheet, i);
    openNotesWindow(window);
    activate(window);
}

// The ranges of the Data menu and the script menu: 1 when the id was one of them.
bool runRangeCommand(Sheet* sheet, UINT id)
{
    UINT listEnd = (IDM_DATA_LIST_FIRST + (UINT)sheet->listCount) % 65536;
    UINT dialogEnd = (IDM_DATA_DIALOG_FIRST + (UINT)sheet->dialogCount) % 65536;
    int scripts = sheet->gameSystem ? sheet->gameSystem->scriptMenuCount : 0;
    UINT scriptEnd = (IDM_SCRIPT_MENU_FIRST + (UINT)std::max(scripts, 0)) % 65536;
    if (id >= IDM_DATA_LIST_FIRST && id < listEnd) {
        openListWindow(sheet, (int)(id - IDM_DATA_LIST_FIRST));
        return true;
    }
    if (id >= IDM_DATA_DIALOG_FIRST && id < dialogEnd) {
        int n = (int)(id - IDM_DATA_DIALOG_FIRST);
        if (n == 0)
            activate(sheet->window);
        else
            openDlgWindow(sheet, n);
        return true;
    }
    if (id >= IDM_SCRIPT_MENU_FIRST && id < scriptEnd) {
        runScriptMenuCommand(sheet, (int)id);
        return true;
    }
    return false;
}

// A list field of the window's dialog that has the focus takes the list commands.
bool runFieldListCommand(Sheet* sheet, HWND window, UINT id)
{
    SheetDialog* dialog = nullptr;
    if (!getWindowDialog(window, &dialog) || !dialog)
        return false;
    HWND focus = GetFocus();
    DlgItem* field = focus ? findDlgItemByWindow(dialog, focus) : nullptr;
    if (!field || field->kind != KW_list || !field->list || field->window != focus)
        return false;
    return listProcCommand(window, id, sheet, field->list, field->window);
}

// A sheet dialog's picture library is for its first picture field; any other window's
// only shows pictures.
void pictureLibraryCommand(Sheet* sheet, HWND window)
{
    SheetDialog* dialog = nullptr;
    if (getWindowDialog(window, &dialog) && dialog && dialog->window == window)
        for (DlgItem* field = dialog->items; field; field = field->next)
            if (field->kind == KW_picture) {
                searchPictureLibrary(sheet, window, field);
                return;
            }
    showPictureLibrary(window);
}

}   // namespace

LRESULT charsheetProcCommand(Sheet* sheet, HWND window, UINT msg, WPARAM wParam, LPARAM lParam)
{
    UINT id = LOWORD(wParam);
    if (!sheet)
        return DefMDIChildProcA(window, msg, wParam, lParam);
    if (runFieldListCommand(sheet, window, id))
        return 0;
    switch (id) {
    case IDM_FILE_SAVE: saveCharsheet(window, sheet, (sheet->flags & SHEET_UNTITLED) != 0); return 0;
    case IDM_SAVE_AS: saveCharsheet(window, sheet, true); return 0;
    case IDM_LOAD_DATASHEET: showLoadDataSheetDlg(); return 0;
    case IDM_RELOAD_SHEET_SCRIPT: loadSheetScript(sheet); return 0;
    case IDM_UNDO: sendToFocus(EM_UNDO); return 0;
    case IDM_CUT: sendToFocus(WM_CUT); return 0;
    case IDM_COPY: sendToFocus(WM_COPY); return 0;
    case IDM_PASTE: sendToFocus(WM_PASTE); return 0;
    case IDM_CLEAR: sendToFocus(WM_CLEAR); return 0;
    case IDM_NOTES: openNotesWindow(window); return 0;
    case IDM_DIE_ROLLER: showDieRoller(); return 0;
    case IDM_RECALCULATE: recalcCharsheet(sheet); return 0;
    case IDM_CHECK_REQUIREMENTS: checkAllPrereqs(window, sheet); return 0;
    case IDM_SELECTION_RULES: editSheetSelectionRules(window, sheet, ""); return 0;
    case IDM_CONVERT: convertCharsheet(sheet, nullptr); return 0;
    case IDM_GENERATE_CHARACTER: generateCharsheet(sheet); return 0;
    case IDM_GAME_SYSTEM_PREFERENCES:
        editGameSystemPreferences(window, sheet, sheet->gameSystem, sheet->help);
        return 0;
    case IDM_ASSOCIATED_FILES: editAssociatedFiles(window, sheet); return 0;
    case IDM_SET_FILTERS: chooseFilters(window, sheet); return 0;
    case IDM_FILTER_COPY: copyThroughFilter(window, sheet, nullptr); return 0;
    case IDM_PRINT_FILTER: printCharsheet(window, sheet, IDM_PRINT_FILTER); return 0;
    case IDM_PRINT_PREVIEW_FILTER:
        if (previewCharsheet(window, sheet, IDM_PRINT_PREVIEW_FILTER) == IDC_PREVIEW_PRINT)
            printCharsheet(window, sheet, IDM_PRINT_FILTER);
        return 0;
    case IDM_PAGE_SETUP: setupFilterPage(window, sheet); return 0;
    case IDM_NOT_IMPLEMENTED: showMessage("Command not implemented"); return 0;
    case IDM_OPEN_ALL: openAllWindows(sheet, window); return 0;
    case IDM_SELECT_ITEM:
    case IDM_INSERT_SUBLIST: runSelectItemCommand(window, (int)id); return 0;
    case IDM_PACK_WINDOWS:
        packWindows(sheet);
        SetFocus(window);
        return 0;
    case IDM_OVERLAP_WINDOWS: appPreferences.overlappingWindows = !appPreferences.overlappingWindows; return 0;
    case IDM_PICTURE_LIBRARY: pictureLibraryCommand(sheet, window); return 0;
    case IDM_HELP_GAME_SYSTEM_CONTENTS: showSheetHelp(window, sheet, nullptr); return 0;
    case IDM_HELP_TUTORIAL: showSheetHelp(window, sheet, "Tutorial"); return 0;
    case IDM_SUPPLEMENT_CONTENTS: showGameSystemContents(appState.frameWindow, true); return 0;
    default: break;
    }
    if (const UnavailableCommand* unavailable = findUnavailable(id)) {
        reportUnavailable(unavailable->name);
        return 0;
    }
    if (runRangeCommand(sheet, id))
        return 0;
    if (frameHelpCommand(window, id, lParam))
        return 0;
    return DefMDIChildProcA(window, msg, wParam, lParam);
}

void updateSheetMenu(HMENU menu, Sheet* sheet, HWND)
{
    if (!menu || !sheet)
        return;
    for (const UnavailableCommand& command : kUnavailable)
        EnableMenuItem(menu, command.id, MF_BYCOMMAND | MF_GRAYED);
    for (UINT id : {IDM_HELP_GAME_SYSTEM_CONTENTS, IDM_HELP_TUTORIAL})
        EnableMenuItem(menu, id, MF_BYCOMMAND | (sheet->help[0] ? MF_ENABLED : MF_GRAYED));
    EnableMenuItem(menu, IDM_RELOAD_SHEET_SCRIPT,
                   MF_BYCOMMAND | (sheet->script && *sheet->script ? MF_ENABLED : MF_GRAYED));
    CheckMenuItem(menu, IDM_OVERLAP_WINDOWS,
                  MF_BYCOMMAND | (appPreferences.overlappingWindows ? MF_CHECKED : MF_UNCHECKED));
}
