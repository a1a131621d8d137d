/*
 * Asks for one number in a modal dialog and hands it back only when it lies in the caller's range.
 * The value and its limits travel in a struct on the asking function's stack, whose address
 * reaches the dialog procedure through WM_INITDIALOG and is kept in DWLP_USER for later messages.
 * OK overwrites the value there, and it is copied out once the dialog has ended with IDOK.
 */
#include <cstdlib>

#include "resources/resource.h"
#include "services/appstate.h"
#include "services/help.h"
#include "services/messages.h"
#include "services/modaldialog.h"
#include "services/numformat.h"
#include "windows/templates/templateobjectdialogs.h"

namespace {

constexpr DWORD kOtherSizeHelp = 160;

struct OtherSizeState {
    double value, minimum, maximum;
};

INT_PTR CALLBACK getOtherSizeDlg(HWND dlg, UINT msg, WPARAM wParam, LPARAM lParam)
{
    // Null until WM_INITDIALOG has stored the pointer, so messages that arrive earlier must not
    // use it.
    auto* state = reinterpret_cast<OtherSizeState*>(GetWindowLongPtrA(dlg, DWLP_USER));
    switch (msg) {
    case WM_INITDIALOG: {
        SetWindowLongPtrA(dlg, DWLP_USER, lParam);
        state = reinterpret_cast<OtherSizeState*>(lParam);
        // The editing form: the display form may show a half as one character, which
        // would read back as the whole number alone.
        char text[kNumberTextSize];
        formatPlainNumber(text, state->value);
        SetDlgItemTextA(dlg, IDC_OTHERSIZE_VALUE, text);
        return TRUE;
    }
    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        case IDOK: {
            char text[64] = "";
            GetDlgItemTextA(dlg, IDC_OTHERSIZE_VALUE, text, sizeof text);
            double value = strtod(text, nullptr);
            // The negated test also refuses a NaN, which strtod can read from text and which fails
            // every comparison. With limits 1 to 100, "12pt" reads as 12 and passes, while "abc"
            // reads as 0 and is refused.
            if (!(value >= state->minimum) || value > state->maximum) {
                showMessage("The value must be in the range %f to %f", state->minimum, state->maximum);
                SetFocus(GetDlgItem(dlg, IDC_OTHERSIZE_VALUE));
                SendDlgItemMessageA(dlg, IDC_OTHERSIZE_VALUE, EM_SETSEL, 0, -1);
                return TRUE;
            }
            state->value = value;
            EndDialog(dlg, IDOK);
            return TRUE;
        }
        case IDCANCEL: EndDialog(dlg, IDCANCEL); return TRUE;
        case IDC_HELP_BUTTON:
            callWinHelp(appState.frameWindow, appState.mainHelpFile.c_str(), HELP_CONTEXT, kOtherSizeHelp);
            return TRUE;
        default: break;
        }
        break;
    default: break;
    }
    return defaultDlgProc(dlg, msg, wParam, lParam);
}

}   // namespace

bool askOtherSize(HWND owner, const char* templateName, double current, double minimum, double maximum, double* result)
{
    OtherSizeState state{current, minimum, maximum};
    if (runModalDialog(owner, templateName, getOtherSizeDlg, (LPARAM)&state) != IDOK)
        return false;
    *result = state.value;
    return true;
}
