// Button bars as real windows on a stand-in frame: where the buttons go, which presses
// become commands, how latching and toggle buttons stay down, the combo boxes' edits, the
// delayed tips and what a bar paints.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "barframe.h"
#include "support/cursorlock.h"
#include "support/dialogseam.h"
#include "support/windowdriver.h"
#include "windows/frame/buttonbar.h"

namespace {

constexpr int kToggleCommand = 100;
constexpr int kComboCommand = 200;
constexpr int kComboWidth = 80;

POINT centreOf(const ButtonBarEntry& entry)
{
    return {(entry.rect.left + entry.rect.right) / 2, (entry.rect.top + entry.rect.bottom) / 2};
}

void mouse(HWND bar, UINT msg, POINT pt)
{
    SendMessageA(bar, msg, msg == WM_MOUSEMOVE ? 0 : MK_LBUTTON, MAKELPARAM(pt.x, pt.y));
}

void click(HWND bar, POINT pt)
{
    mouse(bar, WM_LBUTTONDOWN, pt);
    mouse(bar, WM_LBUTTONUP, pt);
}

// The string-table text of the id, "" when there is none.
std::string helpText(int id)
{
    char text[256] = "";
    LoadStringA(appInstance(), id, text, sizeof text);
    return text;
}

const ButtonBarEntry& entryFor(HWND bar, int command)
{
    ButtonBar* state = buttonBarOf(bar);
    for (int i = 0; i < state->count; ++i)
        if (state->entries[i].command == command)
            return state->entries[i];
    ADD_FAILURE() << "no entry " << command;
    return state->entries[0];
}

void clickCommand(HWND bar, int command) { click(bar, centreOf(entryFor(bar, command))); }

class ButtonBarTest : public testing::Test {
protected:
    std::vector<ButtonBarEntry> table;   // outlives the frame and so the bars using it
    BarFrame frame;
    HWND bar = nullptr;

    HWND makeMainBar()
    {
        table.assign(mainBarTable, mainBarTable + kBarTableSize);
        bar = createButtonBar(frame.window, "btnbar", table.data(), (int)table.size());
        return bar;
    }
};

TEST_F(ButtonBarTest, ButtonsAreLaidOutFromTheCellHeightWithGapsBetweenGroups)
{
    ASSERT_TRUE(makeMainBar());
    ButtonBar* state = buttonBarOf(bar);
    ASSERT_TRUE(state);
    EXPECT_EQ(state->cellHeight, 15);   // the strip's height
    EXPECT_EQ(state->cellWidth, 16);
    EXPECT_EQ(state->transparent, RGB(255, 0, 255));   // its top-left pixel
    // Each button is the cell + 6 wide and the next starts one pixel after its right.
    const int top = (25 - 15) / 2 - 1;
    struct Case {
        int index;
        int left;
    } cases[] = {
        {0, 10},                       // New File: the first entry
        {1, 33},                       // Open File
        {3, 79},                       // Save File
        {5, 79 + 23 + 10},             // after the gap at 4
        {8, 79 + 23 + 10 + 46 + 10},   // Cut, after the second gap
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        const RECT& r = table[c.index].rect;
        EXPECT_EQ(r.left, c.left);
        EXPECT_EQ(r.top, top);
        EXPECT_EQ(r.right, c.left + 16 + 6);
        EXPECT_EQ(r.bottom, top + 15 + 6);
    }
    RECT gap = table[4].rect;
    EXPECT_TRUE(IsRectEmpty(&gap));
    EXPECT_EQ(GetParent(bar), frame.window);
    RECT own = childRect(bar);
    EXPECT_EQ(own.top, 0);
    EXPECT_EQ(own.bottom - own.top, kButtonBarHeight);
}

TEST_F(ButtonBarTest, ComboBoxesTakeTheirWidthAndAreFoundByCommand)
{
    table = {
        {IDM_FILE_NEW, 0, kPushButton, "New File"},
        {kComboCommand, kComboWidth, kBarComboBox, "Pick", 0, CBS_DROPDOWN},
        {IDM_FILE_OPEN, 1, kPushButton, "Open File"},
    };
    bar = createButtonBar(frame.window, "btnbar", table.data(), (int)table.size());
    ASSERT_TRUE(bar);
    HWND combo = (HWND)SendMessageA(bar, kMsgBarGetCombo, kComboCommand, 0);
    ASSERT_TRUE(combo);
    EXPECT_EQ(combo, table[1].combo);
    EXPECT_EQ(GetDlgCtrlID(combo), kComboCommand);
    RECT r = childRect(combo);
    EXPECT_EQ(r.left, 33);
    EXPECT_EQ(r.top, 4);
    EXPECT_EQ(r.right - r.left, kComboWidth);
    EXPECT_EQ(table[2].rect.left, 33 + kComboWidth + 10);
    EXPECT_EQ(SendMessageA(bar, kMsgBarGetCombo, IDM_FILE_NEW, 0), 0);
    EXPECT_EQ(SendMessageA(bar, kMsgBarGetCombo, 999, 0), 0);
}

TEST_F(ButtonBarTest, ComboEditCommitsInTheListsSpellingAndEscapeRestores)
{
    table = {{kComboCommand, kComboWidth, kBarComboBox, "Pick", 0, CBS_DROPDOWN}};
    bar = createButtonBar(frame.window, "btnbar", table.data(), (int)table.size());
    ASSERT_TRUE(bar);
    HWND combo = table[0].combo;
    SendMessageA(combo, CB_ADDSTRING, 0, (LPARAM) "Alpha");
    SendMessageA(combo, CB_ADDSTRING, 0, (LPARAM) "Beta");
    HWND edit = FindWindowExA(combo, nullptr, "Edit", nullptr);
    ASSERT_TRUE(edit);

    typeInto(edit, "beta");
    pressKey(edit, VK_RETURN);
    EXPECT_EQ(controlText(bar, kComboCommand), "Beta");
    ASSERT_EQ(barFrameLog.commits.size(), 1u);
    EXPECT_EQ(barFrameLog.commits[0], kComboCommand);

    // Text not in the list is committed as typed.
    typeInto(edit, "Gamma");
    pressKey(edit, VK_TAB);
    EXPECT_EQ(controlText(bar, kComboCommand), "Gamma");
    EXPECT_EQ(barFrameLog.commits.size(), 2u);

    SetWindowTextA(combo, "Alpha");
    typeInto(edit, "xyz");
    pressKey(edit, VK_ESCAPE);
    EXPECT_EQ(controlText(bar, kComboCommand), "Alpha");
    EXPECT_EQ(barFrameLog.commits.size(), 2u);
}

TEST_F(ButtonBarTest, PressesAreGatedByTheFramesMenu)
{
    ASSERT_TRUE(makeMainBar());
    struct Case {
        int command;
        bool sent;
        const char* why;
    } cases[] = {
        {IDM_SELECT_ITEM, false, "missing from the menu"},
        {IDM_CUT, false, "grayed in the menu"},
        {IDM_RECENT_FILES, true, "grayed but always enabled"},
        {IDM_FILE_NEW, true, "enabled in the menu"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        barFrameLog.commands.clear();
        int inits = barFrameLog.menuInits;
        const ButtonBarEntry& entry = entryFor(bar, c.command);
        mouse(bar, WM_LBUTTONDOWN, centreOf(entry));
        EXPECT_EQ(entry.drawn, c.sent ? 1 : 0);
        EXPECT_EQ(GetCapture() == bar, c.sent);
        mouse(bar, WM_LBUTTONUP, centreOf(entry));
        EXPECT_EQ(barFrameLog.commands, c.sent ? std::vector<int>{c.command} : std::vector<int>{});
        EXPECT_EQ(entry.drawn, 0);   // push buttons come back up
        EXPECT_NE(GetCapture(), bar);
        // The menu is brought up to date first unless the button is always enabled.
        EXPECT_EQ(barFrameLog.menuInits - inits, c.command == IDM_RECENT_FILES ? 0 : 1);
    }
}

TEST_F(ButtonBarTest, ReleasingOutsideTheButtonSendsNothing)
{
    ASSERT_TRUE(makeMainBar());
    const ButtonBarEntry& entry = entryFor(bar, IDM_FILE_NEW);
    mouse(bar, WM_LBUTTONDOWN, centreOf(entry));
    POINT outside = {entry.rect.right + 5, centreOf(entry).y};
    mouse(bar, WM_MOUSEMOVE, outside);
    EXPECT_EQ(entry.drawn, 0);
    mouse(bar, WM_MOUSEMOVE, centreOf(entry));
    EXPECT_EQ(entry.drawn, 1);
    mouse(bar, WM_MOUSEMOVE, outside);
    mouse(bar, WM_LBUTTONUP, outside);
    EXPECT_TRUE(barFrameLog.commands.empty());
    EXPECT_EQ(entry.drawn, 0);
    // A press beside every button does nothing at all.
    click(bar, {2, 2});
    EXPECT_TRUE(barFrameLog.commands.empty());
    EXPECT_NE(GetCapture(), bar);

    // A press whose capture is taken away ends without a click.
    mouse(bar, WM_LBUTTONDOWN, centreOf(entry));
    ASSERT_EQ(GetCapture(), bar);
    SetCapture(frame.window);
    EXPECT_EQ(entry.drawn, 0);
    mouse(bar, WM_LBUTTONUP, centreOf(entry));
    EXPECT_TRUE(barFrameLog.commands.empty());
    ReleaseCapture();
}

TEST_F(ButtonBarTest, ModifyDialogFieldsLatchesAndIsRaisedByMessage)
{
    ASSERT_TRUE(makeMainBar());
    const ButtonBarEntry& entry = entryFor(bar, IDM_MODIFY_DIALOG_FIELDS);
    clickCommand(bar, IDM_MODIFY_DIALOG_FIELDS);
    EXPECT_EQ(entry.drawn, 1);
    clickCommand(bar, IDM_MODIFY_DIALOG_FIELDS);   // a latched button stays down
    EXPECT_EQ(entry.drawn, 1);
    EXPECT_EQ(barFrameLog.commands, (std::vector<int>{IDM_MODIFY_DIALOG_FIELDS, IDM_MODIFY_DIALOG_FIELDS}));

    SendMessageA(bar, kMsgBarSetButton, IDM_MODIFY_DIALOG_FIELDS, 0);
    EXPECT_EQ(entry.drawn, 0);
    SendMessageA(bar, kMsgBarSetButton, IDM_MODIFY_DIALOG_FIELDS, MAKELPARAM(1, 0));
    EXPECT_EQ(entry.drawn, 1);
    EXPECT_EQ(barFrameLog.commands.size(), 2u);   // the message sends no command

    // Released outside, a latched button stays as it was.
    mouse(bar, WM_LBUTTONDOWN, centreOf(entry));
    mouse(bar, WM_MOUSEMOVE, {1, 1});
    mouse(bar, WM_LBUTTONUP, {1, 1});
    EXPECT_EQ(entry.drawn, 1);
}

TEST_F(ButtonBarTest, LatchingButtonsOfAGroupRaiseEachOther)
{
    table.assign(printTemplateBarTable, printTemplateBarTable + kBarTableSize);
    bar = createButtonBar(frame.window, "epbtnbar", table.data(), (int)table.size());
    ASSERT_TRUE(bar);
    const ButtonBarEntry& cursor = entryFor(bar, IDM_PT_CURSOR_TOOL);
    const ButtonBarEntry& rectangle = entryFor(bar, IDM_PT_RECTANGLE);
    const ButtonBarEntry& ellipse = entryFor(bar, IDM_PT_ELLIPSE);
    clickCommand(bar, IDM_PT_CURSOR_TOOL);
    clickCommand(bar, IDM_PT_RECTANGLE);
    EXPECT_EQ(cursor.drawn, 0);
    EXPECT_EQ(rectangle.drawn, 1);
    EXPECT_EQ(barFrameLog.commands, (std::vector<int>{IDM_PT_CURSOR_TOOL, IDM_PT_RECTANGLE}));
    // The same by message, for a tool the menu does not offer.
    SendMessageA(bar, kMsgBarSetButton, IDM_PT_ELLIPSE, 1);
    EXPECT_EQ(rectangle.drawn, 0);
    EXPECT_EQ(ellipse.drawn, 1);
    EXPECT_EQ(cursor.drawn, 0);
}

TEST_F(ButtonBarTest, ToggleButtonsFlipWithEachClick)
{
    table = {{kToggleCommand, 10, kToggleButton, "Toggle"}};
    bar = createButtonBar(frame.window, "btnbar", table.data(), (int)table.size());
    ASSERT_TRUE(bar);
    clickCommand(bar, kToggleCommand);
    EXPECT_EQ(table[0].toggled, 1);
    EXPECT_EQ(table[0].drawn, 1);
    clickCommand(bar, kToggleCommand);
    EXPECT_EQ(table[0].toggled, 0);
    EXPECT_EQ(table[0].drawn, 0);
    EXPECT_EQ(barFrameLog.commands, (std::vector<int>{kToggleCommand, kToggleCommand}));
}

TEST_F(ButtonBarTest, CommandsFromChildrenGoOnToTheOwner)
{
    ASSERT_TRUE(makeMainBar());
    SendMessageA(bar, WM_COMMAND, 1234, 0);
    SendMessageA(bar, kMsgBarComboCommitted, 77, 0);
    EXPECT_EQ(barFrameLog.commands, std::vector<int>{1234});
    EXPECT_EQ(barFrameLog.commits, std::vector<int>{77});
}

TEST_F(ButtonBarTest, FailuresAreReportedAndLeaveNoWindow)
{
    {
        DialogSeam seam;
        seam.expectMessage("Unable to load bitmap nosuchstrip").press(IDOK);
        table.assign(mainBarTable, mainBarTable + kBarTableSize);
        EXPECT_EQ(createButtonBar(frame.window, "nosuchstrip", table.data(), (int)table.size()), nullptr);
    }
    EXPECT_EQ(FindWindowExA(frame.window, nullptr, kButtonBarClass, nullptr), nullptr);
    {
        DialogSeam seam;
        seam.expectMessage("Unable to create button bar window btnbar").press(IDOK);
        EXPECT_EQ(createButtonBar((HWND)(UINT_PTR)0x12340, "btnbar", table.data(), (int)table.size()), nullptr);
    }
}

// ---- painting ----

COLORREF sysColor(int index) { return GetSysColor(index) & 0xFFFFFF; }

TEST(DrawButton, RaisedAndPressedEdgesAndTheImageOffset)
{
    HBITMAP strip = LoadBitmapA(appInstance(), "btnbar");
    ASSERT_TRUE(strip);
    const RECT rect = {10, 5, 32, 26};   // the right and bottom are the button's last pixels
    const COLORREF magenta = RGB(255, 0, 255);
    const COLORREF black = RGB(0, 0, 0);
    for (int pressed = 0; pressed <= 1; ++pressed) {
        SCOPED_TRACE(pressed ? "pressed" : "raised");
        MemoryCanvas canvas(40, 30);
        draw3DButton(canvas.dc(), pressed, strip, rect, 16, 15, 0, magenta);
        COLORREF topLeft = pressed ? black : sysColor(COLOR_BTNHIGHLIGHT);
        COLORREF bottomRight = pressed ? sysColor(COLOR_BTNHIGHLIGHT) : black;
        EXPECT_EQ(canvas.pixel(10, 15), topLeft);
        EXPECT_EQ(canvas.pixel(20, 5), topLeft);
        EXPECT_EQ(canvas.pixel(20, 26), bottomRight);
        EXPECT_EQ(canvas.pixel(32, 15), bottomRight);
        // The dark shadow one pixel inside: top-left when pressed, bottom-right when raised.
        EXPECT_EQ(canvas.pixel(pressed ? 11 : 31, 15), sysColor(COLOR_3DDKSHADOW));
        EXPECT_EQ(canvas.pixel(20, pressed ? 6 : 25), sysColor(COLOR_3DDKSHADOW));
        // Nothing outside the rectangle.
        EXPECT_EQ(canvas.pixel(9, 15), RGB(255, 255, 255));
        EXPECT_EQ(canvas.pixel(33, 15), RGB(255, 255, 255));
        // The New File cell: its page outline starts at (3, 1) of the cell, drawn at
        // +3 (raised) or +4 (pressed); the transparent corner shows the face.
        int offset = pressed ? 4 : 3;
        EXPECT_EQ(canvas.pixel(10 + offset + 3, 5 + offset + 1), black);
        EXPECT_EQ(canvas.pixel(10 + offset, 5 + offset), sysColor(COLOR_BTNFACE));
        for (int y = rect.top; y <= rect.bottom; ++y)
            for (int x = rect.left; x <= rect.right; ++x)
                ASSERT_NE(canvas.pixel(x, y), magenta) << x << "," << y;
    }
    DeleteObject(strip);
}

TEST(DrawButton, TransparentBlitKeepsTheTargetOnlyWhereTheColourIsTransparent)
{
    HBITMAP strip = LoadBitmapA(appInstance(), "btnbar");
    ASSERT_TRUE(strip);
    MemoryCanvas canvas(20, 20);
    RECT all = {0, 0, 20, 20};
    HBRUSH green = CreateSolidBrush(RGB(0, 200, 0));
    FillRect(canvas.dc(), &all, green);
    DeleteObject(green);
    // The Save File cell (2): a dark-blue disk with a white label, on magenta.
    blitTransparentCell(canvas.dc(), strip, 2 * 16, 0, 16, 15, 2, 2, RGB(255, 0, 255));
    EXPECT_EQ(canvas.pixel(2 + 0, 2 + 0), RGB(0, 200, 0));       // transparent corner
    EXPECT_EQ(canvas.pixel(2 + 1, 2 + 1), RGB(0, 0, 0));         // the disk's outline
    EXPECT_EQ(canvas.pixel(2 + 5, 2 + 3), RGB(255, 255, 255));   // its label
    EXPECT_EQ(canvas.pixel(2 + 2, 2 + 7), RGB(0, 0, 128));       // its body
    EXPECT_EQ(canvas.pixel(19, 19), RGB(0, 200, 0));             // outside the cell
    DeleteObject(strip);
}

TEST_F(ButtonBarTest, APressPaintsTheButtonPressed)
{
    ASSERT_TRUE(makeMainBar());
    SetWindowPos(bar, nullptr, 0, 0, 200, kButtonBarHeight, SWP_NOZORDER | SWP_NOMOVE);
    const ButtonBarEntry& entry = entryFor(bar, IDM_FILE_NEW);
    const RECT r = entry.rect;
    MemoryCanvas before(200, 30);
    SendMessageA(bar, WM_PRINTCLIENT, (WPARAM)before.dc(), PRF_CLIENT);
    EXPECT_EQ(before.pixel(r.left, r.top + 5), sysColor(COLOR_BTNHIGHLIGHT));
    EXPECT_EQ(before.pixel(r.right, r.top + 5), RGB(0, 0, 0));
    EXPECT_EQ(before.pixel(150, 0), sysColor(COLOR_BTNHIGHLIGHT));   // the bar's top line
    EXPECT_EQ(before.pixel(150, 29), sysColor(COLOR_3DDKSHADOW));    // and its bottom line

    mouse(bar, WM_LBUTTONDOWN, centreOf(entry));
    MemoryCanvas during(200, 30);
    SendMessageA(bar, WM_PRINTCLIENT, (WPARAM)during.dc(), PRF_CLIENT);
    EXPECT_EQ(during.pixel(r.left, r.top + 5), RGB(0, 0, 0));
    EXPECT_EQ(during.pixel(r.right, r.top + 5), sysColor(COLOR_BTNHIGHLIGHT));
    // The image moved one pixel right and down.
    EXPECT_EQ(during.pixel(r.left + 4 + 3, r.top + 4 + 1), RGB(0, 0, 0));
    EXPECT_EQ(before.pixel(r.left + 3 + 3, r.top + 3 + 1), RGB(0, 0, 0));
    mouse(bar, WM_LBUTTONUP, centreOf(entry));
}

// ---- tips ----

class BarTipTest : public ButtonBarTest {
protected:
    CursorLock cursorLock;   // the tests place the pointer and wait on it
    void SetUp() override
    {
        ASSERT_TRUE(makeMainBar());
        SetWindowPos(bar, nullptr, 0, 0, 600, kButtonBarHeight, SWP_NOZORDER);
        statusBar = createStatusBar(frame.window);
        setStatusHelpId(IDS_NO_MEMORY);
    }
    void TearDown() override { setStatusHelpId(kStatusDefaultHelp); }
    // Puts the pointer on the bar point and tells the bar it moved there.
    void moveTo(POINT pt)
    {
        POINT screen = pt;
        ClientToScreen(bar, &screen);
        SetCursorPos(screen.x, screen.y);
        mouse(bar, WM_MOUSEMOVE, pt);
    }
    void fireTimer() { SendMessageA(bar, WM_TIMER, 1, 0); }
    std::string tipText()
    {
        HWND tip = barToolTipWindow();
        if (!tip)
            return "";
        char text[128] = "";
        GetWindowTextA(tip, text, sizeof text);
        return text;
    }
    std::string statusText()
    {
        char text[256] = "";
        GetWindowTextA(statusBar, text, sizeof text);
        return text;
    }
    HWND statusBar = nullptr;
};

TEST_F(BarTipTest, TheCursorCanBePlaced)
{
    // The timer reads the pointer itself; the other tip tests need this to hold.
    POINT want = {40, 12};
    ClientToScreen(bar, &want);
    SetCursorPos(want.x, want.y);
    POINT got;
    GetCursorPos(&got);
    EXPECT_EQ(got.x, want.x);
    EXPECT_EQ(got.y, want.y);
}

TEST_F(BarTipTest, RestingOnAButtonShowsItsTipBelowThePointer)
{
    POINT pt = centreOf(entryFor(bar, IDM_FILE_OPEN));
    moveTo(pt);
    ButtonBar* state = buttonBarOf(bar);
    EXPECT_EQ(state->tipState, kTipWaiting);
    EXPECT_EQ(barToolTipWindow(), nullptr);
    fireTimer();
    EXPECT_EQ(state->tipState, kTipShown);
    EXPECT_EQ(tipText(), "Open File");
    RECT tip = childRect(barToolTipWindow());
    POINT inFrame = pt;
    MapWindowPoints(bar, frame.window, &inFrame, 1);
    EXPECT_EQ(tip.left, inFrame.x);
    EXPECT_EQ(tip.top, inFrame.y + 18);
    EXPECT_EQ(GetParent(barToolTipWindow()), frame.window);
    EXPECT_EQ(statusText(), helpText(IDM_FILE_OPEN));   // the command's help, not remembered

    // Moving to another button shows its tip at once; off every button removes it.
    moveTo(centreOf(entryFor(bar, IDM_FILE_SAVE)));
    EXPECT_EQ(tipText(), "Save File");
    moveTo({2, 2});
    EXPECT_EQ(barToolTipWindow(), nullptr);
    EXPECT_EQ(state->tipState, kTipNone);
}

TEST_F(BarTipTest, LeavingTheButtonsWhileWaitingShowsNothing)
{
    moveTo(centreOf(entryFor(bar, IDM_FILE_OPEN)));
    moveTo({2, 2});
    EXPECT_EQ(buttonBarOf(bar)->tipState, kTipNone);
    fireTimer();
    EXPECT_EQ(barToolTipWindow(), nullptr);
}

TEST_F(BarTipTest, AnExpiredTipGoesAndNoneComesUntilThePointerMovesBothWays)
{
    POINT pt = centreOf(entryFor(bar, IDM_FILE_OPEN));
    moveTo(pt);
    fireTimer();
    ASSERT_TRUE(barToolTipWindow());
    ButtonBar* state = buttonBarOf(bar);
    fireTimer();   // still over the button and not expired
    EXPECT_TRUE(barToolTipWindow());
    state->tipExpiry = GetTickCount() - 1;
    fireTimer();
    EXPECT_EQ(barToolTipWindow(), nullptr);
    EXPECT_EQ(state->tipState, kTipNone);

    moveTo({pt.x + 1, pt.y});   // only across
    EXPECT_EQ(state->tipState, kTipNone);
    moveTo({pt.x, pt.y + 1});   // only down
    EXPECT_EQ(state->tipState, kTipNone);
    moveTo({pt.x + 1, pt.y + 1});
    EXPECT_EQ(state->tipState, kTipWaiting);
}

TEST_F(BarTipTest, HidingTheTipBringsBackTheRememberedHelp)
{
    moveTo(centreOf(entryFor(bar, IDM_FILE_OPEN)));
    fireTimer();
    ASSERT_TRUE(barToolTipWindow());
    EXPECT_EQ(statusText(), helpText(IDM_FILE_OPEN));
    hideToolTip();
    EXPECT_EQ(barToolTipWindow(), nullptr);
    EXPECT_EQ(statusText(), "Insufficient memory.");
    // Without a tip the status bar is left alone.
    SendMessageA(statusBar, kMsgStatusSetText, 0, (LPARAM) "menu help");
    hideToolTip();
    EXPECT_EQ(statusText(), "menu help");
}

TEST_F(BarTipTest, APressRemovesTheTip)
{
    moveTo(centreOf(entryFor(bar, IDM_FILE_OPEN)));
    fireTimer();
    ASSERT_TRUE(barToolTipWindow());
    mouse(bar, WM_LBUTTONDOWN, {2, 2});
    EXPECT_EQ(barToolTipWindow(), nullptr);
    EXPECT_EQ(buttonBarOf(bar)->tipState, kTipNone);
}

TEST_F(BarTipTest, TheRealTimerShowsTheTipAfterASecond)
{
    moveTo(centreOf(entryFor(bar, IDM_DIE_ROLLER)));
    // The wait is long, so that a loaded machine makes the tip late, never missing; only
    // the lower bound says anything about the timer.
    DWORD start = GetTickCount();
    while (!barToolTipWindow() && GetTickCount() - start < 30000) {
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageA(&msg);
        Sleep(20);
    }
    DWORD waited = GetTickCount() - start;
    EXPECT_EQ(tipText(), "Die Roller");
    EXPECT_GE(waited, 900u);
}

}   // namespace
