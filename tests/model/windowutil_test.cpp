/*
 * Checks the window, dialog text, global memory and border painting helpers against real windows
 * and real GDI output. The fixtures at the top build popup windows, an in-memory picture whose
 * pixels can be read back, and a parent with an edit control; those with destructors clean up
 * after themselves, while popups and global memory made directly in a test are released there or
 * handed to a helper. Tests call a helper, then read the result back through the platform. Only
 * the frame window in appState is changed program-wide, and a scope object restores it.
 */
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "services/appstate.h"
#include "services/dialogtext.h"
#include "services/windowutil.h"
#include "support/dialogseam.h"

namespace {

// A borderless top-level window: its window and client rectangles are the same size,
// and the platform does not clamp it to the screen.
HWND makePopup(int x, int y, int w, int h, bool visible = false)
{
    return CreateWindowExA(0, "STATIC", "", WS_POPUP | (visible ? WS_VISIBLE : 0), x, y, w, h, nullptr, nullptr,
                           GetModuleHandleA(nullptr), nullptr);
}

RECT windowRect(HWND w)
{
    // The rectangle is in screen coordinates, with right and bottom one past the last pixel.
    RECT r;
    GetWindowRect(w, &r);
    return r;
}

// The program-wide frame window, set for one test and put back.
struct FrameWindowScope {
    // Member initializers run before the constructor body, so this holds the old frame by the time
    // the body overwrites it.
    HWND saved = appState.frameWindow;
    explicit FrameWindowScope(HWND w) { appState.frameWindow = w; }
    ~FrameWindowScope() { appState.frameWindow = saved; }
};

// A 32-bit top-down DIB selected into a memory context, filled with one colour.
class Canvas {
public:
    Canvas(int w, int h, COLORREF fill)
    {
        BITMAPINFO bi = {};
        bi.bmiHeader.biSize = sizeof bi.bmiHeader;
        bi.bmiHeader.biWidth = w;
        // A negative height makes the first row in memory the top one.
        bi.bmiHeader.biHeight = -h;
        bi.bmiHeader.biPlanes = 1;
        bi.bmiHeader.biBitCount = 32;
        bi.bmiHeader.biCompression = BI_RGB;
        dc_ = CreateCompatibleDC(nullptr);
        // The section stores the address of its pixels in bits_. That memory belongs to the bitmap
        // and goes away with it, so it is not freed separately.
        bitmap_ = CreateDIBSection(dc_, &bi, DIB_RGB_COLORS, &bits_, nullptr, 0);
        // The context's original bitmap is kept because it must be selected again before this one
        // can be deleted.
        old_ = SelectObject(dc_, bitmap_);
        w_ = w;
        h_ = h;
        RECT r = {0, 0, w, h};
        HBRUSH b = CreateSolidBrush(fill);
        FillRect(dc_, &r, b);
        DeleteObject(b);
        GdiFlush();
    }
    ~Canvas()
    {
        // Order matters: a bitmap still selected into a context cannot be deleted, so the old one
        // goes back first and the context is deleted last.
        SelectObject(dc_, old_);
        DeleteObject(bitmap_);
        DeleteDC(dc_);
    }
    HDC dc() const { return dc_; }
    COLORREF pixel(int x, int y) const
    {
        GdiFlush();
        return GetPixel(dc_, x, y);
    }
    std::string snapshot() const
    {
        // GDI may batch its drawing, so it is flushed before the pixel memory is read directly.
        GdiFlush();
        // At 32 bits a row needs no padding, so width times height times 4 is the full size: 30 by
        // 30 gives 3600 bytes.
        return std::string(static_cast<const char*>(bits_), static_cast<size_t>(w_) * h_ * 4);
    }

private:
    HDC dc_;
    HBITMAP bitmap_;
    HGDIOBJ old_;
    void* bits_ = nullptr;
    int w_, h_;
};

const COLORREF kDarkGrey = RGB(128, 128, 128);
const COLORREF kWhite = RGB(255, 255, 255);
const COLORREF kBlue = RGB(0, 0, 255);
const COLORREF kBlack = RGB(0, 0, 0);

// A parent window with an edit control numbered 100.
struct EditHost {
    // Must stay declared above edit: members are initialized in declaration order, and the edit
    // control is created with this handle as its parent.
    HWND parent = makePopup(0, 0, 200, 100);
    HWND edit = CreateWindowExA(0, "EDIT", "", WS_CHILD | ES_AUTOHSCROLL, 0, 0, 150, 20, parent,
                                reinterpret_cast<HMENU>(100), GetModuleHandleA(nullptr), nullptr);
    // Destroying the parent also destroys the edit control.
    ~EditHost() { DestroyWindow(parent); }
};

std::string globalText(HGLOBAL mem)
{
    // The block stays the caller's; a handle that cannot be locked reads as an empty string.
    const char* p = static_cast<const char*>(GlobalLock(mem));
    std::string s = p ? p : "";
    GlobalUnlock(mem);
    return s;
}

}   // namespace

TEST(CenterOverFrame, CentresOverTheFrameOrTheScreenAndStaysOnIt)
{
    const int fullW = GetSystemMetrics(SM_CXFULLSCREEN);
    const int fullH = GetSystemMetrics(SM_CYFULLSCREEN);
    // The expected positions assume a screen with room for the 400 by 300 frame, so a smaller one
    // ends the test here.
    ASSERT_GT(fullW, 400);
    ASSERT_GT(fullH, 300);
    HWND frame = makePopup(100, 50, 400, 300);
    struct Case {
        const char* what;
        bool withFrame;
        int frameX, frameY;   // where the frame is moved first
        int w, h;             // the centred window's size
        int x, y;             // where it must land
    } cases[] = {
        {"over the frame", true, 100, 50, 200, 100, 100 + 100, 50 + 100},
        {"no frame: the screen", false, 0, 0, 200, 100, (fullW - 200) / 2, (fullH - 100) / 2},
        {"frame near the right and bottom edges", true, fullW - 100, fullH - 50, 200, 100, fullW - 200, fullH - 100},
        {"frame off the left and top edges", true, -390, -290, 200, 100, 0, 0},
        {"wider and taller than the screen", false, 0, 0, fullW + 100, fullH + 60, 0, 0},
        {"wider than the screen over a frame", true, 100, 50, fullW + 100, 100, 0, 50 + 100},
    };
    // With the frame at (100, 50), a 200 by 100 window lands at 100 + (400 - 200) / 2 = 200 and 50
    // + (300 - 100) / 2 = 150. With the frame at fullW - 100 the centred left edge would be fullW,
    // so it is pulled back to fullW - 200. With the frame at -390 it would be -290, so it becomes
    // 0. A window wider than the screen cannot satisfy both edges, and the left one wins.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetWindowPos(frame, nullptr, c.frameX, c.frameY, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        // Built inside the loop, so the previous frame window is back before the next case runs.
        FrameWindowScope scope(c.withFrame ? frame : nullptr);
        // The window starts away from the expected places, so a call that moves nothing fails.
        HWND w = makePopup(7, 9, c.w, c.h);
        centerOverFrame(w);
        RECT r = windowRect(w);
        EXPECT_EQ(r.left, c.x);
        EXPECT_EQ(r.top, c.y);
        EXPECT_EQ(r.right - r.left, c.w) << "size kept";
        EXPECT_EQ(r.bottom - r.top, c.h) << "size kept";
        DestroyWindow(w);
    }
    DestroyWindow(frame);
}

TEST(SelectionHandle, HitAcceptsTheFiveByFiveSquareOnly)
{
    struct Case {
        int x, y;
        bool hit;
    } cases[] = {
        {10, 20, true},  {8, 18, true},  {12, 22, true},  {8, 22, true},   {12, 18, true},
        {13, 20, false}, {7, 20, false}, {10, 23, false}, {10, 17, false}, {13, 23, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "(" << c.x << ", " << c.y << ")");
        // Around (10, 20) the hits run from 8 to 12 across and 18 to 22 down, both ends included;
        // one pixel further misses.
        EXPECT_EQ(hitSelectionHandle(10, 20, POINT{c.x, c.y}), c.hit);
    }
}

TEST(SelectionHandle, DrawnTwiceLeavesThePictureAndTheContextUnchanged)
{
    // A picture with more than one colour, so inversion is seen on each.
    Canvas canvas(30, 30, kWhite);
    // Rows 0 to 14 stay white and 15 to 29 turn blue, so a handle centred on row 15 crosses the
    // edge between them.
    RECT half = {0, 15, 30, 30};
    HBRUSH blue = CreateSolidBrush(kBlue);
    FillRect(canvas.dc(), &half, blue);
    DeleteObject(blue);
    const std::string before = canvas.snapshot();
    // The current brush, pen and raster operation are noted so that the drawing can be shown to
    // leave them as they were.
    HGDIOBJ brush = GetCurrentObject(canvas.dc(), OBJ_BRUSH);
    HGDIOBJ pen = GetCurrentObject(canvas.dc(), OBJ_PEN);
    const int rop = GetROP2(canvas.dc());

    drawSelectionHandle(canvas.dc(), 10, 15);
    // The handle covers exactly (8, 13) to (12, 17), inverting what lies below.
    for (int y = 11; y <= 19; ++y) {
        // The scan reaches two pixels beyond the handle on each side: 81 pixels, of which 25 must
        // be inverted.
        for (int x = 6; x <= 14; ++x) {
            SCOPED_TRACE(testing::Message() << "(" << x << ", " << y << ")");
            bool inside = x >= 8 && x <= 12 && y >= 13 && y <= 17;
            COLORREF original = y < 15 ? kWhite : kBlue;
            COLORREF inverted = y < 15 ? kBlack : RGB(255, 255, 0);
            EXPECT_EQ(canvas.pixel(x, y), inside ? inverted : original);
        }
    }
    EXPECT_EQ(GetCurrentObject(canvas.dc(), OBJ_BRUSH), brush);
    EXPECT_EQ(GetCurrentObject(canvas.dc(), OBJ_PEN), pen);
    EXPECT_EQ(GetROP2(canvas.dc()), rop);

    drawSelectionHandle(canvas.dc(), 10, 15);
    // Inverting twice restores each pixel, so the same call both draws and erases. Comparing
    // inside EXPECT_TRUE keeps 3600 raw bytes out of a failure message.
    EXPECT_TRUE(canvas.snapshot() == before) << "the second drawing did not remove the handle";
}

TEST(SelectionHandle, InvalidatesTheHandleAtTheOffsetPoint)
{
    // The window must be visible, because a hidden one gathers no update region.
    HWND w = makePopup(0, 0, 100, 100, true);
    // Clears whatever showing the window left to be painted, so the region read below comes from
    // the call alone.
    ValidateRect(w, nullptr);
    // The offsets are subtracted: 40 - 5 = 35 and 50 - 10 = 40 is the centre. Two pixels to each
    // side gives 33 to 37 and 38 to 42, and the rectangle's right and bottom are one more.
    invalidateSelectionHandle(w, 40, 50, 5, 10);
    RECT update;
    ASSERT_TRUE(GetUpdateRect(w, &update, FALSE));
    EXPECT_EQ(update.left, 33);
    EXPECT_EQ(update.top, 38);
    EXPECT_EQ(update.right, 38);
    EXPECT_EQ(update.bottom, 43);
    DestroyWindow(w);
}

TEST(NormalizeRect, CornersInAnyOrderAndTheSquareCut)
{
    struct Case {
        int x1, y1, x2, y2;
        BOOL square;
        RECT expected;
    } cases[] = {
        {10, 10, 0, 30, TRUE, {0, 10, 10, 20}},  {10, 10, 0, 30, FALSE, {0, 10, 10, 30}},
        {0, 30, 10, 10, FALSE, {0, 10, 10, 30}}, {0, 0, 30, 10, TRUE, {0, 0, 10, 10}},
        {30, 10, 0, 0, TRUE, {0, 0, 10, 10}},    {5, 5, 5, 5, TRUE, {5, 5, 5, 5}},
        {-4, 8, 6, -2, FALSE, {-4, -2, 6, 8}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x1 << "," << c.y1 << " " << c.x2 << "," << c.y2 << " square " << c.square);
        // Values found in no expected result reveal a side that was left unwritten.
        RECT r = {99, 99, 99, 99};
        // The corners are sorted first, then the longer side is cut to the shorter, keeping the
        // top left corner. From (10, 10) and (0, 30) comes a 10 by 20 area, cut to end at 20
        // instead of 30.
        normalizeRect(c.x1, c.y1, c.x2, c.y2, c.square, &r);
        EXPECT_EQ(r.left, c.expected.left);
        EXPECT_EQ(r.top, c.expected.top);
        EXPECT_EQ(r.right, c.expected.right);
        EXPECT_EQ(r.bottom, c.expected.bottom);
    }
}

TEST(ChildRects, ControlRectangleInItsParentAndBack)
{
    // Having no border, the parent has its client origin exactly at (50, 60), which the screen
    // values below depend on.
    HWND parent = makePopup(50, 60, 300, 200);
    HWND child = CreateWindowExA(0, "STATIC", "", WS_CHILD, 12, 34, 56, 78, parent, nullptr, GetModuleHandleA(nullptr),
                                 nullptr);
    RECT r;
    getChildWindowRect(child, &r);
    EXPECT_EQ(r.left, 12);
    EXPECT_EQ(r.top, 34);
    // Right and bottom are position plus size: 12 + 56 = 68 and 34 + 78 = 112.
    EXPECT_EQ(r.right, 68);
    EXPECT_EQ(r.bottom, 112);
    // The rectangle is converted in place, each side moved by the client origin: 12 + 50 = 62 and
    // 34 + 60 = 94.
    clientToScreenRect(parent, &r);
    EXPECT_EQ(r.left, 62);
    EXPECT_EQ(r.top, 94);
    EXPECT_EQ(r.right, 118);
    EXPECT_EQ(r.bottom, 172);
    screenToClientRect(parent, &r);
    EXPECT_EQ(r.left, 12);
    EXPECT_EQ(r.bottom, 112);
    DestroyWindow(parent);
}

TEST(DialogText, ShowDlgControlEnablesAndShowsTogether)
{
    EditHost host;
    showDlgControl(host.parent, 100, TRUE);
    EXPECT_TRUE(IsWindowEnabled(host.edit));
    // The style bit is read because the parent is hidden, and IsWindowVisible would report false
    // for the child whatever its own state.
    EXPECT_TRUE(GetWindowLongA(host.edit, GWL_STYLE) & WS_VISIBLE);
    showDlgControl(host.parent, 100, FALSE);
    EXPECT_FALSE(IsWindowEnabled(host.edit));
    EXPECT_FALSE(GetWindowLongA(host.edit, GWL_STYLE) & WS_VISIBLE);
}

TEST(DialogText, CopyReplacesTheOwnedTextAndStoresNullForAnEmptyControl)
{
    EditHost host;
    std::string longText(3000, 'x');   // no fixed buffer in between
    SetWindowTextA(host.edit, longText.c_str());
    std::string copied;
    copyWindowText(host.edit, copied);
    EXPECT_EQ(copied, longText);

    // Starts with heap text because the call replaces what the pointer owns; a literal here could
    // not be freed.
    char* text = strdup("old");
    SetWindowTextA(host.edit, "Strength");
    ASSERT_TRUE(getDlgItemTextCopy(&text, host.parent, 100));
    ASSERT_NE(text, nullptr);
    EXPECT_STREQ(text, "Strength");

    SetWindowTextA(host.edit, "");
    // An empty control counts as success with a null pointer, so callers must test the pointer as
    // well as the result. It also leaves this test nothing to free.
    EXPECT_TRUE(getDlgItemTextCopy(&text, host.parent, 100));
    EXPECT_EQ(text, nullptr);
    // From nothing to nothing.
    EXPECT_TRUE(getDlgItemTextCopy(&text, host.parent, 100));
    EXPECT_EQ(text, nullptr);
}

TEST(DialogText, GlobalMemoryToControlAndBack)
{
    EditHost host;
    HGLOBAL mem = stringToGlobalMemory("Sword of the North");
    // The last argument becomes the control's text limit; the 18 characters shown fit within 40.
    EXPECT_EQ(setDlgItemTextFromGlobal(host.parent, 100, mem, 40), 1);
    EXPECT_EQ(static_cast<int>(SendMessageA(host.edit, EM_GETLIMITTEXT, 0, 0)), 40);
    std::string shown;
    copyWindowText(host.edit, shown);
    EXPECT_EQ(shown, "Sword of the North");

    // A null handle empties the control; no limit leaves the old one.
    EXPECT_EQ(setDlgItemTextFromGlobal(host.parent, 100, nullptr, 0), 1);
    copyWindowText(host.edit, shown);
    EXPECT_EQ(shown, "");
    // A limit argument of 0 means no change, so the 40 set by the first call is still there.
    EXPECT_EQ(static_cast<int>(SendMessageA(host.edit, EM_GETLIMITTEXT, 0, 0)), 40);

    SetWindowTextA(host.edit, "Axe");
    HGLOBAL got = mem;   // replaced, the old memory freed
    ASSERT_EQ(getDlgItemTextGlobal(host.parent, 100, &got), 1);
    ASSERT_NE(got, nullptr);
    // Only the handle values are compared. The old block is freed by now, so mem must not be
    // locked or freed again.
    EXPECT_NE(got, mem);
    EXPECT_EQ(globalText(got), "Axe");
    SetWindowTextA(host.edit, "");
    ASSERT_EQ(getDlgItemTextGlobal(host.parent, 100, &got), 1);
    // Empty text frees the previous block and stores null, so no memory is left for the test to
    // release.
    EXPECT_EQ(got, nullptr);
}

TEST(DialogText, AboutVersionFillsTheControlsFormat)
{
    EditHost host;
    // The control's own text is the format: the call reads it, fills in %s and writes the result
    // back, so the placeholder is gone afterwards.
    SetWindowTextA(host.edit, "Release %s of the program");
    showAboutVersion(host.parent, 100);
    std::string shown;
    copyWindowText(host.edit, shown);
    // The version is spelled out here, so a change of the program's version must be made in this
    // line too.
    EXPECT_EQ(shown, "Release 4.0.5 of the program");
}

TEST(GlobalMemory, StringCopyIsMovableAndTerminated)
{
    // The lengths cover an ordinary string, an empty one that still needs its terminator, and one
    // beyond 64 kilobytes.
    for (const std::string& s : {std::string("hello"), std::string(), std::string(70000, 'z')}) {
        SCOPED_TRACE(s.size());
        HGLOBAL mem = stringToGlobalMemory(s);
        ASSERT_NE(mem, nullptr);
        // GlobalSize may report more than was asked for, so only a lower bound is checked.
        EXPECT_GE(GlobalSize(mem), s.size() + 1);
        char* p = static_cast<char*>(GlobalLock(mem));
        ASSERT_NE(p, nullptr);
        // For fixed memory the handle is itself the address, so a differing pointer shows that the
        // block is movable.
        EXPECT_NE(static_cast<void*>(p), static_cast<void*>(mem)) << "fixed memory, not movable";
        EXPECT_EQ(std::string(p), s);
        GlobalUnlock(mem);
        GlobalFree(mem);
    }
}

TEST(GlobalMemory, ArrayRoomGrowsOnlyWhenTheIndexIsOutsideAndZeroesNewSlots)
{
    HGLOBAL mem = nullptr;
    // A null handle counts as an array without slots: index 0 is outside, and four slots of four
    // bytes are made.
    ASSERT_EQ(ensureGlobalArrayRoom(&mem, 0, 4), 1);
    ASSERT_NE(mem, nullptr);
    ASSERT_EQ(GlobalSize(mem), 16u);
    int* slots = static_cast<int*>(GlobalLock(mem));
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(slots[i], 0);
        // Each slot gets its own value, so the check after growing notices lost or shifted
        // contents.
        slots[i] = 100 + i;
    }
    // Unlocked before the next calls, since a movable block may have to move in order to grow.
    GlobalUnlock(mem);

    // Inside: nothing changes.
    HGLOBAL same = mem;
    // Index 3 is the last of four slots, the highest that needs no growth.
    ASSERT_EQ(ensureGlobalArrayRoom(&mem, 3, 4), 1);
    EXPECT_EQ(mem, same);
    EXPECT_EQ(GlobalSize(mem), 16u);

    // At the end: four more zeroed slots, the old ones kept.
    ASSERT_EQ(ensureGlobalArrayRoom(&mem, 4, 4), 1);
    ASSERT_EQ(GlobalSize(mem), 32u);
    // Locked afresh, because growing may have moved the block and the earlier pointer is no longer
    // valid.
    slots = static_cast<int*>(GlobalLock(mem));
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(slots[i], 100 + i);
    for (int i = 4; i < 8; ++i)
        EXPECT_EQ(slots[i], 0) << "slot " << i;
    GlobalUnlock(mem);
    GlobalFree(mem);
}

TEST(GlobalMemory, SmallBlockCopyRefusesSixtyFourKilobytes)
{
    struct Case {
        SIZE_T size;
        bool copied;
    } cases[] = {{1, true}, {1000, true}, {65535, true}, {65536, false}, {100000, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        HGLOBAL src = GlobalAlloc(GMEM_MOVEABLE, c.size);
        ASSERT_NE(src, nullptr);
        unsigned char* p = static_cast<unsigned char*>(GlobalLock(src));
        // The bytes run 3, 10, 17 and so on, so neighbours differ and a shifted or partial copy
        // shows up.
        for (SIZE_T i = 0; i < c.size; ++i)
            p[i] = static_cast<unsigned char>(i * 7 + 3);
        GlobalUnlock(src);
        HGLOBAL copy = copySmallGlobalBlock(src);
        // The largest size copied is 65535; from 65536 on the result is null and there is no copy
        // to free.
        if (!c.copied) {
            EXPECT_EQ(copy, nullptr);
        } else {
            ASSERT_NE(copy, nullptr);
            EXPECT_NE(copy, src);
            ASSERT_EQ(GlobalSize(copy), c.size);
            const void* a = GlobalLock(src);
            const void* b = GlobalLock(copy);
            EXPECT_EQ(memcmp(a, b, c.size), 0);
            GlobalUnlock(copy);
            GlobalUnlock(src);
            GlobalFree(copy);
        }
        // The source remains the test's to free whether or not it was copied.
        GlobalFree(src);
    }
}

TEST(BorderPainters, RaisedBorderBandsAndEtchedFrameLines)
{
    HWND w = makePopup(0, 0, 20, 20);
    {
        // The window supplies only the 20 by 20 client size. The canvas is 24 by 24, so painting
        // past that size would show on the blue.
        Canvas canvas(24, 24, kBlue);
        drawRaisedBorder(w, canvas.dc(), 3);
        struct Case {
            int x, y;
            COLORREF colour;
        } cases[] = {
            {18, 10, kDarkGrey}, {10, 18, kDarkGrey}, {19, 19, kDarkGrey},   // bottom and right band
            {10, 1, kWhite},     {1, 10, kWhite},     {0, 0, kWhite},        // top and left band
            {10, 10, kBlue},     {5, 5, kBlue},       {14, 14, kBlue},       // the inside untouched
            {21, 10, kBlue},     {10, 21, kBlue},                            // outside the client area
        };
        // With width 3 the samples at 1 and 18 lie inside the bands. The top right and bottom left
        // corners, where white meets grey, are not sampled.
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << "raised (" << c.x << ", " << c.y << ")");
            EXPECT_EQ(canvas.pixel(c.x, c.y), c.colour);
        }
    }
    {
        Canvas canvas(24, 24, kBlue);
        // Grey lines run at 0 and 17 and white ones at 1 and 18, one pixel further right and down.
        // Together they look like a groove, and pixels 16 and 19 on the diagonal stay blue.
        drawEtchedFrame(w, canvas.dc());
        struct Case {
            int x, y;
            COLORREF colour;
        } cases[] = {
            {0, 0, kDarkGrey}, {10, 0, kDarkGrey}, {0, 10, kDarkGrey}, {17, 10, kDarkGrey}, {10, 17, kDarkGrey},
            {1, 1, kWhite},    {10, 1, kWhite},    {1, 10, kWhite},    {18, 10, kWhite},    {10, 18, kWhite},
            {10, 10, kBlue},   {19, 19, kBlue},    {16, 16, kBlue},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << "etched (" << c.x << ", " << c.y << ")");
            EXPECT_EQ(canvas.pixel(c.x, c.y), c.colour);
        }
    }
    // Both blocks above take their size from this window, so it goes last.
    DestroyWindow(w);
}
