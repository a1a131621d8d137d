/*
 * Asks for one line of text through a modal dialog working on a private copy of the caller's
 * value; the copy is handed back only after OK, so cancelling needs no undo.
 */
#include "windows/printing/gettextdialog.h"

#include <vector>

#include "resources/resource.h"
#include "services/modaldialog.h"
#include "services/windowutil.h"

namespace {

struct GetTextData {
    std::string prompt;
    std::string value;
};

INT_PTR CALLBACK getTextDlgProc(HWND dlg, UINT msg, WPARAM wParam, LPARAM lParam)
{
    switch (msg) {
    case WM_INITDIALOG: {
        auto* data = reinterpret_cast<GetTextData*>(lParam);
        // Kept in the window because later messages do not carry the pointer; the IDOK branch
        // fetches it from there.
        SetWindowLongPtrA(dlg, DWLP_USER, (LONG_PTR)data);
        SetWindowTextA(dlg, data->prompt.c_str());
        SetDlgItemTextA(dlg, IDC_GETTEXT_VALUE, data->value.c_str());
        centerOverFrame(dlg);
        SetFocus(GetDlgItem(dlg, IDC_GETTEXT_VALUE));
        // FALSE keeps the focus just set; TRUE would let Windows move it to its own default
        // control.
        return FALSE;
    }
    case WM_COMMAND:
        if (LOWORD(wParam) == IDOK) {
            auto* data = reinterpret_cast<GetTextData*>(GetWindowLongPtrA(dlg, DWLP_USER));
            HWND edit = GetDlgItem(dlg, IDC_GETTEXT_VALUE);
            // One extra byte holds the terminator: "abc" needs 4, and an empty field still gets a
            // 1-byte buffer.
            std::vector<char> text(GetWindowTextLengthA(edit) + 1);
            GetWindowTextA(edit, text.data(), (int)text.size());
            data->value = text.data();
            EndDialog(dlg, IDOK);
            return TRUE;
        }
        if (LOWORD(wParam) == IDCANCEL) {
            EndDialog(dlg, IDCANCEL);
            return TRUE;
        }
        break;
    default: break;
    }
    return defaultDlgProc(dlg, msg, wParam, lParam);
}

}   // namespace

bool runGetTextDialog(HWND owner, const std::string& prompt, std::string& value)
{
    GetTextData data{prompt, value};
    if (runModalDialog(owner, "GetTextDialog", getTextDlgProc, (LPARAM)&data) != IDOK)
        return false;
    value = data.value;
    return true;
}
