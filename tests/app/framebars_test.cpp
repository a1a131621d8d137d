// The frame's bars on a stand-in frame: the layout of the bars, the status bar and the
// MDI client, the reference-counted editor bars, following the bar preferences, and the
// ToolsContext menu.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "barframe.h"
#include "windows/frame/framebars.h"

namespace {

// Each test gets a new fixture object and so a new frame, but appPreferences outlives the test.
// SetUp therefore switches both bars on again after tests that switch them off.
class FrameBarsTest : public testing::Test {
protected:
    void SetUp() override
    {
        appPreferences.showButtonBar = 1;
        appPreferences.showStatusBar = 1;
        area = frame.clientArea();
        // A fatal failure here skips the test body. The positions below need room for up to three
        // 30-pixel bars at the top and the status bar at the bottom.
        ASSERT_GT(area.bottom, 200);
    }
    // The rectangle is read afresh on each call, so a test can keep one from before a change and
    // compare it with one from after.
    RECT clientRect() const { return childRect(frame.client); }

    BarFrame frame;
    RECT area = {};
};

TEST_F(FrameBarsTest, BarsStackAtTheTopAndTheStatusBarTakesTheBottom)
{
    updateFrameBars();
    HWND main = mainButtonBarWindow();
    HWND status = statusBarWindow();
    ASSERT_TRUE(main);
    ASSERT_TRUE(status);
    // Only a lower limit is set for this height. What matters is that the bar and the client use
    // the same number: with an area 400 high and a bar of 20, both the bar's top and the client's
    // bottom must be 380.
    int statusHeight = statusBarHeight();
    EXPECT_GT(statusHeight, 5);
    RECT bar = childRect(main);
    EXPECT_EQ(bar.left, 0);
    EXPECT_EQ(bar.top, 0);
    EXPECT_EQ(bar.right, area.right);
    EXPECT_EQ(bar.bottom, 30);
    RECT s = childRect(status);
    EXPECT_EQ(s.top, area.bottom - statusHeight);
    EXPECT_EQ(s.bottom, area.bottom);
    EXPECT_EQ(s.right, area.right);
    RECT client = clientRect();
    EXPECT_EQ(client.top, 30);
    EXPECT_EQ(client.bottom, area.bottom - statusHeight);
    EXPECT_EQ(client.left, 0);
    EXPECT_EQ(client.right, area.right);

    // A new size is passed on to every part.
    layoutFrame(400, 300);
    // The expected values now come from the 400 and 300 passed to layoutFrame, because area still
    // holds the size read in SetUp.
    EXPECT_EQ(childRect(main).right, 400);
    EXPECT_EQ(childRect(status).top, 300 - statusHeight);
    EXPECT_EQ(clientRect().bottom, 300 - statusHeight);
}

TEST_F(FrameBarsTest, EditorBarsAreCountedAndTheClientGrowsWhenTheLastGoes)
{
    updateFrameBars();
    // Two requests share one bar and bring the count to 2, so the client starts at 30 + 30 = 60
    // and not at 90.
    showDlgEditorBar(1);
    showDlgEditorBar(1);
    HWND editorBar = dlgEditorBarWindow();
    ASSERT_TRUE(editorBar);
    EXPECT_EQ(childRect(editorBar).top, 30);
    RECT withBar = clientRect();
    EXPECT_EQ(withBar.top, 60);

    // The count falls from 2 to 1. The handle must be the same as before, which shows that the bar
    // was kept and not made again.
    showDlgEditorBar(0);
    EXPECT_EQ(dlgEditorBarWindow(), editorBar);
    EXPECT_TRUE(IsWindow(editorBar));
    showDlgEditorBar(0);
    // The last release must do two things: forget the handle and destroy the window itself.
    EXPECT_EQ(dlgEditorBarWindow(), nullptr);
    EXPECT_FALSE(IsWindow(editorBar));
    RECT without = clientRect();
    EXPECT_EQ(without.top, 30);
    // Heights are compared, not just tops, so a client that moved up without growing would fail.
    EXPECT_EQ((without.bottom - without.top) - (withBar.bottom - withBar.top), 30);

    // Released more often than asked for, the count starts again from nothing.
    showDlgEditorBar(0);
    // If the extra release had taken the count to -1, this request would only bring it back to 0
    // and no bar would appear.
    showDlgEditorBar(1);
    ASSERT_TRUE(dlgEditorBarWindow());
    showDlgEditorBar(0);
    EXPECT_EQ(dlgEditorBarWindow(), nullptr);
}

TEST_F(FrameBarsTest, AllThreeBarsPutTheClient90PixelsDown)
{
    updateFrameBars();
    // The print-template bar comes first and sits directly under the main bar at 30. The dialog
    // editor's bar then takes that place and pushes it down to 60, which leaves the client at 3 *
    // 30 = 90.
    showPrintTemplateEditorBar(1);
    EXPECT_EQ(childRect(printTemplateEditorBarWindow()).top, 30);
    showDlgEditorBar(1);
    // The dialog editor's bar goes above the print-template editor's whatever the order.
    EXPECT_EQ(childRect(dlgEditorBarWindow()).top, 30);
    EXPECT_EQ(childRect(printTemplateEditorBarWindow()).top, 60);
    EXPECT_EQ(clientRect().top, 90);
    EXPECT_EQ(clientRect().bottom, area.bottom - statusBarHeight());
    // Both editor bars still have a request open here. Destroying the bars must clear them without
    // waiting for the matching releases.
    destroyFrameBars();
    EXPECT_EQ(mainButtonBarWindow(), nullptr);
    EXPECT_EQ(dlgEditorBarWindow(), nullptr);
    EXPECT_EQ(printTemplateEditorBarWindow(), nullptr);
    // The null handles show only that the bars were forgotten. Searching the frame's children by
    // class also catches a bar that was forgotten but left on screen.
    EXPECT_EQ(FindWindowExA(frame.window, nullptr, kButtonBarClass, nullptr), nullptr);
}

TEST_F(FrameBarsTest, BarsFollowThePreferences)
{
    updateFrameBars();
    appPreferences.showButtonBar = 0;
    appPreferences.showStatusBar = 0;
    // A changed preference takes effect only through this call, so the bars from the first update
    // are still there until now.
    updateFrameBars();
    EXPECT_EQ(mainButtonBarWindow(), nullptr);
    EXPECT_EQ(statusBarWindow(), nullptr);
    EXPECT_EQ(FindWindowExA(frame.window, nullptr, kButtonBarClass, nullptr), nullptr);
    EXPECT_EQ(FindWindowExA(frame.window, nullptr, kStatusBarClass, nullptr), nullptr);
    RECT client = clientRect();
    EXPECT_EQ(client.top, 0);
    EXPECT_EQ(client.bottom, area.bottom);

    appPreferences.showButtonBar = 1;
    updateFrameBars();
    HWND main = mainButtonBarWindow();
    ASSERT_TRUE(main);
    EXPECT_EQ(clientRect().top, 30);
    // The status bar preference is still 0, so the top moves down to 30 while the bottom stays at
    // the edge of the area. The two settings act independently.
    EXPECT_EQ(clientRect().bottom, area.bottom);
    updateFrameBars();   // nothing changes when nothing needs to
    EXPECT_EQ(mainButtonBarWindow(), main);
}

TEST_F(FrameBarsTest, BarsDestroyedWithTheFrameAreForgotten)
{
    updateFrameBars();
    showDlgEditorBar(1);
    ASSERT_TRUE(mainButtonBarWindow());
    // Windows destroys the child windows along with their parent. destroyFrameBars is not called,
    // so the bars' own destruction has to clear the handles, or later calls would use dead
    // windows.
    DestroyWindow(frame.window);
    EXPECT_EQ(mainButtonBarWindow(), nullptr);
    EXPECT_EQ(dlgEditorBarWindow(), nullptr);
    EXPECT_EQ(statusBarWindow(), nullptr);
}

TEST_F(FrameBarsTest, ToolsContextMenuChecksTheShownBars)
{
    // The two cases are opposites, so swapped check marks or marks that never change fail in at
    // least one of them.
    struct Case {
        int buttonBar;
        int statusBar;
    } cases[] = {{1, 0}, {0, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.buttonBar);
        appPreferences.showButtonBar = c.buttonBar;
        appPreferences.showStatusBar = c.statusBar;
        // The menu is loaded again for each case without a call to updateFrameBars, so the check
        // marks have to follow the preferences and not the windows.
        HMENU menu = loadToolsContextMenu();
        ASSERT_TRUE(menu);
        char title[64] = "";
        GetMenuStringA(menu, 0, title, sizeof title, MF_BYPOSITION);
        EXPECT_STREQ(title, "Background Context");
        // The popup belongs to the loaded menu, so the one DestroyMenu call at the end of the loop
        // frees both.
        HMENU popup = GetSubMenu(menu, 0);
        ASSERT_TRUE(popup);
        ASSERT_EQ(GetMenuItemCount(popup), 3);
        struct Item {
            int id;
            const char* text;
            bool checked;
        } items[] = {{IDM_SHOW_SHORTCUTS, "Shortcuts", false},
                     {IDM_BUTTON_BAR, "Button Bar", c.buttonBar != 0},
                     {IDM_STATUS_BAR, "Status Bar", c.statusBar != 0}};
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ((int)GetMenuItemID(popup, i), items[i].id);
            char text[64] = "";
            GetMenuStringA(popup, i, text, sizeof text, MF_BYPOSITION);
            EXPECT_STREQ(text, items[i].text);
            // The mask reduces the state flags to one yes or no. For {1, 0} the results are false,
            // true, false in the order of items.
            EXPECT_EQ((GetMenuState(popup, items[i].id, MF_BYCOMMAND) & MF_CHECKED) != 0, items[i].checked);
        }
        DestroyMenu(menu);
    }
}

TEST_F(FrameBarsTest, RightClicksOnTheFramesBarsShowTheMenu)
{
    updateFrameBars();
    appPreferences.showStatusBar = 0;   // in memory only: the bar stays until updated
    showToolsContextMenu(100, 100);
    ASSERT_EQ(barFrameLog.popups.size(), 1u);
    // The status bar's window is still up, yet only the button bar's command is logged, because
    // the menu goes by the preference.
    EXPECT_EQ(barFrameLog.popups[0], std::vector<int>{IDM_BUTTON_BAR});

    // SendMessageA returns only after the window has handled the click, so the log can be read at
    // once: 1 popup from before plus 2 clicks makes 3.
    SendMessageA(mainButtonBarWindow(), WM_RBUTTONDOWN, 0, MAKELPARAM(3, 3));
    SendMessageA(statusBarWindow(), WM_RBUTTONDOWN, 0, MAKELPARAM(3, 3));
    EXPECT_EQ(barFrameLog.popups.size(), 3u);

    // A bar of another window keeps its right button to itself.
    HWND other = CreateWindowA("STATIC", "", WS_CHILD | WS_VISIBLE, 0, 200, 300, 40, frame.window, nullptr,
                               appInstance(), nullptr);
    std::vector<ButtonBarEntry> table(mainBarTable, mainBarTable + kBarTableSize);
    // This bar's parent is a child of the frame, not the frame itself, so its click must leave the
    // count at 3.
    HWND ownBar = createButtonBar(other, "btnbar", table.data(), (int)table.size());
    ASSERT_TRUE(ownBar);
    SendMessageA(ownBar, WM_RBUTTONDOWN, 0, MAKELPARAM(3, 3));
    EXPECT_EQ(barFrameLog.popups.size(), 3u);
    // This takes ownBar down too, while its table still exists.
    DestroyWindow(other);
}

}   // namespace
