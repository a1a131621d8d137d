/*
 * Moves and stretches a window's child controls when the window changes size. The constructor
 * takes the registered controls and the starting size; handleMessage then limits sizing on
 * WM_GETMINMAXINFO and turns each WM_SIZE it accepts into a width and height difference for
 * relayout. Controls that stretch push the children lying to their right or below them. The last
 * size laid out is kept between calls, and the next difference is measured from it.
 */
#include "services/resizelayout.h"

#include "services/windowutil.h"

namespace {

// Shown or enabled: a child that is both hidden and disabled takes no part. The child's
// own style counts, so a dialog not yet shown lays out too.
bool takesPart(HWND child) { return (GetWindowLongA(child, GWL_STYLE) & WS_VISIBLE) || IsWindowEnabled(child); }

// Rectangles that share only an edge do not intersect.
bool overlaps(const RECT& a, const RECT& b)
{
    // An empty rectangle intersects nothing, so a child without width or height is not pushed by a
    // band.
    RECT r;
    return IntersectRect(&r, &a, &b) != 0;
}

RECT clientRectOf(HWND parent, HWND child)
{
    RECT r;
    GetWindowRect(child, &r);
    screenToClientRect(parent, &r);
    return r;
}

}   // namespace

ResizeLayout::ResizeLayout(HWND window, const DWORD* controls, int minWidth, int minHeight) : window_(window)
{
    RECT r;
    GetWindowRect(window, &r);
    lastWidth_ = minWidth_ = r.right - r.left;
    lastHeight_ = minHeight_ = r.bottom - r.top;
    if (minWidth > 0)
        minWidth_ = minWidth;
    if (minHeight > 0)
        minHeight_ = minHeight;
    bool anyWidth = false, anyHeight = false;
    // An entry holds the control id in its low 16 bits and the flags in the high 16; a zero entry
    // ends the list. A control not found stays listed with a null handle, which relayout passes
    // over.
    for (const DWORD* entry = controls; entry && *entry; entry++) {
        LayoutControl c;
        c.id = static_cast<int>(*entry & 0xFFFF);
        c.flags = *entry & 0xFFFF0000;
        c.control = GetDlgItem(window, c.id);
        anyWidth = anyWidth || (c.flags & LayoutStretchWidth);
        anyHeight = anyHeight || (c.flags & LayoutStretchHeight);
        controls_.push_back(c);
    }
    // With nothing to stretch sideways, a maximum equal to the minimum fixes the width.
    if (!anyWidth)
        maxWidth_ = minWidth_;
    if (!anyHeight)
        maxHeight_ = minHeight_;
}

void ResizeLayout::setMinSize(bool enabled, int minWidth, int minHeight)
{
    enabled_ = enabled;
    minWidth_ = minWidth;
    minHeight_ = minHeight;
    // A non-zero maximum marks a fixed direction, so it has to follow the new minimum.
    if (maxWidth_)
        maxWidth_ = minWidth;
    if (maxHeight_)
        maxHeight_ = minHeight;
}

LRESULT ResizeLayout::handleMessage(HWND, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == WM_GETMINMAXINFO) {
        auto* info = reinterpret_cast<MINMAXINFO*>(lParam);
        info->ptMinTrackSize.x = minWidth_;
        info->ptMinTrackSize.y = minHeight_;
        if (!enabled_) {
            info->ptMaxTrackSize = info->ptMinTrackSize;
        } else {
            if (maxWidth_)
                info->ptMaxTrackSize.x = maxWidth_;
            if (maxHeight_)
                info->ptMaxTrackSize.y = maxHeight_;
        }
        return 0;
    }
    // Minimising leaves lastWidth_ and lastHeight_ alone, so restoring the window to its former
    // size gives a difference of 0 and moves nothing.
    if (msg == WM_SIZE && enabled_ && !keeping_ && wParam != SIZE_MINIMIZED) {
        RECT r;
        GetWindowRect(window_, &r);
        int width = r.right - r.left, height = r.bottom - r.top;
        // The bands need the old size, so lastWidth_ and lastHeight_ change only after this call.
        relayout(width - lastWidth_, height - lastHeight_);
        lastWidth_ = width;
        lastHeight_ = height;
        return 1;
    }
    return 0;
}

void ResizeLayout::resizeKeepingControls(int width, int height)
{
    keeping_ = true;
    // SetWindowPos sends WM_SIZE before it returns, and keeping_ makes handleMessage ignore it.
    // The size is read back afterwards because the window may have been held to its size limits.
    SetWindowPos(window_, nullptr, 0, 0, width, height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    keeping_ = false;
    RECT r;
    GetWindowRect(window_, &r);
    lastWidth_ = r.right - r.left;
    lastHeight_ = r.bottom - r.top;
}

void ResizeLayout::relayout(int dx, int dy)
{
    if (dx == 0 && dy == 0)
        return;
    // The bands come from where the controls are before anything moves.
    for (LayoutControl& c : controls_) {
        if (!c.control)
            continue;
        c.rect = clientRectOf(window_, c.control);
        // The band runs from the control's right edge to the old window width, over the control's
        // height. A control at x 10 to 100 in a window 200 wide pushes children that overlap x 100
        // to 200 beside it.
        if (c.flags & LayoutStretchWidth)
            c.rightBand = {c.rect.right, c.rect.top, lastWidth_, c.rect.bottom};
        if (c.flags & LayoutStretchHeight)
            c.bottomBand = {c.rect.left, c.rect.bottom, c.rect.right, lastHeight_};
    }
    RECT client;
    GetClientRect(window_, &client);
    HWND first = GetWindow(window_, GW_CHILD);
    for (HWND child = first; child;) {
        if (takesPart(child)) {
            DWORD flags = LayoutDefaultFlags;
            bool down = false, right = false, registered = false, centred = false;
            RECT r = clientRectOf(window_, child);
            int x = r.left, y = r.top, width = r.right - r.left, height = r.bottom - r.top;
            for (const LayoutControl& c : controls_) {
                if (c.control == child) {
                    flags = c.flags;
                    if (flags & LayoutStretchWidth)
                        width += dx;
                    if (flags & LayoutStretchHeight)
                        height += dy;
                    centred = centred || (flags & LayoutCenter);
                    registered = true;
                } else if (c.control && takesPart(c.control)) {
                    if ((c.flags & LayoutStretchHeight) && overlaps(r, c.bottomBand))
                        down = true;
                    if ((c.flags & LayoutStretchWidth) && overlaps(r, c.rightBand))
                        right = true;
                }
            }
            // Centring uses the new client width and the already stretched control, and wins over
            // a move to the right: a client width of 300 and a control of 100 give x 100.
            if (centred)
                x = (client.right - client.left - width) / 2;
            else if (right && (flags & LayoutMoveRight))
                x += dx;
            if (down && (flags & LayoutMoveDown))
                y += dy;
            if (down || right || registered || centred) {
                MoveWindow(child, x, y, width, height, TRUE);
                InvalidateRect(child, nullptr, TRUE);
            }
        }
        child = GetWindow(child, GW_HWNDNEXT);
        if (child == first)
            break;
    }
}
