/*
 * Answers a script's progress window, whose Pause button holds the script by not returning: the
 * click handler runs a nested message loop until the pause ends. Continue, Cancel and the window's
 * destruction are dispatched from inside that loop and end it through the conditions it tests. The
 * pause flag and the default button are file-wide, so the code serves one progress window at a
 * time.
 */
#include "windows/scriptdialogs/userprogressdialog.h"

#include "resources/resource.h"
#include "script/scriptrun.h"
#include "services/appstate.h"
#include "services/help.h"
#include "services/windowutil.h"

namespace {

constexpr DWORD kProgressHelpContext = 235;

bool progressPaused = false;
int progressDefaultButton = -1;

// Enables one of Pause and Continue and gives it the focus and the default.
void showPauseState(HWND dlg)
{
    int on = progressPaused ? IDC_PROGRESS_CONTINUE : IDC_PROGRESS_PAUSE;
    int off = progressPaused ? IDC_PROGRESS_PAUSE : IDC_PROGRESS_CONTINUE;
    EnableWindow(GetDlgItem(dlg, on), TRUE);
    // The focus moves before the other button is disabled; a disabled window that kept the focus
    // would leave the keyboard dead.
    SetFocus(GetDlgItem(dlg, on));
    setDefaultButton(dlg, &progressDefaultButton, on);
    EnableWindow(GetDlgItem(dlg, off), FALSE);
}

// While paused the script waits here, inside the message it dispatched.
void runPausedLoop(HWND dlg)
{
    MSG msg;
    while (progressPaused && !scriptRun.canceledValue && IsWindow(dlg) && GetMessageA(&msg, nullptr, 0, 0) > 0) {
        if (msg.message == WM_KEYDOWN) {
            // The loop makes no IsDialogMessage call, so Escape and Enter are turned into their
            // button actions by hand.
            if (msg.wParam == VK_ESCAPE || msg.wParam == VK_CANCEL) {
                scriptRun.canceledValue = true;
                break;
            }
            if (msg.wParam == VK_RETURN) {
                PostMessageA(dlg, WM_COMMAND, MAKEWPARAM(progressDefaultButton, BN_CLICKED), 0);
                continue;
            }
        }
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
    // Cancel ends the loop with the flag still set, so it is cleared before the buttons are
    // switched back.
    progressPaused = false;
    if (IsWindow(dlg))
        showPauseState(dlg);
}

}   // namespace

INT_PTR CALLBACK userProgressDlgProc(HWND dlg, UINT msg, WPARAM wParam, LPARAM)
{
    switch (msg) {
    case WM_INITDIALOG:
        scriptRun.canceledValue = false;
        progressPaused = false;
        progressDefaultButton = -1;
        centerOverFrame(dlg);
        showPauseState(dlg);
        return FALSE;
    case WM_SETCURSOR:
        if (isScriptRunning() && !progressPaused) {
            SetCursor(LoadCursorA(nullptr, IDC_WAIT));
            // A dialog procedure hands back the real message result through DWLP_MSGRESULT; TRUE
            // stops further cursor handling, which would replace the hourglass.
            SetWindowLongPtrA(dlg, DWLP_MSGRESULT, TRUE);
            return TRUE;
        }
        return FALSE;
    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        case IDCANCEL: scriptRun.canceledValue = true; return TRUE;
        case IDC_HELP_BUTTON:
            callWinHelp(appState.frameWindow, appState.mainHelpFile.c_str(), HELP_CONTEXT, kProgressHelpContext);
            return TRUE;
        case IDC_PROGRESS_PAUSE:
            if (!progressPaused) {
                progressPaused = true;
                showPauseState(dlg);
                runPausedLoop(dlg);
            }
            return TRUE;
        case IDC_PROGRESS_CONTINUE:
            if (progressPaused) {
                progressPaused = false;
                showPauseState(dlg);
            }
            return TRUE;
        }
        return FALSE;
    case WM_DESTROY:
        if (userProgressWindow == dlg)
            userProgressWindow = nullptr;
        progressPaused = false;
        return FALSE;
    }
    return FALSE;
}
