/*
 * Runs a timed wait on a process handle in one loop that sleeps until the process ends, a message
 * arrives or the time runs out. Messages are dispatched between sleeps, so a press of Cancel
 * reaches the dialog procedure, which only sets a flag in the waiting function's WaitData; the
 * loop reads that flag after each batch of messages. A depth count shared by the whole file tells
 * other code that a wait is going on.
 */
#include "windows/conversion/converterwait.h"

#include <string>

#include "resources/resource.h"
#include "services/appstate.h"
#include "services/modaldialog.h"

namespace {

int waitDepth = 0;

struct WaitData {
    bool cancelled = false;
};

INT_PTR CALLBACK converterWaitDlgProc(HWND dlg, UINT msg, WPARAM wParam, LPARAM lParam)
{
    switch (msg) {
    case WM_INITDIALOG: SetWindowLongPtrA(dlg, DWLP_USER, lParam); return TRUE;
    case WM_COMMAND:
        if (LOWORD(wParam) == IDCANCEL) {
            if (auto* data = reinterpret_cast<WaitData*>(GetWindowLongPtrA(dlg, DWLP_USER)))
                data->cancelled = true;
            return TRUE;
        }
        break;
    }
    return defaultDlgProc(dlg, msg, wParam, lParam);
}

// Handles what is queued; false when the program is quitting.
bool pumpWaitingMessages(HWND dlg)
{
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (msg.message == WM_QUIT) {
            // PeekMessage has taken the quit message off the queue, so it is posted again for the
            // outer message loop to end on.
            PostQuitMessage((int)msg.wParam);
            return false;
        }
        if (dlg && IsDialogMessageA(dlg, &msg))
            continue;
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
    return true;
}

}   // namespace

bool isConverterRunning() { return waitDepth > 0; }

ConverterWaitResult waitForConverter(HWND owner, HANDLE process, DWORD milliseconds, const char* application)
{
    WaitData data;
    HWND dlg = CreateDialogParamA(appInstance(), "ConverterWait", owner, converterWaitDlgProc,
                                  reinterpret_cast<LPARAM>(&data));
    if (dlg) {
        std::string text = std::string("Waiting for ") + application + " to convert the file...";
        SetDlgItemTextA(dlg, IDC_CONVERTER_WAIT_TEXT, text.c_str());
        ShowWindow(dlg, SW_SHOWNORMAL);
    }
    HWND frame = appState.frameWindow;
    // Only a frame that is enabled now gets disabled, and only then is it enabled again; one that
    // was already disabled stays so.
    const bool disabled = frame && IsWindowEnabled(frame);
    if (disabled)
        EnableWindow(frame, FALSE);
    waitDepth++;
    ConverterWaitResult result = ConverterWaitResult::TimedOut;
    const DWORD start = GetTickCount();
    for (;;) {
        // Unsigned subtraction survives the wrap of the tick count: a start of 0xFFFFFF00 and a
        // reading of 0x00000100 give 0x200, 512 ms.
        DWORD elapsed = GetTickCount() - start;
        if (elapsed >= milliseconds)
            break;
        // Input already queued counts too, so that the window paints at once.
        DWORD woke = MsgWaitForMultipleObjectsEx(1, &process, milliseconds - elapsed, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
        if (woke == WAIT_OBJECT_0 || woke == WAIT_FAILED) {
            result = ConverterWaitResult::Ended;
            break;
        }
        if (woke == WAIT_TIMEOUT)
            break;
        if (!pumpWaitingMessages(dlg) || data.cancelled) {
            result = ConverterWaitResult::Cancelled;
            break;
        }
    }
    waitDepth--;
    // The frame first, so that it becomes active again when the window goes.
    if (disabled)
        EnableWindow(frame, TRUE);
    if (dlg)
        DestroyWindow(dlg);
    return result;
}
