/*
 * Turns F1 in a modal dialog into a posted help command. While the hook is installed, Windows
 * passes the messages of a dialog's own loop through helpMsgFilterProc, which returns 1 to swallow
 * one. installHelpHook must run on the thread that shows the dialogs, because the hook covers only
 * the calling thread.
 */
#include "windows/frame/helphook.h"

#include "services/appstate.h"

namespace {

HHOOK helpHook = nullptr;

HWND topLevelOf(HWND window)
{
    // The key usually goes to a control, so the walk climbs through child windows to the dialog
    // itself.
    while (window && (GetWindowLongA(window, GWL_STYLE) & WS_CHILD))
        window = GetParent(window);
    return window;
}

}   // namespace

int installHelpHook()
{
    if (!helpHook)
        helpHook = SetWindowsHookExA(WH_MSGFILTER, helpMsgFilterProc, nullptr, GetCurrentThreadId());
    return helpHook != nullptr;
}

void removeHelpHook()
{
    if (helpHook)
        UnhookWindowsHookEx(helpHook);
    helpHook = nullptr;
}

LRESULT CALLBACK helpMsgFilterProc(int code, WPARAM wParam, LPARAM lParam)
{
    MSG* msg = reinterpret_cast<MSG*>(lParam);
    if (code == MSGF_DIALOGBOX && msg && msg->message == WM_KEYDOWN) {
        if (msg->wParam == VK_F1) {
            if (HWND dialog = topLevelOf(msg->hwnd)) {
                UINT command = GetKeyState(VK_SHIFT) < 0 ? kShiftHelpCommandId : kHelpCommandId;
                // Posted, not sent, so the dialog acts on it after the filter has returned.
                PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(command, 0), 0);
            }
            return 1;
        }
        if (appState.debuggerWindow && appState.debuggerAccelerators &&
            TranslateAcceleratorA(appState.debuggerWindow, appState.debuggerAccelerators, msg))
            return 1;
    }
    return CallNextHookEx(helpHook, code, wParam, lParam);
}
