/*
 * Lets the user pick or type a game system name and hands it back through the caller's string. The
 * string's address travels as the dialog parameter, is kept in DWLP_USER from WM_INITDIALOG on,
 * and is written through on OK, just before the name is registered. Changes in the combo box lead
 * back to enableOk(), so OK is available while the box holds text.
 */
#include "windows/gamesystems/setgamesystemdialog.h"

#include "model/itemfind.h"
#include "resources/resource.h"
#include "services/appstate.h"
#include "services/help.h"
#include "services/modaldialog.h"
#include "windows/printing/gamesystemcombo.h"

namespace {

constexpr int kSetGameSystemHelp = 149;
constexpr int kNameChars = 23;
// Posted after a choice in the list, whose text is set only after its notification.
constexpr int kRecheckOk = 0x7F00;

std::string comboText(HWND dlg)
{
    char text[64] = "";
    GetDlgItemTextA(dlg, IDC_SETGS_COMBO, text, sizeof text);
    return text;
}

void enableOk(HWND dlg) { EnableWindow(GetDlgItem(dlg, IDOK), !comboText(dlg).empty()); }

}   // namespace

INT_PTR CALLBACK setGameSystemDlg(HWND dlg, UINT msg, WPARAM wParam, LPARAM lParam)
{
    switch (msg) {
    case WM_INITDIALOG: {
        SetWindowLongPtrA(dlg, DWLP_USER, lParam);
        auto* name = reinterpret_cast<std::string*>(lParam);
        fillGameSystemCombo(GetDlgItem(dlg, IDC_SETGS_COMBO), name->c_str());
        enableOk(dlg);
        return TRUE;
    }
    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        case IDC_SETGS_COMBO:
            if (HIWORD(wParam) == CBN_EDITCHANGE)
                enableOk(dlg);
            else if (HIWORD(wParam) == CBN_SELCHANGE)
                PostMessageA(dlg, WM_COMMAND, kRecheckOk, 0);
            else if (HIWORD(wParam) == CBN_DBLCLK)
                PostMessageA(dlg, WM_COMMAND, IDOK, 0);
            return TRUE;
        case kRecheckOk: enableOk(dlg); return TRUE;
        case IDOK: {
            std::string chosen = comboText(dlg);
            // IDOK can also come from the message posted on a double-click, which does not pass
            // through the button, so the empty test is repeated here. The dialog then stays open.
            if (chosen.empty())
                return TRUE;
            // A 30-character name is cut to its first 23 before it is stored and registered, so
            // the caller and the program hold the same text.
            if (chosen.size() > (size_t)kNameChars)
                chosen.resize(kNameChars);
            *reinterpret_cast<std::string*>(GetWindowLongPtrA(dlg, DWLP_USER)) = chosen;
            registerGameSystemName(chosen.c_str());
            EndDialog(dlg, IDOK);
            return TRUE;
        }
        case IDCANCEL: EndDialog(dlg, 0); return TRUE;
        case IDC_HELP_BUTTON:
            callWinHelp(appState.frameWindow, appState.mainHelpFile.c_str(), HELP_CONTEXT, kSetGameSystemHelp);
            return TRUE;
        default: break;
        }
        break;
    default: break;
    }
    return defaultDlgProc(dlg, msg, wParam, lParam);
}

INT_PTR runSetGameSystemDialog(HWND owner, std::string* name)
{
    return runModalDialog(owner, "setGameSystem", setGameSystemDlg, reinterpret_cast<LPARAM>(name));
}
