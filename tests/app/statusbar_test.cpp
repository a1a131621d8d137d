// The status bar and the tip window as real windows: which help texts the status bar
// loads and when it redraws, the remembered help id, the tip window's text, size and
// place, and what both paint.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "barframe.h"
#include "support/filetestutil.h"
#include "support/windowdriver.h"
#include "windows/frame/statusbar.h"
#include "windows/frame/tipswindow.h"
#include "windows/frame/tooltip.h"

namespace {

// An id with no string-table text.
constexpr int kNoTextId = 31999;

// The buffer starts out empty, so a window without text or a failed read gives "". Longer texts
// are cut to 511 characters.
std::string textOf(HWND window)
{
    char text[512] = "";
    GetWindowTextA(window, text, sizeof text);
    return text;
}

// Counts the WM_PAINTs a window gets, through a subclass.
int paintCount = 0;
// The bar's own window procedure, which countingProc hands every message on to. It must be set
// before messages reach the counter.
WNDPROC statusProc = nullptr;
LRESULT CALLBACK countingProc(HWND window, UINT msg, WPARAM wParam, LPARAM lParam)
{
    // Counts and then passes on: an unhandled WM_PAINT would leave the window invalid and be sent
    // again.
    if (msg == WM_PAINT)
        ++paintCount;
    return CallWindowProcA(statusProc, window, msg, wParam, lParam);
}

// Each test gets its own frame with one status bar laid out in it. The remembered help id is kept
// outside the bar and so outlives it.
class StatusBarTest : public testing::Test {
protected:
    void SetUp() override
    {
        status = createStatusBar(frame.window);
        ASSERT_TRUE(status);
        RECT area = frame.clientArea();
        layoutFrame(area.right, area.bottom);
    }
    // Puts the remembered help id back, as the next test would otherwise start with this one's.
    void TearDown() override { setStatusHelpId(kStatusDefaultHelp); }
    // The id goes in wParam and the text in lParam. A nonzero id is loaded from the string table;
    // with id 0 the text given is shown.
    void show(int id, const char* text = nullptr) { SendMessageA(status, kMsgStatusSetText, id, (LPARAM)text); }

    BarFrame frame;
    HWND status = nullptr;
};

TEST_F(StatusBarTest, HeightFollowsTheSmallFont)
{
    HDC dc = GetDC(nullptr);
    // The expected height comes from the font the bar should use: the dialog font when there is
    // one, else the stock GUI font.
    HGDIOBJ old = SelectObject(dc,
                               appState.dialogFont ? (HGDIOBJ)appState.dialogFont : GetStockObject(DEFAULT_GUI_FONT));
    TEXTMETRICA tm;
    GetTextMetricsA(dc, &tm);
    // The font must be out of the DC again before the DC is released.
    SelectObject(dc, old);
    ReleaseDC(nullptr, dc);
    EXPECT_EQ(statusBarHeight(), tm.tmHeight + 5);
    EXPECT_EQ(statusBarWindow(), status);
    EXPECT_EQ(createStatusBar(frame.window), status);   // only one
}

TEST_F(StatusBarTest, IdsAreLoadedOnceAndTextsShownAsGiven)
{
    show(IDS_NO_MEMORY);
    EXPECT_EQ(textOf(status), "Insufficient memory.");

    // The same id again is neither loaded nor drawn again.
    statusProc = (WNDPROC)SetWindowLongPtrA(status, GWLP_WNDPROC, (LONG_PTR)countingProc);
    // Changes the text without the bar's id being updated. If the next request for the same id
    // loaded it again, this text would be gone.
    SetWindowTextA(status, "changed behind its back");
    // Gets any paint still waiting done before the counter is set to zero.
    UpdateWindow(status);
    paintCount = 0;
    show(IDS_NO_MEMORY);
    EXPECT_EQ(textOf(status), "changed behind its back");
    EXPECT_EQ(paintCount, 0);

    show(IDS_WRITE_ERROR);
    EXPECT_EQ(textOf(status), "Error writing file %s");
    // No messages are pumped in between, so the bar has to redraw within the call itself.
    EXPECT_EQ(paintCount, 1);

    show(kNoTextId);   // an id without a text empties the bar
    EXPECT_EQ(textOf(status), "");

    show(0, "Given text");
    EXPECT_EQ(textOf(status), "Given text");
    show(0, nullptr);   // no text: nothing shown, but the last id is forgotten
    EXPECT_EQ(textOf(status), "Given text");
    show(kNoTextId);
    EXPECT_EQ(textOf(status), "");
    // Takes the counter out before the frame destroys the window.
    SetWindowLongPtrA(status, GWLP_WNDPROC, (LONG_PTR)statusProc);
}

TEST_F(StatusBarTest, AnIdForgottenByTextIsLoadedAgain)
{
    show(IDS_NO_MEMORY);
    // Another text in between has to cancel the skipping of a repeated id, or the bar would go on
    // showing "menu help".
    show(0, "menu help");
    show(IDS_NO_MEMORY);
    EXPECT_EQ(textOf(status), "Insufficient memory.");
}

TEST_F(StatusBarTest, TheRememberedHelpComesBack)
{
    setStatusHelpId(IDS_NO_MEMORY);
    EXPECT_EQ(textOf(status), "Insufficient memory.");
    EXPECT_EQ(rememberedStatusHelpId(), IDS_NO_MEMORY);
    // Shows a help text for the moment only: the remembered id stays, and restoreStatusHelp goes
    // back to it.
    showStatusHelp(IDS_WRITE_ERROR);
    EXPECT_EQ(textOf(status), "Error writing file %s");
    EXPECT_EQ(rememberedStatusHelpId(), IDS_NO_MEMORY);
    restoreStatusHelp();
    EXPECT_EQ(textOf(status), "Insufficient memory.");

    // Remembered without a status bar, shown by the next one.
    DestroyWindow(status);
    EXPECT_EQ(statusBarWindow(), nullptr);
    // With no window there is nothing to show the text in, so only the id is kept.
    setStatusHelpId(IDS_WRITE_ERROR);
    appPreferences.showStatusBar = 1;
    appPreferences.showButtonBar = 0;
    // Creates a new bar because the preference asks for one. From here on the fixture's status
    // handle is stale, so the test asks statusBarWindow().
    updateFrameBars();
    ASSERT_TRUE(statusBarWindow());
    EXPECT_EQ(textOf(statusBarWindow()), "Error writing file %s");
}

TEST_F(StatusBarTest, ResetContextShowsTheDefaultHelpAndTheGeneralTip)
{
    SettingsSandbox sandbox;
    setStatusHelpId(IDS_NO_MEMORY);
    // Any context other than the general one will do, so that the reset has something to change.
    setTipContext(IDT_TIP_LIST, 7);
    resetStatusContext();
    EXPECT_EQ(rememberedStatusHelpId(), kStatusDefaultHelp);
    char expected[256] = "";
    LoadStringA(appInstance(), kStatusDefaultHelp, expected, sizeof expected);
    EXPECT_EQ(textOf(status), expected);
    showTipWindow();
    ASSERT_TRUE(tipWindow());
    // A missing tip turns into "<missing>", so it fails the comparison instead of matching an
    // empty control.
    EXPECT_EQ(controlText(tipWindow(), IDC_TIP_TEXT), loadTipText(IDT_TIP_GENERAL).value_or("<missing>"));
    // The window, the loaded text and the dialog pointer are shared by the program and would carry
    // over into later tests.
    destroyTipWindow();
    freeTipText();
    appState.currentModelessDialog = nullptr;
}

TEST_F(StatusBarTest, PaintsItsLinesAndText)
{
    // A fixed width of 300 keeps the sampled columns 100 and 200 inside the bar whatever size the
    // frame has.
    SetWindowPos(status, nullptr, 0, 0, 300, statusBarHeight(), SWP_NOZORDER | SWP_NOMOVE);
    show(0, "WWWW");
    MemoryCanvas canvas(300, statusBarHeight());
    SendMessageA(status, WM_PRINTCLIENT, (WPARAM)canvas.dc(), PRF_CLIENT);
    EXPECT_EQ(canvas.pixel(100, 0), RGB(0, 0, 0));
    EXPECT_EQ(canvas.pixel(100, 1), GetSysColor(COLOR_BTNHIGHLIGHT) & 0xFFFFFF);
    EXPECT_EQ(canvas.pixel(200, statusBarHeight() - 1), GetSysColor(COLOR_BTNFACE) & 0xFFFFFF);
    // Glyph shapes depend on the font, so the test asks for more than 10 text pixels instead of an
    // exact number.
    int textPixels = 0;
    for (int y = 2; y < statusBarHeight(); ++y)
        for (int x = 0; x < 60; ++x)
            textPixels += canvas.pixel(x, y) == (GetSysColor(COLOR_BTNTEXT) & 0xFFFFFF);
    EXPECT_GT(textPixels, 10);
    for (int y = 2; y < statusBarHeight(); ++y)
        EXPECT_NE(canvas.pixel(2, y), GetSysColor(COLOR_BTNTEXT) & 0xFFFFFF);   // inset 3 at the left
}

// ---- the tip window ----

class ToolTipTest : public testing::Test {
protected:
    // Created with size 0 by 0, as the window is to work out its size from the text itself.
    HWND makeTip(const char* text, int x, int y)
    {
        return CreateWindowA(kToolTipClass, text, WS_CHILD | WS_VISIBLE, x, y, 0, 0, frame.window, nullptr,
                             appInstance(), nullptr);
    }
    // Measures with the same choice of font as the height test above, so the expected size follows
    // the font in use.
    SIZE textSize(const char* text)
    {
        HDC dc = GetDC(nullptr);
        HGDIOBJ old = SelectObject(dc, appState.dialogFont ? (HGDIOBJ)appState.dialogFont
                                                           : GetStockObject(DEFAULT_GUI_FONT));
        SIZE size;
        GetTextExtentPoint32A(dc, text, (int)strlen(text), &size);
        SelectObject(dc, old);
        ReleaseDC(nullptr, dc);
        return size;
    }
    BarFrame frame;
};

TEST_F(ToolTipTest, TrailingLineEndIsDroppedAndTheWindowFitsTheText)
{
    HWND tip = makeTip("Tip\r\n", 20, 30);
    ASSERT_TRUE(tip);
    EXPECT_EQ(textOf(tip), "Tip");
    SIZE size = textSize("Tip");
    RECT r = childRect(tip);
    EXPECT_EQ(r.left, 20);
    EXPECT_EQ(r.top, 30);
    // Five pixels more than the text in both directions.
    EXPECT_EQ(r.right - r.left, size.cx + 5);
    EXPECT_EQ(r.bottom - r.top, size.cy + 5);

    HWND inner = makeTip("A\r\nB", 20, 30);   // only a trailing line end goes
    EXPECT_EQ(textOf(inner), "A\r\nB");
    DestroyWindow(tip);
    DestroyWindow(inner);
}

TEST_F(ToolTipTest, MovedLeftAtTheFramesRightEdgeButNotPastZero)
{
    RECT area = frame.clientArea();
    // Ten pixels are too few for this text, so the tip has to move left until its right edge meets
    // the frame's.
    HWND tip = makeTip("Print Preview with Print Template", area.right - 10, 30);
    RECT r = childRect(tip);
    EXPECT_EQ(r.right, area.right);
    EXPECT_GT(r.left, 0);

    // Far too wide for the frame: lining up the right edges would need a negative left edge, so
    // the move stops at 0.
    std::string wide(300, 'W');
    HWND wideTip = makeTip(wide.c_str(), area.right - 10, 30);
    EXPECT_EQ(childRect(wideTip).left, 0);
    DestroyWindow(tip);
    DestroyWindow(wideTip);
}

TEST_F(ToolTipTest, PaintsPaleYellowWithAnOutline)
{
    HWND tip = makeTip("Help", 10, 10);
    RECT r;
    GetClientRect(tip, &r);
    MemoryCanvas canvas(r.right, r.bottom);
    SendMessageA(tip, WM_PRINTCLIENT, (WPARAM)canvas.dc(), PRF_CLIENT);
    EXPECT_EQ(canvas.pixel(0, r.bottom / 2), RGB(0, 0, 0));
    EXPECT_EQ(canvas.pixel(r.right - 1, r.bottom / 2), RGB(0, 0, 0));
    EXPECT_EQ(canvas.pixel(1, 1), kToolTipColor);
    EXPECT_EQ(canvas.pixel(r.right - 2, r.bottom - 2), kToolTipColor);
    int dark = 0;
    // Stays clear of the black outline on all four sides, so only the text's pixels are counted.
    for (int y = 2; y < r.bottom - 3; ++y)
        for (int x = 2; x < r.right - 3; ++x)
            dark += canvas.pixel(x, y) == RGB(0, 0, 0);
    EXPECT_GT(dark, 5);   // the text
    DestroyWindow(tip);
}

}   // namespace
