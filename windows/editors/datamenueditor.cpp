/*
 * Edits the order of a sheet's Data menu and the dialogs and lists it names. The order is the
 * sheet's menuPositions array, where each entry holds a kind and an index into the sheet's lists
 * or dialogs, and row n of the list box shows entry n. Each button's handler changes the array and
 * the rows together, then selects a row, which sets the buttons again. There is no working copy:
 * every change is in the sheet at once. Deleting a list or dialog renumbers the later ones, so the
 * menu entries and the arrays have to be shifted as a pair.
 */
#include "windows/editors/datamenueditor.h"

#include <cstring>

#include "model/itemcopy.h"
#include "resources/resource.h"
#include "services/appstate.h"
#include "services/help.h"
#include "services/messages.h"
#include "services/modaldialog.h"
#include "services/strutil.h"
#include "windows/editors/dialoginfo.h"
#include "windows/lists/listinfodialog.h"
#include "windows/sheets/charsheetwindow.h"
#include "windows/sheets/sheetdialogcontrols.h"

namespace {

constexpr int kDataMenuCommandDone = 1;

// Gives a reference into the array without a range check, so the position must be tested first.
short& entryKind(Sheet* sheet, int position) { return sheet->menuPositions[position][0]; }
short& entryIndex(Sheet* sheet, int position) { return sheet->menuPositions[position][1]; }

int separatorCount(const Sheet* sheet)
{
    int count = 0;
    for (int i = 0; i < sheet->menuPositionCount; i++)
        if (sheet->menuPositions[i][0] == DATAMENU_SEPARATOR)
            count++;
    return count;
}

// Every kind except a list is measured against dialogCount, so a separator can pass too. Callers
// therefore test the kind as well.
bool validEntry(Sheet* sheet, int position, int kind)
{
    int index = entryIndex(sheet, position);
    return kind == DATAMENU_LIST ? index >= 0 && index < sheet->listCount : index >= 0 && index < sheet->dialogCount;
}

// An entry whose index is out of range gets the same dashes as a separator, so a row can be shown
// for it without reading past the arrays.
const char* entryName(Sheet* sheet, int position)
{
    int kind = entryKind(sheet, position);
    if (kind == DATAMENU_LIST && validEntry(sheet, position, kind))
        return sheet->lists[entryIndex(sheet, position)].name;
    if (kind == DATAMENU_DIALOG && validEntry(sheet, position, kind))
        return sheet->dialogs[entryIndex(sheet, position)].title;
    return "------";
}

// Null stands for a closed list or dialog and also for an entry that names neither. deleteEntry
// refuses to delete while this gives a window.
HWND entryWindow(Sheet* sheet, int position)
{
    int kind = entryKind(sheet, position);
    if (kind == DATAMENU_LIST && validEntry(sheet, position, kind))
        return sheet->lists[entryIndex(sheet, position)].window;
    if (kind == DATAMENU_DIALOG && validEntry(sheet, position, kind))
        return sheet->dialogs[entryIndex(sheet, position)].window;
    return nullptr;
}

struct DataMenuData {
    Sheet* sheet;
};

DataMenuData* dataOf(HWND dialog) { return (DataMenuData*)GetWindowLongPtrA(dialog, DWLP_USER); }
HWND listOf(HWND dialog) { return GetDlgItem(dialog, IDC_DATAMENU_LIST); }
int selection(HWND dialog) { return (int)SendMessageA(listOf(dialog), LB_GETCURSEL, 0, 0); }

// With no selection the kind becomes 0, which matches no entry kind, so Delete and Edit go grey.
// With three entries, row 0 allows only Down, row 1 both moves and row 2 only Up.
void updateButtons(HWND dialog, Sheet* sheet)
{
    int s = selection(dialog);
    int kind = s >= 0 && s < sheet->menuPositionCount ? entryKind(sheet, s) : 0;
    bool named = kind == DATAMENU_LIST || kind == DATAMENU_DIALOG;
    EnableWindow(GetDlgItem(dialog, IDC_DATAMENU_DELETE),
                 (named && !entryWindow(sheet, s)) || kind == DATAMENU_SEPARATOR);
    EnableWindow(GetDlgItem(dialog, IDC_DATAMENU_EDIT), named);
    EnableWindow(GetDlgItem(dialog, IDC_DATAMENU_NEW_DIALOG), sheet->dialogCount < maxSheetDialogs);
    EnableWindow(GetDlgItem(dialog, IDC_DATAMENU_NEW_LIST), sheet->listCount < maxSheetLists);
    EnableWindow(GetDlgItem(dialog, IDC_DATAMENU_SEPARATOR), separatorCount(sheet) < kMaxDataMenuSeparators);
    EnableWindow(GetDlgItem(dialog, IDC_DATAMENU_UP), s > 0);
    EnableWindow(GetDlgItem(dialog, IDC_DATAMENU_DOWN), s >= 0 && s < sheet->menuPositionCount - 1);
}

void selectRow(HWND dialog, Sheet* sheet, int row)
{
    SendMessageA(listOf(dialog), LB_SETCURSEL, row, 0);
    updateButtons(dialog, sheet);
}

// The data pointer is stored first because command handling finds the sheet through it. A row that
// cannot be added ends the dialog before the user can work with a list that no longer matches the
// sheet.
BOOL initDialog(HWND dialog, DataMenuData* data)
{
    SetWindowLongPtrA(dialog, DWLP_USER, (LONG_PTR)data);
    for (int i = 0; i < data->sheet->menuPositionCount; i++)
        if (!insertDataMenuRow(listOf(dialog), data->sheet, i)) {
            EndDialog(dialog, IDCANCEL);
            return TRUE;
        }
    selectRow(dialog, data->sheet, 0);
    return TRUE;
}

// Shows the entry's row again after its list or dialog changed.
bool refreshRow(HWND dialog, Sheet* sheet, int position)
{
    // The row is built anew from the sheet, since its name or title may have changed and list box
    // text cannot be altered in place.
    SendMessageA(listOf(dialog), LB_DELETESTRING, position, 0);
    if (!insertDataMenuRow(listOf(dialog), sheet, position))
        return false;
    selectRow(dialog, sheet, position);
    return true;
}

// The new entry goes below the selected one: with row 2 selected it becomes entry 3. With nothing
// selected LB_GETCURSEL gives -1, so it becomes entry 0.
void addNamedEntry(HWND dialog, Sheet* sheet, int kind, int index)
{
    int position = selection(dialog) + 1;
    if (addDataMenuEntry(listOf(dialog), sheet, position, kind, index))
        selectRow(dialog, sheet, position);
    else
        updateButtons(dialog, sheet);
}

void deleteEntry(HWND dialog, Sheet* sheet)
{
    int s = selection(dialog);
    if (s < 0 || s >= sheet->menuPositionCount)
        return;
    // Kind and index are copied now, because removing the entry moves the next one into slot s.
    int kind = entryKind(sheet, s);
    int index = entryIndex(sheet, s);
    if (kind == DATAMENU_LIST || kind == DATAMENU_DIALOG) {
        if (entryWindow(sheet, s)) {
            showMessage("%s", kind == DATAMENU_LIST ? "Can't delete open list." : "Can't delete open dialog");
            return;
        }
        if (showMessageId(MB_YESNOCANCEL | MB_ICONQUESTION, IDS_REALLY_DELETE, entryName(sheet, s)) != IDYES)
            return;
        // Both steps are needed to keep indexes and arrays in line. When dialog 1 of three is
        // deleted, this call turns the entry for dialog 2 into one for dialog 1, and
        // deleteSheetDialog then moves dialog 2 into slot 1.
        removeDataMenuEntry(listOf(dialog), sheet, s);
        if (kind == DATAMENU_LIST)
            deleteSheetList(sheet, index);
        else
            deleteSheetDialog(sheet, index);
    } else if (kind == DATAMENU_SEPARATOR) {
        removeDataMenuEntry(listOf(dialog), sheet, s);
    } else {
        showMessage("%s", "Bad case in editDataMenu");
        return;
    }
    markSheetModified(sheet, 1);
    int rows = sheet->menuPositionCount;
    // The selection stays at the same place, or steps back when the last row went: deleting row 2
    // of three selects row 1. When no row is left this passes -1, which clears the selection.
    selectRow(dialog, sheet, s < rows ? s : rows - 1);
}

// The separator goes below the selected entry, and the selection stays on that entry. Nothing
// happens without a selection.
void addSeparator(HWND dialog, Sheet* sheet)
{
    int s = selection(dialog);
    if (s < 0)
        return;
    if (separatorCount(sheet) >= kMaxDataMenuSeparators) {
        showMessage("%s", "Can't add separator");
        return;
    }
    if (addDataMenuEntry(listOf(dialog), sheet, s + 1, DATAMENU_SEPARATOR, 0))
        markSheetModified(sheet, 1);
    selectRow(dialog, sheet, s);
}

// Swaps the selected entry with its neighbour; step is -1 for up and 1 for down. A move past
// either end does nothing.
void moveEntry(HWND dialog, Sheet* sheet, int step)
{
    int s = selection(dialog);
    int other = s + step;
    if (s < 0 || other < 0 || other >= sheet->menuPositionCount)
        return;
    for (int k = 0; k < 2; k++) {
        short held = sheet->menuPositions[s][k];
        sheet->menuPositions[s][k] = sheet->menuPositions[other][k];
        sheet->menuPositions[other][k] = held;
    }
    HWND list = listOf(dialog);
    // insertDataMenuRow takes the text from the sheet, so the entries must be swapped before the
    // rows are replaced. Moving A down in A, B makes the sheet B, A; replacing row 0 shows B, B,
    // and replacing row 1 then shows B, A.
    SendMessageA(list, LB_DELETESTRING, s, 0);
    insertDataMenuRow(list, sheet, s);
    SendMessageA(list, LB_DELETESTRING, other, 0);
    insertDataMenuRow(list, sheet, other);
    markSheetModified(sheet, 1);
    selectRow(dialog, sheet, other);
}

void editEntry(HWND dialog, Sheet* sheet)
{
    int s = selection(dialog);
    if (s < 0 || s >= sheet->menuPositionCount)
        return;
    int kind = entryKind(sheet, s);
    // A separator can get past this test when the sheet has dialogs; the last branch below returns
    // for it.
    if (!validEntry(sheet, s, kind))
        return;
    if (kind == DATAMENU_LIST)
        editListInfo(dialog, sheet, &sheet->lists[entryIndex(sheet, s)]);
    else if (kind == DATAMENU_DIALOG)
        editDialogInfo(dialog, sheet, &sheet->dialogs[entryIndex(sheet, s)]);
    else
        return;
    if (!refreshRow(dialog, sheet, s))
        EndDialog(dialog, IDCANCEL);
}

void command(HWND dialog, Sheet* sheet, int id, int code)
{
    switch (id) {
    case IDOK:
    case IDCANCEL:
        // OK and Cancel do the same, because the sheet already holds every change and its window
        // menu has to follow in both cases.
        rebuildWindowMenu(sheet, installedSheetMenu());
        EndDialog(dialog, kDataMenuCommandDone);
        break;
    case IDC_HELP_BUTTON: callWinHelp(dialog, appState.mainHelpFile.c_str(), HELP_CONTEXT, HELP_DATA_MENU); break;
    case IDC_DATAMENU_LIST:
        if (code == LBN_SELCHANGE)
            updateButtons(dialog, sheet);
        else if (code == LBN_DBLCLK)
            editEntry(dialog, sheet);
        break;
    case IDC_DATAMENU_NEW_DIALOG:
        // The limit is tested before the user is asked to describe anything. A negative index
        // means that nothing was created, so no entry is added.
        if (sheet->dialogCount < maxSheetDialogs) {
            int index = newSheetDialog(dialog, sheet);
            if (index >= 0)
                addNamedEntry(dialog, sheet, DATAMENU_DIALOG, index);
        }
        break;
    case IDC_DATAMENU_NEW_LIST:
        if (sheet->listCount < maxSheetLists) {
            int index = newSheetList(dialog, sheet);
            if (index >= 0)
                addNamedEntry(dialog, sheet, DATAMENU_LIST, index);
        }
        break;
    case IDC_DATAMENU_DELETE: deleteEntry(dialog, sheet); break;
    case IDC_DATAMENU_SEPARATOR: addSeparator(dialog, sheet); break;
    case IDC_DATAMENU_UP: moveEntry(dialog, sheet, -1); break;
    case IDC_DATAMENU_DOWN: moveEntry(dialog, sheet, 1); break;
    case IDC_DATAMENU_EDIT: editEntry(dialog, sheet); break;
    default: break;
    }
}

INT_PTR CALLBACK editDataMenuDlg(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam)
{
    DataMenuData* data = dataOf(dialog);
    switch (msg) {
    case WM_INITDIALOG: return initDialog(dialog, (DataMenuData*)lParam);
    case WM_COMMAND:
        if (data) {
            command(dialog, data->sheet, LOWORD(wParam), HIWORD(wParam));
            return TRUE;
        }
        break;
    default: break;
    }
    return defaultDlgProc(dialog, msg, wParam, lParam);
}

}   // namespace

bool insertDataMenuRow(HWND listBox, Sheet* sheet, int position)
{
    LRESULT row = SendMessageA(listBox, LB_INSERTSTRING, position, (LPARAM)entryName(sheet, position));
    if (row == LB_ERR || row == LB_ERRSPACE) {
        showMessage("%s", "Can't add string to data menu");
        return false;
    }
    // The kind goes into the upper bits and the index into the lower 16: dialog 3 is kind 2, so it
    // gives 2 * 65536 + 3 = 131075. A negative index would overwrite the kind with its sign bits.
    SendMessageA(listBox, LB_SETITEMDATA, row,
                 ((LPARAM)entryKind(sheet, position) << 16) | entryIndex(sheet, position));
    return true;
}

bool addDataMenuEntry(HWND listBox, Sheet* sheet, int position, int kind, int index)
{
    int count = sheet->menuPositionCount;
    if (count >= maxMenuPositions) {
        showMessage("%s", "Too many items in data menu");
        return false;
    }
    // A position outside the menu means the end.
    if (position < 0 || position > count)
        position = count;
    // Works from the end down so that no entry is overwritten before it has been copied. With four
    // entries and position 1, entry 3 goes to 4, 2 to 3 and 1 to 2, which frees slot 1.
    for (int i = count; i > position; i--) {
        sheet->menuPositions[i][0] = sheet->menuPositions[i - 1][0];
        sheet->menuPositions[i][1] = sheet->menuPositions[i - 1][1];
    }
    sheet->menuPositions[position][0] = (short)kind;
    sheet->menuPositions[position][1] = (short)index;
    sheet->menuPositionCount++;
    // The row's text is read back from the sheet, so the entry has to be stored before this call.
    return insertDataMenuRow(listBox, sheet, position);
}

void removeDataMenuEntry(HWND listBox, Sheet* sheet, int position)
{
    if (position < 0 || position >= sheet->menuPositionCount)
        return;
    // Both are needed after the shift below has overwritten the slot.
    int kind = entryKind(sheet, position);
    int index = entryIndex(sheet, position);
    sheet->menuPositionCount--;
    for (int i = position; i < sheet->menuPositionCount; i++) {
        sheet->menuPositions[i][0] = sheet->menuPositions[i + 1][0];
        sheet->menuPositions[i][1] = sheet->menuPositions[i + 1][1];
    }
    // Only entries of the removed kind change. Removing list 1 turns list 2 into list 1, while
    // dialog 2 keeps its number. This relies on the caller deleting the list or dialog itself as
    // well.
    if (kind == DATAMENU_LIST || kind == DATAMENU_DIALOG)
        for (int i = 0; i < sheet->menuPositionCount; i++)
            if (sheet->menuPositions[i][0] == kind && sheet->menuPositions[i][1] > index)
                sheet->menuPositions[i][1]--;
    // With a null list box only the sheet's menu changes.
    if (listBox)
        SendMessageA(listBox, LB_DELETESTRING, position, 0);
}

// The new dialog is built in the first slot past the count, and the count goes up only once the
// user has accepted it. Until then, code that walks the dialogs by dialogCount doesn't see it.
int newSheetDialog(HWND owner, Sheet* sheet)
{
    if (sheet->dialogCount >= maxSheetDialogs) {
        showMessage("%s", "Too many dialogs");
        return -1;
    }
    int n = sheet->dialogCount;
    SheetDialog* dialog = &sheet->dialogs[n];
    *dialog = SheetDialog{};
    dialog->sheet = sheet;
    copyBounded(dialog->title, "Untitled Dialog", sizeof dialog->title);
    if (n > 0) {
        memcpy(dialog->font.face, sheet->dialogs[0].font.face, sizeof dialog->font.face);
        dialog->font.size = sheet->dialogs[0].font.size;
    }
    dialog->x = -1;
    dialog->y = -1;
    dialog->width = 250;
    dialog->height = 100;
    if (runChangeDlgInfo(owner, sheet, dialog) & DLGINFO_CANCELLED) {
        // The slot is cleared after its contents are freed, so it keeps no pointers to freed
        // memory for the next use.
        freeSheetDialogContents(sheet, dialog);
        *dialog = SheetDialog{};
        return -1;
    }
    dialog->flags |= DIALOG_IN_USE;
    sheet->dialogCount++;
    markSheetModified(sheet, 1);
    return n;
}

// The menu entries are not touched here; removeDataMenuEntry renumbers those. An invalid index or
// a null sheet does nothing.
void deleteSheetDialog(Sheet* sheet, int n)
{
    if (!sheet || n < 0 || n >= sheet->dialogCount)
        return;
    freeSheetDialogContents(sheet, &sheet->dialogs[n]);
    sheet->dialogCount--;
    for (int i = n; i < sheet->dialogCount; i++) {
        SheetDialog* from = &sheet->dialogs[i + 1];
        // The plain copy hands over everything the dialog owns, which is right because the target
        // slot was freed or has itself moved down already. The references back to the dialog still
        // mean the old slot, so the window data, the index kept with an open window and each
        // item's dialog pointer are set anew.
        SheetDialog* moved = &sheet->dialogs[i];
        *moved = *from;
        moveDlgWindowData(from, moved);
        if (moved->window)
            setWindowIndex(moved->window, i);
        for (DlgItem* item = moved->items; item; item = item->next)
            item->dialog = moved;
    }
    // The last slot still holds the pointers that were copied down, or those just freed. It is
    // reset without freeing, since a second free would destroy the contents of the dialog that
    // moved.
    sheet->dialogs[sheet->dialogCount] = SheetDialog{};
}

void editDataMenu(HWND owner, Sheet* sheet)
{
    DataMenuData data{sheet};
    runModalDialog(owner, "editDataMenu", editDataMenuDlg, (LPARAM)&data);
}
