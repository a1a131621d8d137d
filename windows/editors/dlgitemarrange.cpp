/*
 * Changes the selected fields of a dialog: aligns, sizes and distributes them, reorders them, and
 * moves them to and from the clipboard. The geometry commands work out a target from the selection
 * and then run inside geometryChange, which records the old rectangles for undo first. Reordering
 * and deleting cut the selected fields out of the dialog's linked chain with detachSelected and
 * renumber the fields afterwards. Fields go to the clipboard without variable or control;
 * pasteDlgItems clones them again and gives each clone a control, and a variable where its kind
 * has one.
 */
#include "windows/editors/dlgitemarrange.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "items/valuecheck.h"
#include "lang/symtab.h"
#include "model/dlgitempicture.h"
#include "model/itemcopy.h"
#include "model/keywords.h"
#include "model/undostack.h"
#include "resources/resource.h"
#include "services/messages.h"
#include "windows/editors/dialogeditor.h"
#include "windows/editors/dialogeditundo.h"
#include "windows/editors/dlgitemadd.h"
#include "windows/lists/itemclipboard.h"
#include "windows/sheets/sheetdialogcontrols.h"

namespace {

constexpr int kMaxPastedName = 128;

int positionOf(const DlgItem* item)
{
    const DlgItemWindowData* data = dlgItemWindowData(item);
    return data ? data->position : -1;
}

std::vector<DlgItem*> selectedItems(SheetDialog* dialog)
{
    std::vector<DlgItem*> items;
    for (DlgItem* item = dialog->items; item; item = item->next)
        if (isDlgItemSelected(item))
            items.push_back(item);
    return items;
}

// Records the fields' rectangles as one undoable change around the change itself.
template <typename Change>
void geometryChange(HWND window, SheetDialog* dialog, const std::vector<DlgItem*>& items, Change change)
{
    // Without memory for the record the change is not made at all.
    std::unique_ptr<DlgItemsUndo> action(new (std::nothrow) DlgItemsUndo(dialog));
    if (!action)
        return;
    for (DlgItem* item : items)
        action->add(positionOf(item), item->rect);
    change();
    Sheet* sheet = dialog->sheet;
    // On success the undo stack owns the record; otherwise the pointer here still does and deletes
    // it.
    if (pushUndo(sheet, UNDO_DIALOG_EDIT, window, action.get()))
        action.release();
    setSheetModified(sheet, 1, UNDO_DIALOG_EDIT);
}

// Unlinks the selected fields, keeping their order, into a chain of their own.
DlgItem* detachSelected(SheetDialog* dialog)
{
    // The caller gets a chain the dialog no longer reaches, so it has to link it back or free it,
    // and renumber the fields. With b and d selected in A, b, C, d, the dialog keeps A, C and the
    // result is b, d.
    DlgItem* taken = nullptr;
    DlgItem** tail = &taken;
    for (DlgItem** link = &dialog->items; *link;) {
        DlgItem* item = *link;
        if (!isDlgItemSelected(item)) {
            link = &item->next;
            continue;
        }
        *link = item->next;
        item->next = nullptr;
        *tail = item;
        tail = &item->next;
    }
    if (taken && dialog->window)
        InvalidateRect(dialog->window, nullptr, TRUE);
    return taken;
}

bool copyText(char** slot, const char* text) { return dupOptionalText(slot, text); }

// Copies a list without its sheet, window or variable; pasteDlgItems fills in the sheet and
// variable later. Null when a copy fails, with the partial list released.
SheetList* cloneList(const SheetList* source)
{
    auto* list = (SheetList*)calloc(1, sizeof(SheetList));
    if (!list)
        return nullptr;
    *list = *source;
    // The plain copy still points at the source's data. These pointers are cleared before the
    // first step that can fail, or freeSheetList would release what the source owns.
    list->sheet = nullptr;
    list->window = nullptr;
    list->items = nullptr;
    list->bonuses = nullptr;
    list->variable = nullptr;
    list->changeVariable = nullptr;
    list->counted = {};
    list->altFormats = nullptr;
    // A text pointer added to SheetList has to go into both loops; left out, it would be shared by
    // the two lists.
    for (auto text : {&SheetList::listHeader, &SheetList::checkExp, &SheetList::checkMsg, &SheetList::defCheckMsg,
                      &SheetList::format, &SheetList::changeExp, &SheetList::help, &SheetList::dataFile})
        list->*text = nullptr;
    bool ok = true;
    for (auto text : {&SheetList::listHeader, &SheetList::checkExp, &SheetList::checkMsg, &SheetList::defCheckMsg,
                      &SheetList::format, &SheetList::changeExp, &SheetList::help, &SheetList::dataFile})
        ok = ok && copyText(&(list->*text), source->*text);
    if (ok && source->altFormats) {
        try {
            list->altFormats = new AltFormatList(*source->altFormats);
        } catch (const std::bad_alloc&) {
            ok = false;
        }
    }
    // Each copy is linked as soon as it exists, so a later failure frees it along with the list.
    Item** tail = &list->items;
    for (const Item* item = source->items; ok && item; item = item->next) {
        Item* copy = copyItemForTransfer(item, source);
        if (!copy)
            ok = false;
        else {
            *tail = copy;
            tail = &copy->next;
        }
    }
    if (!ok) {
        freeSheetList(list);
        free(list);
        return nullptr;
    }
    return list;
}

// Points the items and, by recursion, all their descendants at the list and sheet, since a cloned
// list has no sheet until it is pasted.
void attachListItems(Item* first, Sheet* sheet, SheetList* list)
{
    for (Item* item = first; item; item = item->next) {
        item->list = list;
        setItemSheet(item, sheet);
        attachListItems(item->firstChild, sheet, list);
    }
}

// The kinds that get a new variable on paste; setDefaults in dlgitemadd.cpp asks for one for the
// same kinds.
bool hasVariableKind(const DlgItem* item)
{
    switch (item->kind) {
    case KW_list:
    case KW_formula:
    case KW_checkbox:
    case KW_editvar:
    case KW_combobox:
    case KW_button:
    case KW_dispbm: return true;
    default: return false;
    }
}

// Gives the text from which a pasted field's new variable is defined. A list passes its total, so
// 12.5 becomes "12.500000"; a checkbox passes its state, and a button starts at 0.
std::string pasteValue(const DlgItem* item)
{
    char number[64];
    switch (item->kind) {
    case KW_checkbox: snprintf(number, sizeof number, "%d", item->checkState); return number;
    case KW_button: return "0";
    case KW_list: snprintf(number, sizeof number, "%f", item->list ? item->list->total : 0.0); return number;
    default: return item->value ? item->value : "";
    }
}

}   // namespace

void alignDlgItems(HWND window, SheetDialog* dialog, UINT command)
{
    std::vector<DlgItem*> items = selectedItems(dialog);
    if (items.empty())
        return;
    int target = (command == IDM_ALIGN_LEFT || command == IDM_ALIGN_TOP) ? 32767 : -32767;
    for (DlgItem* item : items) {
        const short* r = item->rect;
        switch (command) {
        case IDM_ALIGN_LEFT: target = std::min(target, (int)r[0]); break;
        case IDM_ALIGN_RIGHT: target = std::max(target, r[0] + r[2]); break;
        case IDM_ALIGN_TOP: target = std::min(target, (int)r[1]); break;
        case IDM_ALIGN_BOTTOM: target = std::max(target, r[1] + r[3]); break;
        // An unknown command leaves before anything is recorded, so the default case below can
        // only be IDM_ALIGN_BOTTOM.
        default: return;
        }
    }
    // The outermost edge is the target: left edges 10, 25 and 40 give 10, and the fields shift by
    // 0, -15 and -30.
    geometryChange(window, dialog, items, [&] {
        for (DlgItem* item : items) {
            const short* r = item->rect;
            switch (command) {
            case IDM_ALIGN_LEFT:
                if (r[0] > target)
                    offsetDlgItem(item, target - r[0], 0);
                break;
            case IDM_ALIGN_RIGHT:
                if (r[0] + r[2] < target)
                    offsetDlgItem(item, target - r[0] - r[2], 0);
                break;
            case IDM_ALIGN_TOP:
                if (r[1] > target)
                    offsetDlgItem(item, 0, target - r[1]);
                break;
            default:
                if (r[1] + r[3] < target)
                    offsetDlgItem(item, 0, target - r[1] - r[3]);
                break;
            }
        }
    });
}

void sizeDlgItems(HWND window, SheetDialog* dialog, UINT command)
{
    std::vector<DlgItem*> items = selectedItems(dialog);
    if (items.empty())
        return;
    bool height = command == IDM_SIZE_SHORTEST || command == IDM_SIZE_TALLEST;
    bool smallest = command == IDM_SIZE_SHORTEST || command == IDM_SIZE_NARROWEST;
    int target = smallest ? 32767 : -32767;
    for (DlgItem* item : items) {
        int size = height ? item->rect[3] : item->rect[2];
        target = smallest ? std::min(target, size) : std::max(target, size);
    }
    geometryChange(window, dialog, items, [&] {
        for (DlgItem* item : items) {
            int size = height ? item->rect[3] : item->rect[2];
            if (size == target || (smallest ? size < target : size > target))
                continue;
            POINT topLeft = {item->rect[0], item->rect[1]};
            // The top-left corner stays and only one dimension changes: a field at (10, 20) of 30
            // by 12 with a target width of 50 gets the corner (60, 32).
            POINT other = height ? POINT{item->rect[0] + item->rect[2], item->rect[1] + target}
                                 : POINT{item->rect[0] + target, item->rect[1] + item->rect[3]};
            setDlgItemRect(item, topLeft, other);
        }
    });
    renumberDlgItems(dialog);
}

void distributeDlgItems(HWND window, SheetDialog* dialog, UINT command)
{
    std::vector<DlgItem*> items = selectedItems(dialog);
    int n = (int)items.size();
    // One field has no gap to share out, and n - 1 would be a zero divisor below.
    if (n < 2)
        return;
    bool horizontal = command == IDM_DISTRIBUTE_HORIZONTALLY;
    struct Record {
        DlgItem* item;
        int start;
    };
    std::vector<Record> records;
    int first = 32767, end = -32767, sum = 0;
    for (DlgItem* item : items) {
        int start = horizontal ? item->rect[0] : item->rect[1];
        int size = horizontal ? item->rect[2] : item->rect[3];
        records.push_back({item, start});
        first = std::min(first, start);
        end = std::max(end, start + size);
        sum += size;
    }
    // The free space is shared out in whole pixels and the remainder dropped. Starts 0, 30 and 90
    // with sizes of 20 give (110 - 0 - 60) / 2 = 25, and the new starts are 0, 45 and 90.
    int gap = (end - first - sum) / (n - 1);
    geometryChange(window, dialog, items, [&] {
        // Fields too long together for the span they cover stay where they are. A shortfall of
        // less than a pixel per gap truncates to 0, which sets them edge to edge.
        if (gap < 0)
            return;
        // The chain is not ordered by place, so the fields are laid out by their starts; equal
        // starts keep their chain order.
        std::stable_sort(records.begin(), records.end(),
                         [](const Record& a, const Record& b) { return a.start < b.start; });
        int p = first;
        for (const Record& r : records) {
            int shift = p - r.start;
            if (shift)
                offsetDlgItem(r.item, horizontal ? shift : 0, horizontal ? 0 : shift);
            p += (horizontal ? r.item->rect[2] : r.item->rect[3]) + gap;
        }
    });
}

void bringDlgItemsToFront(SheetDialog* dialog)
{
    DlgItem* taken = detachSelected(dialog);
    if (!taken)
        return;
    // The front is the end of the chain: with b and d selected, A, b, C, d becomes A, C, b, d.
    DlgItem** end = &dialog->items;
    while (*end)
        end = &(*end)->next;
    *end = taken;
    markSheetModified(dialog->sheet, 1);
    renumberDlgItems(dialog);
}

void sendDlgItemsToBack(SheetDialog* dialog)
{
    DlgItem* taken = detachSelected(dialog);
    if (!taken)
        return;
    // The rest of the dialog is hung behind the last taken field: A, b, C, d becomes b, d, A, C.
    DlgItem* last = taken;
    while (last->next)
        last = last->next;
    last->next = dialog->items;
    dialog->items = taken;
    markSheetModified(dialog->sheet, 1);
    renumberDlgItems(dialog);
}

void deleteSelectedDlgItems(SheetDialog* dialog, DlgItem** taken)
{
    if (taken)
        *taken = nullptr;
    DlgItem* detached = detachSelected(dialog);
    if (!detached)
        return;
    Sheet* sheet = dialog->sheet;
    renumberDlgItems(dialog);
    removeDlgToolTip();
    DlgWindowData* windowData = dlgWindowData(dialog);
    // The steps for a field have an order: the control's own procedure is put back before the
    // control is destroyed, and the window data entry goes last, because the procedure to restore
    // is read from it.
    for (DlgItem* item = detached; item; item = item->next) {
        if (DlgItemWindowData* data = dlgItemWindowData(item); data && data->savedProc && item->window)
            SetWindowLongPtrA(item->window, GWLP_WNDPROC, (LONG_PTR)data->savedProc);
        if (item->variable) {
            // A variable others depend on stays behind as a placeholder: it must not call
            // back into a field that is gone.
            setVariableCallback(item->variable, nullptr, nullptr);
            if (sheet->symbols)
                deleteVariable(sheet->symbols, item->variable);
            // The list may hold a second pointer to the same variable, which must not outlive it.
            if (item->list && item->list->variable == item->variable)
                item->list->variable = nullptr;
            item->variable = nullptr;
        }
        if (item->window)
            DestroyWindow(item->window);
        item->window = nullptr;
        if (windowData) {
            auto found = windowData->items.find(item);
            if (found != windowData->items.end()) {
                if (found->second.brush)
                    DeleteObject(found->second.brush);
                windowData->items.erase(found);
            }
        }
        markSheetModified(sheet, 1);
    }
    // The fields now have neither variable nor control, so the chain can be handed over whole or
    // freed without naming a sheet.
    if (taken)
        *taken = detached;
    else
        freeDlgItemList(nullptr, detached);
}

void cutDlgItems(SheetDialog* dialog)
{
    DlgItem* taken = nullptr;
    deleteSelectedDlgItems(dialog, &taken);
    // The clipboard is given the cut fields themselves, not clones. When it does not take them
    // they are freed, as the dialog no longer holds them.
    if (taken && !setDlgItemClipboard(taken))
        freeDlgItemList(nullptr, taken);
}

void copyDlgItems(SheetDialog* dialog)
{
    DlgItem* copies = nullptr;
    DlgItem** tail = &copies;
    for (DlgItem* item : selectedItems(dialog)) {
        DlgItem* copy = cloneDlgItem(item);
        if (!copy) {
            freeDlgItemList(nullptr, copies);
            return;
        }
        *tail = copy;
        tail = &copy->next;
    }
    if (copies && !setDlgItemClipboard(copies))
        freeDlgItemList(nullptr, copies);
}

void pasteDlgItems(HWND window, SheetDialog* dialog)
{
    const DlgItem* held = heldClipboardDlgItems();
    if (!held)
        return;
    DlgItem* copies = nullptr;
    DlgItem** tail = &copies;
    // All clones are made before the dialog is touched, so running out of memory halfway leaves
    // its fields and selection unchanged.
    for (const DlgItem* item = held; item; item = item->next) {
        DlgItem* copy = cloneDlgItem(item);
        if (!copy) {
            freeDlgItemList(nullptr, copies);
            return;
        }
        *tail = copy;
        tail = &copy->next;
    }
    Sheet* sheet = dialog->sheet;
    selectAllDlgItems(dialog, false);
    while (copies) {
        DlgItem* copy = copies;
        // Each clone leaves the chain before it is worked on, so a failure can free it and the
        // remaining ones separately. Fields pasted before the failure stay in the dialog.
        copies = copy->next;
        copy->next = nullptr;
        copy->dialog = dialog;
        if (hasVariableKind(copy)) {
            char name[kMaxPastedName] = "";
            Variable* variable = nullptr;
            // The field's own name is the starting point; the name to use comes back in the
            // buffer, and the field is renamed below when the two differ.
            if (sheet->symbols &&
                makeUniqueVariableName(sheet->symbols, copy->name ? copy->name : "", name, sizeof name)) {
                std::string value = pasteValue(copy);
                variable = defineVariable(sheet->symbols, name, value.c_str(), nullptr, nullptr, nullptr);
            }
            if (!variable) {
                showMessage("Can't define control variable %s", copy->name ? copy->name : "");
                freeDlgItem(copy);
                freeDlgItemList(nullptr, copies);
                return;
            }
            if (strcmp(name, copy->name ? copy->name : "") != 0) {
                free(copy->name);
                copy->name = strdup(name);
            }
            copy->variable = variable;
            if (copy->list) {
                copy->list->variable = variable;
                copy->list->sheet = sheet;
                lstrcpynA(copy->list->variableName, name, sizeof copy->list->variableName);
                attachListItems(copy->list->items, sheet, copy->list);
            }
        }
        if (!createNewDlgItemWindow(window, sheet, dialog, copy)) {
            // This clone may already have a variable in the sheet, so the sheet is passed along
            // when freeing it; the clones still waiting have none.
            freeDlgItemList(sheet, copy);
            freeDlgItemList(nullptr, copies);
            return;
        }
        setDlgItemSelected(copy, true);
    }
}

DlgItem* cloneDlgItem(const DlgItem* item)
{
    auto* copy = (DlgItem*)calloc(1, sizeof(DlgItem));
    if (!copy) {
        showOutOfMemory();
        return nullptr;
    }
    *copy = *item;
    // What the field was doing in its window does not come along.
    copy->flags &= ~((DWORD)DLGITEM_CHANGED | (DWORD)DLGITEM_SCRIPTRUNNING);
    // The plain copy shares the source's pointers. They are cleared before the first allocation,
    // because freeDlgItem on the failure path would otherwise release memory and handles the
    // source still uses.
    copy->next = nullptr;
    copy->variable = nullptr;
    copy->window = nullptr;
    copy->font = nullptr;
    copy->list = nullptr;
    copy->picture = {};
    copy->bitmapPicture = copy->pressedPicture = copy->shownPicture = nullptr;
    copy->bitmapFiles = nullptr;
    copy->bitmapPictures = nullptr;
    copy->bitmapState = nullptr;
    copy->bitmapCount = 0;
    // A text pointer added to DlgItem belongs in this table; left out, it would be shared with the
    // source and could be freed twice.
    char* DlgItem::*const texts[] = {&DlgItem::name,     &DlgItem::value,         &DlgItem::defaultValue,
                                     &DlgItem::checkExp, &DlgItem::checkMsg,      &DlgItem::script,
                                     &DlgItem::tooltip,  &DlgItem::fontExp,       &DlgItem::comboValues,
                                     &DlgItem::bitmap,   &DlgItem::pressedBitmap, &DlgItem::format,
                                     &DlgItem::formula};
    for (auto text : texts)
        copy->*text = nullptr;
    bool ok = true;
    for (auto text : texts)
        ok = ok && copyText(&(copy->*text), item->*text);
    if (ok && item->list)
        ok = (copy->list = cloneList(item->list)) != nullptr;
    if (ok && item->kind == KW_picture)
        ok = copyDlgItemPicture(item, copy) != 0;
    int n = item->bitmapFiles ? item->bitmapCount : 0;
    if (ok && n > 0) {
        copy->bitmapFiles = (char**)calloc((size_t)n, sizeof(char*));
        copy->bitmapPictures = (SkinPicture**)calloc((size_t)n, sizeof(SkinPicture*));
        copy->bitmapState = (int*)calloc((size_t)n, sizeof(int));
        ok = copy->bitmapFiles && copy->bitmapPictures && copy->bitmapState;
        // Set only when all three arrays exist, so that the count does not promise entries in a
        // missing one when a partial clone is freed.
        if (ok)
            copy->bitmapCount = (short)n;
        for (int i = 0; ok && i < n; i++)
            ok = copyText(&copy->bitmapFiles[i], item->bitmapFiles[i]);
    }
    if (!ok) {
        freeDlgItem(copy);
        showOutOfMemory();
        return nullptr;
    }
    return copy;
}
