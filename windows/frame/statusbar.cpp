/*
 * Runs the one status bar at the foot of the frame, which shows either a string-table text chosen
 * by id or a text given by the caller. Both arrive as kMsgStatusSetText; the text is kept as the
 * window's own title, and painting reads it back from there. A remembered id lets passing help be
 * replaced by the lasting one. The state is a single shared object, so it serves one bar at a
 * time.
 */
#include "windows/frame/statusbar.h"

#include <windowsx.h>

#include <string>

#include "resources/resource.h"
#include "services/appstate.h"
#include "services/windowutil.h"
#include "windows/frame/framebars.h"
#include "windows/frame/tipswindow.h"

const char kStatusBarClass[] = "WrightStatusBar";

namespace {

// String-table texts are read up to this many characters.
constexpr int kMaxStatusText = 255;
// The bar is this much higher than a line of its font.
constexpr int kHeightPadding = 5;
constexpr int kTextInsetLeft = 3;
constexpr int kTextInsetTop = 2;

struct StatusState {
    HWND window = nullptr;
    // Measured in WM_CREATE and kept after the window is destroyed; 0 before the first bar.
    int height = 0;
    int rememberedId = kStatusDefaultHelp;
    int lastLoadedId = 0;   // 0: the shown text did not come from the string table
};
StatusState status;

HFONT statusFont() { return appState.dialogFont ? appState.dialogFont : (HFONT)GetStockObject(DEFAULT_GUI_FONT); }

int fontHeight()
{
    // The screen's DC is enough for measuring. A font 13 pixels high gives a bar of 13 + 5 = 18.
    HDC dc = GetDC(nullptr);
    HGDIOBJ oldFont = SelectObject(dc, statusFont());
    TEXTMETRICA tm = {};
    GetTextMetricsA(dc, &tm);
    SelectObject(dc, oldFont);
    ReleaseDC(nullptr, dc);
    return tm.tmHeight;
}

void redraw(HWND window)
{
    InvalidateRect(window, nullptr, TRUE);
    UpdateWindow(window);
}

// A nonzero id names a string and the text is ignored; id 0 shows the caller's text. Id 0 with a
// null text leaves the bar as it is but forgets the loaded id.
void showText(HWND window, WPARAM id, const char* text)
{
    if (id == 0) {
        // The shown text no longer matches a string id, so the next request must load even if it
        // repeats the previous id.
        status.lastLoadedId = 0;
        if (text) {
            SetWindowTextA(window, text);
            redraw(window);
        }
        return;
    }
    // Repeated requests for the same help skip the reload and the flicker of a redraw.
    if ((int)id == status.lastLoadedId)
        return;
    char loaded[kMaxStatusText + 1] = "";
    // An id without a string blanks the bar, and is still noted as loaded below.
    if (LoadStringA(appInstance(), (UINT)id, loaded, sizeof loaded) <= 0)
        loaded[0] = '\0';
    SetWindowTextA(window, loaded);
    status.lastLoadedId = (int)id;
    redraw(window);
}

void paintStatus(HWND window, HDC dc)
{
    RECT r;
    GetClientRect(window, &r);
    FillRect(dc, &r, GetSysColorBrush(COLOR_BTNFACE));
    HGDIOBJ oldPen = SelectObject(dc, GetStockObject(BLACK_PEN));
    MoveToEx(dc, r.left, 0, nullptr);
    LineTo(dc, r.right, 0);
    HPEN highlight = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_BTNHIGHLIGHT));
    SelectObject(dc, highlight);
    MoveToEx(dc, r.left, 1, nullptr);
    LineTo(dc, r.right, 1);
    // The pen must be out of the DC before it can be deleted.
    SelectObject(dc, oldPen);
    DeleteObject(highlight);

    std::string text;
    copyWindowText(window, text);
    HGDIOBJ oldFont = SelectObject(dc, statusFont());
    SetBkColor(dc, GetSysColor(COLOR_BTNFACE));
    SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
    RECT textRect = {r.left + kTextInsetLeft, r.top + kTextInsetTop, r.right, r.bottom};
    DrawTextA(dc, text.c_str(), (int)text.size(), &textRect, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
    SelectObject(dc, oldFont);
}

}   // namespace

bool registerStatusBarClass()
{
    WNDCLASSA wc = {};
    wc.lpfnWndProc = statusBarWndProc;
    wc.hInstance = appInstance();
    wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
    wc.hbrBackground = (HBRUSH)(COLOR_BTNFACE + 1);
    wc.lpszClassName = kStatusBarClass;
    return RegisterClassA(&wc) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
}

LRESULT CALLBACK statusBarWndProc(HWND window, UINT msg, WPARAM wParam, LPARAM lParam)
{
    switch (msg) {
    case WM_CREATE:
        status.window = window;
        status.height = fontHeight() + kHeightPadding;
        return 0;
    case kMsgStatusSetText: showText(window, wParam, reinterpret_cast<const char*>(lParam)); return 0;
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(window, &ps);
        paintStatus(window, dc);
        EndPaint(window, &ps);
        return 0;
    }
    case WM_PRINTCLIENT: paintStatus(window, (HDC)wParam); return 0;
    case WM_RBUTTONDOWN: {
        POINT pt = {GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        // The mouse message gives client coordinates, while the menu is placed on the screen.
        ClientToScreen(window, &pt);
        showToolsContextMenu(pt.x, pt.y);
        return 0;
    }
    case WM_DESTROY:
        // A new bar starts without this text, so a stale id would make showText skip its first
        // load.
        status.lastLoadedId = 0;
        if (status.window == window)
            status.window = nullptr;
        return 0;
    default: return DefWindowProcA(window, msg, wParam, lParam);
    }
}

HWND statusBarWindow() { return status.window; }

int statusBarHeight() { return status.height; }

// Makes the id the lasting one, whereas showStatusHelp changes the display alone. After setting
// 100 and showing 200, restoreStatusHelp brings back 100.
void setStatusHelpId(int id)
{
    status.rememberedId = id;
    showStatusHelp(id);
}

void restoreStatusHelp() { showStatusHelp(status.rememberedId); }

void showStatusHelp(int id)
{
    // Without a bar the request is dropped; an id set through setStatusHelpId stays remembered.
    if (status.window)
        SendMessageA(status.window, kMsgStatusSetText, (WPARAM)id, 0);
}

void resetStatusContext()
{
    setStatusHelpId(kStatusDefaultHelp);
    setTipContext(IDT_TIP_GENERAL, kHelpContentsContext);
}

int rememberedStatusHelpId() { return status.rememberedId; }
