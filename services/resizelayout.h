// Keeps the controls of a resizable window in place as it is resized: registered
// controls stretch, are centred or move with flags; every other child window moves right
// and down when it lies beside or below a stretching control. The window's owner hands
// the layout its WM_SIZE and WM_GETMINMAXINFO.
#pragma once
#include <windows.h>

#include <vector>

// Flags of a control list entry, joined with the control id in the low 16 bits.
constexpr DWORD LayoutStretchWidth = 0x10000;    // widens with the window; pushes controls to its right
constexpr DWORD LayoutStretchHeight = 0x20000;   // grows with the window; pushes controls below it
constexpr DWORD LayoutMoveDown = 0x40000;        // moves down when below a control that grows
constexpr DWORD LayoutMoveRight = 0x80000;       // moves right when beside a control that widens
constexpr DWORD LayoutCenter = 0x100000;         // centred horizontally in the client area
// What a child window not in the list does.
constexpr DWORD LayoutDefaultFlags = LayoutMoveDown | LayoutMoveRight;

// One registered control.
struct LayoutControl {
    int id = 0;
    DWORD flags = 0;          // the entry's high 16 bits, in place
    HWND control = nullptr;   // null when the window has no such control
    RECT rect = {};           // in the window's client coordinates, at the last layout
    RECT bottomBand = {};     // below the control down to the window's last height
    RECT rightBand = {};      // right of the control out to the window's last width
};

class ResizeLayout {
public:
    // Registers the controls of the 0-terminated list (may be null). A minimum of 0 or
    // less is the window's present size. A dimension no control stretches in is fixed.
    ResizeLayout(HWND window, const DWORD* controls, int minWidth, int minHeight);

    // Switches between resizable (true) and fixed at the minimum (false) and sets the
    // minimum; a fixed dimension (maximum set) stays fixed at the new minimum.
    void setMinSize(bool enabled, int minWidth, int minHeight);
    // Answers WM_GETMINMAXINFO and lays out on WM_SIZE; 1 when a WM_SIZE was laid out.
    LRESULT handleMessage(HWND window, UINT msg, WPARAM wParam, LPARAM lParam);
    // Moves and stretches the child windows for a change of the window's size.
    void relayout(int dx, int dy);
    // Gives the window a new outer size without moving its controls, for a size change
    // that shows or hides a part of the window whose controls are already in place; later
    // resizes lay out from the new size.
    void resizeKeepingControls(int width, int height);

    bool enabled() const { return enabled_; }
    int minWidth() const { return minWidth_; }
    int minHeight() const { return minHeight_; }
    int maxWidth() const { return maxWidth_; }   // 0: none
    int maxHeight() const { return maxHeight_; }
    const std::vector<LayoutControl>& controls() const { return controls_; }

private:
    bool enabled_ = true;
    bool keeping_ = false;   // inside resizeKeepingControls
    HWND window_;
    int minHeight_ = 0;
    int minWidth_ = 0;
    int lastWidth_ = 0;   // window rectangle at the last layout
    int lastHeight_ = 0;
    int maxHeight_ = 0;
    int maxWidth_ = 0;
    std::vector<LayoutControl> controls_;
};
