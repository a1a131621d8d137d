// The Select Files dialog: the release's groups, each ticked or not, with the space the
// selection needs.
#include <windows.h>

#include "resources/setupres.h"
#include "setup/installfile.h"
#include "setup/setupdialogs.h"
#include "setup/setupstate.h"

namespace {

// The list's own window procedure while fileListWndProc stands in for it; it gets the messages not
// handled there and is put back before the dialog ends.
WNDPROC listProc = nullptr;
int digitWidth = 8;

void showSpaces(HWND dlg)
{
    SetDlgItemTextA(dlg, IDC_SETUP_REQUIRED_SPACE, formatSize(setupState.requiredSpace).c_str());
    SetDlgItemTextA(dlg, IDC_SETUP_FREE_SPACE, formatSize(setupState.freeSpace).c_str());
}

// Flips a group and has the dialog recompute the space. An out-of-range row, such as a click below
// the last one, changes nothing.
void toggleGroup(HWND list, int row)
{
    SetupState& s = setupState;
    if (row < 0 || row >= static_cast<int>(s.groups.size()))
        return;
    s.groups[row].flags ^= kFileSelected;
    RECT r;
    if (SendMessageA(list, LB_GETITEMRECT, row, reinterpret_cast<LPARAM>(&r)) != LB_ERR)
        InvalidateRect(list, &r, TRUE);
    // In this dialog IDOK only recomputes and shows the spaces; closing is left to
    // IDC_SETUP_FILES_OK.
    SendMessageA(GetParent(list), WM_COMMAND, IDOK, 0);
    // Clicks never reach the list's own procedure, so the current row is set here.
    SendMessageA(list, LB_SETCURSEL, row, 0);
}

LRESULT CALLBACK fileListWndProc(HWND list, UINT msg, WPARAM wParam, LPARAM lParam)
{
    switch (msg) {
    case WM_KEYDOWN:
        if (wParam == VK_SPACE) {
            int row = static_cast<int>(SendMessageA(list, LB_GETCURSEL, 0, 0));
            if (row != LB_ERR)
                toggleGroup(list, row);
            return 0;
        }
        break;
    // The space bar also arrives as a character, which would otherwise reach the list's own
    // procedure.
    case WM_CHAR:
        if (wParam == ' ')
            return 0;
        break;
    // A fast second click comes as a double-click message and has to toggle like the first.
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
        SetFocus(list);
        int height = static_cast<int>(SendMessageA(list, LB_GETITEMHEIGHT, 0, 0));
        int top = static_cast<int>(SendMessageA(list, LB_GETTOPINDEX, 0, 0));
        // The cast keeps a negative y negative. With rows 16 high and row 3 on top, y = 40 gives 3
        // + 40 / 16 = row 5.
        int y = static_cast<short>(HIWORD(lParam));
        if (height > 0 && y >= 0)
            toggleGroup(list, top + y / height);
        return 0;
    }
    }
    return CallWindowProcA(listProc, list, msg, wParam, lParam);
}

void drawRow(const DRAWITEMSTRUCT* item)
{
    const SetupState& s = setupState;
    RECT r = item->rcItem;
    FillRect(item->hDC, &r, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    // An empty list is drawn with itemID -1, which as an unsigned number is past every group; it
    // gets the background only.
    if (item->itemID >= s.groups.size())
        return;
    const FileGroup& group = s.groups[item->itemID];
    // In a row 16 high the box is 12 on a side, with 2 above and below.
    int side = (r.bottom - r.top) - 4;
    RECT box = {r.left + 2, r.top + 2, r.left + 2 + side, r.top + 2 + side};
    HGDIOBJ oldBrush = SelectObject(item->hDC, GetStockObject(NULL_BRUSH));
    Rectangle(item->hDC, box.left, box.top, box.right, box.bottom);
    SelectObject(item->hDC, oldBrush);
    if (group.flags & kFileSelected) {
        // LineTo leaves out its end point, so both strokes aim one past the box and stop on its
        // last pixel.
        MoveToEx(item->hDC, box.left, box.top, nullptr);
        LineTo(item->hDC, box.right, box.bottom);
        MoveToEx(item->hDC, box.left, box.bottom - 1, nullptr);
        LineTo(item->hDC, box.right, box.top - 1);
    }
    SetBkMode(item->hDC, TRANSPARENT);
    // Six digits wide: with digitWidth 8 the size runs from 8 to 56 right of the box and the title
    // starts at 64.
    RECT size = {box.right + digitWidth, r.top + 1, box.right + 7 * digitWidth, r.bottom};
    DrawTextA(item->hDC, formatSize(group.total).c_str(), -1, &size, DT_RIGHT | DT_SINGLELINE | DT_NOPREFIX);
    RECT title = {size.right + digitWidth, r.top + 1, r.right, r.bottom};
    DrawTextA(item->hDC, group.title.c_str(), -1, &title, DT_LEFT | DT_SINGLELINE | DT_NOPREFIX);
    if (item->itemState & ODS_FOCUS)
        DrawFocusRect(item->hDC, &r);
}

void restoreSelection()
{
    SetupState& s = setupState;
    for (FileEntry& f : s.files)
        f.flags = (f.flags & kFileSaved) ? (f.flags | kFileSelected) : (f.flags & ~kFileSelected);
    for (FileGroup& g : s.groups)
        g.flags = (g.flags & kFileSaved) ? (g.flags | kFileSelected) : (g.flags & ~kFileSelected);
}

// Copies each selected bit to the saved bit, which toggling does not touch, so restoreSelection
// can undo the dialog's changes on Cancel.
void saveSelection()
{
    SetupState& s = setupState;
    for (FileEntry& f : s.files)
        f.flags = (f.flags & kFileSelected) ? (f.flags | kFileSaved) : (f.flags & ~kFileSaved);
    for (FileGroup& g : s.groups)
        g.flags = (g.flags & kFileSelected) ? (g.flags | kFileSaved) : (g.flags & ~kFileSaved);
}

void setAll(HWND dlg, bool selected)
{
    for (FileGroup& g : setupState.groups)
        g.flags = selected ? (g.flags | kFileSelected) : (g.flags & ~kFileSelected);
    InvalidateRect(GetDlgItem(dlg, IDC_SETUP_GROUPS), nullptr, TRUE);
    computeRequiredSpace();
    showSpaces(dlg);
}

INT_PTR CALLBACK selectFilesDlgProc(HWND dlg, UINT msg, WPARAM wParam, LPARAM lParam)
{
    HWND list = GetDlgItem(dlg, IDC_SETUP_GROUPS);
    switch (msg) {
    case WM_INITDIALOG: {
        centerWindow(dlg);
        saveSelection();
        // Measured as the list comes, without its font, as the rows were laid out.
        HDC dc = GetDC(list);
        SIZE digit{};
        if (GetTextExtentPoint32A(dc, "0", 1, &digit) && digit.cx > 0)
            digitWidth = digit.cx;
        ReleaseDC(list, dc);
        // One row for each group in the same order, because drawRow and toggleGroup use the row
        // number as the index into groups.
        for (size_t i = 0; i < setupState.groups.size(); i++)
            SendMessageA(list, LB_ADDSTRING, 0, static_cast<LPARAM>(i));
        SendMessageA(list, LB_SETCURSEL, 0, 0);
        computeRequiredSpace();
        showSpaces(dlg);
        listProc = reinterpret_cast<WNDPROC>(
            SetWindowLongPtrA(list, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(fileListWndProc)));
        return TRUE;
    }
    case WM_DRAWITEM:
        if (wParam == IDC_SETUP_GROUPS) {
            drawRow(reinterpret_cast<const DRAWITEMSTRUCT*>(lParam));
            return TRUE;
        }
        break;
    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        case IDOK:
            computeRequiredSpace();
            showSpaces(dlg);
            return TRUE;
        case IDC_SETUP_SELECT_ALL: setAll(dlg, true); return TRUE;
        case IDC_SETUP_SELECT_NONE: setAll(dlg, false); return TRUE;
        case IDC_SETUP_FILES_OK:
            // The list gets its own procedure back before the dialog is torn down.
            SetWindowLongPtrA(list, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(listProc));
            EndDialog(dlg, IDOK);
            return TRUE;
        case IDCANCEL:
            restoreSelection();
            SetWindowLongPtrA(list, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(listProc));
            EndDialog(dlg, IDCANCEL);
            return TRUE;
        }
        break;
    }
    return FALSE;
}

}   // namespace

bool selectFilesDialog(HWND owner)
{
    // Cancel and a dialog that could not be made (-1) both give false.
    return runSetupDialog(owner, MAKEINTRESOURCEA(IDD_SETUP_SELECT_FILES), selectFilesDlgProc) == IDOK;
}
