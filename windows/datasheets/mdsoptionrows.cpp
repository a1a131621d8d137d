/*
 * Adds, edits and removes the option rows of the tabbed editor's folders. Inserting, making and
 * editing first get a sheet and item from displayTarget, and TargetScope puts them in the global
 * optionEditTarget just while a dialog runs. A chosen definition is copied straight into a row,
 * while a new option gets its row first and then goes through editOptionRow, which takes it away
 * on cancel. The new and edit dialogs work on a temporary OptionEditRecord that is converted to or
 * from the row's option. The display sheet is kept in the editor between calls until
 * freeDisplaySheet ends it.
 */
#include "windows/datasheets/mdsoptionrows.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "items/optioneditrecord.h"
#include "items/optionstep.h"
#include "model/gamesystem.h"
#include "model/itemcopy.h"
#include "model/mdselements.h"
#include "model/sheet.h"
#include "resources/resource.h"
#include "services/messages.h"
#include "services/strutil.h"
#include "windows/datasheets/tabbededitor.h"
#include "windows/itemdialogs/newoptiondialog.h"
#include "windows/itemdialogs/optioneditdialog.h"
#include "windows/itemdialogs/selectoptiondialog.h"

namespace {

// The sheet and item the option dialogs work for, made at first use; the game system
// follows the document's.
OptionEditTarget displayTarget(TabbedEditor& editor)
{
    if (!editor.displaySheet) {
        auto* sheet = static_cast<Sheet*>(calloc(1, sizeof(Sheet)));
        Item* item = sheet && initNewSheet(sheet) ? newItem(ITEM_ORDINARY) : nullptr;
        if (!item) {
            // A sheet whose setup or item failed is freed here and not stored in the editor, so
            // the next call tries again. The empty target returned has a null sheet, which callers
            // test before opening a dialog.
            if (sheet)
                freeSheet(sheet);
            showMessage("Insufficient memory.");
            return {};
        }
        item->name = _strdup("Dummy Item");
        sheet->listCount = 1;
        // Sheet, list and item must point at each other, since the dialogs are handed just the
        // sheet and the item.
        sheet->lists[0].sheet = sheet;
        sheet->lists[0].items = item;
        item->sheet = sheet;
        item->list = &sheet->lists[0];
        editor.displaySheet = sheet;
        editor.dummyItem = item;
    }
    // Refreshed on each call, not just when the sheet is made, because the document's game system
    // can change in between. The pointer is borrowed from the document.
    editor.displaySheet->gameSystem = editor.document.gameSystem;
    copyBounded(editor.displaySheet->gameSystemName, editor.document.gameSystemName.c_str(),
                sizeof editor.displaySheet->gameSystemName);
    return {editor.displaySheet, editor.dummyItem};
}

// The dialogs' target for their time only: the option list of an item editor may have
// its own.
class TargetScope {
public:
    explicit TargetScope(OptionEditTarget target) : saved_(optionEditTarget) { optionEditTarget = target; }
    ~TargetScope() { optionEditTarget = saved_; }
    // A copy would write the saved target back a second time, at the wrong moment.
    TargetScope(const TargetScope&) = delete;
    TargetScope& operator=(const TargetScope&) = delete;

private:
    OptionEditTarget saved_;
};

// Adds the row and makes it current; its row, or -1 when its folder is not shown.
int addOptionRow(TabbedEditor& editor, MdsFolder* folder, MdsOption* option)
{
    option->refreshDisplayText();
    addChild(editor, folder, option);
    setModified(editor, true);
    if (folder != editor.shownFolder)
        return -1;
    // The position is looked up after addChild. Rows of the shown folder stand in the order of its
    // children, so the child index is also the list row.
    auto at = std::find(folder->children.begin(), folder->children.end(), option);
    int row = (int)(at - folder->children.begin());
    SendMessageA(editor.list, LB_SETCURSEL, (WPARAM)row, 0);
    return row;
}

// Takes the row of the new option away again.
void removeOptionRow(TabbedEditor& editor, MdsOption* option)
{
    MdsFolder* folder = option->parent;
    if (!folder)
        return;
    auto at = std::find(folder->children.begin(), folder->children.end(), option);
    if (at == folder->children.end())
        return;
    int row = (int)(at - folder->children.begin());
    folder->children.erase(at);
    // The row is deleted from the list box just when it really shows this option, because another
    // folder may be on display.
    if (folder == editor.shownFolder && rowElement(editor, row) == option) {
        SendMessageA(editor.list, LB_DELETESTRING, (WPARAM)row, 0);
        int count = listCount(editor);
        if (count > 0)
            SendMessageA(editor.list, LB_SETCURSEL, (WPARAM)std::min(row, count - 1), 0);
    }
    // Freed last, since the comparison with the list row above still needs the pointer.
    delete option;
}

}   // namespace

bool mayInsertOptionRow(const TabbedEditor& editor)
{
    MdsElement* element = rowElement(editor, currentRow(editor));
    return selectedFolder(editor) && element && (element->isMacroCall() || element->kind == kMdsOption);
}

void insertOptionRow(TabbedEditor& editor)
{
    MdsFolder* folder = selectedFolder(editor);
    OptionEditTarget target = folder ? displayTarget(editor) : OptionEditTarget{};
    if (!target.sheet)
        return;
    OptionDef* chosen = nullptr;
    {
        // The inner block restores the previous target as soon as the dialog closes, also on the
        // early return.
        TargetScope scope(target);
        if (chooseOptionDefinition(editor.window, &chosen) != 1 || !chosen)
            return;
    }
    auto* option = new MdsOption(&editor.document, folder->depth + 1);
    // The row gets its own copy of the fields, so editing it later leaves the game system's
    // definition alone.
    if (!copyOptionDefFields(&chosen->leaf, &option->option)) {
        delete option;
        showMessage("Insufficient memory.");
        return;
    }
    addOptionRow(editor, folder, option);
}

void newOptionRow(TabbedEditor& editor)
{
    MdsFolder* folder = selectedFolder(editor);
    OptionEditTarget target = folder ? displayTarget(editor) : OptionEditTarget{};
    if (!target.sheet)
        return;
    auto* record = static_cast<OptionEditRecord*>(calloc(1, sizeof(OptionEditRecord)));
    if (!record) {
        showMessage("Insufficient memory.");
        return;
    }
    record->kind = kNoFolderKind;
    INT_PTR chosen;
    {
        TargetScope scope(target);
        chosen = runNewOptionDialog(editor.window, *record, true);
    }
    auto* option = chosen == IDOK ? new MdsOption(&editor.document, folder->depth + 1) : nullptr;
    if (option && !optionFromEditRecord(record, &option->option)) {
        delete option;
        option = nullptr;
    }
    free(record);
    if (!option)
        return;
    // Set before the edit starts, because editOptionRow reads it to decide whether cancelling
    // removes the row. That call may delete the option, so it must not be used afterwards.
    option->isNew = true;
    editOptionRow(editor, option, addOptionRow(editor, folder, option));
}

void editOptionRow(TabbedEditor& editor, MdsOption* option, int row)
{
    OptionEditTarget target = displayTarget(editor);
    if (!target.sheet)
        return;
    auto* record = static_cast<OptionEditRecord*>(calloc(1, sizeof(OptionEditRecord)));
    if (!record) {
        showMessage("Insufficient memory.");
        return;
    }
    optionToEditRecord(&option->option, record);
    INT_PTR result;
    {
        TargetScope scope(target);
        result = runEditAdjDialog(editor.window, *record, true);
    }
    bool wasNew = option->isNew;
    // Cleared whatever the result, so that cancelling a later edit keeps the row.
    option->isNew = false;
    if (result == IDOK) {
        OptionLeaf edited;
        // Zeroed because a failed conversion hands it to freeOptionLeafFields, which must not meet
        // uninitialized pointers.
        memset(&edited, 0, sizeof edited);
        if (optionFromEditRecord(record, &edited)) {
            edited.next = nullptr;
            // The old fields are released just after the conversion worked, so a failure leaves
            // the option as it was. The assignment then moves ownership of the new fields to the
            // row, and edited must not be freed.
            freeOptionLeafFields(&option->option);
            option->option = edited;
            option->refreshDisplayText();
            redrawRow(editor, row);
            setModified(editor, true);
        } else {
            freeOptionLeafFields(&edited);
        }
    } else if (wasNew) {
        // A new row nobody filled in goes again.
        removeOptionRow(editor, option);
    }
    free(record);
}

void freeDisplaySheet(TabbedEditor& editor)
{
    if (editor.displaySheet) {
        editor.displaySheet->gameSystem = nullptr;   // not the sheet's
        freeSheet(editor.displaySheet);
    }
    editor.displaySheet = nullptr;
    editor.dummyItem = nullptr;
}
