/*
 * Runs ResizeLayout on real borderless windows and compares where the child controls end up. A
 * test adds STATIC children, starts the layout with a list of flagged control ids, then resizes
 * the window or asks for its tracking limits. The window procedure hands WM_SIZE and
 * WM_GETMINMAXINFO to the layout, so most checks go through the messages Windows itself sends.
 * Rectangles are read back in the parent's client coordinates, the same ones the children were
 * created with.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "services/resizelayout.h"
#include "services/windowutil.h"

namespace {

// A borderless window (window rectangle = client area) that hands its size messages to
// its layout, as a resizable window does.
struct LayoutWindow {
    HWND hwnd = nullptr;
    // Empty until startLayout; up to then the window procedure leaves size messages to
    // DefWindowProcA alone.
    std::unique_ptr<ResizeLayout> layout;
    // Sum of the layout's results for WM_SIZE: 1 for a size it handled, 0 for one it ignored. A
    // test can so tell that a resize was laid out exactly once, or not at all.
    int sizesLaidOut = 0;

    LayoutWindow(int width, int height);
    ~LayoutWindow() { DestroyWindow(hwnd); }
    HWND addChild(int id, RECT r, bool visible = true, bool enabled = true)
    {
        // Visible and enabled are set independently, because the layout treats a hidden but
        // enabled child differently from one that is hidden and disabled.
        DWORD style = WS_CHILD | (visible ? WS_VISIBLE : 0) | (enabled ? 0 : WS_DISABLED);
        // For a child window the menu argument carries the control id, which GetDlgItem in rectOf
        // needs to find it again.
        return CreateWindowA("STATIC", "", style, r.left, r.top, r.right - r.left, r.bottom - r.top, hwnd,
                             reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), GetModuleHandleA(nullptr), nullptr);
    }
    void startLayout(const std::vector<DWORD>& list, int minWidth = 0, int minHeight = 0)
    {
        // The list given to ResizeLayout ends with a zero entry, so an empty list becomes a lone
        // terminator. This array lives only until startLayout returns.
        std::vector<DWORD> terminated = list;
        terminated.push_back(0);
        layout = std::make_unique<ResizeLayout>(hwnd, terminated.data(), minWidth, minHeight);
    }
    void resize(int width, int height)
    {
        // DefWindowProcA sends WM_SIZE while SetWindowPos is still running, so the children
        // already have their new places when resize returns.
        SetWindowPos(hwnd, nullptr, 0, 0, width, height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    RECT rectOf(int id) const
    {
        RECT r = {};
        getChildWindowRect(GetDlgItem(hwnd, id), &r);
        return r;
    }
    MINMAXINFO trackingLimits() const
    {
        // The message is sent by hand with a known maximum. A direction the layout leaves free
        // comes back with the 5000 or 4000 put in here, a fixed one with the layout's own number.
        MINMAXINFO info = {};
        info.ptMaxTrackSize = {5000, 4000};   // what the system would offer
        SendMessageA(hwnd, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&info));
        return info;
    }
};

// The host pointer is stored only after CreateWindowA has returned, so the messages sent during
// creation find null here and get default handling.
LRESULT CALLBACK layoutWndProc(HWND w, UINT m, WPARAM wp, LPARAM lp)
{
    auto* host = reinterpret_cast<LayoutWindow*>(GetWindowLongPtrA(w, GWLP_USERDATA));
    if (host && host->layout && (m == WM_SIZE || m == WM_GETMINMAXINFO)) {
        LRESULT r = host->layout->handleMessage(w, m, wp, lp);
        host->sizesLaidOut += m == WM_SIZE ? static_cast<int>(r) : 0;
        // The limits must come back just as the layout filled them in, so this message ends here,
        // while WM_SIZE still gets its default handling.
        if (m == WM_GETMINMAXINFO)
            return 0;
    }
    return DefWindowProcA(w, m, wp, lp);
}

LayoutWindow::LayoutWindow(int width, int height)
{
    // A class name can be registered only once per process, and each test makes at least one
    // window, so later constructors skip the registration.
    static bool registered = false;
    if (!registered) {
        WNDCLASSA wc = {};
        wc.lpfnWndProc = layoutWndProc;
        wc.hInstance = GetModuleHandleA(nullptr);
        wc.lpszClassName = "ResizeLayoutTestWindow";
        RegisterClassA(&wc);
        registered = true;
    }
    hwnd = CreateWindowA("ResizeLayoutTestWindow", "", WS_POPUP | WS_VISIBLE, 0, 0, width, height, nullptr, nullptr,
                         GetModuleHandleA(nullptr), nullptr);
    SetWindowLongPtrA(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
}

// Rectangles compare as text, so a failure shows both.
std::string show(const RECT& r)
{
    return "{" + std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
           std::to_string(r.bottom) + "}";
}

// An id fills the low word of a list entry and the flags the high word: 0x30000 | 10 is 0x3000A.
// As the cases show, 0x10000 widens, 0x20000 grows in height, 0x40000 moves down and 0x100000
// centres.
constexpr int kList = 10, kOther = 11, kThird = 12;
// Covers columns 10 to 200 and rows 10 to 100. The right and bottom edges are exclusive, so a
// control whose top is 100 is below the list and not beside it.
const RECT kListRect = {10, 10, 200, 100};

// One child of a case: where it is, how it is registered (0: not at all) and where it
// must be after the window grows from 400 x 300 by (50, 20).
struct Child {
    int id;
    RECT before;
    DWORD flags;
    RECT after;
    bool visible = true;
    bool enabled = true;
};

struct LayoutCase {
    const char* name;
    std::vector<Child> children;
};

// The list's right edge goes from 200 to 250 and its bottom from 100 to 120. A control to its
// right that shares some of its rows moves right by 50, and one below that shares some of its
// columns moves down by 20. Registered controls follow their own flags instead.
TEST(ResizeLayout, ControlsStretchAndMoveWithTheWindow)
{
    const LayoutCase cases[] = {
        {"a button beside a widening list moves right by the full change, unregistered",
         {{kList, kListRect, 0x30000, {10, 10, 250, 120}}, {kOther, {220, 10, 300, 30}, 0, {270, 10, 350, 30}}}},
        {"a registered button without move-right stays (and grows with its own flag)",
         {{kList, kListRect, 0x30000, {10, 10, 250, 120}}, {kOther, {220, 10, 300, 30}, 0x20000, {220, 10, 300, 50}}}},
        {"a control only partly beside the list's rows moves",
         {{kList, kListRect, 0x10000, {10, 10, 250, 100}}, {kOther, {220, 90, 300, 130}, 0, {270, 90, 350, 130}}}},
        {"a control whose top is the list's bottom does not move right",
         {{kList, kListRect, 0x10000, {10, 10, 250, 100}}, {kOther, {210, 100, 300, 120}, 0, {210, 100, 300, 120}}}},
        {"a field below a growing area widens and moves down",
         {{kList, kListRect, 0x20000, {10, 10, 200, 120}},
          {kOther, {10, 110, 200, 130}, 0x50000, {10, 130, 250, 150}}}},
        {"below the list moves down, below only partly too; touching the side does not",
         {{kList, kListRect, 0x20000, {10, 10, 200, 120}},
          {kOther, {150, 150, 260, 170}, 0, {150, 170, 260, 190}},
          {kThird, {200, 150, 260, 170}, 0, {200, 150, 260, 170}}}},
        {"a hidden and disabled child neither moves nor pushes",
         {{kList, kListRect, 0x10000, {10, 10, 250, 100}},
          {kOther, {220, 10, 300, 30}, 0, {220, 10, 300, 30}, false, false},
          {kThird, {10, 200, 100, 220}, 0x10000, {10, 200, 100, 220}, false, false}}},
        {"a hidden but enabled child moves and pushes",
         {{kList, kListRect, 0x10000, {10, 10, 250, 100}},
          {kOther, {220, 10, 300, 30}, 0, {270, 10, 350, 30}, false, true},
          {kThird, {10, 200, 100, 220}, 0x10000, {10, 200, 150, 220}, false, true}}},
    };
    for (const LayoutCase& c : cases) {
        SCOPED_TRACE(c.name);
        LayoutWindow w(400, 300);
        std::vector<DWORD> list;
        for (const Child& child : c.children) {
            w.addChild(child.id, child.before, child.visible, child.enabled);
            // A child with no flags is left out of the list and exists only as a window, so its
            // expected move shows that the layout also looks at children it was not told about.
            if (child.flags)
                list.push_back(child.flags | child.id);
        }
        w.startLayout(list);
        w.resize(450, 320);
        EXPECT_EQ(w.sizesLaidOut, 1);
        for (const Child& child : c.children) {
            SCOPED_TRACE(child.id);
            EXPECT_EQ(show(w.rectOf(child.id)), show(child.after));
        }
    }
}

// The stretching list is never visible here. Enabled, it still grows to 250 and pushes its
// neighbour from 220 to 270; disabled, it counts as absent and the neighbour stays.
TEST(ResizeLayout, HiddenStretchingControlPushesOthersOnlyWhenEnabled)
{
    for (bool enabled : {false, true}) {
        SCOPED_TRACE(enabled ? "hidden, enabled" : "hidden, disabled");
        LayoutWindow w(400, 300);
        w.addChild(kList, kListRect, false, enabled);
        w.addChild(kOther, {220, 10, 300, 30});
        w.startLayout({0x30000 | kList});
        w.resize(450, 300);
        EXPECT_EQ(w.rectOf(kOther).left, enabled ? 270 : 220);
    }
}

TEST(ResizeLayout, MissingControlPushesNothingButStillLetsTheWindowWiden)
{
    LayoutWindow w(400, 300);
    w.addChild(kOther, {220, 10, 300, 30});
    // No child has the id 999. The widening flag of the entry still opens the width, and a maximum
    // of 0 means no limit in that direction; the height stays fixed at 300.
    w.startLayout({0x10000 | 999});
    EXPECT_EQ(w.layout->maxWidth(), 0);
    EXPECT_EQ(w.layout->maxHeight(), 300);
    w.resize(450, 300);
    EXPECT_EQ(show(w.rectOf(kOther)), show(RECT{220, 10, 300, 30}));
}

TEST(ResizeLayout, CentredControlKeepsItsWidthUnlessItStretches)
{
    LayoutWindow w(400, 300);
    w.addChild(kList, kListRect);
    w.addChild(kOther, {170, 250, 230, 270});   // 60 wide
    w.addChild(kThird, {100, 280, 300, 290});   // 200 wide, stretches too
    // The second control is centred and moves down with the bottom edge. The third is centred and
    // widens but lacks the move-down flag, so its top stays at 280 although the list above it
    // grows.
    w.startLayout({0x30000 | kList, 0x140000 | kOther, 0x110000 | kThird});
    // The odd width leaves 391 pixels to share for the 60 wide control, which shows the rounding.
    // The other control first grows by 51 to 251 and is centred with that new width.
    w.resize(451, 320);
    EXPECT_EQ(show(w.rectOf(kOther)), show(RECT{195, 270, 255, 290}));   // (451 - 60) / 2 = 195, truncated
    EXPECT_EQ(show(w.rectOf(kThird)), show(RECT{100, 280, 351, 290}));   // (451 - 251) / 2 = 100
}

TEST(ResizeLayout, SameSizeAndMinimizeMoveNothing)
{
    LayoutWindow w(400, 300);
    w.addChild(kList, kListRect);
    w.addChild(kOther, {220, 10, 300, 30});
    w.startLayout({0x30000 | kList});
    // A size equal to the present one counts as handled although nothing moves, whereas a minimize
    // is ignored; taken as a real size of 0 x 0 it would crush the controls.
    EXPECT_EQ(w.layout->handleMessage(w.hwnd, WM_SIZE, SIZE_RESTORED, MAKELPARAM(400, 300)), 1);
    EXPECT_EQ(w.layout->handleMessage(w.hwnd, WM_SIZE, SIZE_MINIMIZED, 0), 0);
    ShowWindow(w.hwnd, SW_MINIMIZE);
    ShowWindow(w.hwnd, SW_RESTORE);
    EXPECT_EQ(show(w.rectOf(kList)), show(kListRect));
    EXPECT_EQ(show(w.rectOf(kOther)), show(RECT{220, 10, 300, 30}));
    // Measured from 400 x 300 this is 50 more each way, so the list reaches 250 and 150 only if
    // minimizing left the remembered size alone.
    w.resize(450, 350);
    EXPECT_EQ(show(w.rectOf(kList)), show(RECT{10, 10, 250, 150}));
    EXPECT_EQ(show(w.rectOf(kOther)), show(RECT{270, 10, 350, 30}));
}

TEST(ResizeLayout, TrackingSizeFollowsTheStretchingControls)
{
    struct Case {
        const char* name;
        std::vector<DWORD> list;
        // Zero or a negative number asks for the present size as the minimum, as the row with -1
        // shows.
        int minWidth, minHeight;
        POINT minTrack, maxTrack;
    };
    // Only the two stretching flags open a direction. Moving down, 0x40000, is no stretching, so
    // that row is fixed both ways like the empty list.
    const Case cases[] = {
        {"both stretch: minimum is the present size, maximum the system's",
         {0x30000 | kList},
         0,
         0,
         {400, 300},
         {5000, 4000}},
        {"width only: the height is fixed", {0x10000 | kList}, 0, 0, {400, 300}, {5000, 300}},
        {"height only: the width is fixed", {0x20000 | kList}, -1, 0, {400, 300}, {400, 4000}},
        {"nothing stretches: fixed both ways", {0x40000 | kList}, 0, 0, {400, 300}, {400, 300}},
        {"a given minimum replaces the present size", {0x30000 | kList}, 250, 180, {250, 180}, {5000, 4000}},
        {"an empty list fixes the window", {}, 0, 0, {400, 300}, {400, 300}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LayoutWindow w(400, 300);
        w.addChild(kList, kListRect);
        w.startLayout(c.list, c.minWidth, c.minHeight);
        MINMAXINFO info = w.trackingLimits();
        EXPECT_EQ(info.ptMinTrackSize.x, c.minTrack.x);
        EXPECT_EQ(info.ptMinTrackSize.y, c.minTrack.y);
        EXPECT_EQ(info.ptMaxTrackSize.x, c.maxTrack.x);
        EXPECT_EQ(info.ptMaxTrackSize.y, c.maxTrack.y);
    }
}

TEST(ResizeLayout, SetMinSizeFreezesAndResizesTheLimits)
{
    LayoutWindow w(400, 300);
    w.addChild(kList, kListRect);
    w.startLayout({0x10000 | kList});

    // Switching the layout off makes minimum and maximum equal, so the window is held at 350 x 250
    // even in the direction that could stretch.
    w.layout->setMinSize(false, 350, 250);
    MINMAXINFO frozen = w.trackingLimits();
    EXPECT_EQ(frozen.ptMinTrackSize.x, 350);
    EXPECT_EQ(frozen.ptMaxTrackSize.x, 350);
    EXPECT_EQ(frozen.ptMaxTrackSize.y, 250);
    w.resize(500, 300);   // disabled: WM_SIZE lays nothing out
    EXPECT_EQ(w.sizesLaidOut, 0);
    EXPECT_EQ(show(w.rectOf(kList)), show(kListRect));

    w.layout->setMinSize(true, 320, 260);
    MINMAXINFO open = w.trackingLimits();
    EXPECT_EQ(open.ptMinTrackSize.x, 320);
    EXPECT_EQ(open.ptMaxTrackSize.x, 5000);   // the width stretches
    EXPECT_EQ(open.ptMaxTrackSize.y, 260);    // the fixed height stays fixed, at the new minimum
}

TEST(ResizeLayout, ShowingAPartMovesNothingAndLaterResizesStartFromIt)
{
    LayoutWindow w(400, 200);
    w.addChild(kList, kListRect);
    w.addChild(kOther, {10, 110, 200, 130});
    w.startLayout({0x30000 | kList});

    // The window gets 100 taller without a stretch, although the list has the flag for it. The new
    // height becomes the base for the next resize.
    w.layout->resizeKeepingControls(400, 300);
    EXPECT_EQ(show(w.rectOf(kList)), show(kListRect));
    EXPECT_EQ(show(w.rectOf(kOther)), "{10,110,200,130}");
    RECT r;
    GetWindowRect(w.hwnd, &r);
    EXPECT_EQ(r.bottom - r.top, 300);

    // The user's next resize stretches by its own change only, not by the part shown.
    w.resize(420, 310);
    // From 400 x 300 to 420 x 310 the list gains 20 and 10, and the control below it moves down by
    // 10. Measured from the first height of 200 it would have gained 110.
    EXPECT_EQ(show(w.rectOf(kList)), "{10,10,220,110}");
    EXPECT_EQ(show(w.rectOf(kOther)), "{10,120,200,140}");
}

}   // namespace
