/*
 * Converts a combo box's stored string to and from list box rows, and edits one row in a modal
 * dialog. The two forms hold their parts in opposite order: text first in the string, value first
 * in the row. comboEntryProc splits the selected row into two fields, and finish checks them and
 * writes the row straight back into the caller's list box. The string itself changes only through
 * buildComboValues.
 */
#include "windows/editors/comboentrydialog.h"

#include <cstring>

#include "lang/symtab.h"
#include "resources/resource.h"
#include "services/appstate.h"
#include "services/help.h"
#include "services/messages.h"
#include "services/modaldialog.h"
#include "services/windowutil.h"

namespace {

constexpr int kEntryHelpContext = 157;
constexpr size_t kMaxRow = 287;

struct ComboEntryData {
    HWND list;
    int row;   // the row edited, -1 for a new one at the top
};

// A missing row gives LB_ERR, which is negative, so it comes back as an empty string just like an
// empty row.
std::string listRow(HWND list, int row)
{
    int length = (int)SendMessageA(list, LB_GETTEXTLEN, row, 0);
    if (length <= 0)
        return {};
    std::string text((size_t)length + 1, '\0');
    SendMessageA(list, LB_GETTEXT, row, (LPARAM)text.data());
    text.resize(strlen(text.c_str()));
    return text;
}

void enableOk(HWND dlg)
{
    std::string text, value;
    getDlgItemString(dlg, IDC_COMBOENTRY_TEXT, text);
    getDlgItemString(dlg, IDC_COMBOENTRY_VALUE, value);
    EnableWindow(GetDlgItem(dlg, IDOK), !text.empty() && !value.empty());
}

// Every check comes before the list is touched, so a refused entry leaves the row as it was and
// the dialog open.
bool finish(HWND dlg, ComboEntryData* data)
{
    std::string text, value;
    getDlgItemString(dlg, IDC_COMBOENTRY_TEXT, text);
    getDlgItemString(dlg, IDC_COMBOENTRY_VALUE, value);
    if (value.size() > kMaxRow || !isConstantExp(value.c_str())) {
        showMessage("Value is not valid constant.");
        return false;
    }
    // With text "A;B" and value 1 the string would be "A;B;1", which comboEntryRows reads as text
    // A with value B and then a text "1" without a value.
    if (text.find(';') != std::string::npos || value.find(';') != std::string::npos) {
        showMessage("A value or text may not contain ';'.");
        return false;
    }
    std::string row = value + "\t" + text;
    if (row.size() > kMaxRow)
        row.resize(kMaxRow);
    // List box text cannot be changed in place, so an edited row is deleted and inserted again at
    // the same index.
    int at = data->row;
    if (at >= 0)
        SendMessageA(data->list, LB_DELETESTRING, at, 0);
    else
        at = 0;
    at = (int)SendMessageA(data->list, LB_INSERTSTRING, at, (LPARAM)row.c_str());
    SendMessageA(data->list, LB_SETCURSEL, at, 0);
    return true;
}

INT_PTR CALLBACK comboEntryProc(HWND dlg, UINT msg, WPARAM wParam, LPARAM lParam)
{
    auto* data = (ComboEntryData*)GetWindowLongPtrA(dlg, DWLP_USER);
    if (msg == WM_INITDIALOG) {
        data = (ComboEntryData*)lParam;
        SetWindowLongPtrA(dlg, DWLP_USER, (LONG_PTR)data);
        data->row = (int)SendMessageA(data->list, LB_GETCURSEL, 0, 0);
        if (data->row < 0) {
            data->row = -1;
            EnableWindow(GetDlgItem(dlg, IDOK), FALSE);
            return TRUE;
        }
        std::string row = listRow(data->list, data->row);
        // Without a tab the whole row counts as the value and the text field stays empty.
        size_t tab = row.find('\t');
        SetDlgItemTextA(dlg, IDC_COMBOENTRY_VALUE, row.substr(0, tab).c_str());
        SetDlgItemTextA(dlg, IDC_COMBOENTRY_TEXT, tab == std::string::npos ? "" : row.c_str() + tab + 1);
        enableOk(dlg);
        return TRUE;
    }
    if (msg != WM_COMMAND || !data)
        return defaultDlgProc(dlg, msg, wParam, lParam);
    switch (LOWORD(wParam)) {
    case IDC_COMBOENTRY_TEXT:
    case IDC_COMBOENTRY_VALUE:
        if (HIWORD(wParam) == EN_CHANGE)
            enableOk(dlg);
        return TRUE;
    case IDOK:
        if (finish(dlg, data))
            EndDialog(dlg, 1);
        return TRUE;
    case IDCANCEL: EndDialog(dlg, 2); return TRUE;
    case IDC_HELP_BUTTON: callWinHelp(dlg, appState.mainHelpFile.c_str(), HELP_CONTEXT, kEntryHelpContext); return TRUE;
    default: return FALSE;
    }
}

}   // namespace

bool comboEntryRows(const char* values, std::vector<std::string>& rows)
{
    rows.clear();
    const char* p = values ? values : "";
    // "Yes;1;No;0" gives the rows "1<TAB>Yes" and "0<TAB>No". A ';' after the last value is
    // accepted, because the loop then meets the end of the string.
    while (*p) {
        const char* textEnd = strchr(p, ';');
        if (!textEnd)
            return false;
        const char* value = textEnd + 1;
        const char* valueEnd = strchr(value, ';');
        size_t valueLength = valueEnd ? (size_t)(valueEnd - value) : strlen(value);
        rows.push_back(std::string(value, valueLength) + "\t" + std::string(p, (size_t)(textEnd - p)));
        p = valueEnd ? valueEnd + 1 : value + valueLength;
    }
    return true;
}

bool buildComboValues(const std::vector<std::string>& rows, std::string& out)
{
    if (rows.empty())
        return false;
    std::string result;
    for (const std::string& row : rows) {
        size_t tab = row.find('\t');
        if (tab == std::string::npos)
            return false;
        // Each row adds at least its own ';', so an empty result means the first row even when
        // both its parts are empty.
        if (!result.empty())
            result += ';';
        result += row.substr(tab + 1) + ";" + row.substr(0, tab);
    }
    out = result;
    return true;
}

INT_PTR runComboEntryDialog(HWND owner, HWND valueList)
{
    ComboEntryData data = {valueList, -1};
    return runModalDialog(owner, "comboBoxEntryDlg", comboEntryProc, (LPARAM)&data);
}
