/*
 * Runs a modal dialog that edits the two cell counts packed into a DWORD of style flags. The
 * caller's pointer arrives as the dialog's creation parameter and is kept in DWLP_USER. A
 * temporary DrawStyle unpacks the counts on opening and packs them again on OK. The DWORD is
 * written only after both fields pass, so Cancel or a refused entry leaves it as it was.
 */
#include "resources/resource.h"
#include "services/appstate.h"
#include "services/help.h"
#include "services/messages.h"
#include "services/modaldialog.h"
#include "windows/templates/templateobjectdialogs.h"

namespace {

constexpr DWORD kCellLinesHelp = 181;
constexpr UINT kMaxCells = 99;

// The count in the field, or false after the message.
bool readCount(HWND dlg, int id, const char* message, int* count)
{
    // GetDlgItemInt reports empty or non-numeric text through read, so a typed 0 is not mistaken
    // for a failure.
    BOOL read = FALSE;
    UINT value = GetDlgItemInt(dlg, id, &read, FALSE);
    if (!read || value > kMaxCells) {
        showMessage("%s", message);
        SetFocus(GetDlgItem(dlg, id));
        SendDlgItemMessageA(dlg, id, EM_SETSEL, 0, -1);
        return false;
    }
    *count = value < 2 ? 0 : (int)value;
    // Counts below 2 have become 0 here: 1 gives 0, while 2 stays 2.
    return true;
}

INT_PTR CALLBACK gridLinesDlg(HWND dlg, UINT msg, WPARAM wParam, LPARAM lParam)
{
    auto* flags = reinterpret_cast<DWORD*>(GetWindowLongPtrA(dlg, DWLP_USER));
    switch (msg) {
    case WM_INITDIALOG: {
        SetWindowLongPtrA(dlg, DWLP_USER, lParam);
        flags = reinterpret_cast<DWORD*>(lParam);
        DrawStyle style{};
        style.flags = *flags;
        SetDlgItemInt(dlg, IDC_GRIDLINES_HORIZONTAL, (UINT)horizontalCells(style), FALSE);
        SetDlgItemInt(dlg, IDC_GRIDLINES_VERTICAL, (UINT)verticalCells(style), FALSE);
        return TRUE;
    }
    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        case IDOK: {
            int across = 0, down = 0;
            if (!readCount(dlg, IDC_GRIDLINES_HORIZONTAL, "Horizontal cell count must be less than 100", &across) ||
                !readCount(dlg, IDC_GRIDLINES_VERTICAL, "Vertical cell count must be less than 100", &down))
                return TRUE;
            // Starting from the present flags carries over the bits that the two setters don't
            // touch.
            DrawStyle style{};
            style.flags = *flags;
            setHorizontalCells(&style, across);
            setVerticalCells(&style, down);
            *flags = style.flags;
            EndDialog(dlg, IDOK);
            return TRUE;
        }
        case IDCANCEL: EndDialog(dlg, IDCANCEL); return TRUE;
        case IDC_HELP_BUTTON:
            callWinHelp(appState.frameWindow, appState.mainHelpFile.c_str(), HELP_CONTEXT, kCellLinesHelp);
            return TRUE;
        default: break;
        }
        break;
    default: break;
    }
    return defaultDlgProc(dlg, msg, wParam, lParam);
}

}   // namespace

INT_PTR runCellLinesDialog(HWND owner, DWORD* flags)
{
    return runModalDialog(owner, "GridLinesDlg", gridLinesDlg, (LPARAM)flags);
}
