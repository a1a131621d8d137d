/*
 * Carries out the menu commands that the windows of a character sheet have in common.
 * charsheetProcCommand offers an id in turn to the focused list field, the kSheetCommands table,
 * the unavailable commands, the numbered menu ranges and the frame's help commands, and the first
 * taker ends the search. What is left goes to the default MDI child processing. The table's
 * functions share one signature and mostly pass the window and sheet on to the dialog or tool
 * concerned. updateSheetMenu brings the greyed and checked entries in line with the sheet's state.
 */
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
#include "windows/editors/charsheetinfo.h"
#include "windows/editors/datamenueditor.h"
#include "windows/editors/defineseditor.h"
#include "windows/frame/frame.h"
#include "windows/frame/helpdispatch.h"
#include "windows/gamesystems/gameprefsdialog.h"
#include "windows/gamesystems/gamesystemchooser.h"
#include "windows/gamesystems/loaddatasheetdialog.h"
#include "windows/lists/listcommands.h"
#include "windows/lists/listformat.h"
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
#include "windows/sheets/detailswindow.h"
#include "windows/sheets/noteswindow.h"
#include "windows/sheets/sheetdialogwindow.h"
#include "windows/sheets/windowpacking.h"
#include "windows/tools/dieroller.h"
#include "windows/tools/picturesearchdialog.h"

namespace {

// The contents (no keyword) or a topic of the sheet's help file, when it names one.
void showSheetHelp(HWND window, Sheet* sheet, const char* keyword)
{
    std::string path;
    // A sheet that names no help file does nothing here. A null keyword opens the contents, any
    // other keyword its topic.
    if (sheet->help[0] && locateHelpFile(sheet->help, path, true, sheet->gameSystem ? sheet->gameSystem->name : ""))
        showHelp(window, path.c_str(), keyword, keyword != nullptr);
}

// The edit commands work on whatever control has the focus, so the sheet window needs no knowledge
// of its fields. Without a focus window nothing is sent.
void sendToFocus(UINT msg)
{
    if (HWND focus = GetFocus())
        SendMessageA(focus, msg, 0, 0);
}

// An MDI child is brought forward by asking the MDI client, which also updates the frame's menu
// and title state. A null window is ignored.
void activate(HWND window)
{
    if (window && appState.mdiClient)
        SendMessageA(appState.mdiClient, WM_MDIACTIVATE, (WPARAM)window, 0);
}

void openAllWindows(Sheet* sheet, HWND window)
{
    for (int i = 0; i < sheet->dialogCount && i < maxSheetDialogs; i++) {
        // Dialog 0 is shown by the sheet window itself, so it is only brought forward, while the
        // others get windows of their own.
        if (i == 0)
            activate(sheet->window);
        else
            openDlgWindow(sheet, i);
    }
    for (int i = 0; i < sheet->listCount && i < maxSheetLists; i++)
        openListWindow(sheet, i);
    openNotesWindow(window);
    openDetailsWindow(window);
    // Opening the others moves the activation about, so the window the command came from is
    // activated last and ends up in front.
    activate(window);
}

// The ranges of the Data menu and the script menu: 1 when the id was one of them.
bool runRangeCommand(Sheet* sheet, UINT id)
{
    // Ids arrive as 16-bit values, so the ends are brought into the same range. With lists
    // starting at 1800, three lists give the end 1803 and the ids 1800 to 1802 match. A count of
    // -1 would wrap to the end 1799, which no id from 1800 up can be below.
    UINT listEnd = (IDM_DATA_LIST_FIRST + (UINT)sheet->listCount) % 65536;
    UINT dialogEnd = (IDM_DATA_DIALOG_FIRST + (UINT)sheet->dialogCount) % 65536;
    int scripts = sheet->gameSystem ? sheet->gameSystem->scriptMenuCount : 0;
    // A negative script count is taken as zero, which makes the range empty. A sheet without a
    // game system has an empty range as well.
    UINT scriptEnd = (IDM_SCRIPT_MENU_FIRST + (UINT)std::max(scripts, 0)) % 65536;
    if (id >= IDM_DATA_LIST_FIRST && id < listEnd) {
        openListWindow(sheet, (int)(id - IDM_DATA_LIST_FIRST));
        return true;
    }
    if (id >= IDM_DATA_DIALOG_FIRST && id < dialogEnd) {
        // The distance from the first id is the dialog's index, and index 0 is again the sheet
        // window, which is activated rather than opened.
        int n = (int)(id - IDM_DATA_DIALOG_FIRST);
        if (n == 0)
            activate(sheet->window);
        else
            openDlgWindow(sheet, n);
        return true;
    }
    if (id >= IDM_SCRIPT_MENU_FIRST && id < scriptEnd) {
        // The script menu gets the whole id, not an index as the lists and dialogs do.
        runScriptMenuCommand(sheet, (int)id);
        return true;
    }
    return false;
}

// A list field of the window's dialog that has the focus takes the list commands.
bool runFieldListCommand(Sheet* sheet, HWND window, UINT id)
{
    SheetDialog* dialog = nullptr;
    // Windows that show no sheet dialog, such as notes, have no list field and leave the id to the
    // caller.
    if (!getWindowDialog(window, &dialog) || !dialog)
        return false;
    HWND focus = GetFocus();
    DlgItem* field = focus ? findDlgItemByWindow(dialog, focus) : nullptr;
    // The focus has to be on the field's own list box and the field must have a list; otherwise
    // the id goes on to the shared commands.
    if (!field || field->kind != KW_list || !field->list || field->window != focus)
        return false;
    // The List Format entries of the field's ListTools menu.
    if (id >= IDM_LIST_FORMAT_DEFAULT && id <= IDM_LIST_FORMAT_DEFAULT + 100) {
        // The distance from the default entry is the format number, so the default entry itself
        // gives 0 and the last id accepted gives 100.
        chooseListFormat(field->list, (int)(id - IDM_LIST_FORMAT_DEFAULT));
        // The rows on screen were drawn in the old format, so the whole box is erased and painted
        // again.
        InvalidateRect(field->window, nullptr, TRUE);
        return true;
    }
    // The result tells charsheetProcCommand whether the list took the id or the search goes on.
    return listProcCommand(window, id, sheet, field->list, field->window);
}

// A sheet dialog's picture library is for its first picture field; any other window's
// only shows pictures.
void pictureLibraryCommand(Sheet* sheet, HWND window)
{
    SheetDialog* dialog = nullptr;
    // The window must be the dialog's own, since the field found here is the one the library will
    // work on. A dialog without a picture field ends up at the plain library below.
    if (getWindowDialog(window, &dialog) && dialog && dialog->window == window)
        for (DlgItem* field = dialog->items; field; field = field->next)
            if (field->kind == KW_picture) {
                searchPictureLibrary(sheet, window, field);
                return;
            }
    showPictureLibrary(window);
}

// One function per command of the table below, for the window and its sheet.
void saveCommand(HWND window, Sheet* sheet) { saveCharsheet(window, sheet, (sheet->flags & SHEET_UNTITLED) != 0); }
// Always passes true, the value saveCommand passes only for a sheet still flagged untitled, so
// both commands treat such a sheet alike.
void saveAsCommand(HWND window, Sheet* sheet) { saveCharsheet(window, sheet, true); }
void loadDataSheetCommand(HWND, Sheet*) { showLoadDataSheetDlg(); }
void reloadScriptCommand(HWND, Sheet* sheet) { loadSheetScript(sheet); }
// Undo is an edit control message, while the four commands after it send the clipboard messages.
// All five depend on the focus still being in the field when the command runs.
void undoCommand(HWND, Sheet*) { sendToFocus(EM_UNDO); }
void cutCommand(HWND, Sheet*) { sendToFocus(WM_CUT); }
void copyCommand(HWND, Sheet*) { sendToFocus(WM_COPY); }
void pasteCommand(HWND, Sheet*) { sendToFocus(WM_PASTE); }
void clearCommand(HWND, Sheet*) { sendToFocus(WM_CLEAR); }
void notesCommand(HWND window, Sheet*) { openNotesWindow(window); }
void detailsCommand(HWND window, Sheet*) { openDetailsWindow(window); }
void dieRollerCommand(HWND, Sheet*) { showDieRoller(); }
void recalculateCommand(HWND, Sheet* sheet) { recalcCharsheet(sheet); }
void checkRequirementsCommand(HWND window, Sheet* sheet) { checkAllPrereqs(window, sheet); }
void selectionRulesCommand(HWND window, Sheet* sheet) { editSheetSelectionRules(window, sheet, ""); }
void convertCommand(HWND, Sheet* sheet) { convertCharsheet(sheet, nullptr); }
void generateCommand(HWND, Sheet* sheet) { generateCharsheet(sheet); }
void gameSystemPreferencesCommand(HWND window, Sheet* sheet)
{
    editGameSystemPreferences(window, sheet, sheet->gameSystem, sheet->help);
}
void associatedFilesCommand(HWND window, Sheet* sheet) { editAssociatedFiles(window, sheet); }
void charsheetInfoCommand(HWND window, Sheet* sheet) { editCharsheetInfo(window, sheet); }
void definesCommand(HWND window, Sheet* sheet) { editDefines(window, sheet); }
void dataMenuCommand(HWND window, Sheet* sheet) { editDataMenu(window, sheet); }
void setFiltersCommand(HWND window, Sheet* sheet) { chooseFilters(window, sheet); }
void filterCopyCommand(HWND window, Sheet* sheet) { copyThroughFilter(window, sheet, nullptr); }
void printFilterCommand(HWND window, Sheet* sheet) { printCharsheet(window, sheet, IDM_PRINT_FILTER); }
void previewFilterCommand(HWND window, Sheet* sheet)
{
    // The preview returns the id of the button that closed it. Only its Print button goes on to
    // printing, which then takes the print command's id and not the preview's.
    if (previewCharsheet(window, sheet, IDM_PRINT_PREVIEW_FILTER) == IDC_PREVIEW_PRINT)
        printCharsheet(window, sheet, IDM_PRINT_FILTER);
}
void printTemplateCommand(HWND window, Sheet* sheet) { printCharsheet(window, sheet, IDM_PRINT_TEMPLATE); }
void previewTemplateCommand(HWND window, Sheet* sheet)
{
    // Works as the filter preview does, with the template's pair of ids.
    if (previewCharsheet(window, sheet, IDM_PRINT_PREVIEW_TEMPLATE) == IDC_PREVIEW_PRINT)
        printCharsheet(window, sheet, IDM_PRINT_TEMPLATE);
}
void pageSetupCommand(HWND window, Sheet* sheet) { setupFilterPage(window, sheet); }
void notImplementedCommand(HWND, Sheet*) { showMessage("Command not implemented"); }
void openAllCommand(HWND window, Sheet* sheet) { openAllWindows(sheet, window); }
void selectItemCommand(HWND window, Sheet*) { runSelectItemCommand(window, IDM_SELECT_ITEM); }
void insertSublistCommand(HWND window, Sheet*) { runSelectItemCommand(window, IDM_INSERT_SUBLIST); }
void selectFromMasterCommand(HWND window, Sheet*) { runSelectItemCommand(window, IDM_SELECT_FROM_MASTER); }
void packWindowsCommand(HWND window, Sheet* sheet)
{
    packWindows(sheet);
    // Packing rearranges the sheet's windows, so the focus is put back on the one the command came
    // from.
    SetFocus(window);
}
// Flips the preference only; the check mark in the menu follows when updateSheetMenu next runs.
void overlapWindowsCommand(HWND, Sheet*) { appPreferences.overlappingWindows = !appPreferences.overlappingWindows; }
void pictureLibraryWindowCommand(HWND window, Sheet* sheet) { pictureLibraryCommand(sheet, window); }
void gameSystemContentsCommand(HWND window, Sheet* sheet) { showSheetHelp(window, sheet, nullptr); }
void tutorialCommand(HWND window, Sheet* sheet) { showSheetHelp(window, sheet, "Tutorial"); }
void supplementContentsCommand(HWND, Sheet*) { showGameSystemContents(appState.frameWindow, true); }

// Searched from the top for the first row with the id. An id listed here never reaches the
// unavailable commands or the numbered ranges, so a new command needs an id outside those ranges.
// The functions may rely on a sheet that is not null, since charsheetProcCommand turns a null one
// away first.
const SheetCommand kSheetCommands[] = {
    {IDM_FILE_SAVE, saveCommand},
    {IDM_SAVE_AS, saveAsCommand},
    {IDM_LOAD_DATASHEET, loadDataSheetCommand},
    {IDM_RELOAD_SHEET_SCRIPT, reloadScriptCommand},
    {IDM_UNDO, undoCommand},
    {IDM_CUT, cutCommand},
    {IDM_COPY, copyCommand},
    {IDM_PASTE, pasteCommand},
    {IDM_CLEAR, clearCommand},
    {IDM_NOTES, notesCommand},
    {IDM_DETAILS, detailsCommand},
    {IDM_DIE_ROLLER, dieRollerCommand},
    {IDM_RECALCULATE, recalculateCommand},
    {IDM_CHECK_REQUIREMENTS, checkRequirementsCommand},
    {IDM_SELECTION_RULES, selectionRulesCommand},
    {IDM_CONVERT, convertCommand},
    {IDM_GENERATE_CHARACTER, generateCommand},
    {IDM_GAME_SYSTEM_PREFERENCES, gameSystemPreferencesCommand},
    {IDM_ASSOCIATED_FILES, associatedFilesCommand},
    {IDM_CHARSHEET_INFO, charsheetInfoCommand},
    {IDM_DEFINES, definesCommand},
    {IDM_DATA_MENU, dataMenuCommand},
    {IDM_SET_FILTERS, setFiltersCommand},
    {IDM_FILTER_COPY, filterCopyCommand},
    {IDM_PRINT_FILTER, printFilterCommand},
    {IDM_PRINT_PREVIEW_FILTER, previewFilterCommand},
    {IDM_PRINT_TEMPLATE, printTemplateCommand},
    {IDM_PRINT_PREVIEW_TEMPLATE, previewTemplateCommand},
    {IDM_PAGE_SETUP, pageSetupCommand},
    {IDM_NOT_IMPLEMENTED, notImplementedCommand},
    {IDM_OPEN_ALL, openAllCommand},
    {IDM_SELECT_ITEM, selectItemCommand},
    {IDM_INSERT_SUBLIST, insertSublistCommand},
    {IDM_SELECT_FROM_MASTER, selectFromMasterCommand},
    {IDM_PACK_WINDOWS, packWindowsCommand},
    {IDM_OVERLAP_WINDOWS, overlapWindowsCommand},
    {IDM_PICTURE_LIBRARY, pictureLibraryWindowCommand},
    {IDM_HELP_GAME_SYSTEM_CONTENTS, gameSystemContentsCommand},
    {IDM_HELP_TUTORIAL, tutorialCommand},
    {IDM_SUPPLEMENT_CONTENTS, supplementContentsCommand},
};

// With no rows, the greying, reporting and lookup calls below find nothing to act on. A row added
// here takes effect in all of them.
constexpr std::span<const UnavailableCommand> kSheetUnavailable{};

}   // namespace

// The span views a static array, so it stays valid for the whole run of the program.
std::span<const SheetCommand> sheetCommands() { return kSheetCommands; }

std::span<const UnavailableCommand> sheetUnavailableCommands() { return kSheetUnavailable; }

const UnavailableCommand* findSheetUnavailableCommand(std::span<const UnavailableCommand> own, UINT id)
{
    if (const UnavailableCommand* command = findUnavailableCommand(own, id))
        return command;
    return findUnavailableCommand(kSheetUnavailable, id);
}

bool isSheetRangeCommand(const Sheet* sheet, UINT id)
{
    // Must agree with the ranges runRangeCommand accepts. Negative counts are taken as zero here.
    // With dialogs starting at 1700, two dialogs make 1700 and 1701 match and 1702 not.
    int scripts = sheet->gameSystem ? sheet->gameSystem->scriptMenuCount : 0;
    return (id >= IDM_DATA_LIST_FIRST && id < IDM_DATA_LIST_FIRST + (UINT)std::max(sheet->listCount, 0)) ||
           (id >= IDM_DATA_DIALOG_FIRST && id < IDM_DATA_DIALOG_FIRST + (UINT)std::max(sheet->dialogCount, 0)) ||
           (id >= IDM_SCRIPT_MENU_FIRST && id < IDM_SCRIPT_MENU_FIRST + (UINT)std::max(scripts, 0));
}

LRESULT charsheetProcCommand(Sheet* sheet, HWND window, UINT msg, WPARAM wParam, LPARAM lParam)
{
    // The low word is the command id; the high word only tells a menu from an accelerator or
    // carries a control's notification code.
    UINT id = LOWORD(wParam);
    if (!sheet)
        return DefMDIChildProcA(window, msg, wParam, lParam);
    // Comes before the table so that an id known to both acts on the list that has the focus.
    if (runFieldListCommand(sheet, window, id))
        return 0;
    for (const SheetCommand& command : kSheetCommands) {
        if (command.id == id) {
            command.run(window, sheet);
            return 0;
        }
    }
    if (reportUnavailableCommand(kSheetUnavailable, id))
        return 0;
    if (runRangeCommand(sheet, id))
        return 0;
    // Tried after the sheet's own commands, so the frame only sees ids that nothing above has
    // claimed.
    if (frameHelpCommand(window, id, lParam))
        return 0;
    // DefMDIChildProcA rather than DefWindowProcA, because an MDI child relies on it for its
    // system and window menu handling.
    return DefMDIChildProcA(window, msg, wParam, lParam);
}

void updateSheetMenu(HMENU menu, Sheet* sheet, HWND)
{
    if (!menu || !sheet)
        return;
    // Runs first, so the entries set one by one below have the last word on their own state.
    greyUnavailableCommands(menu, kSheetUnavailable);
    // Both states are set outright each time, so an entry greyed earlier comes back once the sheet
    // names a help file.
    for (UINT id : {IDM_HELP_GAME_SYSTEM_CONTENTS, IDM_HELP_TUTORIAL})
        EnableMenuItem(menu, id, MF_BYCOMMAND | (sheet->help[0] ? MF_ENABLED : MF_GRAYED));
    // A missing script and an empty one both grey the entry, as there is nothing to load again.
    EnableMenuItem(menu, IDM_RELOAD_SHEET_SCRIPT,
                   MF_BYCOMMAND | (sheet->script && *sheet->script ? MF_ENABLED : MF_GRAYED));
    CheckMenuItem(menu, IDM_OVERLAP_WINDOWS,
                  MF_BYCOMMAND | (appPreferences.overlappingWindows ? MF_CHECKED : MF_UNCHECKED));
}
