// The licence page: the release's licence text, and Next only once the user agrees.
#include <windows.h>

#include <richedit.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "resources/setupres.h"
#include "setup/setupdialogs.h"
#include "setup/setuppaths.h"
#include "setup/setupstate.h"

namespace {

std::string licenseText;

// The text streamed in and how far it has gone.
struct LicenseStream {
    const std::string& text;
    size_t at;
};

DWORD CALLBACK streamLicense(DWORD_PTR cookie, LPBYTE buffer, LONG size, LONG* done)
{
    auto& stream = *reinterpret_cast<LicenseStream*>(cookie);
    size_t n = stream.text.size() - stream.at;
    if (n > static_cast<size_t>(size))
        n = size;
    memcpy(buffer, stream.text.data() + stream.at, n);
    stream.at += n;
    *done = static_cast<LONG>(n);
    return 0;
}

bool initLicenseDialog(HWND dlg)
{
    const SetupState& s = setupState;
    if (!readLicenseFile(makeFilePath(s.setupDirectory, s.licenseFile), licenseText)) {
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
        showLicenseText(edit, licenseText);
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

// The length of the longest paragraph the control holds.
size_t longestParagraph(HWND edit)
{
    std::string shown(GetWindowTextLengthA(edit) + 1, '\0');
    shown.resize(GetWindowTextA(edit, &shown[0], static_cast<int>(shown.size())));
    size_t longest = 0, run = 0;
    for (char c : shown) {
        run = c == '\r' || c == '\n' ? 0 : run + 1;
        longest = std::max(longest, run);
    }
    return longest;
}

}   // namespace

void showLicenseText(HWND edit, const std::string& text)
{
    // Laid out unwrapped first: the control wraps a paragraph in time that grows with
    // the square of its length, and one of a few hundred thousand characters hangs or
    // crashes it. Such a paragraph stays unwrapped; every character is still shown.
    SendMessageA(edit, EM_SETTARGETDEVICE, 0, 1);
    bool rich = text.compare(0, 5, "{\\rtf") == 0;
    LicenseStream source{text, 0};
    EDITSTREAM stream{reinterpret_cast<DWORD_PTR>(&source), 0, streamLicense};
    SendMessageA(edit, EM_STREAMIN, rich ? SF_RTF : SF_TEXT, reinterpret_cast<LPARAM>(&stream));
    if (longestParagraph(edit) <= kLicenseWrapLimit)
        SendMessageA(edit, EM_SETTARGETDEVICE, 0, 0);   // wrapped at word breaks to the control's width
}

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

bool isWholeRtfGroup(const std::string& text)
{
    long depth = 0;
    size_t i = 0;
    for (; i < text.size(); i++) {
        char c = text[i];
        if (c == '\\')
            i++;   // an escaped brace or backslash, or a control word's first letter
        else if (c == '{')
            depth++;
        else if (c == '}' && --depth <= 0)
            break;
        else if (depth == 0)
            return false;   // something before the first group
    }
    if (depth != 0 || i == text.size())
        return false;
    return text.find_first_not_of(std::string(" \t\r\n\0", 5), i + 1) == std::string::npos;
}

bool readLicenseFile(const std::string& path, std::string& content)
{
    if (!readWholeFile(path, content))
        return false;
    return content.compare(0, 5, "{\\rtf") != 0 || isWholeRtfGroup(content);
}

bool licenseDialog(HWND owner) { return runSetupDialog(owner, "LicenseDlg", licenseDlgProc) == IDOK; }
