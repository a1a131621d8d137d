/*
 * Lets the user pick or type a typeface name for a text. The dialog works on a copy of the
 * caller's record, reached through DWLP_USER, and the name, character set and pitch go back to the
 * caller when it ends with OK. Filling the combo box stores each family's character set and pitch
 * beside its name, so that OK can recover both from the selected entry.
 */
#include <cstdio>
#include <cstring>
#include <string>

#include "resources/resource.h"
#include "services/appstate.h"
#include "services/help.h"
#include "services/modaldialog.h"
#include "windows/templates/templateobjectdialogs.h"

namespace {

constexpr DWORD kFontFaceHelp = 183;
constexpr int kFaceLimit = 32;

// Each family once, with its character set and pitch and family as item data.
int CALLBACK addFontFaceProc(const LOGFONTA* font, const TEXTMETRICA*, DWORD, LPARAM lParam)
{
    HWND combo = reinterpret_cast<HWND>(lParam);
    // The -1 searches the whole list, ignoring case. Returning 1 goes on with the enumeration; 0
    // would end it and leave the list short.
    if (SendMessageA(combo, CB_FINDSTRINGEXACT, (WPARAM)-1, (LPARAM)font->lfFaceName) != CB_ERR)
        return 1;
    LRESULT index = SendMessageA(combo, CB_ADDSTRING, 0, (LPARAM)font->lfFaceName);
    // The character set sits in the low word and the pitch and family above it: set 2 with pitch
    // 0x12 is stored as 0x120002.
    if (index >= 0)
        SendMessageA(combo, CB_SETITEMDATA, (WPARAM)index, (LPARAM)(font->lfCharSet | font->lfPitchAndFamily << 16));
    return 1;
}

INT_PTR CALLBACK selectFontDlg(HWND dlg, UINT msg, WPARAM wParam, LPARAM lParam)
{
    auto* props = reinterpret_cast<TextProperties*>(GetWindowLongPtrA(dlg, DWLP_USER));
    HWND combo = GetDlgItem(dlg, IDC_SELECTFONT_FACE);
    switch (msg) {
    case WM_INITDIALOG: {
        // Until this is stored props is null, so the cases that use it rely on WM_INITDIALOG
        // having run.
        SetWindowLongPtrA(dlg, DWLP_USER, lParam);
        props = reinterpret_cast<TextProperties*>(lParam);
        HDC dc = GetDC(dlg);
        EnumFontFamiliesA(dc, nullptr, addFontFaceProc, (LPARAM)combo);
        ReleaseDC(dlg, dc);
        SendMessageA(combo, CB_LIMITTEXT, kFaceLimit, 0);
        LRESULT found = SendMessageA(combo, CB_FINDSTRINGEXACT, (WPARAM)-1, (LPARAM)props->faceName);
        if (found != CB_ERR)
            SendMessageA(combo, CB_SETCURSEL, (WPARAM)found, 0);
        // Set after the selection, so the record's own name shows even when no listed font matches
        // it.
        SetWindowTextA(combo, props->faceName);
        return TRUE;
    }
    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        case IDC_SELECTFONT_FACE:
            if (HIWORD(wParam) == CBN_DBLCLK)
                PostMessageA(dlg, WM_COMMAND, IDOK, 0);
            return TRUE;
        case IDOK: {
            char face[kFaceLimit] = "";
            GetWindowTextA(combo, face, sizeof face);
            snprintf(props->faceName, sizeof props->faceName, "%s", face);
            LRESULT index = SendMessageA(combo, CB_GETCURSEL, 0, 0);
            // CB_GETLBTEXT takes no buffer size, hence the length test first; under 256 leaves
            // room for the terminator.
            char listed[256] = "";
            // A typed name that is not the selected entry's keeps the record's set.
            if (index != CB_ERR && SendMessageA(combo, CB_GETLBTEXTLEN, (WPARAM)index, 0) < (LRESULT)sizeof listed &&
                SendMessageA(combo, CB_GETLBTEXT, (WPARAM)index, (LPARAM)listed) != CB_ERR &&
                lstrcmpiA(listed, face) == 0) {
                LRESULT data = SendMessageA(combo, CB_GETITEMDATA, (WPARAM)index, 0);
                props->charSet = (unsigned char)(data & 0xFF);
                props->pitchAndFamily = (unsigned char)((data >> 16) & 0xFF);
            }
            EndDialog(dlg, IDOK);
            return TRUE;
        }
        case IDCANCEL: EndDialog(dlg, IDCANCEL); return TRUE;
        case IDC_HELP_BUTTON:
            callWinHelp(appState.frameWindow, appState.mainHelpFile.c_str(), HELP_CONTEXT, kFontFaceHelp);
            return TRUE;
        default: break;
        }
        break;
    default: break;
    }
    return defaultDlgProc(dlg, msg, wParam, lParam);
}

}   // namespace

INT_PTR runFontFaceDialog(HWND owner, TextProperties* props)
{
    // A plain struct copy, so work.tabs still points at the caller's array and must not be freed
    // here.
    TextProperties work = *props;
    INT_PTR result = runModalDialog(owner, "selectFont", selectFontDlg, (LPARAM)&work);
    if (result == IDOK) {
        memcpy(props->faceName, work.faceName, sizeof props->faceName);
        props->charSet = work.charSet;
        props->pitchAndFamily = work.pitchAndFamily;
    }
    return result;
}
