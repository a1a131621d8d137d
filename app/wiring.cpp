/*
 * Connects the lower layers to functions of the higher ones through function pointers, so that the
 * language, model and item code can call upward without including those headers. The wiring has to
 * run before any code that calls through a hook. A second function reports, by name, whether the
 * listed hooks are set and whether the built-in functions are complete.
 */
#include "app/wiring.h"

#include "app/listinfodialog.h"
#include "app/openfile.h"
#include "app/readdatasheetdialog.h"
#include "items/adjust.h"
#include "items/attrlookup.h"
#include "items/builtins_item.h"
#include "items/builtins_list.h"
#include "items/hooks.h"
#include "items/itemcost.h"
#include "items/itemindex.h"
#include "items/recalc.h"
#include "items/selectitemwindow.h"
#include "lang/builtins.h"
#include "lang/exprcompiler.h"
#include "lang/hooks.h"
#include "model/builtins_sheet.h"
#include "model/charsheetfile.h"
#include "model/datasheetload.h"
#include "model/filevalues.h"
#include "model/gameprefs.h"
#include "model/hooks.h"
#include "model/listblocks.h"
#include "model/sheet.h"
#include "output/filterfile.h"
#include "output/filterrun.h"
#include "output/sheetlookup.h"
#include "output/systemvars.h"
#include "script/itemstack.h"
#include "script/scriptfile.h"
#include "script/scriptrun.h"
#include "script/subroutine.h"
#include "services/hooks.h"

namespace {

// Adding a hook to one of the layers' records without setting it below fails here.
static_assert(sizeof(ServiceHooks) == 1 * sizeof(void (*)()));
static_assert(sizeof(LangHooks) == 1 * sizeof(void (*)()));
// The size stands for the number of hooks: eleven pointers take 88 bytes in a 64-bit build. A
// twelfth hook needs a new factor here, an assignment in wireProgram and a row in wiredHooks.
static_assert(sizeof(ModelHooks) == 11 * sizeof(void (*)()));
static_assert(sizeof(ItemHooks) == 2 * sizeof(void (*)()));

// Gives the language layer a sheet's symbol table without knowledge of the structure; the sheet
// must not be null.
SymbolTable* sheetSymbols(Sheet* sheet) { return sheet->symbols; }

void computeItemCosts(Item* item)
{
    // The modifiers are computed first so that the total is worked out on an item whose modifiers
    // are current.
    computeItemModifiers(item);
    computeItemTotalCost(item);
}

// Only raises the flag; it stays set until other code clears it.
void quietRunningScript() { scriptRun.scriptQuiet = true; }

}   // namespace

void wireProgram()
{
    serviceHooks.selectItemWindow = selectItemWindowHandle;

    langHooks.sheetSymbols = sheetSymbols;

    modelHooks.recomputeSheetLists = recomputeSheetLists;
    modelHooks.recalcSheet = recalcCharsheet;
    modelHooks.computeItemCosts = computeItemCosts;
    // The lambda captures nothing, which is what lets it convert to a plain function pointer. Both
    // calls drop what is remembered for a sheet, since a later sheet could be allocated at the
    // same address.
    modelHooks.sheetFreed = [](const Sheet* sheet) {
        forgetItemIndexes(sheet);
        forgetSheetPartialAdjustments(sheet);
    };
    modelHooks.freeSubroutines = freeSubroutines;
    modelHooks.fileErrorShown = quietRunningScript;
    modelHooks.openReadProgress = openDataSheetDialog;
    modelHooks.closeReadProgress = closeDataSheetDialog;
    modelHooks.setReadProgressText = setDataSheetDialogText;
    modelHooks.showReadProgress = showDataSheetDialog;
    modelHooks.showReadProgressLogo = showDataSheetLogo;
    // Some hooks are set through a function instead of a record field. The setters used again in
    // wiredHooks return the previous function, and that is how the hook is read there.
    setCharsheetDataSheetLoader(loadListedDataSheet);
    scriptHeaderReader = readScriptFileKind;
    filterHeaderReader = readFilterHeader;

    // The printing side of item texts and the "@name" values of expressions.
    setItemLineFormatter(formatItemLineText);
    setItemPlaceholderFiller(fillItemPlaceholders);
    setBlankSheetProbe(blankSheetMode);
    setItemFieldReader(readItemFieldText);
    setSystemVariableSource(getSystemVariable);
    // Lists' change expressions and the values of other open sheets.
    listVariableBinder = bindListVariable;
    setOpenWindowSheetFinder(findOpenSheet);

    itemHooks.scriptItemId = getScriptItemId;
    itemHooks.runScriptText = executeScriptText;
    setConfigParameterReader(getConfigParam);

    // The built-in functions of the sheet, item and list code are added to the language here;
    // wiredHooks later checks each id for one.
    registerSheetBuiltins();
    registerItemBuiltins();
    registerListBuiltins();
}

std::vector<WiredHook> wiredHooks()
{
    // The old function is obtained by setting null and is put back at once. Between the two calls
    // the hook is empty, so nothing may use it meanwhile, and leaving out the second call would
    // unwire the program.
    DataSheetLoader loader = setCharsheetDataSheetLoader(nullptr);
    setCharsheetDataSheetLoader(loader);
    ItemFieldReader fieldReader = setItemFieldReader(nullptr);
    setItemFieldReader(fieldReader);
    OpenWindowSheetFinder sheetFinder = setOpenWindowSheetFinder(nullptr);
    setOpenWindowSheetFinder(sheetFinder);
    bool everyBuiltin = true;
    // One missing built-in makes the whole result false, and the remaining ids are then no longer
    // queried. The row tells that something is missing, not which id.
    for (int id = 0; id < kBuiltinCount; id++)
        everyBuiltin = everyBuiltin && isBuiltinBuilt(id);
    // The three hooks read through their setters are reported from the saved copies, the others
    // from their current values. A new hook appears in this report only when it gets a row of its
    // own.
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
        {"model: filterHeaderReader", filterHeaderReader != nullptr},
        {"items: scriptItemId", itemHooks.scriptItemId != nullptr},
        {"items: runScriptText", itemHooks.runScriptText != nullptr},
        {"lang: built-ins of the sheet and item layers", everyBuiltin},
    };
}
