/*
 * Connects the lower layers (services, lang, model, items, script) to functions of higher ones
 * through function pointers, so that those layers can call upwards without including window code.
 * Small adapters here fit a function to its hook where the signatures differ or some arguments are
 * fixed. wireProgram fills the records and single hooks once, before the application starts, and
 * registers the built-in functions. wiredHooks afterwards reports, label by label, whether the
 * hooks it lists are set. The hooks are program-wide state, so a hook called before wireProgram
 * has run would not find its function.
 */
#include "windows/frame/wiring.h"

#include "items/adjust.h"
#include "items/attrlookup.h"
#include "items/builtins_item.h"
#include "items/builtins_list.h"
#include "items/hooks.h"
#include "items/itemcost.h"
#include "items/itemindex.h"
#include "items/optionvalue.h"
#include "items/recalc.h"
#include "items/selectitemwindow.h"
#include "lang/builtins.h"
#include "lang/exprcompiler.h"
#include "lang/hooks.h"
#include "model/builtins_sheet.h"
#include "model/charsheetfile.h"
#include "model/datasheetload.h"
#include "model/filekinds.h"
#include "model/filevalues.h"
#include "model/gameprefs.h"
#include "model/hooks.h"
#include "model/listblocks.h"
#include "model/sheet.h"
#include "resources/resource.h"
#include "script/hooks.h"
#include "script/itemstack.h"
#include "script/scriptdialog.h"
#include "script/scriptfile.h"
#include "script/scriptrun.h"
#include "script/sheetcopy.h"
#include "script/subroutine.h"
#include "services/appstate.h"
#include "services/hooks.h"
#include "windows/conversion/sheetconversion.h"
#include "windows/datasheets/macroargdialogs.h"
#include "windows/frame/commandnames.h"
#include "windows/frame/helpdispatch.h"
#include "windows/frame/openfile.h"
#include "windows/frame/shortcutpane.h"
#include "windows/gamesystems/readdatasheetdialog.h"
#include "windows/itemdialogs/autoitemdialogs.h"
#include "windows/itemdialogs/itemeditdialog.h"
#include "windows/itemdialogs/prereqdialog.h"
#include "windows/itemdialogs/satisfycategorydialog.h"
#include "windows/lists/listcommands.h"
#include "windows/lists/listinfodialog.h"
#include "windows/lists/listwindow.h"
#include "windows/printing/filterfile.h"
#include "windows/printing/filterrun.h"
#include "windows/printing/printers.h"
#include "windows/printing/printrun.h"
#include "windows/printing/sheetlookup.h"
#include "windows/printing/systemvars.h"
#include "windows/printing/templateprint.h"
#include "windows/scriptdialogs/scriptdialogwindow.h"
#include "windows/scriptdialogs/userprogressdialog.h"
#include "windows/selectitem/itemfinder.h"
#include "windows/selectitem/itemsearchdialog.h"
#include "windows/selectitem/selectitemcommand.h"
#include "windows/selectitem/selectitemdialog.h"
#include "windows/sheets/dialogfieldvalues.h"
#include "windows/sheets/sheetdialogwindow.h"
#include "windows/sheets/sheetrequests.h"
#include "windows/tools/dieroller.h"
#include "windows/tools/picturesearchdialog.h"

namespace {

// Adding a hook to one of the layers' records without setting it below fails here.
static_assert(sizeof(ServiceHooks) == 1 * sizeof(void (*)()));
static_assert(sizeof(LangHooks) == 1 * sizeof(void (*)()));
// With 8-byte pointers the 14 hooks take 112 bytes; a fifteenth makes 120 and stops the build.
// Raise the count together with the new assignment in wireProgram. Only the size is compared, so
// replacing one hook by another passes unnoticed.
static_assert(sizeof(ModelHooks) == 14 * sizeof(void (*)()));
static_assert(sizeof(ItemHooks) == 15 * sizeof(void (*)()));
static_assert(sizeof(ScriptHooks) == 27 * sizeof(void (*)()));

// Reads through the sheet without a check, so the hook must be called with a real sheet.
SymbolTable* sheetSymbols(Sheet* sheet) { return sheet->symbols; }

// Joins two steps behind one model hook. The total cost is computed only after the modifier step
// has finished, so keep this order.
void computeItemCosts(Item* item)
{
    computeItemModifiers(item);
    computeItemTotalCost(item);
}

// Installed as the model's fileErrorShown hook, which knows nothing of scripts. It only sets the
// flag on the shared script run; resetting it is left to other code.
void quietRunningScript() { scriptRun.scriptQuiet = true; }

// Creates the progress dialog as a modeless window, so the call returns while the dialog stays
// open. The caller gets its handle, or null when it could not be created.
HWND createUserProgress(HWND owner)
{
    HWND window = CreateDialogParamA(appInstance(), "UserProgress", owner, userProgressDlgProc, 0);
    if (window)
        ShowWindow(window, SW_SHOW);
    return window;
}

// Reduces the window function's result to success or failure, which is all the hook reports.
bool openDialogWindow(Sheet* sheet, int n) { return openDlgWindow(sheet, n) != 0; }

// Takes the row from the sublist item itself, so the item must not be null and its row must be
// current. The two null arguments are ones the script side has nothing to supply for.
void toggleScriptSublist(HWND listBox, Item* sublist)
{
    toggleSublist(listBox, sublist->row, sublist, nullptr, nullptr);
}

// Serves two hooks, itemHooks.editNewItem and scriptHooks.editListItem, so a change here affects
// automatic items and scripts alike. The last two flags of editListItem are fixed to false for
// both; the result and the outputs item and cancelled pass through unchanged.
int editScriptListItem(HWND owner, Sheet* sheet, SheetList* list, HWND listBox, int row, Item** item, int* cancelled)
{
    return editListItem(owner, sheet, list, listBox, row, item, cancelled, false, false);
}

void openItemParentSublists(HWND listBox, Item* item) { openParentSublists(listBox, item, nullptr, nullptr); }

// Lets the user pick an item in the select dialog. An empty title is treated like a missing one
// and handed on as null. Only a result of 1 counts as a choice, and any other value becomes false.
// The sheet must not be null, because its game system is read for the dialog.
bool chooseScriptItem(HWND owner, Sheet* sheet, Category* category, SheetList* list, const char* displayCategory,
                      const char* title, Item** chosen)
{
    SelectItemDlg dialog(owner, sheet->gameSystem, sheet, category, list, displayCategory, true, true,
                         title && *title ? title : nullptr);
    return dialog.choose(chosen) == 1;
}

// Unlike chooseScriptItem, this passes the dialog's own result on as a number, so callers can tell
// more than two outcomes apart.
int searchScriptListItem(HWND owner, Sheet* sheet, SheetList* list, const char* title, const char* filter,
                         Item** chosen)
{
    ItemSearchDlg dialog(owner, sheet, list, title, filter);
    return (int)dialog.choose(chosen);
}

// Fixes the arguments scripts do not choose, the 1 and the null, and hands the caller's text on as
// the last one.
bool showScriptRequirements(HWND owner, Sheet* sheet, SheetList* list, Item* item, const char* text)
{
    return showPrereqs(owner, sheet, list, item, 1, nullptr, text);
}

// Finds a list by name together with the list box that currently shows it. A list found through a
// dialog field uses the field's window; otherwise an open list window supplies its rows control.
// The list box is null when neither applies, which does not mean that the list is missing: only
// the return value tells that.
SheetList* findAutoTargetList(Sheet* sheet, const char* name, HWND* listBox)
{
    DlgItem* field = nullptr;
    SheetList* list = findSheetList(sheet, name, &field);
    *listBox = nullptr;
    // The field takes precedence: once one is found, its window is used even if that is null, and
    // the list's own window is not tried.
    if (field)
        *listBox = field->window;
    else if (list && list->window)
        *listBox = GetDlgItem(list->window, IDC_LIST_ROWS);
    return list;
}

// Sets a field of a sheet dialog, both given by name. The result is -1 when there is no such
// dialog, -2 when the dialog has no such field, 1 when the value was set and 0 when
// setDlgItemValue reports failure. Test for 1 and not for non-zero, since both lookup errors are
// non-zero too.
int setAutoDialogField(Sheet* sheet, const char* dialogName, const char* fieldName, const char* text)
{
    SheetDialog* dialog = nullptr;
    if (!findSheetDialog(sheet, dialogName, &dialog))
        return -1;
    DlgItem* field = findDlgItemByName(dialog, fieldName);
    if (!field)
        return -2;
    // Needed only because setDlgItemValue wants somewhere to store it; the value is not passed on
    // to the caller.
    int rejected = 0;
    return setDlgItemValue(sheet, field, text, false, false, &rejected) ? 1 : 0;
}

}   // namespace

// Must run before anything that calls through a hook, which is why WinMain calls it first. A new
// hook needs its assignment here, the matching count in the assertions above and, to be reported,
// a row in wiredHooks.
void wireProgram()
{
    serviceHooks.selectItemWindow = selectItemWindowHandle;

    langHooks.sheetSymbols = sheetSymbols;

    modelHooks.recomputeSheetLists = recomputeSheetLists;
    modelHooks.recalcSheet = recalcCharsheet;
    modelHooks.computeItemCosts = computeItemCosts;
    // Each of these modules keeps data tied to a sheet and has to drop it when the sheet goes, or
    // it would hold on to a sheet that no longer exists. Another module that remembers sheets
    // needs its call added here. The lambda captures nothing, which is what lets it convert to a
    // plain function pointer.
    modelHooks.sheetFreed = [](const Sheet* sheet) {
        forgetItemIndexes(sheet);
        forgetSheetPartialAdjustments(sheet);
        forgetShortcutSheet(sheet);
    };
    modelHooks.freeSubroutines = freeSubroutines;
    modelHooks.fileErrorShown = quietRunningScript;
    modelHooks.openReadProgress = openDataSheetDialog;
    modelHooks.closeReadProgress = closeDataSheetDialog;
    modelHooks.setReadProgressText = setDataSheetDialogText;
    modelHooks.showReadProgress = showDataSheetDialog;
    modelHooks.showReadProgressLogo = showDataSheetLogo;
    modelHooks.formatOptionLine = formatModifierLine;
    modelHooks.chooseMacroValue = runMacroChooseValueDialog;
    modelHooks.chooseMacroValues = runMacroListDialog;
    setCharsheetDataSheetLoader(loadListedDataSheet);
    // These three are single global pointers outside the hook records, so the size assertions do
    // not cover them.
    scriptHeaderReader = readScriptFileKind;
    scriptDialogRunner = runScriptDialog;
    filterHeaderReader = readFilterHeader;
    // Printing and previewing through print templates.
    installTemplatePrinting();

    // The printing side of item texts and the "@name" values of expressions.
    setItemLineFormatter(formatItemLineText);
    // From here on several hooks are installed through setter functions, because their pointers
    // are not assigned directly; the size assertions do not count them either.
    setItemPlaceholderFiller(fillItemPlaceholders);
    setBlankSheetProbe(blankSheetMode);
    setItemFieldReader(readItemFieldText);
    setSystemVariableSource(getSystemVariable);
    // Lists' change expressions and the values of other open sheets.
    listVariableBinder = bindListVariable;
    setOpenWindowSheetFinder(findOpenSheet);

    itemHooks.scriptItemId = getScriptItemId;
    itemHooks.runScriptText = executeScriptText;
    itemHooks.runCheckAllDialog = runCheckAllDialog;
    itemHooks.runSatisfyCategoryDialog = runSatisfyCategoryDialog;
    itemHooks.assignOptionValue = assignOptionValue;
    // The same adapter is assigned again to scriptHooks.editListItem below.
    itemHooks.editNewItem = editScriptListItem;
    itemHooks.findSheetList = findAutoTargetList;
    itemHooks.setDialogField = setAutoDialogField;
    itemHooks.chooseItems = runChooseItemsDialog;
    itemHooks.selectOptionValue = runSelOptValDialog;
    itemHooks.askSetValue = runSetValueDialog;
    itemHooks.askItemReference = runGetItemRefDialog;
    itemHooks.askItemName = runSetItemNameDialog;
    itemHooks.scriptRunning = isScriptRunning;
    // The owner is looked up at the time of the call, so a dialog belongs to whichever window of
    // this thread is active then. The lambda supplies that owner and the fixed 1; the other
    // arguments pass straight through.
    itemHooks.raiseItemValue = [](Sheet* sheet, SheetList* list, Item* item, bool* rejected) {
        return addToItemValue(GetActiveWindow(), 1, sheet, list, item, rejected);
    };
    setConfigParameterReader(getConfigParam);

    // Every hook in this record lets a running script reach windows and dialogs. Functions whose
    // signature already fits are assigned directly, the others through the adapters above.
    scriptHooks.setFieldValue = setDlgItemValue;
    scriptHooks.setCheckboxValue = setCheckboxValue;
    scriptHooks.selectComboByText = selectComboByText;
    scriptHooks.createUserProgress = createUserProgress;
    scriptHooks.openDialogWindow = openDialogWindow;
    scriptHooks.openListWindow = openListWindow;
    scriptHooks.toggleSublist = toggleScriptSublist;
    scriptHooks.postOpenSheetRequest = postOpenSheetRequest;
    scriptHooks.postCreateSheetRequest = postCreateSheetRequest;
    scriptHooks.clearSelectItemWindow = clearSelectItemWindow;
    scriptHooks.refillSelectItemWindow = refillSelectItemWindow;
    scriptHooks.closeSelectItemWindow = closeSelectItemWindow;
    scriptHooks.loadDataSheetsForCopy = loadDataSheetsForCopy;
    scriptHooks.editListItem = editScriptListItem;
    scriptHooks.openParentSublists = openItemParentSublists;
    scriptHooks.chooseItem = chooseScriptItem;
    scriptHooks.searchListItem = searchScriptListItem;
    scriptHooks.showRequirements = showScriptRequirements;
    scriptHooks.insertItem = scriptInsertItem;
    scriptHooks.setCheckRequirements = setCheckRequirements;
    scriptHooks.findCommandByName = findCommandByName;
    scriptHooks.sendFrameCommand = sendFrameCommand;
    scriptHooks.searchPictureLibrary = searchPictureLibrary;
    scriptHooks.showPictureLibrary = showPictureLibrary;
    scriptHooks.rollWithDieRoller = rollWithDieRoller;
    scriptHooks.showHelp = showHelp;
    scriptHooks.findHelpTopic = findHelpTopic;

    // The three groups together are meant to cover the built-in ids below kBuiltinCount;
    // wiredHooks checks each id and reports the outcome in its last row.
    registerSheetBuiltins();
    registerItemBuiltins();
    registerListBuiltins();
}

// Builds a list of labels, each with whether its hook is set. Called before wireProgram, it would
// report the unset hooks as false; it installs nothing itself.
std::vector<WiredHook> wiredHooks()
{
    // The setter returns the previous function, so a hook is read by swapping in null and then
    // putting the old value back. Leaving out the second call would unhook it for good. Between
    // the two calls the hook is null, so nothing may use it meanwhile. The next two pairs work the
    // same way.
    DataSheetLoader loader = setCharsheetDataSheetLoader(nullptr);
    setCharsheetDataSheetLoader(loader);
    ItemFieldReader fieldReader = setItemFieldReader(nullptr);
    setItemFieldReader(fieldReader);
    OpenWindowSheetFinder sheetFinder = setOpenWindowSheetFinder(nullptr);
    setOpenWindowSheetFinder(sheetFinder);
    // One missing id makes the result false for good, and the remaining ids are then not queried.
    // The row tells that something is missing but not which id.
    bool everyBuiltin = true;
    for (int id = 0; id < kBuiltinCount; id++)
        everyBuiltin = everyBuiltin && isBuiltinBuilt(id);
    // Most rows stand for one pointer. The rows for the print template hooks and the
    // automatic-item dialogs combine four and five pointers, so false there means that at least
    // one of them is null.
    return {
        {"services: selectItemWindow", serviceHooks.selectItemWindow != nullptr},
        {"lang: sheetSymbols", langHooks.sheetSymbols != nullptr},
        {"model: recomputeSheetLists", modelHooks.recomputeSheetLists != nullptr},
        {"model: recalcSheet", modelHooks.recalcSheet != nullptr},
        {"model: computeItemCosts", modelHooks.computeItemCosts != nullptr},
        {"model: sheetFreed", modelHooks.sheetFreed != nullptr},
        {"model: freeSubroutines", modelHooks.freeSubroutines != nullptr},
        {"model: fileErrorShown", modelHooks.fileErrorShown != nullptr},
        {"model: openReadProgress", modelHooks.openReadProgress != nullptr},
        {"model: closeReadProgress", modelHooks.closeReadProgress != nullptr},
        {"model: setReadProgressText", modelHooks.setReadProgressText != nullptr},
        {"model: showReadProgress", modelHooks.showReadProgress != nullptr},
        {"model: showReadProgressLogo", modelHooks.showReadProgressLogo != nullptr},
        {"model: charsheet data sheet loader", loader != nullptr},
        {"items: item field reader", fieldReader != nullptr},
        {"model: list change variable binder", listVariableBinder != nullptr},
        {"model: open window sheet finder", sheetFinder != nullptr},
        {"model: scriptHeaderReader", scriptHeaderReader != nullptr},
        {"script: scriptDialogRunner", scriptDialogRunner != nullptr},
        {"model: filterHeaderReader", filterHeaderReader != nullptr},
        {"model: printTemplateHeaderReader", printTemplateHeaderReader != nullptr},
        {"printing: print template hooks", printTemplateHooks.layOutPages && printTemplateHooks.drawPage &&
                                               printTemplateFileHooks.read && printTemplateFileHooks.release},
        {"items: scriptItemId", itemHooks.scriptItemId != nullptr},
        {"items: runScriptText", itemHooks.runScriptText != nullptr},
        {"items: runCheckAllDialog", itemHooks.runCheckAllDialog != nullptr},
        {"items: runSatisfyCategoryDialog", itemHooks.runSatisfyCategoryDialog != nullptr},
        {"items: assignOptionValue", itemHooks.assignOptionValue != nullptr},
        {"items: editNewItem", itemHooks.editNewItem != nullptr},
        {"items: findSheetList", itemHooks.findSheetList != nullptr},
        {"items: setDialogField", itemHooks.setDialogField != nullptr},
        {"items: automatic-item dialogs", itemHooks.chooseItems && itemHooks.selectOptionValue &&
                                              itemHooks.askSetValue && itemHooks.askItemReference &&
                                              itemHooks.askItemName},
        {"items: scriptRunning", itemHooks.scriptRunning != nullptr},
        {"items: raiseItemValue", itemHooks.raiseItemValue != nullptr},
        {"script: setFieldValue", scriptHooks.setFieldValue != nullptr},
        {"script: setCheckboxValue", scriptHooks.setCheckboxValue != nullptr},
        {"script: selectComboByText", scriptHooks.selectComboByText != nullptr},
        {"script: createUserProgress", scriptHooks.createUserProgress != nullptr},
        {"script: openDialogWindow", scriptHooks.openDialogWindow != nullptr},
        {"script: openListWindow", scriptHooks.openListWindow != nullptr},
        {"script: toggleSublist", scriptHooks.toggleSublist != nullptr},
        {"script: postOpenSheetRequest", scriptHooks.postOpenSheetRequest != nullptr},
        {"script: postCreateSheetRequest", scriptHooks.postCreateSheetRequest != nullptr},
        {"script: clearSelectItemWindow", scriptHooks.clearSelectItemWindow != nullptr},
        {"script: refillSelectItemWindow", scriptHooks.refillSelectItemWindow != nullptr},
        {"script: closeSelectItemWindow", scriptHooks.closeSelectItemWindow != nullptr},
        {"script: loadDataSheetsForCopy", scriptHooks.loadDataSheetsForCopy != nullptr},
        {"script: editListItem", scriptHooks.editListItem != nullptr},
        {"script: openParentSublists", scriptHooks.openParentSublists != nullptr},
        {"script: chooseItem", scriptHooks.chooseItem != nullptr},
        {"script: searchListItem", scriptHooks.searchListItem != nullptr},
        {"script: showRequirements", scriptHooks.showRequirements != nullptr},
        {"script: insertItem", scriptHooks.insertItem != nullptr},
        {"script: setCheckRequirements", scriptHooks.setCheckRequirements != nullptr},
        {"script: findCommandByName", scriptHooks.findCommandByName != nullptr},
        {"script: sendFrameCommand", scriptHooks.sendFrameCommand != nullptr},
        {"script: searchPictureLibrary", scriptHooks.searchPictureLibrary != nullptr},
        {"script: showPictureLibrary", scriptHooks.showPictureLibrary != nullptr},
        {"script: rollWithDieRoller", scriptHooks.rollWithDieRoller != nullptr},
        {"script: showHelp", scriptHooks.showHelp != nullptr},
        {"script: findHelpTopic", scriptHooks.findHelpTopic != nullptr},
        {"lang: built-ins of the sheet and item layers", everyBuiltin},
    };
}
