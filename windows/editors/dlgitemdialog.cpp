/*
 * Runs the property dialog of one dialog field: it picks the template for the field's kind, fills
 * the controls from the field and handles the commands until OK or Cancel. editDlgItem puts the
 * working data on its stack and passes it to the dialog procedure, which keeps the pointer in
 * DWLP_USER for the later messages. While the dialog is open, texts and lists live in the
 * controls, and the background colour and fonts in the working data, so the field stays untouched.
 * OK hands both to saveDlgFields and closes the dialog only when that succeeds.
 */
#include "windows/editors/dlgitemdialog.h"

#include <cstdio>
#include <string>

#include "model/keywords.h"
#include "model/skinpicture.h"
#include "resources/resource.h"
#include "services/appstate.h"
#include "services/help.h"
#include "services/messages.h"
#include "services/modaldialog.h"
#include "services/windowutil.h"
#include "windows/editors/comboentrydialog.h"
#include "windows/editors/dialogfont.h"
#include "windows/editors/dlgitemsave.h"
#include "windows/editors/scriptdialog.h"
#include "windows/frame/preferencesdialog.h"

namespace {

// Ties a kind of field to its dialog template and to the help topic its Help button opens.
struct KindDialog {
    int kind;
    const char* templateName;
    int helpContext;
};
// A kind without a row here has no property dialog: dlgItemTemplate gives null for it, and both
// editing and saving refuse it. A new kind also needs its cases in setDlgFields and in the save
// code.
const KindDialog kKindDialogs[] = {
    {KW_list, "listBoxItemDlg", 171},        {KW_formula, "formulaItemDlg", 169},
    {KW_text, "textItemDlg", 167},           {KW_checkbox, "checkBoxItemDlg", 168},
    {KW_edittext, "editTextItemDlg", 164},   {KW_groupbox, "groupBoxItemDlg", 166},
    {KW_editvar, "editVarItemDlg", 162},     {KW_combobox, "comboBoxItemDlg", 163},
    {KW_picture, "editPictureItemDlg", 165}, {KW_button, "buttonItemDlg", 193},
    {KW_dispbm, "bitmapItemDlg", 194},
};
// Longest bitmap file name, in bytes without the terminator, that Add and Change put in the list;
// the rest is cut off.
constexpr size_t kMaxBitmapName = 511;

// Linear search by kind; null when the table has no row for it, so callers test the result.
const KindDialog* kindDialog(int kind)
{
    for (const KindDialog& k : kKindDialogs)
        if (k.kind == kind)
            return &k;
    return nullptr;
}

// Null until WM_INITDIALOG has stored the pointer. Windows sends some messages, such as
// WM_SETFONT, before that, so the procedure must test it.
DlgItemEditData* dataOf(HWND dlg) { return (DlgItemEditData*)GetWindowLongPtrA(dlg, DWLP_USER); }

// A null text leaves the control as the template made it.
void setText(HWND dlg, int id, const char* text)
{
    if (text)
        SetDlgItemTextA(dlg, id, text);
}

void checkIf(HWND dlg, int id, bool on) { CheckDlgButton(dlg, id, on ? BST_CHECKED : BST_UNCHECKED); }

// Unpacks the stored combo box values into one list row each. The rows are added before the result
// is tested, so whatever was unpacked stays visible when the error message appears.
void fillValueList(HWND dlg, const DlgItem* item)
{
    HWND list = GetDlgItem(dlg, IDC_DLGITEM_VALUES);
    // Tab stops are in dialog units, a quarter of an average character wide: 28 and 56 put the
    // columns after the first at about 7 and 14 characters.
    int stops[2] = {28, 56};
    SendMessageA(list, LB_SETTABSTOPS, 2, (LPARAM)stops);
    std::vector<std::string> rows;
    bool ok = comboEntryRows(item->comboValues, rows);
    for (const std::string& row : rows)
        SendMessageA(list, LB_ADDSTRING, 0, (LPARAM)row.c_str());
    SendMessageA(list, LB_SETCURSEL, 0, 0);
    if (!ok)
        showMessage("Error setting combo box values");
}

// Fills the controls for any kind of field. The templates share control ids, so the switch handles
// what differs by kind and the code after it what several kinds have in common.
void setDlgFields(HWND dlg, DlgItemEditData* data)
{
    const DlgItem* item = data->item;
    // The colour picker changes this copy; the field gets it only when the dialog is saved.
    data->bgColor = item->bgColor;
    checkIf(dlg, IDC_DLGITEM_STRETCH_HORZ, item->flags & DLGITEM_STRHORZ);
    checkIf(dlg, IDC_DLGITEM_STRETCH_VERT, item->flags & DLGITEM_STRVERT);
    switch (item->kind) {
    case KW_list: {
        const SheetList* list = item->list;
        HWND category = GetDlgItem(dlg, IDC_DLGITEM_CATEGORY);
        fillCategoryCombo(data->sheet, category);
        SendMessageA(category, CB_LIMITTEXT, 32, 0);
        HWND kinds = GetDlgItem(dlg, IDC_DLGITEM_EDIT_DIALOG);
        // The entry's place in the combo box is the number kept in the list's flags, so the seven
        // strings must keep consecutive ids and their order.
        for (int i = 0; i <= 6; i++) {
            char name[64] = "";
            LoadStringA(appInstance(), IDS_EDITDLG_STANDARD + i, name, sizeof name);
            SendMessageA(kinds, CB_ADDSTRING, 0, (LPARAM)name);
        }
        SendDlgItemMessageA(dlg, IDC_DLGITEM_LEVEL_PROMPT, EM_LIMITTEXT, 31, 0);
        SendDlgItemMessageA(dlg, IDC_DLGITEM_COST_PROMPT, EM_LIMITTEXT, 31, 0);
        SendDlgItemMessageA(dlg, IDC_DLGITEM_LIST_NAME, EM_LIMITTEXT, 31, 0);
        if (list) {
            SetWindowTextA(category, list->categoryName);
            SetDlgItemTextA(dlg, IDC_DLGITEM_LIST_NAME, list->name);
            // The cast stops a negative short from being sign-extended: -1 would show as 65535,
            // not 4294967295. saveDlgFields compares through the same cast.
            SetDlgItemInt(dlg, IDC_DLGITEM_MAX_ITEMS, (UINT)(unsigned short)list->maxItems, FALSE);
            setText(dlg, IDC_DLGITEM_CHECK_EXP, list->checkExp);
            setText(dlg, IDC_DLGITEM_CHECK_MSG, list->checkMsg);
            setText(dlg, IDC_DLGITEM_DEF_CHECK_MSG, list->defCheckMsg);
            setText(dlg, IDC_DLGITEM_ITEM_FORMAT, list->format);
            SetDlgItemTextA(dlg, IDC_DLGITEM_LEVEL_PROMPT, list->levelPrompt);
            SetDlgItemTextA(dlg, IDC_DLGITEM_COST_PROMPT, list->costPrompt);
            // Three bits hold the choice. A stored 7 matches none of the entries 0 to 6, so
            // nothing is selected, and saving then reads it as 0.
            SendMessageA(kinds, CB_SETCURSEL, (list->flags >> LIST_EDITDLG_SHIFT) & 7, 0);
        }
        break;
    }
    case KW_formula:
        setText(dlg, IDC_DLGITEM_EXPRESSION, item->value);
        setText(dlg, IDC_DLGITEM_TOOLTIP, item->tooltip);
        break;
    case KW_text:
    case KW_groupbox: setText(dlg, IDC_DLGITEM_TEXT, item->value); break;
    case KW_checkbox:
        setText(dlg, IDC_DLGITEM_TEXT, item->value);
        setText(dlg, IDC_DLGITEM_SCRIPT, item->script);
        break;
    case KW_edittext:
    case KW_editvar:
        setText(dlg, IDC_DLGITEM_SCRIPT, item->script);
        checkIf(dlg, IDC_DLGITEM_USE_BGCOLOR, item->flags & DLGITEM_HAS_BGCOLOR);
        // The colour button follows the check box; the IDC_DLGITEM_USE_BGCOLOR command keeps the
        // two in step later.
        EnableWindow(GetDlgItem(dlg, IDC_DLGITEM_SET_BGCOLOR), (item->flags & DLGITEM_HAS_BGCOLOR) != 0);
        if (item->kind == KW_editvar) {
            setText(dlg, IDC_DLGITEM_CHECK_EXP, item->checkExp);
            setText(dlg, IDC_DLGITEM_CHECK_MSG, item->checkMsg);
            setText(dlg, IDC_DLGITEM_FORMULA, item->formula);
            setText(dlg, IDC_DLGITEM_FORMAT, item->format);
            checkIf(dlg, IDC_DLGITEM_FORCE_CONST, item->flags & DLGITEM_FORCECONST);
            setText(dlg, IDC_DLGITEM_DEFAULT, item->defaultValue);
        }
        break;
    case KW_combobox:
        checkIf(dlg, IDC_DLGITEM_SORT, item->flags & DLGITEM_SORT);
        setText(dlg, IDC_DLGITEM_SCRIPT, item->script);
        fillValueList(dlg, item);
        break;
    // A picture field has only the settings handled outside the switch, such as its name and
    // stretch flags.
    case KW_picture: break;
    case KW_button:
        setText(dlg, IDC_DLGITEM_TEXT, item->value);
        setText(dlg, IDC_DLGITEM_SCRIPT, item->script);
        setText(dlg, IDC_DLGITEM_BITMAP, item->bitmap);
        setText(dlg, IDC_DLGITEM_PRESSED, item->pressedBitmap);
        break;
    case KW_dispbm: {
        setText(dlg, IDC_DLGITEM_EXPRESSION, item->value);
        HWND list = GetDlgItem(dlg, IDC_DLGITEM_BITMAP_LIST);
        // A missing file name still gets an empty row, so that row i stays bitmap i when the save
        // code compares the list with the field.
        for (int i = 0; i < item->bitmapCount && item->bitmapFiles; i++)
            SendMessageA(list, LB_ADDSTRING, 0, (LPARAM)(item->bitmapFiles[i] ? item->bitmapFiles[i] : ""));
        SendMessageA(list, LB_SETCURSEL, 0, 0);
        break;
    }
    default: break;
    }
    // Static texts and group boxes have no name to edit. The limit of 63 equals kMaxName in the
    // save code.
    if (item->kind != KW_text && item->kind != KW_groupbox) {
        SendDlgItemMessageA(dlg, IDC_DLGITEM_NAME, EM_LIMITTEXT, 63, 0);
        setText(dlg, IDC_DLGITEM_NAME, item->name);
    }
    if (item->kind == KW_list || item->kind == KW_edittext || item->kind == KW_editvar)
        checkIf(dlg, IDC_DLGITEM_NO_BORDER, item->flags & DLGITEM_NOBORDER);
    // An alignment other than right or center shows as left. CheckRadioButton clears the ids from
    // the first to the last given, so the id of the right button has to lie between those two.
    if (item->kind == KW_formula || item->kind == KW_text) {
        int id = item->alignment == KW_right    ? IDC_DLGITEM_RIGHT
                 : item->alignment == KW_center ? IDC_DLGITEM_CENTER
                                                : IDC_DLGITEM_LEFT;
        CheckRadioButton(dlg, IDC_DLGITEM_LEFT, IDC_DLGITEM_CENTER, id);
    }
    // Sent for every kind; where a template lacks the box the call has no effect, and readDialog
    // reads the box only for the kinds that use it.
    checkIf(dlg, IDC_DLGITEM_TRANSPARENT, item->flags & DLGITEM_TRANSPARENT);
}

// Text of one row, or an empty string when the list box reports an error for the row.
std::string listText(HWND list, int row)
{
    int length = (int)SendMessageA(list, LB_GETTEXTLEN, row, 0);
    if (length < 0)
        return {};
    // LB_GETTEXT also writes a terminator, hence the extra byte, which the resize below takes off
    // again.
    std::string text((size_t)length + 1, '\0');
    SendMessageA(list, LB_GETTEXT, row, (LPARAM)text.data());
    text.resize(strlen(text.c_str()));
    return text;
}

// Keeps a selection after a deletion at `row`: the row that moved up into its place, or the new
// last one. With row 2 of three deleted, two remain and row 1 is selected. An empty list is left
// alone.
void selectNear(HWND list, int row)
{
    int count = (int)SendMessageA(list, LB_GETCOUNT, 0, 0);
    if (count > 0)
        SendMessageA(list, LB_SETCURSEL, row < count ? row : count - 1, 0);
}

// Adds a value below the selected row, or at the top without a selection. The entry dialog works
// on the list box itself, so a placeholder row is inserted and selected first, and removed again
// unless that dialog ends with 1.
void newValue(HWND dlg)
{
    HWND list = GetDlgItem(dlg, IDC_DLGITEM_VALUES);
    int selected = (int)SendMessageA(list, LB_GETCURSEL, 0, 0);
    int at = selected < 0 ? 0 : selected + 1;
    at = (int)SendMessageA(list, LB_INSERTSTRING, at, (LPARAM) "\t");
    SendMessageA(list, LB_SETCURSEL, at, 0);
    if (runComboEntryDialog(dlg, list) != 1) {
        SendMessageA(list, LB_DELETESTRING, at, 0);
        selectNear(list, at);
    }
    // OK stays disabled while the list is empty, since readDialog refuses a combo box without
    // values.
    EnableWindow(GetDlgItem(dlg, IDOK), SendMessageA(list, LB_GETCOUNT, 0, 0) > 0);
}

// Shared by the value list and the bitmap list. Only the value list passes `enableOk`, because a
// field may have no bitmaps at all.
void deleteRow(HWND dlg, int listId, bool enableOk)
{
    HWND list = GetDlgItem(dlg, listId);
    int selected = (int)SendMessageA(list, LB_GETCURSEL, 0, 0);
    if (selected < 0)
        return;
    SendMessageA(list, LB_DELETESTRING, selected, 0);
    selectNear(list, selected);
    if (enableOk)
        EnableWindow(GetDlgItem(dlg, IDOK), SendMessageA(list, LB_GETCOUNT, 0, 0) > 0);
}

// Moves the selected row by `step`, -1 or 1, and does nothing at either end.
void moveBitmapRow(HWND dlg, int step)
{
    HWND list = GetDlgItem(dlg, IDC_DLGITEM_BITMAP_LIST);
    int row = (int)SendMessageA(list, LB_GETCURSEL, 0, 0);
    int count = (int)SendMessageA(list, LB_GETCOUNT, 0, 0);
    // The test for no selection is needed by itself: row -1 with step 1 gives 0, which passes the
    // other two.
    if (row < 0 || row + step < 0 || row + step >= count)
        return;
    // The text must be taken before the row is deleted. With A, B, C and A moved down, deleting
    // leaves B, C and inserting at 1 gives B, A, C.
    std::string text = listText(list, row);
    SendMessageA(list, LB_DELETESTRING, row, 0);
    SendMessageA(list, LB_INSERTSTRING, row + step, (LPARAM)text.c_str());
    SendMessageA(list, LB_SETCURSEL, row + step, 0);
}

void addBitmapRow(HWND dlg)
{
    std::string name;
    getDlgItemString(dlg, IDC_DLGITEM_BITMAP, name);
    if (name.size() > kMaxBitmapName)
        name.resize(kMaxBitmapName);
    if (name.empty()) {
        showMessageBox(dlg, "Bitmap Name Empty", MB_OK | MB_ICONWARNING, "%s",
                       "The File name field is empty. There must be something in it to Add.");
        return;
    }
    HWND list = GetDlgItem(dlg, IDC_DLGITEM_BITMAP_LIST);
    int selected = (int)SendMessageA(list, LB_GETCURSEL, 0, 0);
    int at = (int)SendMessageA(list, LB_INSERTSTRING, selected < 0 ? 0 : selected + 1, (LPARAM)name.c_str());
    SendMessageA(list, LB_SETCURSEL, at, 0);
    // The focus goes back to the name with its text selected, so that typing replaces it with the
    // next file.
    SetFocus(GetDlgItem(dlg, IDC_DLGITEM_BITMAP));
    SendDlgItemMessageA(dlg, IDC_DLGITEM_BITMAP, EM_SETSEL, 0, -1);
}

// Replaces the selected row by deleting it and inserting the new text at the same index, as a list
// box cannot change a row's text. An empty name or no selection does nothing, without the message
// Add shows.
void changeBitmapRow(HWND dlg)
{
    std::string name;
    getDlgItemString(dlg, IDC_DLGITEM_BITMAP, name);
    HWND list = GetDlgItem(dlg, IDC_DLGITEM_BITMAP_LIST);
    int selected = (int)SendMessageA(list, LB_GETCURSEL, 0, 0);
    if (name.empty() || selected < 0)
        return;
    if (name.size() > kMaxBitmapName)
        name.resize(kMaxBitmapName);
    SendMessageA(list, LB_DELETESTRING, selected, 0);
    SendMessageA(list, LB_INSERTSTRING, selected, (LPARAM)name.c_str());
    SendMessageA(list, LB_SETCURSEL, selected, 0);
}

// The working colour changes only when the picker reports a choice.
void pickBackground(HWND dlg, DlgItemEditData* data)
{
    COLORREF color = data->bgColor;
    if (pickColor(dlg, &color))
        data->bgColor = color;
}

// One procedure for all the templates; a command whose control a template lacks simply never
// arrives from it.
INT_PTR CALLBACK editDlgItemDialog(HWND dlg, UINT msg, WPARAM wParam, LPARAM lParam)
{
    DlgItemEditData* data = dataOf(dlg);
    if (msg == WM_INITDIALOG) {
        data = (DlgItemEditData*)lParam;
        SetWindowLongPtrA(dlg, DWLP_USER, (LONG_PTR)data);
        setDlgFields(dlg, data);
        return TRUE;
    }
    if (msg != WM_COMMAND || !data)
        return defaultDlgProc(dlg, msg, wParam, lParam);
    switch (LOWORD(wParam)) {
    case IDOK:
        // A refused save leaves the dialog open with everything entered, so the user can correct
        // it.
        if (saveDlgFields(dlg, *data))
            EndDialog(dlg, 1);
        return TRUE;
    case IDCANCEL:
        data->fonts = FontListState();
        EndDialog(dlg, 0);
        return TRUE;
    case IDC_HELP_BUTTON:
        if (const KindDialog* k = kindDialog(data->item->kind))
            callWinHelp(dlg, appState.mainHelpFile.c_str(), HELP_CONTEXT, k->helpContext);
        return TRUE;
    case IDC_DLGITEM_VALUES:
        // A double click takes the same path as the Edit button.
        if (HIWORD(wParam) == LBN_DBLCLK)
            SendMessageA(dlg, WM_COMMAND, IDC_DLGITEM_VALUE_EDIT, 0);
        return TRUE;
    case IDC_DLGITEM_VALUE_NEW: newValue(dlg); return TRUE;
    case IDC_DLGITEM_VALUE_EDIT: runComboEntryDialog(dlg, GetDlgItem(dlg, IDC_DLGITEM_VALUES)); return TRUE;
    case IDC_DLGITEM_VALUE_DELETE: deleteRow(dlg, IDC_DLGITEM_VALUES, true); return TRUE;
    case IDC_DLGITEM_BROWSE_BITMAP: chooseSkinFile(dlg, IDC_DLGITEM_BITMAP); return TRUE;
    case IDC_DLGITEM_BROWSE_PRESSED: chooseSkinFile(dlg, IDC_DLGITEM_PRESSED); return TRUE;
    case IDC_DLGITEM_BITMAP_LIST:
        // Selecting a row copies its name to the edit field, where it can be altered and put back
        // with Change.
        if (HIWORD(wParam) == LBN_SELCHANGE) {
            HWND list = GetDlgItem(dlg, IDC_DLGITEM_BITMAP_LIST);
            int row = (int)SendMessageA(list, LB_GETCURSEL, 0, 0);
            if (row >= 0) {
                SetDlgItemTextA(dlg, IDC_DLGITEM_BITMAP, listText(list, row).c_str());
                SendDlgItemMessageA(dlg, IDC_DLGITEM_BITMAP, EM_SETSEL, 0, -1);
            }
        }
        return TRUE;
    case IDC_DLGITEM_BITMAP_UP: moveBitmapRow(dlg, -1); return TRUE;
    case IDC_DLGITEM_BITMAP_DOWN: moveBitmapRow(dlg, 1); return TRUE;
    case IDC_DLGITEM_BITMAP_ADD: addBitmapRow(dlg); return TRUE;
    case IDC_DLGITEM_BITMAP_DELETE: deleteRow(dlg, IDC_DLGITEM_BITMAP_LIST, false); return TRUE;
    case IDC_DLGITEM_BITMAP_CHANGE: changeBitmapRow(dlg); return TRUE;
    // The font dialog works on data->fonts; field and dialog get the result when this dialog is
    // saved.
    case IDC_DLGITEM_FONTS: runFontListDialog(dlg, data->dialog, data->item, data->fonts); return TRUE;
    case IDC_DLGITEM_SCRIPT_BUTTON: runScriptDialog(dlg); return TRUE;
    case IDC_DLGITEM_USE_BGCOLOR: {
        bool on = IsDlgButtonChecked(dlg, IDC_DLGITEM_USE_BGCOLOR) == BST_CHECKED;
        EnableWindow(GetDlgItem(dlg, IDC_DLGITEM_SET_BGCOLOR), on);
        // Switching the colour on asks for one at once. If the picker is cancelled, the box stays
        // checked with the working colour as it was.
        if (on)
            pickBackground(dlg, data);
        return TRUE;
    }
    case IDC_DLGITEM_SET_BGCOLOR: pickBackground(dlg, data); return TRUE;
    default: return FALSE;
    }
}

}   // namespace

// saveDlgFields also uses this to test whether a kind can be edited.
const char* dlgItemTemplate(int kind)
{
    const KindDialog* k = kindDialog(kind);
    return k ? k->templateName : nullptr;
}

bool editDlgItem(HWND window, Sheet* sheet, SheetDialog* dialog, int position, DlgItem* item)
{
    const char* name = dlgItemTemplate(item->kind);
    if (!name) {
        showMessage("Missing case in editDlgItem");
        return false;
    }
    // The procedure keeps a pointer to this local, which works because the dialog is modal and has
    // closed before the function returns.
    DlgItemEditData data = {window, sheet, dialog, position, item, item->bgColor, {}};
    return runModalDialog(window, name, editDlgItemDialog, (LPARAM)&data) == 1;
}
