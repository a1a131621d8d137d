/*
 * Implements a window class that sizes itself to its text, and manages one instance of it for the
 * button bars. Creating a window is enough to show a tip: WM_CREATE trims, measures and places it,
 * and painting reads the window text again. The shared handle barTip is set by showBarToolTip and
 * dropped when that window is destroyed, including when its parent takes it along.
 */
#include "windows/frame/tooltip.h"

#include <string>

#include "services/appstate.h"
#include "services/windowutil.h"
#include "windows/frame/statusbar.h"

const char kToolTipClass[] = "WrightToolTip";

namespace {

// Text inset from the window's edges.
constexpr int kInsetLeftTop = 2;
// Together the two insets equal kPadding (2 + 3 = 5), so the painted text gets exactly the
// measured size.
constexpr int kInsetRightBottom = 3;
// The window is this much larger than the text.
constexpr int kPadding = 5;

// The button bars' one tip.
HWND barTip = nullptr;

// The font is borrowed: callers select it and put the old one back, but never delete it.
HFONT tipFont() { return appState.dialogFont ? appState.dialogFont : (HFONT)GetStockObject(DEFAULT_GUI_FONT); }

// The text without one trailing "\r\n".
std::string shownText(HWND window)
{
    std::string text;
    copyWindowText(window, text);
    if (text.size() >= 2 && text.compare(text.size() - 2, 2, "\r\n") == 0)
        text.erase(text.size() - 2);
    return text;
}

SIZE measureText(const std::string& text)
{
    HDC dc = GetDC(nullptr);
    HGDIOBJ oldFont = SelectObject(dc, tipFont());
    RECT r = {0, 0, 0, 0};
    // The flags must agree with those in paintTip; DT_NOPREFIX keeps an "&" as a visible character
    // in both.
    DrawTextA(dc, text.c_str(), (int)text.size(), &r, DT_CALCRECT | DT_NOPREFIX);
    SelectObject(dc, oldFont);
    ReleaseDC(nullptr, dc);
    return {r.right - r.left, r.bottom - r.top};
}

void fitToText(HWND window, const CREATESTRUCTA* cs)
{
    std::string text = shownText(window);
    SetWindowTextA(window, text.c_str());
    SIZE size = measureText(text);
    int width = size.cx + kPadding;
    int height = size.cy + kPadding;
    int x = cs->x;
    RECT parentArea;
    // With a parent 200 wide, a tip 45 wide created at x = 180 moves to 155. Only x is adjusted,
    // never y.
    if (cs->hwndParent && GetClientRect(cs->hwndParent, &parentArea) && x + width > parentArea.right) {
        x = parentArea.right - width;
        if (x < 0)
            x = 0;
    }
    SetWindowPos(window, HWND_TOP, x, cs->y, width, height, SWP_NOACTIVATE);
}

void paintTip(HWND window, HDC dc)
{
    RECT r;
    GetClientRect(window, &r);
    HBRUSH brush = CreateSolidBrush(kToolTipColor);
    HGDIOBJ oldBrush = SelectObject(dc, brush);
    Rectangle(dc, r.left, r.top, r.right, r.bottom);
    // A brush still selected into a device context cannot be deleted, so the old one goes back
    // first.
    SelectObject(dc, oldBrush);
    DeleteObject(brush);
    std::string text;
    copyWindowText(window, text);
    HGDIOBJ oldFont = SelectObject(dc, tipFont());
    SetBkColor(dc, kToolTipColor);
    SetTextColor(dc, RGB(0, 0, 0));
    RECT textRect = {r.left + kInsetLeftTop, r.top + kInsetLeftTop, r.right - kInsetRightBottom,
                     r.bottom - kInsetRightBottom};
    DrawTextA(dc, text.c_str(), (int)text.size(), &textRect, DT_NOPREFIX);
    SelectObject(dc, oldFont);
}

}   // namespace

bool registerToolTipClass()
{
    WNDCLASSA wc = {};
    wc.lpfnWndProc = toolTipWndProc;
    wc.hInstance = appInstance();
    wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
    wc.lpszClassName = kToolTipClass;
    return RegisterClassA(&wc) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
}

LRESULT CALLBACK toolTipWndProc(HWND window, UINT msg, WPARAM wParam, LPARAM lParam)
{
    switch (msg) {
    case WM_CREATE: fitToText(window, reinterpret_cast<const CREATESTRUCTA*>(lParam)); return 0;
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(window, &ps);
        paintTip(window, dc);
        EndPaint(window, &ps);
        return 0;
    }
    case WM_PRINTCLIENT: paintTip(window, (HDC)wParam); return 0;
    case WM_ERASEBKGND: return 1;   // the paint fills everything
    // Mouse input passes through to the window beneath, so the tip does not get in the way of the
    // buttons.
    case WM_NCHITTEST: return HTTRANSPARENT;
    case WM_DESTROY:
        // Other windows of this class also arrive here; only the bar's own tip may clear the
        // handle.
        if (window == barTip)
            barTip = nullptr;
        return 0;
    default: return DefWindowProcA(window, msg, wParam, lParam);
    }
}

HWND showBarToolTip(const char* text, POINT framePoint)
{
    removeBarToolTip();
    if (!appState.frameWindow)
        return nullptr;
    // Created with no size, because WM_CREATE works out the real one before this call returns.
    barTip = CreateWindowA(kToolTipClass, text, WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, framePoint.x, framePoint.y, 0,
                           0, appState.frameWindow, nullptr, appInstance(), nullptr);
    return barTip;
}

void removeBarToolTip()
{
    if (barTip)
        DestroyWindow(barTip);   // WM_DESTROY forgets it
    barTip = nullptr;
}

HWND barToolTipWindow() { return barTip; }

void hideToolTip()
{
    if (!barTip)
        return;
    // Unlike removeBarToolTip alone, this also replaces the tip's status text, hence the early
    // return when no tip was up.
    removeBarToolTip();
    restoreStatusHelp();
}
