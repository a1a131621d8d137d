// The progress dialog of the copy: which file, how far, and the Stop button.
#include <windows.h>

#include <cstdio>

#include "resources/setupres.h"
#include "setup/setupdialogs.h"
#include "setup/setupstate.h"

namespace {

// What the bar shows: redrawn only when it changes, since the copy reports every block.
// The bar and its size are kept, so that a block that changes nothing asks the window
// system nothing either.
struct BarState {
    HWND dialog = nullptr;
    HWND bar = nullptr;
    RECT area{};
    int filled = -1;
    int percent = -1;
};
BarState shownBar;

void paintBar(HWND dlg, bool always)
{
    if (always || dlg != shownBar.dialog) {
        shownBar = BarState{};
        shownBar.dialog = dlg;
        shownBar.bar = GetDlgItem(dlg, IDC_SETUP_BAR);
        if (shownBar.bar)
            GetClientRect(shownBar.bar, &shownBar.area);
    }
    HWND bar = shownBar.bar;
    if (!bar)
        return;
    const SetupState& s = setupState;
    double fraction = s.totalBytes > 0 ? s.copiedBytes / s.totalBytes : 0;
    if (fraction > 1)
        fraction = 1;
    RECT r = shownBar.area;
    int filled = static_cast<int>((r.right - r.left) * fraction + 0.5);
    int percentage = static_cast<int>(fraction * 100 + 0.5);
    if (!always && filled == shownBar.filled && percentage == shownBar.percent)
        return;
    shownBar.filled = filled;
    shownBar.percent = percentage;
    HDC dc = GetDC(bar);
    FillRect(dc, &r, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    RECT done = r;
    done.right = r.left + filled;
    FillRect(dc, &done, GetSysColorBrush(COLOR_BTNFACE));
    char percent[16];
    snprintf(percent, sizeof percent, "%d%%", percentage);
    HGDIOBJ font = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageA(dlg, WM_GETFONT, 0, 0)));
    SetBkMode(dc, TRANSPARENT);
    DrawTextA(dc, percent, -1, &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    SelectObject(dc, font);
    ReleaseDC(bar, dc);
}

INT_PTR CALLBACK progressDlgProc(HWND dlg, UINT msg, WPARAM wParam, LPARAM)
{
    switch (msg) {
    case WM_INITDIALOG:
        centerWindow(dlg);
        setupState.stopRequested = false;
        shownBar = BarState{};
        return TRUE;
    case WM_DESTROY:
        // A later dialog may get the same handle.
        shownBar = BarState{};
        break;
    case WM_COMMAND:
        if (LOWORD(wParam) == IDCANCEL) {
            setupState.stopRequested = true;
            return TRUE;
        }
        break;
    case WM_PAINT: {
        PAINTSTRUCT ps;
        BeginPaint(dlg, &ps);
        EndPaint(dlg, &ps);
        UpdateWindow(GetDlgItem(dlg, IDC_SETUP_BAR));
        paintBar(dlg, true);
        return TRUE;
    }
    }
    return FALSE;
}

}   // namespace

HWND createProgressDialog(HWND owner)
{
    HWND dlg = CreateDialogParamA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(IDD_SETUP_PROGRESS), owner,
                                  progressDlgProc, 0);
    if (dlg)
        ShowWindow(dlg, SW_SHOW);
    return dlg;
}

void drawProgress(HWND dialog, double bytes)
{
    setupState.copiedBytes += bytes;
    if (dialog)
        paintBar(dialog, false);
}
