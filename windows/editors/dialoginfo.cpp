/*
 * Edits a sheet dialog's properties on a working copy, writes them back on OK, and then brings the
 * open window into line with them. Commands in dlgInfoProc change the copy's font and background
 * colour at once, while the texts and the other check boxes are read only in finish. That function
 * builds a mask of what differs, which travels through EndDialog and runChangeDlgInfo to
 * editDialogInfo, where only the parts named in it are refreshed. A new font goes through
 * applyDlgFont, which rescales the dialog and its fields by the ratio of new to old character
 * sizes.
 */
#include "windows/editors/dialoginfo.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "model/itemcopy.h"
#include "model/keywords.h"
#include "model/skinpicture.h"
#include "resources/resource.h"
#include "services/appmessages.h"
#include "services/appstate.h"
#include "services/help.h"
#include "services/messages.h"
#include "services/modaldialog.h"
#include "services/strutil.h"
#include "services/windowutil.h"
#include "windows/editors/dialogfont.h"
#include "windows/frame/preferencesdialog.h"
#include "windows/lists/listinfodialog.h"
#include "windows/sheets/sheetdialogcontrols.h"

namespace {

constexpr DWORD kSkinFlags = DIALOG_NOTILESKIN | DIALOG_STRSKINHORZ | DIALOG_STRSKINVERT;

// The texts the dialog reads as new heap copies (none when empty), with their controls.
char* SheetDialog::*const kTexts[] = {&SheetDialog::checkExp, &SheetDialog::checkMsg, &SheetDialog::defCheckExp,
                                      &SheetDialog::help,     &SheetDialog::skin,     &SheetDialog::defCheckMsg};
// Entry i belongs to entry i of kTexts, so both tables have to keep the same order and length, and
// kSkinText has to stay the index of the skin in them.
const int kTextIds[] = {IDC_DLGINFO_CHECK_EXP, IDC_DLGINFO_CHECK_MSG, IDC_DLGINFO_DEF_CHECK_EXP,
                        IDC_DLGINFO_KEYWORD,   IDC_DLGINFO_SKIN,      IDC_DLGINFO_DEF_CHECK_MSG};
constexpr int kTextCount = sizeof kTexts / sizeof kTexts[0];
constexpr int kSkinText = 4;

// What the dialog works on: a copy of the record's edited fields.
struct DlgInfoData {
    SheetDialog* dialog;
    SheetDialog copy;
};

DlgInfoData* dataOf(HWND dialog) { return (DlgInfoData*)GetWindowLongPtrA(dialog, DWLP_USER); }

BOOL initDialog(HWND window, DlgInfoData* data)
{
    // Stored before the controls are filled, because setting an edit control's text sends
    // WM_COMMAND back to this dialog, whose procedure looks the data up here.
    SetWindowLongPtrA(window, DWLP_USER, (LONG_PTR)data);
    const SheetDialog& copy = data->copy;
    SendDlgItemMessageA(window, IDC_DLGINFO_TITLE, EM_LIMITTEXT, 32, 0);
    SetDlgItemTextA(window, IDC_DLGINFO_TITLE, copy.title);
    SendDlgItemMessageA(window, IDC_DLGINFO_MENUCHAR, EM_LIMITTEXT, 1, 0);
    SetDlgItemTextA(window, IDC_DLGINFO_MENUCHAR, copy.menuChar);
    for (int i = 0; i < kTextCount; i++)
        if (const char* text = copy.*kTexts[i])
            SetDlgItemTextA(window, kTextIds[i], text);
    SetDlgItemTextA(window, IDC_DLGINFO_FONT, describeFont(copy.font).c_str());
    CheckDlgButton(window, IDC_DLGINFO_OWN_COLOR, (copy.flags & DIALOG_HAS_BGCOLOR) ? BST_CHECKED : 0);
    CheckDlgButton(window, IDC_DLGINFO_NO_TILE, (copy.flags & DIALOG_NOTILESKIN) ? BST_CHECKED : 0);
    CheckDlgButton(window, IDC_DLGINFO_STRETCH_HORZ, (copy.flags & DIALOG_STRSKINHORZ) ? BST_CHECKED : 0);
    CheckDlgButton(window, IDC_DLGINFO_STRETCH_VERT, (copy.flags & DIALOG_STRSKINVERT) ? BST_CHECKED : 0);
    EnableWindow(GetDlgItem(window, IDC_DLGINFO_SET_COLOR), (copy.flags & DIALOG_HAS_BGCOLOR) != 0);
    return TRUE;
}

void setFlag(DWORD& flags, DWORD flag, bool on) { flags = on ? (flags | flag) : (flags & ~flag); }

// Reads the controls into the copy and compares it with the record; false after
// "Insufficient memory." (the dialog stays, the record untouched).
bool finish(HWND window, DlgInfoData* data, int* result)
{
    SheetDialog& copy = data->copy;
    const SheetDialog& record = *data->dialog;
    // All texts are fetched before anything is written to the record, so a failure can still back
    // out. Slots not reached are null, which free accepts.
    char* texts[kTextCount] = {};
    for (int i = 0; i < kTextCount; i++)
        if (!getDlgItemTextCopy(&texts[i], window, kTextIds[i])) {
            for (char* text : texts)
                free(text);
            showOutOfMemory();
            return false;
        }
    GetDlgItemTextA(window, IDC_DLGINFO_TITLE, copy.title, sizeof copy.title);
    GetDlgItemTextA(window, IDC_DLGINFO_MENUCHAR, copy.menuChar, sizeof copy.menuChar);
    // The font, the background colour and its flag are already in the copy, set as the user chose
    // them; only these three boxes are still to be read.
    setFlag(copy.flags, DIALOG_NOTILESKIN, IsDlgButtonChecked(window, IDC_DLGINFO_NO_TILE) == BST_CHECKED);
    setFlag(copy.flags, DIALOG_STRSKINHORZ, IsDlgButtonChecked(window, IDC_DLGINFO_STRETCH_HORZ) == BST_CHECKED);
    setFlag(copy.flags, DIALOG_STRSKINVERT, IsDlgButtonChecked(window, IDC_DLGINFO_STRETCH_VERT) == BST_CHECKED);

    int flags = 0;
    // The checks and the skin count as changed only when they differ, so that clearing
    // them is kept and OK without a change marks nothing.
    for (int i = 0; i < kTextCount; i++)
        if (i != kSkinText && compareOptionalText(texts[i], record.*kTexts[i]) != 0)
            flags |= DLGINFO_CHECKS;
    if (compareOptionalText(texts[kSkinText], record.skin) != 0 ||
        (copy.flags & kSkinFlags) != (record.flags & kSkinFlags) ||
        (copy.flags & DIALOG_HAS_BGCOLOR) != (record.flags & DIALOG_HAS_BGCOLOR) || copy.bgColor != record.bgColor)
        flags |= DLGINFO_SKIN;
    if (strcmp(copy.title, record.title) != 0)
        flags |= DLGINFO_TITLE;
    if (strcmp(copy.font.face, record.font.face) != 0 || copy.font.size != record.font.size ||
        copy.font.color != record.font.color)
        flags |= DLGINFO_FONT;
    if (strcmp(copy.menuChar, record.menuChar) != 0)
        flags |= DLGINFO_MENUCHAR;

    SheetDialog& target = *data->dialog;
    for (int i = 0; i < kTextCount; i++) {
        // The new heap copies pass to the record here, so this function does not free them. The
        // comparisons had to come first, since they read the texts released now.
        free(target.*kTexts[i]);
        target.*kTexts[i] = texts[i];
    }
    memcpy(target.title, copy.title, sizeof target.title);
    memcpy(target.menuChar, copy.menuChar, sizeof target.menuChar);
    target.font = copy.font;
    target.bgColor = copy.bgColor;
    // Only the four bits edited here are replaced; the record's other flags stay as they are.
    target.flags = (target.flags & ~(kSkinFlags | DIALOG_HAS_BGCOLOR)) |
                   (copy.flags & (kSkinFlags | DIALOG_HAS_BGCOLOR));
    *result = flags;
    return true;
}

void pickBackground(HWND window, DlgInfoData* data)
{
    COLORREF color = data->copy.bgColor;
    if (pickColor(window, &color))
        data->copy.bgColor = color;
}

INT_PTR CALLBACK dlgInfoProc(HWND window, UINT msg, WPARAM wParam, LPARAM lParam)
{
    DlgInfoData* data = dataOf(window);
    if (msg == WM_INITDIALOG)
        return initDialog(window, (DlgInfoData*)lParam);
    // Messages such as WM_SETFONT arrive before WM_INITDIALOG, when no data is stored yet.
    if (msg != WM_COMMAND || !data)
        return defaultDlgProc(window, msg, wParam, lParam);
    switch (LOWORD(wParam)) {
    case IDC_DLGINFO_OWN_COLOR: {
        bool on = IsDlgButtonChecked(window, IDC_DLGINFO_OWN_COLOR) == BST_CHECKED;
        // The flag changes before the colour is picked, so leaving the colour dialog without a
        // choice still turns the own colour on, with the value the copy already had.
        setFlag(data->copy.flags, DIALOG_HAS_BGCOLOR, on);
        EnableWindow(GetDlgItem(window, IDC_DLGINFO_SET_COLOR), on);
        if (on)
            pickBackground(window, data);
        return TRUE;
    }
    case IDC_DLGINFO_SET_COLOR: pickBackground(window, data); return TRUE;
    case IDC_DLGINFO_BROWSE_SKIN: chooseSkinFile(window, IDC_DLGINFO_SKIN); return TRUE;
    case IDC_DLGINFO_CHANGE_FONT:
        if (chooseDlgFont(window, data->copy.font))
            SetDlgItemTextA(window, IDC_DLGINFO_FONT, describeFont(data->copy.font).c_str());
        return TRUE;
    case IDOK: {
        int flags = 0;
        if (finish(window, data, &flags))
            EndDialog(window, flags);
        return TRUE;
    }
    case IDCANCEL: EndDialog(window, DLGINFO_CANCELLED); return TRUE;
    case IDC_HELP_BUTTON:
        callWinHelp(window, appState.mainHelpFile.c_str(), HELP_CONTEXT, HELP_DIALOG_INFO);
        return TRUE;
    default: break;
    }
    return defaultDlgProc(window, msg, wParam, lParam);
}

// Rounds values of zero or more to the nearest whole number: 10 * 1.25 = 12.5 gives 13, and 13 *
// 1.25 = 16.25 gives 16.
int scaled(int value, double factor) { return (int)(value * factor + 0.5); }

}   // namespace

INT_PTR CALLBACK editDialogInfoDlg(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam)
{
    return dlgInfoProc(dialog, msg, wParam, lParam);
}

int runChangeDlgInfo(HWND owner, Sheet*, SheetDialog* dialog)
{
    DlgInfoData data{dialog, *dialog};
    INT_PTR result = runModalDialog(owner, "changeDlgInfo", editDialogInfoDlg, (LPARAM)&data);
    // A negative result is not a change mask and counts as a cancel, so callers get
    // DLGINFO_CANCELLED alone and not -1 with every bit set.
    return result < 0 ? DLGINFO_CANCELLED : (int)result;
}

void editDialogInfo(HWND window, Sheet* sheet, SheetDialog* dialog)
{
    int flags = runChangeDlgInfo(window, sheet, dialog);
    if (flags & DLGINFO_CANCELLED)
        return;
    // The menu is rebuilt even when the dialog's window is closed; the window updates after it
    // need an open one.
    if (flags & (DLGINFO_TITLE | DLGINFO_MENUCHAR))
        rebuildWindowMenu(sheet, installedSheetMenu());
    HWND open = dialog->window;
    if ((flags & DLGINFO_TITLE) && open)
        SendMessageA(open, kMsgRetitleSheetWindow, 0, 0);
    if ((flags & DLGINFO_FONT) && open)
        applyDlgFont(sheet, open, dialog);
    if ((flags & DLGINFO_SKIN) && open) {
        InvalidateRect(open, nullptr, TRUE);
        // The pointer is cleared along with the release, so a skin that is empty or fails to load
        // leaves the dialog with no picture rather than a released one.
        releaseSkinPicture(dialog->skinPicture);
        dialog->skinPicture = nullptr;
        if (dialog->skin && *dialog->skin) {
            dialog->skinPicture = loadSkinPicture(sheet, dialog->skin);
            if (!dialog->skinPicture)
                showMessageBox(open, "Skin File Not Found", MB_ICONWARNING, "Unable to load skin file: %s",
                               dialog->skin);
        }
        // The brush is made anew even when only the skin changed, and stays null when the dialog
        // has no colour of its own.
        if (dialog->background)
            DeleteObject(dialog->background);
        dialog->background = nullptr;
        if (dialog->flags & DIALOG_HAS_BGCOLOR)
            dialog->background = CreateSolidBrush(dialog->bgColor);
    }
    if (flags)
        markSheetModified(sheet, 1);
}

void applyDlgFont(Sheet* sheet, HWND window, SheetDialog* dialog)
{
    DlgWindowData* data = dlgWindowData(dialog);
    if (!data)
        return;
    // Made before anything is touched, so a failure leaves the old font and all sizes in place.
    HFONT font = createDlgFont(window, dialog->font);
    if (!font) {
        showMessage("%s", "Can't create font for dialog.");
        return;
    }
    HFONT old = data->font;
    int oldWidth = data->charWidth;
    int oldHeight = data->charHeight;
    if (oldWidth <= 0 || oldHeight <= 0)
        getFontMetrics(old, window, &oldWidth, &oldHeight);
    int width = 0;
    int height = 0;
    getFontMetrics(font, window, &width, &height);
    data->font = font;
    data->charWidth = width;
    data->charHeight = height;
    // A font without measurable characters leaves the sizes as they were.
    double fx = oldWidth > 0 && width > 0 ? (double)width / oldWidth : 1.0;
    double fy = oldHeight > 0 && height > 0 ? (double)height / oldHeight : 1.0;
    // With characters 8 wide before and 10 after, fx is 1.25 and a width of 300 becomes 375.
    dialog->width = (short)scaled(dialog->width, fx);
    dialog->height = (short)scaled(dialog->height, fy);
    if (data->contrastFont)
        DeleteObject(data->contrastFont);
    data->contrastFont = nullptr;
    data->fontHeights.clear();
    sizeDlgWindow(window, dialog, nullptr, true);
    for (DlgItem* item = dialog->items; item; item = item->next) {
        // Position and size are rounded separately, so a right edge can land a pixel off its own
        // scaled value: x 3 and width 3 at 1.5 become 5 and 5, an edge at 10 where 6 * 1.5 is 9.
        item->rect[0] = (short)scaled(item->rect[0], fx);
        item->rect[1] = (short)scaled(item->rect[1], fy);
        item->rect[2] = (short)scaled(item->rect[2], fx);
        item->rect[3] = (short)scaled(item->rect[3], fy);
        if (item->window) {
            MoveWindow(item->window, item->rect[0], item->rect[1], item->rect[2], item->rect[3], TRUE);
            InvalidateRect(item->window, nullptr, TRUE);
        }
        // The window data keeps corners where the field keeps width and height, so both have to be
        // updated together.
        if (DlgItemWindowData* itemData = dlgItemWindowData(item))
            itemData->rect = {item->rect[0], item->rect[1], item->rect[0] + item->rect[2],
                              item->rect[1] + item->rect[3]};
        if (item->kind == KW_editvar)
            item->flags &= ~DLGITEM_DEFAULTWEIGHT;
        setDlgItemFont(sheet, dialog, item);
    }
    layoutDlgItems(dialog);
    // Deleted last, because controls may draw with the old font until the loop has given them the
    // new one.
    if (old)
        DeleteObject(old);
}
