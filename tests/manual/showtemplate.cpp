// Shows one dialog template as it stands, its controls empty, for looking at its layout
// at the dialog font on a screen:
//   showtemplate.exe NAME
// NAME is the template's resource name (changeListInfo, UnivarDlg, PreferencesDlg...).
// The dialog stays until it is closed.
#include <windows.h>

#include <commctrl.h>

#include "windows/frame/wiring.h"
#include "windows/printing/printpreview.h"

namespace {

INT_PTR CALLBACK templateDlgProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM)
{
    if (msg == WM_INITDIALOG)
        return TRUE;
    if (msg == WM_CLOSE || (msg == WM_COMMAND && (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL))) {
        DestroyWindow(dialog);
        PostQuitMessage(0);
        return TRUE;
    }
    return FALSE;
}

}   // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR commandLine, int)
{
    wireProgram();
    INITCOMMONCONTROLSEX icc = {sizeof icc, ICC_WIN95_CLASSES};
    InitCommonControlsEx(&icc);
    registerPreviewDisplayClass();
    const char* name = commandLine ? commandLine : "";
    while (*name == ' ')
        ++name;
    HWND dialog = CreateDialogParamA(instance, name, nullptr, templateDlgProc, 0);
    if (!dialog) {
        MessageBoxA(nullptr, name, "No such dialog template", MB_OK);
        return 1;
    }
    SetWindowPos(dialog, nullptr, 20, 20, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    ShowWindow(dialog, SW_SHOW);
    MSG m;
    while (GetMessageA(&m, nullptr, 0, 0) > 0)
        if (!IsDialogMessageA(dialog, &m)) {
            TranslateMessage(&m);
            DispatchMessageA(&m);
        }
    return 0;
}
