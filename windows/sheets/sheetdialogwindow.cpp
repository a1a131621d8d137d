/*
 * Runs the windows that show a sheet's dialogs as MDI children: it opens them, paints them, takes
 * notifications from their controls and carries out commands. openDlgWindow hands a dialog record
 * to dlgWndProc, which builds the controls on WM_CREATE and passes later messages to
 * sheetDlgWndProc. A control's notification is matched to its DlgItem, the value is committed, and
 * the item's script is usually requested through the throttle and run when kMsgRunDlgItemScript
 * comes back. Commands go to the focused edit field first; others commit that field before acting
 * on the sheet. The dialog record outlives its window, which holds the focused control and saved
 * selections.
 */
#include "windows/sheets/sheetdialogwindow.h"

#include "windows/frame/helpdispatch.h"

#include <algorithm>
#include <cstdio>
#include <optional>
#include <string>

#include "items/itemlistbox.h"
#include "lang/symtab.h"
#include "lang/valuetext.h"
#include "model/gamesystem.h"
#include "model/item.h"
#include "model/keywords.h"
#include "model/skinpicture.h"
#include "model/undostack.h"
#include "resources/resource.h"
#include "script/scriptrun.h"
#include "services/appmessages.h"
#include "services/appstate.h"
#include "services/controls.h"
#include "services/help.h"
#include "services/messages.h"
#include "services/numformat.h"
#include "windows/editors/dialogeditor.h"
#include "windows/editors/dialoginfo.h"
#include "windows/frame/commandtable.h"
#include "windows/frame/frame.h"
#include "windows/frame/recentfiles.h"
#include "windows/frame/shortcutpane.h"
#include "windows/frame/statusbar.h"
#include "windows/frame/throttle.h"
#include "windows/frame/tipswindow.h"
#include "windows/frame/windowmenu.h"
#include "windows/lists/listcommands.h"
#include "windows/lists/listdragdrop.h"
#include "windows/lists/listformat.h"
#include "windows/lists/listwindow.h"
#include "windows/selectitem/selectitemcommand.h"
#include "windows/sheets/charsheetwindow.h"
#include "windows/sheets/dialogfieldvalues.h"
#include "windows/sheets/sheetcommands.h"
#include "windows/sheets/sheetdialogcontrols.h"
#include "windows/sheets/undo.h"

namespace {

// Accepts null, so the result of a lookup by window can be passed straight in.
bool isEditKind(const DlgItem* item) { return item && (item->kind == KW_edittext || item->kind == KW_editvar); }

// Whether the throttle waits on the window or one of its children.
bool throttleWaitsOn(HWND window)
{
    // WM_DESTROY asks this to learn whether a throttled message is still on its way to a window
    // that is about to go.
    HWND target = throttleState.lastTarget;
    return throttleState.pending && target && (target == window || IsChild(window, target));
}

// A multi-line edit field gets its saved selection back; any other all its text.
void restoreEditSelection(DlgItem* item)
{
    if (!isEditKind(item) || !item->window)
        return;
    // The saved range is the one EN_KILLFOCUS stored in the item's window data. In the other case
    // 0 and -1 select the whole text, so typing replaces the old value.
    DlgItemWindowData* data = dlgItemWindowData(item);
    if ((item->flags & DLGITEM_MULTILINE) && data)
        SendMessageA(item->window, EM_SETSEL, data->selStart, data->selEnd);
    else
        SendMessageA(item->window, EM_SETSEL, 0, -1);
}

void setFocusedControl(SheetDialog* dialog, HWND control)
{
    if (DlgWindowData* data = dlgWindowData(dialog))
        data->focusedControl = control;
}

void makeCurrentAccelerators(HACCEL table)
{
    // A null table leaves the accelerators in use as they were.
    if (table)
        appState.currentAccelerators = table;
}

// Text colour by the field's font record; the dialog's colour for none.
void applyTextColor(HDC dc, SheetDialog* dialog, DlgItem* item)
{
    if (!item) {
        // A colour of 0 counts as none set, so the system's window text colour takes its place.
        SetTextColor(dc, dialog->font.color ? dialog->font.color : GetSysColor(COLOR_WINDOWTEXT));
        return;
    }
    DlgItemWindowData* data = dlgItemWindowData(item);
    int index = data ? data->fontIndex : 0;
    // Index 0 means the field has no font record of its own. If the dialog has no colour either,
    // the device context keeps the colour it came with.
    if (index <= 0) {
        if (dialog->font.color)
            SetTextColor(dc, dialog->font.color);
        return;
    }
    SetTextColor(dc, dlgFontColor(dialog, index));
}

HBRUSH dialogBackgroundBrush(SheetDialog* dialog, HDC dc)
{
    // Both the flag and the brush are needed. The background colour set here fills the cells
    // behind the text, so it has to match the returned brush or the text would stand in a box of
    // another colour.
    if ((dialog->flags & DIALOG_HAS_BGCOLOR) && dialog->background) {
        SetBkColor(dc, dialog->bgColor);
        return (HBRUSH)dialog->background;
    }
    SetBkColor(dc, GetSysColor(COLOR_BTNFACE));
    return GetSysColorBrush(COLOR_BTNFACE);
}

// The background of edit and list controls.
HBRUSH fieldBackgroundBrush(SheetDialog* dialog, DlgItem* item, HDC dc)
{
    bool transparent = item && (item->flags & DLGITEM_TRANSPARENT);
    // The order decides the colour: a transparent field takes the dialog's background first, then
    // a field's own colour counts, and last a system colour.
    if (transparent && (dialog->flags & DIALOG_HAS_BGCOLOR) && dialog->background) {
        SetBkColor(dc, dialog->bgColor);
        return (HBRUSH)dialog->background;
    }
    if (item && (item->flags & DLGITEM_HAS_BGCOLOR)) {
        DlgItemWindowData* data = dlgItemWindowData(item);
        if (data) {
            // The brush is made at the first paint and kept in the item's window data. The system
            // does not free a brush returned for a colour message, so making one for each paint
            // would use up GDI objects.
            if (!data->brush)
                data->brush = CreateSolidBrush(item->bgColor);
            SetBkColor(dc, item->bgColor);
            return data->brush;
        }
    }
    // Reached too when a field has a colour but no window data to keep its brush in. A transparent
    // field falls back to the button face, the same colour dialogBackgroundBrush uses for a dialog
    // without a background.
    int color = transparent ? COLOR_BTNFACE : COLOR_WINDOW;
    SetBkColor(dc, GetSysColor(color));
    return GetSysColorBrush(color);
}

void eraseDialogBackground(SheetDialog* dialog, HWND window, HDC dc)
{
    RECT client;
    GetClientRect(window, &client);
    // The dialog's own background wins over the brush from the preferences, and the button face is
    // left for when neither exists. The skin picture is drawn last because the fill would cover
    // it.
    HBRUSH brush = GetSysColorBrush(COLOR_BTNFACE);
    if ((dialog->flags & DIALOG_HAS_BGCOLOR) && dialog->background)
        brush = (HBRUSH)dialog->background;
    else if (appPreferences.setDlgBGColor && appState.dialogBrush)
        brush = appState.dialogBrush;
    FillRect(dc, &client, brush);
    drawSkinPicture(dc, dialog->skinPicture, client.right, client.bottom, dialog->flags);
}

// Buttons and static items do not count. activateDialogWindow makes the window the current
// modeless dialog only if this finds a field.
bool dialogHasInputField(const SheetDialog* dialog)
{
    for (DlgItem* item = dialog->items; item; item = item->next)
        if (item->kind == KW_list || item->kind == KW_checkbox || isEditKind(item) || item->kind == KW_combobox)
            return true;
    return false;
}

constexpr int kSheetDialogHelpContext = 108;

// The tip of a sheet's dialogs names its lists: "A", "A and B", "A, B and C".
void showListNamesTip(Sheet* sheet)
{
    // A sheet without lists, or a tip text that cannot be loaded, gets the general sheet tip
    // instead.
    std::optional<std::string> format = sheet->listCount > 0 ? loadTipText(IDT_TIP_SHEET_DIALOG) : std::nullopt;
    if (!format) {
        setTipContext(IDT_TIP_SHEET_INFO, kSheetDialogHelpContext);
    } else {
        std::string names;
        for (int i = 0; i < sheet->listCount && i < maxSheetLists; i++) {
            // The separator goes before each name but the first. With three lists, i = 1 adds ", "
            // and i = 2, the last, adds " and ", which gives "A, B and C"; with two lists i = 1 is
            // already the last.
            if (i > 0)
                names += i == sheet->listCount - 1 ? " and " : ", ";
            names += sheet->lists[i].name;
        }
        if (names.size() > 511)
            names.resize(511);
        std::string text;
        // The names replace the first "%s" by cutting the string, not by printf, so other percent
        // signs in the text or in a list's name stay as they are. A text without "%s" is shown
        // unchanged.
        size_t at = format->find("%s");
        text = at == std::string::npos ? *format : format->substr(0, at) + names + format->substr(at + 2);
        setTipText(text.c_str(), kSheetDialogHelpContext);
    }
    showStatusHelp(IDS_DIALOG_MENU_HELP);
}

// Activation outside edit mode: the modeless window and accelerators follow the window.
void activateDialogWindow(HWND window, SheetDialog* dialog, HWND activating)
{
    if (activating == window) {
        // A dialog without input fields clears the modeless window, so one left over from another
        // window does not stay current.
        appState.currentModelessDialog = dialogHasInputField(dialog) ? window : nullptr;
        makeCurrentAccelerators(frameResources.frameAccel);
        installSheetMenu(dialog->sheet);
        showListNamesTip(dialog->sheet);
        showDialogShortcuts(dialog->sheet, dialog);
    } else {
        // Cleared only while it still names this window, as another window may have taken the
        // place already.
        if (appState.currentModelessDialog == window)
            appState.currentModelessDialog = nullptr;
        restoreFrameMenu(activating);
        appState.gameSystemAccelerators = nullptr;
        makeCurrentAccelerators(frameResources.frameAccel);
        resetStatusContext();
        // A next window that belongs to a sheet keeps the shortcut pane as it is; the main
        // shortcuts come back when the activation goes to no window or to one without a sheet.
        if (!activating || !getWindowSheet(activating))
            showMainShortcuts();
    }
}

// The button's variable counts its clicks.
void countButtonClick(Sheet* sheet, DlgItem* item)
{
    // A button without a variable is not counted. Otherwise the stored value is read as an integer
    // and written back one higher, so 4 becomes 5.
    if (!item->variable || !sheet)
        return;
    ExprValue value{};
    getVariableValue(item->variable, &value);
    ExprValue next = makeIntegerValue(valueToInt(value) + 1);
    setVariableValue(sheet->symbols, item->variable, next);
}

// A row of a list field: the item's name in the field's font, highlighted when selected.
// What has been typed into the focused list field for its type-ahead search.
char fieldTypeAhead[16];

// A list field's row, painted as a list window paints its rows, in the field's font.
void drawListFieldRow(Sheet* sheet, SheetDialog* dialog, DlgItem* field, const DRAWITEMSTRUCT* draw)
{
    // The device context belongs to the list box, so the font it had is selected again after
    // drawing. Without window data the font of index 0 is used.
    DlgItemWindowData* data = dlgItemWindowData(field);
    HFONT font = dlgFontForIndex(dialog, data ? data->fontIndex : 0);
    HGDIOBJ old = font ? SelectObject(draw->hDC, font) : nullptr;
    drawListItem(draw, sheet->gameSystem, false, true, field->list ? field->list->maxItems : 0);
    if (old)
        SelectObject(draw->hDC, old);
}

// Finds the item behind the control and acts by the item's kind, since the same code number means
// different things for different control classes. Notifications from controls that match no item
// are dropped. The result is 0 in each case.
LRESULT controlNotification(HWND window, Sheet* sheet, SheetDialog* dialog, WPARAM wParam, LPARAM lParam)
{
    HWND control = (HWND)lParam;
    DlgItem* item = findDlgItemByWindow(dialog, control);
    if (!item)
        return 0;
    UINT code = HIWORD(wParam);
    switch (item->kind) {
    case KW_button:
        setFocusedControl(dialog, control);
        postThrottled(window, kMsgRunDlgItemScript, 0, (LPARAM)item);
        countButtonClick(sheet, item);
        break;
    case KW_edittext:
    case KW_editvar:
        if (code == EN_SETFOCUS) {
            noteEditFieldFocus(control);
            // The selection is restored before the edit accelerators take over, and
            // setFocusedField records the field that clearFocusedField drops again when the focus
            // leaves.
            restoreEditSelection(item);
            setFocusedControl(dialog, control);
            makeCurrentAccelerators(frameResources.editAccel);
            setFocusedField(item);
        } else if (code == EN_KILLFOCUS) {
            // The selection is saved even when the focus goes to another program, so a multi-line
            // field gets it back on return.
            if (DlgItemWindowData* data = dlgItemWindowData(item))
                SendMessageA(control, EM_GETSEL, (WPARAM)&data->selStart, (LPARAM)&data->selEnd);
            // Focus moving to another program commits nothing: the value is taken once
            // the focus moves inside this one.
            if (appState.applicationActive) {
                int rejected = 0;
                bool changed = false;
                commitEditValue(sheet, item, control, &rejected, &changed);
                // A script is requested only for a value that really changed and was accepted. An
                // item without a script may be passed too, as runDlgItemScript returns at once for
                // it.
                if (changed && !rejected)
                    postThrottled(window, kMsgRunDlgItemScript, 0, (LPARAM)item);
                clearFocusedField();
            }
        } else if (code == EN_CHANGE) {
            // Marks typing that has not been committed. typingUndoable reads this mark to choose
            // between the edit control's own undo and the sheet's.
            setFieldValueChanged(item, true);
        }
        break;
    case KW_combobox:
        if (code == CBN_SETFOCUS) {
            makeCurrentAccelerators(frameResources.frameAccel);
            setFocusedControl(dialog, control);
        } else if (code == CBN_SELCHANGE) {
            int entry = (int)SendMessageA(control, CB_GETCURSEL, 0, 0);
            // CB_GETCURSEL gives -1 when no entry is selected, and that must not be taken as an
            // index.
            if (entry >= 0)
                selectComboIndex(sheet, item, entry);
            markSheetModified(sheet, 1);
            if (item->script && *item->script)
                postThrottled(window, kMsgRunDlgItemScript, 0, (LPARAM)item);
        }
        break;
    case KW_checkbox:
        if (code == BN_CLICKED) {
            setFocusedControl(dialog, control);
            checkboxClicked(sheet, item);
            if (item->script && *item->script)
                postThrottled(window, kMsgRunDlgItemScript, 0, (LPARAM)item);
        }
        break;
    case KW_list:
        if (code == LBN_SETFOCUS) {
            int caret = (int)SendMessageA(control, LB_GETCARETINDEX, 0, 0);
            // A caret beyond the first row stays where it is and the list is just repainted to
            // show the focus. With the caret on row 0, or with none, the first row becomes
            // current.
            if (caret > 0)
                InvalidateRect(control, nullptr, FALSE);
            else
                setListCurrent(control, 0);
            makeCurrentAccelerators(frameResources.frameAccel);
            // Entering an empty list from another field offers items for it; the focus a
            // new window gives its first field comes from no other.
            HWND previous = dlgFocusedControl(dialog);
            if (previous && previous != control && item->list && !item->list->items &&
                SendMessageA(control, LB_GETCOUNT, 0, 0) == 0)
                PostMessageA(window, WM_COMMAND, IDM_SELECT_ITEM, 0);
            setFocusedControl(dialog, control);
        } else if (code == LBN_DBLCLK && item->list) {
            listProcCommand(window, IDM_OPEN_CLOSE_SUBLIST, sheet, item->list, control);
        } else if (code == LBN_KILLFOCUS) {
            InvalidateRect(control, nullptr, FALSE);
        }
        break;
    default: break;
    }
    return 0;
}

// The edit or edit-variable field whose control has the keyboard focus, or null.
DlgItem* focusedEditField(HWND window)
{
    SheetDialog* dialog = nullptr;
    getWindowDialog(window, &dialog);
    // findDlgItemByWindow can also match by control id alone, so the item's own window is compared
    // with the focus before the item is trusted to be the focused one.
    HWND focus = GetFocus();
    DlgItem* item = findDlgItemByWindow(dialog, focus);
    return item && item->window == focus && isEditKind(item) ? item : nullptr;
}

bool editFieldFocused(HWND window) { return focusedEditField(window) != nullptr; }

bool typingUndoable(HWND window)
{
    DlgItem* field = focusedEditField(window);
    return field && fieldValueChanged(field);
}

bool editSelectionNotEmpty(HWND window)
{
    // Without a focused field both ends stay 0, which reads as an empty selection.
    DlgItem* field = focusedEditField(window);
    DWORD start = 0, end = 0;
    if (field)
        SendMessageA(field->window, EM_GETSEL, (WPARAM)&start, (LPARAM)&end);
    return start != end;
}

bool textToPaste(HWND window) { return editFieldFocused(window) && IsClipboardFormatAvailable(CF_TEXT); }

void sendToEditField(HWND window, UINT msg)
{
    if (DlgItem* field = focusedEditField(window))
        SendMessageA(field->window, msg, 0, 0);
}

DlgItem* focusedEditVariable(HWND window)
{
    // A plain edit text field does not qualify. Reset, Add 1 and Subtract 1 therefore apply to
    // edit-variable fields alone.
    DlgItem* field = focusedEditField(window);
    return field && field->kind == KW_editvar ? field : nullptr;
}

bool editVariableFocused(HWND window) { return focusedEditVariable(window) != nullptr; }
// Enables Reset All Fields whatever has the focus, because that command walks the dialog's items
// and needs no focused field.
bool always(HWND) { return true; }

bool undoEnabled(HWND window) { return typingUndoable(window) || canUndo(getWindowSheet(window)); }

// Typing not yet committed is the field's own to undo; otherwise the sheet's last change.
void undoCommand(HWND window)
{
    if (typingUndoable(window))
        sendToEditField(window, EM_UNDO);
    else
        undoLastChange(getWindowSheet(window));
}

// Pushes a field's undo action unless the change was refused; the caller's action is
// gone either way.
bool keepFieldUndo(Sheet* sheet, HWND window, UndoAction* undo, int kind, bool refused, int wasModified)
{
    // Once pushed, the action belongs to the undo stack and the caller must not touch it again. If
    // the change was refused or the push fails, it is discarded and freed here.
    if (!refused && pushUndo(sheet, kind, window, undo, wasModified))
        return true;
    undo->discard();
    delete undo;
    return false;
}

bool differsFromDefault(const DlgItem* field)
{
    // The comparison ignores case, so a value "human" counts as equal to a default "Human" and is
    // not reset. A missing value compares as empty text, and a field without a default never
    // differs.
    return field->defaultValue && lstrcmpiA(field->defaultValue, field->value ? field->value : "") != 0;
}

void resetField(HWND window)
{
    Sheet* sheet = getWindowSheet(window);
    DlgItem* field = focusedEditVariable(window);
    if (!sheet || !field || !differsFromDefault(field))
        return;
    // The undo action and the sheet's changed state are taken before the reset, while the field
    // still holds its old value. Taken afterwards, they would describe the state that undo is
    // meant to leave.
    auto* undo = new DlgItemTextUndo(sheet, field);
    int wasModified = (sheet->flags & SHEET_CHANGED) ? 1 : 0;
    int rejected = 0;
    resetDlgItem(sheet, field, field->window, &rejected);
    restoreEditSelection(field);
    keepFieldUndo(sheet, window, undo, UNDO_FIELD_VALUE, rejected != 0, wasModified);
    if (!rejected)
        postThrottled(window, kMsgRunDlgItemScript, 0, (LPARAM)field);
}

void commitFocusedEdit(HWND window, Sheet* sheet, SheetDialog* dialog);

void resetAllFields(HWND window)
{
    SheetDialog* dialog = nullptr;
    Sheet* sheet = getWindowDialog(window, &dialog);
    if (!sheet || !dialog)
        return;
    // Typed text is committed first, so the comparison with the defaults below sees what the user
    // typed and not the older stored value.
    commitFocusedEdit(window, sheet, dialog);
    int wasModified = (sheet->flags & SHEET_CHANGED) ? 1 : 0;
    // The single resets are collected in one group, so one Undo brings back the whole set.
    auto* group = new UndoGroup;
    for (DlgItem* item = dialog->items; item; item = item->next) {
        if (item->kind != KW_editvar || !differsFromDefault(item))
            continue;
        auto* undo = new DlgItemTextUndo(sheet, item);
        int rejected = 0;
        resetDlgItem(sheet, item, item->window, &rejected);
        // A refused reset frees its own undo action and the loop goes on, so one field cannot stop
        // the others.
        if (rejected) {
            undo->discard();
            delete undo;
            continue;
        }
        group->add(undo);
        postThrottled(window, kMsgRunDlgItemScript, 0, (LPARAM)item);
    }
    // The group is freed here if no field was reset or the undo stack did not take it; otherwise
    // the stack owns it.
    if (group->count() == 0 || !pushUndo(sheet, UNDO_FIELD_GROUP, window, group, wasModified))
        delete group;
    restoreEditSelection(focusedEditField(window));
}

// Add 1 and Subtract 1 (five times that with Shift) on the typed value.
void stepFieldValue(HWND window, int step)
{
    Sheet* sheet = getWindowSheet(window);
    DlgItem* field = focusedEditVariable(window);
    if (!sheet || !field)
        return;
    char typed[128] = "";
    GetWindowTextA(field->window, typed, sizeof typed);
    std::string value;
    // The step starts from the text now in the control, committed or not. Text that gives no value
    // for this field ends the command with nothing changed.
    if (!extractDlgValue(sheet, field, typed, value))
        return;
    // A negative key state means Shift is down. With "3" typed, Subtract 1 with Shift makes the
    // step -5 and the new value -2.
    if (GetKeyState(VK_SHIFT) < 0)
        step *= 5;
    char number[kNumberTextSize];
    formatNumber(number, parseFractionNumber(value.c_str()) + step);
    // As in resetField, the old value and the changed state are recorded before the new number is
    // set.
    auto* undo = new DlgItemTextUndo(sheet, field);
    int wasModified = (sheet->flags & SHEET_CHANGED) ? 1 : 0;
    int rejected = 0;
    int taken = setDlgItemValue(sheet, field, number, true, false, &rejected);
    keepFieldUndo(sheet, window, undo, UNDO_FIELD_VALUE, !taken || rejected, wasModified);
    SendMessageA(field->window, EM_SETSEL, 0, -1);
    if (!rejected) {
        postThrottled(window, kMsgRunDlgItemScript, 0, (LPARAM)field);
        setSheetModified(sheet, 1, UNDO_FIELD_VALUE);
    }
}

void addOne(HWND window) { stepFieldValue(window, 1); }
void subtractOne(HWND window) { stepFieldValue(window, -1); }
void cutEditText(HWND window) { sendToEditField(window, WM_CUT); }
void copyEditText(HWND window) { sendToEditField(window, WM_COPY); }
void pasteEditText(HWND window) { sendToEditField(window, WM_PASTE); }

// Clears the selection, or without one deletes the character after the caret as the
// Delete key does.
void clearEditText(HWND window)
{
    DlgItem* field = focusedEditField(window);
    if (!field)
        return;
    // WM_CLEAR does nothing without a selection, so a press of the Delete key is imitated. The
    // lParam of the key-up has its top two bits set, which mark a key that was down and is now
    // released.
    if (editSelectionNotEmpty(window)) {
        SendMessageA(field->window, WM_CLEAR, 0, 0);
    } else {
        SendMessageA(field->window, WM_KEYDOWN, VK_DELETE, 0);
        SendMessageA(field->window, WM_KEYUP, VK_DELETE, 0xC0000000);
    }
}

// The Edit commands that the focused edit field carries out itself.
const Command fieldEditCommands[] = {
    {IDM_UNDO, undoCommand, undoEnabled, nullptr},
    {IDM_CUT, cutEditText, editSelectionNotEmpty, nullptr},
    {IDM_COPY, copyEditText, editSelectionNotEmpty, nullptr},
    {IDM_PASTE, pasteEditText, textToPaste, nullptr},
    {IDM_CLEAR, clearEditText, editFieldFocused, nullptr},
    {IDM_RESET_FIELD, resetField, editVariableFocused, nullptr},
    {IDM_RESET_ALL_FIELDS, resetAllFields, always, nullptr},
    {IDM_ADD_ONE, addOne, editVariableFocused, nullptr},
    {IDM_SUBTRACT_ONE, subtractOne, editVariableFocused, nullptr},
};

// Help on the dialog from the sheet's help file.
void dialogHelpCommand(HWND window)
{
    SheetDialog* dialog = nullptr;
    Sheet* sheet = getWindowDialog(window, &dialog);
    // The dialog's own help topic is looked up if it has one; an empty or missing topic falls back
    // to the dialog's title.
    findHelpTopic(window, sheet, sheet->help, sheet->gameSystem ? sheet->gameSystem->name : "", "Dialog",
                  dialog->help && *dialog->help ? dialog->help : dialog->title);
}

void dialogInformationCommand(HWND window)
{
    SheetDialog* dialog = nullptr;
    if (Sheet* sheet = getWindowDialog(window, &dialog); sheet && dialog)
        editDialogInfo(window, sheet, dialog);
}

// Dialog Item Properties puts the window into edit mode; the editor takes it out again.
void editModeCommand(HWND window)
{
    SheetDialog* dialog = nullptr;
    if (Sheet* sheet = getWindowDialog(window, &dialog); sheet && dialog && dlgWindowData(dialog))
        setDlgEditMode(window, sheet, dialog, 1, 1, 1);
}

// The commands of the dialog window itself, after the focused edit field has committed.
const Command kDialogWindowCommands[] = {
    {IDM_HELP_GAME_SYSTEM, dialogHelpCommand, nullptr, nullptr},
    {IDM_MODIFY_DIALOG_FIELDS, editModeCommand, nullptr, nullptr},
    {IDM_WINDOW_INFORMATION, dialogInformationCommand, nullptr, nullptr},
};

// What a dialog window offers that is not built yet, beside what every sheet window offers.
const UnavailableCommand kDialogWindowUnavailable[] = {
    {IDM_EDIT_PROPERTIES, "Edit Properties"},
};
// The sheet window's own dialog has no editor yet.
const UnavailableCommand kMainDialogUnavailable[] = {
    {IDM_MODIFY_DIALOG_FIELDS, "Dialog Item Properties"},
    {IDM_EDIT_PROPERTIES, "Edit Properties"},
};

std::span<const UnavailableCommand> unavailableIn(const Sheet* sheet, const SheetDialog* dialog)
{
    // The first dialog of a sheet is the one shown in the sheet window itself, and it has a longer
    // list of unavailable commands. Both lists are static, so the returned span stays valid.
    if (sheet && dialog == &sheet->dialogs[0])
        return kMainDialogUnavailable;
    return kDialogWindowUnavailable;
}

// Commits the typed value of the focused edit field before another command acts on the
// sheet; its script runs at once, as the command may depend on it.
void commitFocusedEdit(HWND window, Sheet* sheet, SheetDialog* dialog)
{
    DlgItem* item = focusedEditField(window);
    // An item that belongs to another dialog is left alone.
    if (!item || item->dialog != dialog)
        return;
    int rejected = 0;
    bool changed = false;
    commitEditValue(sheet, item, item->window, &rejected, &changed);
    // Run directly and not through the throttle, because a posted script would run after the
    // command that may need its result.
    if (changed && !rejected && item->script && *item->script)
        runDlgItemScript(sheet, item);
}

// Enter commits the focused field and selects its text; Escape shows its stored value.
void enterKey(HWND window, Sheet* sheet)
{
    DlgItem* item = focusedEditField(window);
    if (!item)
        return;
    int rejected = 0;
    bool changed = false;
    commitEditValue(sheet, item, item->window, &rejected, &changed);
    SendMessageA(item->window, EM_SETSEL, 0, -1);
    // Unlike commitFocusedEdit, Enter has no command waiting for the result, so the script goes
    // through the throttle.
    if (changed && !rejected)
        postThrottled(window, kMsgRunDlgItemScript, 0, (LPARAM)item);
}

void escapeKey(HWND window, Sheet* sheet)
{
    DlgItem* item = focusedEditField(window);
    // A multi-line field ignores Escape and keeps what has been typed.
    if (!item || (item->flags & DLGITEM_MULTILINE))
        return;
    revertEditText(sheet, item, item->window);
    restoreEditSelection(item);
}

// Tries the handlers in a fixed order: control notifications, Enter and Escape, the focused
// field's edit commands, unavailable commands, the window's own commands, and last the commands
// common to sheet windows. The typed value is committed only after the first four have passed, so
// Undo or Cut still finds the uncommitted text.
LRESULT commandMessage(HWND window, Sheet* sheet, SheetDialog* dialog, WPARAM wParam, LPARAM lParam)
{
    UINT id = LOWORD(wParam);
    // A notification carries the control's handle in lParam, while a menu or accelerator command
    // has 0 there. The id alone would not tell them apart.
    if (id >= (UINT)kDlgItemFirstId && lParam)
        return controlNotification(window, sheet, dialog, wParam, lParam);
    // Dialog keyboard handling turns Enter into IDOK and Escape into IDCANCEL. Neither closes the
    // window here.
    if (id == IDOK) {
        enterKey(window, sheet);
        return 0;
    }
    if (id == IDCANCEL) {
        escapeKey(window, sheet);
        return 0;
    }
    // A focused list field takes the Edit commands as list commands (charsheetProcCommand).
    HWND focus = GetFocus();
    DlgItem* focused = focus ? findDlgItemByWindow(dialog, focus) : nullptr;
    bool listFocused = focused && focused->kind == KW_list;
    if (!listFocused && findCommand(fieldEditCommands, id)) {
        runCommand(fieldEditCommands, window, id);
        return 0;
    }
    // Checked before the commit, so a command that cannot run does not change the sheet by
    // committing the typed value.
    if (reportUnavailableCommand(unavailableIn(sheet, dialog), id))
        return 0;
    commitFocusedEdit(window, sheet, dialog);
    if (findCommand(kDialogWindowCommands, id)) {
        runCommand(kDialogWindowCommands, window, id);
        return 0;
    }
    // What is left gets the original message parameters, including the list commands of a focused
    // list field.
    return charsheetProcCommand(sheet, window, WM_COMMAND, wParam, lParam);
}

// The list commands of the sheet menu, which act only on a focused list field.
const UINT kListFieldCommands[] = {IDM_SELECT_ALL,         IDM_SEARCH,
                                   IDM_SEARCH_AGAIN,       IDM_SORT,
                                   IDM_SELECT_ITEM,        IDM_INSERT_SUBLIST,
                                   IDM_MODIFY_ITEM,        IDM_OPEN_CLOSE_SUBLIST,
                                   IDM_SELECT_FROM_MASTER, IDM_SHOW_REQUIREMENTS,
                                   IDM_LIST_SUMMARY,       IDM_EDIT_PROPERTIES,
                                   IDM_DELETE_ITEM,        IDM_ITEM_NOTES,
                                   IDM_ITEM_INFO,          IDM_MOVE_UP,
                                   IDM_MOVE_DOWN};

// The sheet menu is shared by all of a sheet's windows, so every state another window
// may have set is set again here.
void enableDialogMenu(HWND window, HMENU menu, Sheet* sheet)
{
    // The order of these steps matters, as later ones override earlier ones: the general state
    // first, then the field and window commands, then the list commands greyed, Search enabled
    // again for a list, and the unavailable commands greyed at the end.
    updateSheetMenu(menu, sheet, window);
    updateMenuCommands(menu, fieldEditCommands, window);
    updateMenuCommands(menu, kDialogWindowCommands, window);
    updateRecentFilesMenu(window, menu);
    EnableMenuItem(menu, IDM_HELP_GAME_SYSTEM, MF_BYCOMMAND | (sheet->help[0] ? MF_ENABLED : MF_GRAYED));
    fillListFormatMenu(frameResources.listFormats, 0, nullptr);
    // List fields take only Search from the menu yet; the other list commands stay grey
    // whatever has the focus.
    for (UINT id : kListFieldCommands)
        EnableMenuItem(menu, id, MF_BYCOMMAND | MF_GRAYED);
    SheetDialog* dialog = nullptr;
    DlgItem* field = getWindowDialog(window, &dialog) && dialog ? findDlgItemByWindow(dialog, GetFocus()) : nullptr;
    // The window is compared with the focus once more because the lookup may have matched by
    // control id. Search stays grey for a list without items.
    if (field && field->kind == KW_list && field->list && field->window == GetFocus())
        for (UINT id : {IDM_SEARCH, IDM_SEARCH_AGAIN})
            EnableMenuItem(menu, id, MF_BYCOMMAND | (field->list->items ? MF_ENABLED : MF_GRAYED));
    greyUnavailableCommands(menu, unavailableIn(sheet, dialog));
}

}   // namespace

// For callers that do not know the window: it takes the active MDI child and does nothing if there
// is none or it shows no dialog.
void commitFocusedEdit()
{
    HWND window = activeMdiChild();
    SheetDialog* dialog = nullptr;
    Sheet* sheet = window ? getWindowDialog(window, &dialog) : nullptr;
    if (sheet && dialog)
        commitFocusedEdit(window, sheet, dialog);
}

void activateDlgWindowMenus(HWND window, SheetDialog* dialog, HWND activating)
{
    activateDialogWindow(window, dialog, activating);
}

std::span<const Command> dialogFieldEditCommands() { return fieldEditCommands; }

std::span<const Command> dialogWindowCommands() { return kDialogWindowCommands; }

std::span<const UnavailableCommand> dialogWindowUnavailableCommands() { return kDialogWindowUnavailable; }

std::span<const UnavailableCommand> mainDialogUnavailableCommands() { return kMainDialogUnavailable; }

bool registerDlgWindowClass()
{
    WNDCLASSA wc = {};
    wc.style = CS_HREDRAW | CS_VREDRAW | CS_DBLCLKS;
    wc.lpfnWndProc = dlgWndProc;
    // Extra bytes reserved in each window of this class for sheet window data.
    wc.cbWndExtra = kSheetWindowExtraBytes;
    wc.hInstance = appInstance();
    wc.hIcon = LoadIconA(appInstance(), MAKEINTRESOURCEA(IDI_APP));
    wc.hCursor = LoadCursorA(nullptr, (LPCSTR)IDC_ARROW);
    wc.hbrBackground = (HBRUSH)(COLOR_WINDOW + 1);
    wc.lpszClassName = kDlgClassName;
    // Registration also fails if the class name is already registered in this program, so this is
    // meant to be called once.
    return RegisterClassA(&wc) != 0;
}

HWND dlgFocusedControl(const SheetDialog* dialog)
{
    DlgWindowData* data = dlgWindowData(dialog);
    return data ? data->focusedControl : nullptr;
}

DlgItem* findDlgItemByWindow(SheetDialog* dialog, HWND control)
{
    if (!control || !dialog)
        return nullptr;
    // The pointer stored in the control is only compared with the dialog's items and not followed
    // until it matches one, so a control whose user data holds something else does no harm to the
    // lookup.
    auto* stored = reinterpret_cast<DlgItem*>(GetWindowLongPtrA(control, GWLP_USERDATA));
    for (DlgItem* item = dialog->items; item; item = item->next)
        if (item == stored && item->window == control)
            return item;
    for (DlgItem* item = dialog->items; item; item = item->next)
        if (item->window == control)
            return item;
    // While a control is being created its item may not hold the window yet, so the control id is
    // used: kDlgItemFirstId + 2 means position 2. This match does not prove that the item's window
    // is the control, which is why some callers compare the two.
    int position = GetDlgCtrlID(control) - kDlgItemFirstId;
    return position >= 0 ? dlgItemAtPosition(dialog, position) : nullptr;
}

void runDlgItemScript(Sheet* sheet, DlgItem* item)
{
    // The running flag stops a script from starting itself again, for example when it changes a
    // value that requests the same script. It is set before the run and cleared after it.
    if (!item || (item->flags & DLGITEM_SCRIPTRUNNING) || !item->script || !*item->script)
        return;
    item->flags |= DLGITEM_SCRIPTRUNNING;
    char title[256];
    snprintf(title, sizeof title, "Dialog Item script: %s", item->name ? item->name : "");
    executeScriptText(sheet, nullptr, title, item->script, item->script, 1, nullptr);
    item->flags &= ~DLGITEM_SCRIPTRUNNING;
}

int openDlgWindow(Sheet* sheet, int n)
{
    if (!sheet || n < 0 || n >= sheet->dialogCount)
        return 0;
    SheetDialog* dialog = &sheet->dialogs[n];
    // An open dialog gets no second window: it is restored if minimised and then activated, which
    // counts as success.
    if (dialog->window) {
        if (IsIconic(dialog->window))
            ShowWindow(dialog->window, SW_RESTORE);
        SendMessageA(appState.mdiClient, WM_MDIACTIVATE, (WPARAM)dialog->window, 0);
        return 1;
    }
    if (n == 0) {
        showMessage("Error -- no window for main dialog!");
        return 0;
    }
    // Has to be set before the window is created, as dlgWndProc reads the sheet from the dialog
    // during WM_CREATE.
    dialog->sheet = sheet;
    // A dialog without a usable size gets 200 by 100.
    if (dialog->width < 1 || dialog->height < 1) {
        dialog->width = 200;
        dialog->height = 100;
    }
    int frame = GetSystemMetrics(SM_CXSIZEFRAME);
    MDICREATESTRUCTA mcs = {};
    mcs.szClass = kDlgClassName;
    mcs.szTitle = "";
    mcs.hOwner = appInstance();
    // The stored size is that of the client area, so the frame is added on both sides: a width of
    // 200 with a frame of 4 asks for 208.
    mcs.cx = dialog->width + 2 * frame;
    mcs.cy = dialog->height + frame + GetSystemMetrics(SM_CYCAPTION);
    placeNewWindow(sheet, dialog->x, dialog->y, mcs.cx, mcs.cy, &mcs);
    mcs.style = WS_CHILD | WS_VISIBLE | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX;
    // Carries the dialog to WM_CREATE, where it is found through the create parameters of the MDI
    // structure.
    mcs.lParam = (LPARAM)dialog;
    HWND window = (HWND)SendMessageA(appState.mdiClient, WM_MDICREATE, 0, (LPARAM)&mcs);
    if (window) {
        dialog->flags |= DIALOG_OPEN;
        moveSelectItemWindowAside(window);
    }
    return dialog->window != nullptr;
}

LRESULT CALLBACK dlgWndProc(HWND window, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == WM_CREATE) {
        auto* create = reinterpret_cast<CREATESTRUCTA*>(lParam);
        auto* mdi = reinterpret_cast<MDICREATESTRUCTA*>(create->lpCreateParams);
        auto* dialog = reinterpret_cast<SheetDialog*>(mdi->lParam);
        Sheet* sheet = dialog->sheet;
        // The index comes from the dialog's place in the sheet's array, so the dialog must be an
        // element of that array and not a copy.
        int index = (int)(dialog - sheet->dialogs);
        setWindowSheet(window, sheet);
        setWindowIndex(window, index);
        SIZE size;
        if (!buildDlgWindow(window, sheet, index, &size)) {
            // Returning -1 makes the system destroy the window. The sheet is cleared first, so the
            // WM_DESTROY that follows finds none and does not release the dialog a second time.
            releaseDlgWindow(dialog);
            setWindowSheet(window, nullptr);
            return -1;
        }
        // The window was created with an empty title; this message fills it from the dialog's
        // title and the sheet's name.
        SendMessageA(window, kMsgRetitleSheetWindow, 0, 0);
        return 0;
    }
    return sheetDlgWndProc(window, msg, wParam, lParam);
}

// Works in three stages. The first switch treats messages that are the same in both modes, then
// edit mode takes what is left, and the second switch serves normal use. A case that breaks out of
// the first switch goes on to the later stages, so moving a case between the switches changes what
// edit mode sees.
LRESULT sheetDlgWndProc(HWND window, UINT msg, WPARAM wParam, LPARAM lParam)
{
    SheetDialog* dialog = nullptr;
    Sheet* sheet = getWindowDialog(window, &dialog);
    // WM_DESTROY clears the window's sheet, so messages that arrive after it end here with the
    // standard MDI child handling.
    if (!sheet || !dialog)
        return DefMDIChildProcA(window, msg, wParam, lParam);

    // An item dragged out of a list field: the window holds the mouse until the drop.
    if (msg == WM_MOUSEMOVE || msg == WM_LBUTTONDOWN || msg == WM_LBUTTONUP || msg == WM_KEYDOWN || msg == WM_KEYUP)
        for (DlgItem* field = dialog->items; field; field = field->next)
            if (field->kind == KW_list && field->list && listDragState(field->list) == DRAG_DRAGGING &&
                dragMessage(sheet, field->list, window, field->window, msg, wParam, lParam))
                return 0;

    switch (msg) {
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG: {
        HDC dc = (HDC)wParam;
        // Disabled and read-only edit controls also ask for their colours with WM_CTLCOLORSTATIC,
        // so they get the dialog's background and not the field's.
        applyTextColor(dc, dialog, findDlgItemByWindow(dialog, (HWND)lParam));
        return (LRESULT)dialogBackgroundBrush(dialog, dc);
    }
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX: {
        HDC dc = (HDC)wParam;
        DlgItem* item = findDlgItemByWindow(dialog, (HWND)lParam);
        applyTextColor(dc, dialog, item);
        return (LRESULT)fieldBackgroundBrush(dialog, item, dc);
    }
    case kMsgRetitleSheetWindow: {
        char caption[128];
        snprintf(caption, sizeof caption, "%s: %s", dialog->title, sheet->name);
        SetWindowTextA(window, caption);
        return 0;
    }
    case kMsgDialogBackgroundChanged: InvalidateRect(window, nullptr, TRUE); return 0;
    case WM_MENUSELECT: showStatusHelp(IDS_DIALOG_MENU_HELP); break;
    case WM_DESTROY:
        // A script request on its way to this window will not be handled any more. The next one is
        // posted here instead, as otherwise the throttle would wait for good.
        if (throttleWaitsOn(window))
            postNextThrottled();
        // The focused field points to an item of this dialog, so it is dropped before the controls
        // are released.
        if (throttleState.focusedField && throttleState.focusedField->dialog == dialog)
            clearFocusedField();
        if (appState.currentModelessDialog == window)
            appState.currentModelessDialog = nullptr;
        setDlgEditMode(window, sheet, dialog, 0, 0, 0);
        // A select-item window filling one of its list fields goes with it.
        closeSelectItemWindowFor(window);
        // Release needs the window still tied to its sheet's dialog, so the sheet is cleared
        // afterwards. The dialog record stays in the sheet and can be opened again.
        releaseDlgWindow(dialog);
        setWindowSheet(window, nullptr);
        dialog->flags &= ~DIALOG_OPEN;
        return 0;
    case WM_MOVE:
        // The place of a minimised window is not recorded, or the dialog would next open where its
        // icon stood. The corners are converted to the parent's coordinates, which MDI child
        // positions are given in.
        if (!IsIconic(window)) {
            RECT r;
            GetWindowRect(window, &r);
            MapWindowPoints(nullptr, GetParent(window), (POINT*)&r, 2);
            dialog->x = (short)r.left;
            dialog->y = (short)r.top;
        }
        return DefMDIChildProcA(window, msg, wParam, lParam);
    case WM_CLOSE:
        if (isAppBusy())
            return 0;
        setDlgEditMode(window, sheet, dialog, 0, 1, 0);
        // An MDI child has to be destroyed through its client window, which keeps the list of
        // children and activates the next one.
        SendMessageA(GetParent(window), WM_MDIDESTROY, (WPARAM)window, 0);
        return 0;
    case WM_QUERYENDSESSION:
        if (isAppBusy())
            return 0;
        break;
    case WM_ERASEBKGND: eraseDialogBackground(dialog, window, (HDC)wParam); return 1;
    case WM_DRAWITEM: {
        auto* draw = reinterpret_cast<DRAWITEMSTRUCT*>(lParam);
        // Control ids are numbered from kDlgItemFirstId by position, so an id of kDlgItemFirstId +
        // 3 finds the item at position 3.
        DlgItem* item = dlgItemAtPosition(dialog, (int)draw->CtlID - kDlgItemFirstId);
        if (!item)
            return 0;
        if (drawDlgItem(sheet, item, draw))
            return 1;
        // An itemID of -1 is sent for an empty list box and names no row to draw.
        if (item->kind == KW_list && draw->itemID != (UINT)-1) {
            drawListFieldRow(sheet, dialog, item, draw);
            return 0;
        }
        break;
    }
    case WM_CHARTOITEM: {
        DlgItem* focused = findDlgItemByWindow(dialog, GetFocus());
        // -1 leaves the key to the list box's default search. The -2 below tells it that the key
        // has been dealt with, so its own search does not move the selection as well.
        if (!focused || focused->kind != KW_list || focused->window != (HWND)lParam)
            return -1;
        if (LOWORD(wParam) == '\r')
            SendMessageA(window, WM_COMMAND, IDM_OPEN_CLOSE_SUBLIST, 0);
        else
            typeAheadSearch((HWND)lParam, (char)LOWORD(wParam), fieldTypeAhead, sizeof fieldTypeAhead);
        return -2;
    }
    case WM_MEASUREITEM: {
        auto* measure = reinterpret_cast<MEASUREITEMSTRUCT*>(lParam);
        // This message carries no control handle, so the item is found by its id.
        DlgItem* item = dlgItemAtPosition(dialog, (int)measure->CtlID - kDlgItemFirstId);
        if (!item)
            return 0;
        if (item->kind == KW_list) {
            DlgItemWindowData* data = dlgItemWindowData(item);
            int height = 0;
            getFontMetrics(dlgFontForIndex(dialog, data ? data->fontIndex : 0), window, nullptr, &height);
            // A row must hold both the text and the sublist picture with 2 pixels to spare: a font
            // height of 13 and a picture of 16 give 18, while a font height of 20 gives 20.
            measure->itemHeight = (UINT)std::max(height, (int)listResources.openSize.cy + 2);
            return 1;
        }
        break;
    }
    case WM_SYSCOMMAND:
        // The system uses the low four bits of the command itself. A double click on the caption
        // sends 0xF032, which the mask turns into 0xF030, SC_MAXIMIZE, so that way of maximising
        // is refused too.
        if ((wParam & 0xFFF0) == SC_MAXIMIZE)
            return 0;
        break;
    default: break;
    }

    if (isDlgEditMode(dialog))
        return dlgEditModeProc(sheet, dialog, window, msg, wParam, lParam);
    switch (msg) {
    case WM_SIZE: {
        DlgWindowData* data = dlgWindowData(dialog);
        if (data && data->layout) {
            LRESULT result = data->layout->handleMessage(window, msg, wParam, lParam);
            // Item rectangles are recorded only for a normal size, so minimising does not
            // overwrite them. The MDI default still has to see WM_SIZE, but the layout's result is
            // the one returned.
            if (wParam == SIZE_RESTORED)
                recordDlgItemRects(dialog);
            DefMDIChildProcA(window, msg, wParam, lParam);
            return result;
        }
        return DefMDIChildProcA(window, msg, wParam, lParam);
    }
    case WM_SETFOCUS: {
        HWND focused = dlgFocusedControl(dialog);
        // The remembered control may have been destroyed since, so the handle is tested first. The
        // focus then returns to the field last used, with its selection and, for an edit field,
        // the edit accelerators.
        if (focused && IsWindow(focused)) {
            appState.currentModelessDialog = window;
            SetFocus(focused);
            DlgItem* item = findDlgItemByWindow(dialog, focused);
            if (isEditKind(item)) {
                restoreEditSelection(item);
                makeCurrentAccelerators(frameResources.editAccel);
            }
        }
        return DefMDIChildProcA(window, msg, wParam, lParam);
    }
    // These need the MDI child's default handling; if they fell through, DefDlgProcA at the end
    // would get them.
    case WM_SETTEXT:
    case WM_CHILDACTIVATE:
    case WM_SYSCOMMAND:
    case WM_MENUCHAR: return DefMDIChildProcA(window, msg, wParam, lParam);
    case WM_SETCURSOR:
        if (waitCursorCount() > 0) {
            SetCursor(LoadCursorA(nullptr, (LPCSTR)IDC_WAIT));
            return 1;
        }
        // Without a layout WM_GETMINMAXINFO fixes the size, so the border shows the plain arrow
        // and not the sizing cursors.
        if (!dlgWindowData(dialog) || !dlgWindowData(dialog)->layout) {
            if (LOWORD(lParam) != HTCLIENT) {
                SetCursor(LoadCursorA(nullptr, (LPCSTR)IDC_ARROW));
                return 1;
            }
        }
        return DefMDIChildProcA(window, msg, wParam, lParam);
    case WM_GETMINMAXINFO: {
        DlgWindowData* data = dlgWindowData(dialog);
        if (data && data->layout)
            return data->layout->handleMessage(window, msg, wParam, lParam);
        if (dialog->window) {
            // Grows the client rectangle by the frame and caption: a width of 200 with borders of
            // 4 becomes -4 to 204, so 208. Giving the same size as minimum, tracking maximum and
            // maximised size keeps the window from being resized.
            RECT r = {0, 0, dialog->width, dialog->height};
            AdjustWindowRectEx(&r, (DWORD)GetWindowLongA(window, GWL_STYLE), FALSE,
                               (DWORD)GetWindowLongA(window, GWL_EXSTYLE));
            POINT size = {r.right - r.left, r.bottom - r.top};
            auto* info = reinterpret_cast<MINMAXINFO*>(lParam);
            info->ptMaxSize = info->ptMinTrackSize = info->ptMaxTrackSize = size;
        }
        return DefMDIChildProcA(window, msg, wParam, lParam);
    }
    case WM_COMMAND: return commandMessage(window, sheet, dialog, wParam, lParam);
    case WM_INITMENU: enableDialogMenu(window, (HMENU)wParam, sheet); return 0;
    case kMsgFindUnavailableCommand:
        return (LRESULT)findSheetUnavailableCommand(unavailableIn(sheet, dialog), (UINT)wParam);
    case WM_INITMENUPOPUP:
        // A non-zero high word marks the window's system menu, which has no edit commands to
        // update.
        if (!HIWORD(lParam))
            updateMenuCommands((HMENU)wParam, fieldEditCommands, window);
        return 0;
    case WM_MDIACTIVATE:
        // A newly activated MDI child can take over the maximised state of the one before it, so
        // it is put back to normal size, in line with the refusal of SC_MAXIMIZE above.
        if (IsZoomed(window))
            ShowWindow(window, SW_SHOWNORMAL);
        // lParam is the window being activated, so the comparison tells gaining the activation
        // from losing it.
        setDlgEditMenus(window, (HWND)lParam == window, sheet, dialog, (HWND)lParam);
        return 0;
    case kMsgRunDlgItemScript:
        runDlgItemScript(sheet, reinterpret_cast<DlgItem*>(lParam));
        // Posted after each run, even if the item had no script, because the throttle holds back
        // the next request until this one is finished.
        postNextThrottled();
        return 0;
    default: break;
    }
    // This message number is known only at run time, so it cannot be a case label; 0 means there
    // is none.
    if (appState.commdlgHelpMessage && msg == appState.commdlgHelpMessage) {
        callWinHelp(window, appState.mainHelpFile.c_str(), HELP_CONTEXT, (ULONG_PTR)appState.currentHelpContext);
        return 0;
    }
    // The remaining messages get dialog handling, not that of a plain MDI child.
    return DefDlgProcA(window, msg, wParam, lParam);
}
