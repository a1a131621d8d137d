/*
 * Measures a dialog's visible direct children against three limits and returns each breach as a
 * readable line. The controls are first copied into a list of snapshots with rectangles in the
 * dialog's client coordinates. One pass over that list checks each control against the client area
 * and its text against its own size, and a second compares the controls pair by pair. Text is
 * measured through GDI with the font the control reports, so the dialog's controls must already
 * exist and have their fonts when the check runs.
 */
#include "support/dialoglayout.h"

#include <cstdio>

namespace {

struct Shown {
    HWND window;
    std::string name;   // text or id, for the report
    std::string className;
    std::string text;
    LONG style;
    RECT rect;   // in the dialog's client coordinates
};

// Copies at most 511 characters; a longer text is cut there and measured in its cut form.
std::string windowText(HWND w)
{
    char buf[512] = "";
    GetWindowTextA(w, buf, sizeof buf);
    return buf;
}

// A control without text is named by its id, so an empty static with id 105 reads as Static #105.
std::string describe(const Shown& c)
{
    char id[32];
    snprintf(id, sizeof id, "#%d", GetDlgCtrlID(c.window));
    return c.className + " " + (c.text.empty() ? std::string(id) : "\"" + c.text + "\"");
}

std::string rectText(const RECT& r)
{
    char buf[80];
    snprintf(buf, sizeof buf, "(%ld,%ld)-(%ld,%ld)", r.left, r.top, r.right, r.bottom);
    return buf;
}

// The text's extent at the control's font: wrapped at the width when wrap is set.
SIZE textExtent(HWND control, const std::string& text, int width, bool wrap, bool noPrefix)
{
    HDC dc = GetDC(control);
    // A control that was given no font answers null and draws with the system font, so that one is
    // measured instead.
    HFONT font = (HFONT)SendMessageA(control, WM_GETFONT, 0, 0);
    HGDIOBJ old = SelectObject(dc, font ? (HGDIOBJ)font : GetStockObject(SYSTEM_FONT));
    RECT r = {0, 0, width, 0};
    // DT_CALCRECT draws nothing and only adjusts r: wrapped text keeps the width and grows
    // downwards, a single line moves the right edge. Without DT_NOPREFIX an '&' marks the
    // underlined letter and takes no room, so "&Open" measures like "Open".
    UINT flags = DT_CALCRECT | (wrap ? DT_WORDBREAK : DT_SINGLELINE) | (noPrefix ? DT_NOPREFIX : 0);
    DrawTextA(dc, text.c_str(), -1, &r, flags);
    TEXTMETRICA tm;
    GetTextMetricsA(dc, &tm);
    // The old font goes back before the DC is released, since the control's font must not stay
    // selected in it.
    SelectObject(dc, old);
    ReleaseDC(control, dc);
    SIZE s = {r.right - r.left, r.bottom - r.top};
    if (s.cy == 0)
        s.cy = tm.tmHeight;
    return s;
}

int lineHeight(HWND control) { return textExtent(control, "Ag", 1000, false, true).cy; }

bool isClass(const Shown& c, const char* name) { return lstrcmpiA(c.className.c_str(), name) == 0; }

// The low four bits of a button's style are one number for its kind, not separate flags, so they
// are compared as a whole.
bool isGroupBox(const Shown& c) { return isClass(c, "Button") && (c.style & 0x0F) == BS_GROUPBOX; }

// Adds at most one fault for each control, since the static tests form an else-if chain and
// buttons have a single test.
void checkText(const Shown& c, std::vector<std::string>& faults)
{
    if (c.text.empty())
        return;
    int width = c.rect.right - c.rect.left, height = c.rect.bottom - c.rect.top;
    if (isClass(c, "Static")) {
        // The static kinds not listed here, such as icons and frames, do not lay out their text as
        // lines, so there is nothing to measure.
        LONG kind = c.style & SS_TYPEMASK;
        if (kind != SS_LEFT && kind != SS_RIGHT && kind != SS_CENTER && kind != SS_LEFTNOWORDWRAP && kind != SS_SIMPLE)
            return;
        bool noPrefix = (c.style & SS_NOPREFIX) != 0;
        bool wraps = kind == SS_LEFT || kind == SS_RIGHT || kind == SS_CENTER;
        SIZE need = textExtent(c.window, c.text, width, wraps, noPrefix);
        if (!wraps && need.cx > width)
            faults.push_back(describe(c) + " needs " + std::to_string(need.cx) + " pixels across, has " +
                             std::to_string(width));
        else if (need.cy > height)
            faults.push_back(describe(c) + " needs " + std::to_string(need.cy) + " pixels down, has " +
                             std::to_string(height));
        else if (c.text.back() == ':' && need.cy > lineHeight(c.window))
            faults.push_back(describe(c) + " wraps onto a second line");
        return;
    }
    if (!isClass(c, "Button"))
        return;
    LONG kind = c.style & 0x0F;
    // Measured as one line, with '&' taking no room, because a button's caption treats it as a
    // mnemonic mark.
    SIZE need = textExtent(c.window, c.text, width, false, false);
    int room = width;
    switch (kind) {
    case BS_CHECKBOX:
    case BS_AUTOCHECKBOX:
    case BS_3STATE:
    case BS_AUTO3STATE:
    case BS_RADIOBUTTON:
    case BS_AUTORADIOBUTTON:
        // The box or circle and the gap after it.
        room -= GetSystemMetrics(SM_CXMENUCHECK) + 4;
        break;
    case BS_GROUPBOX: room -= 16; break;   // the frame's corner before the caption and after it
    case BS_PUSHBUTTON:
    case BS_DEFPUSHBUTTON: room -= 8; break;   // the raised edges and the focus rectangle
    default: return;
    }
    // A multiline caption may wrap, so its single-line width says nothing about whether it fits.
    if (c.style & BS_MULTILINE)
        return;
    // A push button 75 pixels wide leaves 67 for its caption, so a text of 70 is reported as
    // needing 70 and having 67.
    if (need.cx > room)
        faults.push_back(describe(c) + " needs " + std::to_string(need.cx) + " pixels for its text, has " +
                         std::to_string(room));
}

}   // namespace

std::vector<std::string> dialogLayoutFaults(HWND dialog)
{
    std::vector<std::string> faults;
    RECT client;
    GetClientRect(dialog, &client);
    std::vector<Shown> shown;
    for (HWND w = GetWindow(dialog, GW_CHILD); w; w = GetWindow(w, GW_HWNDNEXT)) {
        LONG style = GetWindowLongA(w, GWL_STYLE);
        // Tests the control's own style bit rather than IsWindowVisible, which would also be false
        // for every control while the dialog itself is hidden.
        if (!(style & WS_VISIBLE))
            continue;
        Shown c{w, "", "", windowText(w), style, {}};
        char cls[64] = "";
        GetClassNameA(w, cls, sizeof cls);
        c.className = cls;
        GetWindowRect(w, &c.rect);
        // The rectangle is passed as two points, turning screen coordinates into client ones that
        // can be compared with the client rectangle.
        MapWindowPoints(nullptr, dialog, (POINT*)&c.rect, 2);
        shown.push_back(c);
    }
    for (const Shown& c : shown) {
        if (c.rect.left < client.left || c.rect.top < client.top || c.rect.right > client.right ||
            c.rect.bottom > client.bottom)
            faults.push_back(describe(c) + " at " + rectText(c.rect) + " reaches outside the client area " +
                             rectText(client));
        checkText(c, faults);
    }
    // Starting j after i visits each pair once and never compares a control with itself.
    for (size_t i = 0; i < shown.size(); ++i)
        for (size_t j = i + 1; j < shown.size(); ++j) {
            const Shown& a = shown[i];
            const Shown& b = shown[j];
            RECT both;
            // Rectangles that merely touch do not intersect: one ending at x = 50 and one starting
            // at 50 pass here.
            if (!IntersectRect(&both, &a.rect, &b.rect))
                continue;
            // Neighbours whose borders are drawn as one line (spin buttons beside their
            // field) share a pixel.
            if (both.right - both.left <= 1 || both.bottom - both.top <= 1)
                continue;
            // A group box holds what lies wholly inside it.
            if ((isGroupBox(a) && EqualRect(&both, &b.rect)) || (isGroupBox(b) && EqualRect(&both, &a.rect)))
                continue;
            // A control that sticks out of a group box by even one pixel gets here, because the
            // intersection is then smaller than the control.
            faults.push_back(describe(a) + " at " + rectText(a.rect) + " overlaps " + describe(b) + " at " +
                             rectText(b.rect));
        }
    return faults;
}
