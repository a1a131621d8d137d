// The spin control and the spin buttons as real windows under Wine: text, selection and
// caret moved by messages, keys and clicks, the notifications its parent gets, and what
// both paint.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <string>
#include <vector>

#include "services/windowutil.h"
#include "support/windowdriver.h"
#include "windows/sheets/spin.h"

namespace {

// Both the child id given to makeSpin and the wParam that codes() expects in every notification.
const int kSpinId = 77;
const char kParentClass[] = "SpinTestParent";

// The WM_COMMANDs the parent window received, kept in its GWLP_USERDATA.
struct Received {
    // The control packs its notification the old 16-bit way: wParam is the bare control id, while
    // lParam has the low word of the window handle below and the notification code above.
    WPARAM wParam;
    LPARAM lParam;
};

LRESULT CALLBACK parentProc(HWND w, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == WM_COMMAND) {
        // The user data is still zero while the windows are being created, so commands sent before
        // SetUp stores the log's address are dropped here.
        auto* log = reinterpret_cast<std::vector<Received>*>(GetWindowLongPtrA(w, GWLP_USERDATA));
        if (log)
            log->push_back({wParam, lParam});
        return 0;
    }
    return DefWindowProcA(w, msg, wParam, lParam);
}

// Gives each test a visible parent and one control reading "hello". The expected positions in the
// tests lean on that text having five characters.
class SpinControlTest : public testing::Test {
protected:
    void SetUp() override
    {
        // makeSpin creates the control by class name, so the class has to be registered before
        // that call.
        ASSERT_TRUE(registerSpinControlClass());
        WNDCLASSA wc = {};
        wc.lpfnWndProc = parentProc;
        wc.hInstance = GetModuleHandleA(nullptr);
        wc.lpszClassName = kParentClass;
        // The result goes unchecked because the class already exists from the second test in a
        // process on. A real failure shows up in the assertion on the parent window.
        RegisterClassA(&wc);
        parent = CreateWindowA(kParentClass, "Spin test", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 300, 200, nullptr,
                               nullptr, wc.hInstance, nullptr);
        ASSERT_TRUE(parent);
        // The vector belongs to the fixture, which outlives the window: TearDown destroys the
        // parent before the members go.
        SetWindowLongPtrA(parent, GWLP_USERDATA, (LONG_PTR)&received);
        spin = makeSpin("hello", 0);
        ASSERT_TRUE(spin);
        // Drops whatever creating the control has sent, so a test sees only the notifications it
        // causes.
        received.clear();
    }
    void TearDown() override
    {
        // Takes the child controls along, so tests need not destroy the ones they leave behind.
        DestroyWindow(parent);
        pumpMessages();
    }

    // Extra style bits are added to the fixed ones. With the border, the client area is smaller
    // than the 120 by 24 asked for, which is why the tests ask the window for its client size.
    HWND makeSpin(const char* text, DWORD style)
    {
        return CreateWindowA(kSpinControlClass, text, WS_CHILD | WS_VISIBLE | WS_BORDER | style, 10, 10, 120, 24,
                             parent, (HMENU)(INT_PTR)kSpinId, GetModuleHandleA(nullptr), nullptr);
    }
    std::pair<int, int> selection() const
    {
        // The start comes back in the low word and the end in the high word. They are not sorted,
        // so a selection made backwards reads as 4..1.
        DWORD r = (DWORD)SendMessageA(spin, EM_GETSEL, 0, 0);
        return {LOWORD(r), HIWORD(r)};
    }
    // Both ends travel in lParam, start low and end high, with wParam 0. A standard Win32 edit
    // control takes the start in wParam instead, so this helper does not fit one.
    void setSel(int start, int end) { SendMessageA(spin, EM_SETSEL, 0, MAKELPARAM(start, end)); }
    // Codes of the notifications received, checking that each names the control.
    std::vector<WORD> codes() const
    {
        std::vector<WORD> out;
        for (const Received& r : received) {
            EXPECT_EQ(r.wParam, (WPARAM)kSpinId);
            // Only the low half of the handle can be compared, since the code takes up the high
            // half of lParam.
            EXPECT_EQ(LOWORD(r.lParam), LOWORD((UINT_PTR)spin));
            out.push_back(HIWORD(r.lParam));
        }
        return out;
    }
    // Measures in the font a fresh DC starts with, as none is selected. The caret and painting
    // tests hold only while the control draws in that same font.
    int textWidth(const std::string& text) const
    {
        HDC dc = GetDC(spin);
        SIZE size = {0, 0};
        GetTextExtentPoint32A(dc, text.c_str(), (int)text.size(), &size);
        ReleaseDC(spin, dc);
        return size.cx;
    }

    HWND parent = nullptr;
    HWND spin = nullptr;
    std::vector<Received> received;
};

TEST_F(SpinControlTest, TextIsReadWholeOrCutToTheBufferAndSettingItNotifies)
{
    char buffer[16];
    EXPECT_EQ(GetWindowTextA(spin, buffer, sizeof buffer), 5);
    EXPECT_STREQ(buffer, "hello");
    EXPECT_EQ(GetWindowTextLengthA(spin), 5);
    // A size of 3 has room for two characters and the terminator. The result counts the characters
    // only, hence 2.
    EXPECT_EQ(SendMessageA(spin, WM_GETTEXT, 3, (LPARAM)buffer), 2);
    EXPECT_STREQ(buffer, "he");
    // A marker that shows whether the call with size 0 touches the buffer.
    buffer[0] = 'z';
    EXPECT_EQ(SendMessageA(spin, WM_GETTEXT, 0, (LPARAM)buffer), 0);
    EXPECT_EQ(buffer[0], 'z') << "a buffer of size 0 was written";

    // Starts from a selection other than 0..0, so that the reset made by the new text can be seen.
    setSel(1, 4);
    received.clear();
    EXPECT_TRUE(SetWindowTextA(spin, "12"));
    EXPECT_EQ(controlText(parent, kSpinId), "12");
    EXPECT_EQ(selection(), std::make_pair(0, 0));
    // Exactly one notification: moving the selection back to 0 must not send another.
    EXPECT_EQ(codes(), std::vector<WORD>{kSpinNotifyTextSet});

    // Far longer than any other text here, to show that the control neither cuts nor refuses it.
    std::string longText(2000, '7');
    EXPECT_TRUE(SetWindowTextA(spin, longText.c_str()));
    EXPECT_EQ(controlText(parent, kSpinId), longText);
    // A null text pointer counts as an empty text.
    SendMessageA(spin, WM_SETTEXT, 0, 0);
    EXPECT_EQ(GetWindowTextLengthA(spin), 0);
}

TEST_F(SpinControlTest, SetSelKeepsBothEndsWithinTheText)
{
    // Each end is cut to the length 5 on its own and the order is kept: 2..99 becomes 2..5, 99..99
    // becomes 5..5, and 4..1 stays as it is. The word 0xFFFF is an ordinary large position, so it
    // gives 5 too.
    struct Row {
        int start, end, wantStart, wantEnd;
    } rows[] = {{1, 3, 1, 3}, {2, 99, 2, 5}, {99, 99, 5, 5}, {4, 1, 4, 1}, {0, 0xFFFF, 0, 5}};
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << row.start << ".." << row.end);
        setSel(row.start, row.end);
        EXPECT_EQ(selection(), std::make_pair(row.wantStart, row.wantEnd));
    }
    // An exact match: in a dialog the arrows reach the control, while Tab is left to the dialog.
    EXPECT_EQ(SendMessageA(spin, WM_GETDLGCODE, 0, 0), DLGC_WANTARROWS);
}

TEST_F(SpinControlTest, KeysMoveTheCaretWithinTheText)
{
    // The caret is the selection's second end and a key moves on from there, then collapses the
    // selection. So Left on 1..4 gives 3, and Right on the backward 4..1 gives 2. At 0 and 5 the
    // caret stops.
    struct Row {
        int start, end;
        UINT key;
        int caret;
    } rows[] = {
        {2, 2, VK_HOME, 0},  {2, 2, VK_END, 5},  {3, 3, VK_LEFT, 2},  {3, 3, VK_RIGHT, 4}, {0, 0, VK_LEFT, 0},
        {5, 5, VK_RIGHT, 5}, {1, 4, VK_LEFT, 3}, {4, 1, VK_RIGHT, 2}, {1, 4, VK_HOME, 0},  {1, 4, VK_END, 5},
    };
    SetFocus(spin);
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << row.start << ".." << row.end << " key " << row.key);
        setSel(row.start, row.end);
        pressKey(spin, row.key);
        EXPECT_EQ(selection(), std::make_pair(row.caret, row.caret));
    }
    // Keys it has no use for change nothing.
    setSel(1, 3);
    pressKey(spin, 'A');
    EXPECT_EQ(selection(), std::make_pair(1, 3));
    EXPECT_EQ(controlText(parent, kSpinId), "hello");
}

TEST_F(SpinControlTest, FocusShowsTheCaretAtTheSelectionsEndAndNotifies)
{
    setSel(0, 2);
    SetFocus(spin);
    ASSERT_EQ(GetFocus(), spin);
    POINT caret;
    ASSERT_TRUE(GetCaretPos(&caret));
    // The text begins one pixel inside the client area, so the caret stands at 1 plus the width of
    // what precedes the selection's end, here "he".
    EXPECT_EQ(caret.x, 1 + textWidth("he"));
    pressKey(spin, VK_END);
    GetCaretPos(&caret);
    EXPECT_EQ(caret.x, 1 + textWidth("hello"));

    SetFocus(parent);
    // The list is exact and ordered, so it also shows that neither the selection change nor the
    // End key notifies the parent.
    EXPECT_EQ(codes(), (std::vector<WORD>{kSpinNotifySetFocus, kSpinNotifyKillFocus}));
}

TEST_F(SpinControlTest, AClickTakesTheFocusAndPutsTheCaretBeforeTheCharacterWhoseMiddleIsRightOfIt)
{
    // Four equal letters make every character step the same width w.
    SetWindowTextA(spin, "WWWW");
    int w = textWidth("W");
    // Character i has its middle near 1 + i * w + w / 2. With w = 16 the first middle is at 9: a
    // click at 8 gives caret 0 and one at 10 gives 1. The last row clicks past the text and gets
    // its end, 4.
    struct Row {
        int x, caret;
    } rows[] = {
        {0, 0}, {1 + w / 2 - 1, 0}, {1 + w / 2 + 1, 1}, {1 + w + w / 2 - 1, 1}, {1 + 2 * w + 1, 2}, {1 + 4 * w + 3, 4}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.x);
        // Every row starts from a real selection, so a click that did nothing would be noticed.
        setSel(0, 3);
        SendMessageA(spin, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(row.x, 10));
        EXPECT_EQ(selection(), std::make_pair(row.caret, row.caret));
        // The mouse stays captured from the press until the release.
        EXPECT_EQ(GetCapture(), spin);
        SendMessageA(spin, WM_LBUTTONUP, 0, MAKELPARAM(row.x, 10));
        EXPECT_EQ(GetCapture(), nullptr);
    }
    EXPECT_EQ(GetFocus(), spin);

    // A click on the spin picture leaves the caret where it is.
    RECT client;
    GetClientRect(spin, &client);
    // The last row left the caret at 4, so 1 can be told from both the old place and the end of
    // the text.
    setSel(1, 1);
    // The picture starts 12 pixels from the client's right edge, so 3 pixels from it is well
    // inside.
    SendMessageA(spin, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(client.right - 3, 5));
    SendMessageA(spin, WM_LBUTTONUP, 0, MAKELPARAM(client.right - 3, 5));
    EXPECT_EQ(selection(), std::make_pair(1, 1));
}

// Paints the control into a canvas of its client size.
struct Painted {
    explicit Painted(HWND spin) : canvas(clientWidth(spin), clientHeight(spin))
    {
        // WM_PRINTCLIENT has the control paint into a given DC, so the pixels read depend on
        // neither the screen nor overlapping windows.
        SendMessageA(spin, WM_PRINTCLIENT, (WPARAM)canvas.dc(), PRF_CLIENT);
    }
    static int clientWidth(HWND w)
    {
        RECT r;
        GetClientRect(w, &r);
        return r.right;
    }
    static int clientHeight(HWND w)
    {
        RECT r;
        GetClientRect(w, &r);
        return r.bottom;
    }
    // Columns from x0 to x1 (excluded) holding a pixel of the colour.
    int columnsWith(COLORREF colour, int x0, int x1, int height) const
    {
        // Each column counts once however many of its pixels match, so a filled band gives exactly
        // its width in pixels.
        int n = 0;
        for (int x = x0; x < x1; ++x)
            for (int y = 0; y < height; ++y)
                if (canvas.pixel(x, y) == colour) {
                    ++n;
                    break;
                }
        return n;
    }
    MemoryCanvas canvas;
};

TEST_F(SpinControlTest, PaintsTheSelectionInHighlightOnlyWithTheFocusAndThePictureAtTheRight)
{
    int width = Painted::clientWidth(spin), height = Painted::clientHeight(spin);
    COLORREF highlight = GetSysColor(COLOR_HIGHLIGHT);
    setSel(1, 3);
    {
        Painted unfocused(spin);
        EXPECT_EQ(unfocused.columnsWith(highlight, 0, width, height), 0);
        // Without the focus the selected letters are still drawn, only in the normal text colour.
        EXPECT_GT(unfocused.columnsWith(GetSysColor(COLOR_WINDOWTEXT), 1, 1 + textWidth("hello"), height), 0);
    }
    SetFocus(spin);
    {
        Painted focused(spin);
        // The selection 1..3 covers "el", so the band runs from behind "h" to behind "hel".
        int from = 1 + textWidth("h"), to = 1 + textWidth("hel");
        EXPECT_EQ(focused.columnsWith(highlight, from, to, height), to - from);
        EXPECT_EQ(focused.columnsWith(highlight, 0, from, height), 0);
        EXPECT_EQ(focused.columnsWith(highlight, to, width, height), 0);

        // The picture's dark frame and grey face, drawn from x = width + 2 - 13 - 1.
        int pictureX = width + 2 - 13 - 1;
        // With a client 118 wide the picture starts at 118 + 2 - 13 - 1 = 106.
        EXPECT_EQ(focused.canvas.pixel(pictureX, 0), RGB(64, 64, 64));
        EXPECT_EQ(focused.canvas.pixel(pictureX + 3, 3), RGB(192, 192, 192));
        // Just left of the picture lies plain background, which "hello" is too short to reach.
        EXPECT_EQ(focused.canvas.pixel(pictureX - 2, 3), GetSysColor(COLOR_WINDOW));
    }
}

TEST_F(SpinControlTest, RightAlignedStyleDrawsTheTextAgainstThePicture)
{
    // The bit 0x2 is the style under test, and "12" is short enough to stay within the right half.
    HWND right = makeSpin("12", 0x2);
    ASSERT_TRUE(right);
    int width = Painted::clientWidth(right), height = Painted::clientHeight(right);
    Painted painted(right);
    COLORREF text = GetSysColor(COLOR_WINDOWTEXT);
    EXPECT_EQ(painted.columnsWith(text, 0, width / 2, height), 0);
    // Stops at width - 14, two pixels before the picture, so none of the picture's own pixels can
    // count as text.
    EXPECT_GT(painted.columnsWith(text, width / 2, width - 14, height), 0);
    DestroyWindow(right);
}

TEST_F(SpinControlTest, ThePictureIsLoadedAgainAfterTheLastControlWentAway)
{
    // The fixture's control is the only one, so destroying it leaves none. The next one must still
    // have its picture.
    DestroyWindow(spin);
    spin = makeSpin("x", 0);
    ASSERT_TRUE(spin);
    int width = Painted::clientWidth(spin);
    Painted painted(spin);
    EXPECT_EQ(painted.canvas.pixel(width + 2 - 13 - 1, 0), RGB(64, 64, 64));
}

// Spin buttons.

class SpinButtonTest : public SpinControlTest {
protected:
    void SetUp() override
    {
        SpinControlTest::SetUp();
        ASSERT_TRUE(loadSpinBitmaps());
    }
    void TearDown() override
    {
        // Mirrors SetUp: the bitmaps are loaded after the windows exist and freed before the
        // parent and its buttons go.
        freeSpinBitmaps();
        SpinControlTest::TearDown();
    }
};

TEST_F(SpinButtonTest, ButtonsSitBesideTheEditAndNarrowItWhenAsked)
{
    SIZE arrow = spinBitmapSize(false);
    EXPECT_EQ(arrow.cx, 7);
    EXPECT_EQ(arrow.cy, 4);
    // At height 20 the upper button covers rows 30 to 40 and the lower 40 to 49, sharing one row.
    // Narrowing leaves the edit 88 wide: the button overlaps its border by one pixel, starts at 87
    // and ends at the old right edge, 100. Without narrowing it sticks out by 12.
    struct Row {
        bool narrow;
        int height, editWidth, buttonWidth, upHeight, downHeight;
    } rows[] = {
        {true, 20, 88, 13, 11, 10},
        {false, 20, 100, 13, 11, 10},
        {true, 31, 83, 15, 16, 15},
    };
    // Windows of earlier rows live until TearDown, so every row needs fresh ids for GetDlgItem to
    // find its own buttons.
    int nextId = 500;
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << "narrow " << row.narrow << " height " << row.height);
        HWND edit = CreateWindowA("EDIT", "3", WS_CHILD | WS_VISIBLE, 20, 30, 100, row.height, parent,
                                  (HMENU)(INT_PTR)nextId++, nullptr, nullptr);
        int up = nextId++, down = nextId++;
        EXPECT_EQ(createSpinButtons(parent, up, down, edit, row.narrow, 0x1234), 1);
        RECT e, u, d;
        getChildWindowRect(edit, &e);
        getChildWindowRect(GetDlgItem(parent, up), &u);
        getChildWindowRect(GetDlgItem(parent, down), &d);
        EXPECT_EQ(e.right - e.left, row.editWidth);
        EXPECT_EQ(e.bottom - e.top, row.height);
        EXPECT_EQ(u.left, e.right - 1);
        EXPECT_EQ(d.left, e.right - 1);
        EXPECT_EQ(u.top, 30);
        EXPECT_EQ(d.top, 30 + row.height / 2);
        EXPECT_EQ(u.right - u.left, row.buttonWidth);
        EXPECT_EQ(u.bottom - u.top, row.upHeight);
        EXPECT_EQ(d.bottom - d.top, row.downHeight);
        // Owner-drawn buttons leave their painting to the parent, which is the job of
        // drawSpinButton in the next test.
        EXPECT_TRUE(GetWindowLongA(GetDlgItem(parent, up), GWL_STYLE) & BS_OWNERDRAW);
        EXPECT_EQ(GetWindowLongPtrA(GetDlgItem(parent, up), GWLP_USERDATA), 0x1234);
        EXPECT_EQ(GetWindowLongPtrA(GetDlgItem(parent, down), GWLP_USERDATA), 0x1234);
    }
}

TEST_F(SpinButtonTest, APressedButtonShowsItsArrowOnePixelLowerAndFurtherRight)
{
    COLORREF face = GetSysColor(COLOR_BTNFACE), text = GetSysColor(COLOR_BTNTEXT);
    COLORREF shadow = GetSysColor(COLOR_BTNSHADOW), light = GetSysColor(COLOR_BTNHIGHLIGHT);
    // A 13 by 11 button centres the 7 by 4 arrow at (3, 3).
    struct Row {
        bool down, pressed;
        POINT tip;       // the arrow's one-pixel point
        POINT base;      // the left end of its wide edge
        COLORREF edge;   // the colour of the top left corner
    } rows[] = {
        {false, false, {6, 3}, {3, 6}, light},
        {false, true, {7, 4}, {4, 7}, shadow},
        {true, false, {6, 6}, {3, 3}, light},
        {true, true, {7, 7}, {4, 4}, shadow},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << (row.down ? "down" : "up") << (row.pressed ? " pressed" : ""));
        MemoryCanvas canvas(13, 11);
        // A hand-filled draw request stands for the one Windows sends, so no real button is
        // needed.
        DRAWITEMSTRUCT item = {};
        item.CtlType = ODT_BUTTON;
        item.hDC = canvas.dc();
        item.rcItem = {0, 0, 13, 11};
        item.itemState = row.pressed ? ODS_SELECTED : 0;
        drawSpinButton(&item, row.down);
        EXPECT_EQ(canvas.pixel(0, 0), row.edge);
        EXPECT_EQ(canvas.pixel(row.tip.x, row.tip.y), text);
        // The face colour on both sides proves that the tip is one pixel wide, hence that the
        // arrow points the right way.
        EXPECT_EQ(canvas.pixel(row.tip.x - 1, row.tip.y), face);
        EXPECT_EQ(canvas.pixel(row.tip.x + 1, row.tip.y), face);
        EXPECT_EQ(canvas.pixel(row.base.x, row.base.y), text);
        EXPECT_EQ(canvas.pixel(row.base.x + 6, row.base.y), text);
        EXPECT_EQ(canvas.pixel(row.base.x - 1, row.base.y), face);
        if (!row.pressed) {
            EXPECT_EQ(canvas.pixel(12, 10), shadow);
            EXPECT_EQ(canvas.pixel(12, 5), shadow);
        }
    }
}

}   // namespace
