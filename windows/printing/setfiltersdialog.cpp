/*
 * Lets the user pick the copy filter and print template a sheet keeps. chooseFilters passes the
 * sheet in a small local structure as the dialog's LPARAM, and the procedure keeps that pointer in
 * DWLP_USER so that OK can find the sheet again. The sheet's two name fields seed the combo boxes
 * and are written only under IDOK, so Cancel has nothing to undo.
 */
#include "windows/printing/setfiltersdialog.h"

#include <string>
#include <vector>

#include "model/filekinds.h"
#include "model/filetypecache.h"
#include "model/gamesystem.h"
#include "model/sheet.h"
#include "resources/resource.h"
#include "services/appstate.h"
#include "services/help.h"
#include "services/modaldialog.h"
#include "services/strutil.h"
#include "services/windowutil.h"

namespace {

constexpr DWORD kSetFiltersHelp = 136;

struct SetFiltersData {
    Sheet* sheet;
};

// The sheet's name, or the list's first entry when it has none.
void fillChoice(HWND dlg, int id, const char* gameSystem, const char* pattern, FileKind kind, const char* current)
{
    HWND combo = GetDlgItem(dlg, id);
    fillFileTypeList(combo, 1, gameSystem, nullptr, pattern, kind);
    // A stored name is set as window text without being looked up in the list; only an empty one
    // falls back to entry 0, and an empty list leaves the box alone.
    if (*current) {
        SetWindowTextA(combo, current);
    } else if (SendMessageA(combo, CB_GETCOUNT, 0, 0) > 0) {
        SendMessageA(combo, CB_SETCURSEL, 0, 0);
    }
}

void keepChoice(HWND dlg, int id, char* target, int size)
{
    HWND combo = GetDlgItem(dlg, id);
    // GetWindowTextLengthA leaves out the terminator, hence the extra byte; an empty box still
    // gets a one-byte buffer.
    std::vector<char> text(GetWindowTextLengthA(combo) + 1);
    GetWindowTextA(combo, text.data(), (int)text.size());
    copyBounded(target, text.data(), size);
}

INT_PTR CALLBACK setFiltersDlgProc(HWND dlg, UINT msg, WPARAM wParam, LPARAM lParam)
{
    switch (msg) {
    case WM_INITDIALOG: {
        SetWindowLongPtrA(dlg, DWLP_USER, lParam);
        Sheet* sheet = reinterpret_cast<SetFiltersData*>(lParam)->sheet;
        const char* gameSystem = sheet->gameSystem ? sheet->gameSystem->name : "";
        fillChoice(dlg, IDC_GETFILTERS_PRINT_TEMPLATE, gameSystem, "*.prt", KIND_PRINT_TEMPLATE, sheet->printTemplate);
        fillChoice(dlg, IDC_GETFILTERS_COPY_FILTER, gameSystem, "*.flt", KIND_FILTER, sheet->filter);
        centerOverFrame(dlg);
        return TRUE;
    }
    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        case IDOK: {
            Sheet* sheet = reinterpret_cast<SetFiltersData*>(GetWindowLongPtrA(dlg, DWLP_USER))->sheet;
            // Both names are stored and the sheet marked modified even when neither choice was
            // changed.
            keepChoice(dlg, IDC_GETFILTERS_COPY_FILTER, sheet->filter, sizeof sheet->filter);
            keepChoice(dlg, IDC_GETFILTERS_PRINT_TEMPLATE, sheet->printTemplate, sizeof sheet->printTemplate);
            markSheetModified(sheet, 1);
            EndDialog(dlg, IDOK);
            return TRUE;
        }
        case IDCANCEL: EndDialog(dlg, IDCANCEL); return TRUE;
        case IDC_HELP_BUTTON:
            callWinHelp(dlg, appState.mainHelpFile.c_str(), HELP_CONTEXT, kSetFiltersHelp);
            return TRUE;
        default: break;
        }
        break;
    default: break;
    }
    return defaultDlgProc(dlg, msg, wParam, lParam);
}

}   // namespace

bool chooseFilters(HWND owner, Sheet* sheet)
{
    if (!sheet)
        return false;
    // The dialog holds a pointer to this local, which stays valid because the modal call returns
    // only after the dialog has ended.
    SetFiltersData data{sheet};
    return runModalDialog(owner, "GETFILTERSDLG", setFiltersDlgProc, (LPARAM)&data) == IDOK;
}
