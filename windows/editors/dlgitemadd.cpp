/*
 * Builds a new field with the defaults of its kind, defines its variable where the kind has one,
 * creates its control and links it in last. addDlgItem fills the field step by step, and each
 * failure frees what exists so far, through dropItem once a variable may be defined.
 * createNewDlgItemWindow is the common last step for added and pasted fields, and a field joins
 * the dialog's chain only after its control exists.
 */
#include "windows/editors/dlgitemadd.h"

#include <cstdlib>
#include <cstring>

#include "items/valuecheck.h"
#include "lang/symtab.h"
#include "model/itemcopy.h"
#include "model/keywords.h"
#include "services/messages.h"
#include "windows/editors/dialogeditor.h"
#include "windows/sheets/sheetdialogcontrols.h"

namespace {

// The dialog has to be an element of the sheet's dialogs array; the pointer difference is its
// index.
int dialogIndex(Sheet* sheet, SheetDialog* dialog) { return (int)(dialog - sheet->dialogs); }

// Sets the field's texts and size for its kind; false for a kind this does not know.
bool setDefaults(DlgItem* item, int cw, int ch, bool* hasVariable, const char** expression)
{
    // One and a half text rows, with a half pixel rounded up: 16 gives 24, and 15 gives 23.
    int oneAndHalf = (3 * ch + 1) / 2;
    const char* text = nullptr;
    const char* name = nullptr;
    int width = 0, height = 0;
    *hasVariable = true;
    *expression = "0";
    // The kinds that leave hasVariable true are the ones hasVariableKind lists in
    // dlgitemarrange.cpp for pasting; the two have to agree.
    switch (item->kind) {
    case KW_list: width = 20 * cw, height = 4 * ch, text = "0"; break;
    case KW_formula: width = 6 * cw, height = ch, text = "0"; break;
    case KW_text: width = 8 * cw, height = ch, text = "Text", *hasVariable = false; break;
    case KW_checkbox: width = 14 * cw, height = oneAndHalf, text = "Checkbox"; break;
    case KW_edittext:
        width = 10 * cw, height = oneAndHalf + 1, text = "Edit Text", name = "Name", *hasVariable = false;
        break;
    case KW_groupbox: width = 12 * cw, height = 4 * ch, text = "Groupbox", *hasVariable = false; break;
    case KW_editvar: width = 6 * cw, height = oneAndHalf + 1, text = "0"; break;
    case KW_combobox:
        width = 10 * cw, height = 8 * ch, text = "0";
        item->comboValues = strdup("Value;0");
        item->comboSelection = 0;
        break;
    case KW_picture: width = 60, height = 60, name = "Picture", *hasVariable = false; break;
    case KW_button: width = cw * (int)strlen("Button") + 24, height = ch + 12, text = "Button"; break;
    case KW_dispbm: width = 60, height = 60, text = "1", *expression = "1"; break;
    default: return false;
    }
    item->rect[2] = (short)width;
    item->rect[3] = (short)height;
    if (text)
        item->value = strdup(text);
    if (name)
        item->name = strdup(name);
    return true;
}

// The list's pointer is cleared as well as the field's, so that freeing the field meets no deleted
// variable.
void dropItem(Sheet* sheet, DlgItem* item)
{
    if (item->variable && sheet->symbols)
        deleteVariable(sheet->symbols, item->variable);
    if (item->list)
        item->list->variable = nullptr;
    item->variable = nullptr;
    freeDlgItem(item);
}

}   // namespace

DlgItem* addDlgItem(HWND window, Sheet* sheet, SheetDialog* dialog, int kind, int x, int y)
{
    // Zeroed memory leaves the pointers null, so the field can be freed at any later step.
    auto* item = (DlgItem*)calloc(1, sizeof(DlgItem));
    if (!item) {
        showMessage("No memory to create new dialog item");
        return nullptr;
    }
    item->dialog = dialog;
    item->kind = kind;
    item->rect[0] = (short)x;
    item->rect[1] = (short)y;
    item->alignment = KW_left;
    DlgWindowData* windowData = dlgWindowData(dialog);
    int cw = windowData ? windowData->charWidth : 8, ch = windowData ? windowData->charHeight : 16;
    bool hasVariable = false;
    const char* expression = "0";
    if (!setDefaults(item, cw, ch, &hasVariable, &expression)) {
        showMessage("Missing case in addDlgItem");
        freeDlgItem(item);
        return nullptr;
    }
    if (hasVariable) {
        char name[64];
        if (!makeUniqueVariableName(sheet->symbols, "variable", name, sizeof name)) {
            showMessage("Can't define variable %s", "variable");
            freeDlgItem(item);
            return nullptr;
        }
        item->name = strdup(name);
        item->variable = sheet->symbols ? defineVariable(sheet->symbols, name, expression, nullptr, nullptr, nullptr)
                                        : nullptr;
        // Either one may have failed alone; dropItem also removes a variable whose field got no
        // name.
        if (!item->name || !item->variable) {
            showMessage("Can't define variable %s", name);
            dropItem(sheet, item);
            return nullptr;
        }
    }
    // Comes after the variable, because the list takes over its name and pointer.
    if (kind == KW_list) {
        item->list = (SheetList*)calloc(1, sizeof(SheetList));
        if (!item->list) {
            showMessage("No memory to create new dialog item");
            dropItem(sheet, item);
            return nullptr;
        }
        SheetList* list = item->list;
        list->sheet = sheet;
        lstrcpynA(list->name, "List Name", sizeof list->name);
        lstrcpynA(list->variableName, item->name, sizeof list->variableName);
        list->variable = item->variable;
        list->font = dialog->font;
        for (short& place : list->location)
            place = -1;
    }
    if (!createNewDlgItemWindow(window, sheet, dialog, item)) {
        dropItem(sheet, item);
        return nullptr;
    }
    // Changed only now, so a failed add keeps the old selection.
    selectAllDlgItems(dialog, false);
    setDlgItemSelected(item, true);
    return item;
}

bool createNewDlgItemWindow(HWND window, Sheet* sheet, SheetDialog* dialog, DlgItem* item)
{
    int position = 0;
    // Walks to the link to fill while counting the fields: with three fields, position is 3 and
    // end is the third one's next; in an empty dialog it is dialog->items itself.
    DlgItem** end = &dialog->items;
    for (; *end; end = &(*end)->next)
        position++;
    item->next = nullptr;
    if (!createDlgItemControl(window, sheet, dialog, dialogIndex(sheet, dialog), item, position)) {
        // The entry is keyed by the field's address, and callers free the field after this
        // failure, so it must not stay.
        if (DlgWindowData* data = dlgWindowData(dialog))
            data->items.erase(item);
        if (item->window)
            DestroyWindow(item->window);
        item->window = nullptr;
        showMessage("Can't create window for dialog item");
        return false;
    }
    // In edit mode dlgSubclass takes over the control's messages; the procedure it replaces is
    // kept for deleteSelectedDlgItems to put back.
    if (DlgItemWindowData* data = dlgItemWindowData(item))
        if (isDlgEditMode(dialog))
            data->savedProc = (WNDPROC)SetWindowLongPtrA(item->window, GWLP_WNDPROC, (LONG_PTR)dlgSubclass);
    *end = item;
    markSheetModified(sheet, 1);
    return true;
}
