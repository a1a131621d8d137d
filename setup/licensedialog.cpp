// The licence page: the release's licence text, and Next only once the user agrees.
#include <windows.h>

#include <richedit.h>

#include <cstdio>
#include <cstring>

#include "resources/setupres.h"
#include "setup/setupdialogs.h"
#include "setup/setuppaths.h"
#include "setup/setupstate.h"

namespace {

std::string licenseText;

DWORD CALLBACK streamLicense(DWORD_PTR cookie, LPBYTE buffer, LONG size, LONG* done)
{
    size_t& at = *reinterpret_cast<size_t*>(cookie);
    size_t n = licenseText.size() - at;
    if (n > static_cast<size_t>(size))
        n = size;
    memcpy(buffer, licenseText.data() + at, n);
    at += n;
    *done = static_cast<LONG>(n);
    return 0;
}

bool initLicenseDialog(HWND dlg)
{
    const SetupState& s = setupState;
    if (!readWholeFile(makeFilePath(s.setupDirectory, s.licenseFile), licenseText)) {
        MessageBoxA(dlg, "Unable to read license file.", "Error", MB_OK | MB_ICONEXCLAMATION);
        return false;
    }
    HWND placeholder = GetDlgItem(dlg, IDC_SETUP_LICENSE_TEXT);
    RECT r;
    GetWindowRect(placeholder, &r);
    MapWindowPoints(nullptr, dlg, reinterpret_cast<POINT*>(&r), 2);
    DestroyWindow(placeholder);
    HWND edit = CreateWindowExA(0, s.richEdit2 ? "RichEdit20A" : "richedit", "",
                                WS_CHILD | WS_VISIBLE | WS_BORDER | WS_VSCROLL | WS_TABSTOP | ES_MULTILINE |
                                    ES_READONLY | ES_NOHIDESEL | ES_WANTRETURN,
                                r.left, r.top, r.right - r.left, r.bottom - r.top, dlg,
                                reinterpret_cast<HMENU>(IDC_SETUP_LICENSE_TEXT), GetModuleHandleA(nullptr), nullptr);
    if (edit) {
        SendMessageA(edit, WM_SETFONT, SendMessageA(dlg, WM_GETFONT, 0, 0), FALSE);
        // Wrapped at word breaks to the control's width.
        SendMessageA(edit, EM_SETTARGETDEVICE, 0, 0);
        bool rich = licenseText.compare(0, 5, "{\\rtf") == 0;
        size_t at = 0;
        EDITSTREAM stream{reinterpret_cast<DWORD_PTR>(&at), 0, streamLicense};
        SendMessageA(edit, EM_STREAMIN, rich ? SF_RTF : SF_TEXT, reinterpret_cast<LPARAM>(&stream));
    }
    EnableWindow(GetDlgItem(dlg, IDOK), FALSE);
    centerWindow(dlg);
    // Last: the focus activates the dialog.
    SetFocus(GetDlgItem(dlg, IDC_SETUP_LICENSE_AGREE));
    return true;
}

INT_PTR CALLBACK licenseDlgProc(HWND dlg, UINT msg, WPARAM wParam, LPARAM)
{
    switch (msg) {
    case WM_INITDIALOG:
        if (!initLicenseDialog(dlg))
            EndDialog(dlg, IDCANCEL);
        return FALSE;
    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        case IDC_SETUP_LICENSE_AGREE:
            EnableWindow(GetDlgItem(dlg, IDOK), IsDlgButtonChecked(dlg, IDC_SETUP_LICENSE_AGREE) == BST_CHECKED);
            return TRUE;
        case IDOK:
            // Enter reaches the default button even while it is greyed.
            if (IsDlgButtonChecked(dlg, IDC_SETUP_LICENSE_AGREE) == BST_CHECKED)
                EndDialog(dlg, IDOK);
            return TRUE;
        case IDCANCEL: EndDialog(dlg, IDCANCEL); return TRUE;
        }
        break;
    }
    return FALSE;
}

}   // namespace

bool readWholeFile(const std::string& path, std::string& content)
{
    FILE* f = fopen(path.c_str(), "rb");
    if (!f)
        return false;
    content.clear();
    char block[16384];
    size_t n;
    while ((n = fread(block, 1, sizeof block, f)) > 0)
        content.append(block, n);
    bool ok = !ferror(f);
    fclose(f);
    return ok;
}

bool licenseDialog(HWND owner) { return runSetupDialog(owner, "LicenseDlg", licenseDlgProc) == IDOK; }
