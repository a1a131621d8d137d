/*
 * Drives the modeless Tips window through live windows, messages and stored settings. A test frame
 * and an MDI child record the commands they receive in seenCommands, and the frame also destroys
 * the Tips window when asked to. Tests set a tip and a help context, open the window, press its
 * buttons, then check its controls, the recorded commands, the calls caught by winHelpHook or the
 * settings written. The tip, the help context and appState live outside the window, so the fixture
 * sets them before each test.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "resources/resource.h"
#include "services/appstate.h"
#include "services/help.h"
#include "services/settings.h"
#include "support/dialogseam.h"
#include "support/filetestutil.h"
#include "support/windowdriver.h"
#include "windows/frame/tipswindow.h"

namespace {

// A command a test window received: the window and the command id.
struct SeenCommand {
    HWND window;
    int id;
};
// Global because the window procedures are free functions with no access to the fixture. SetUp
// empties it, and a test that counts the commands of a later click empties it again first.
std::vector<SeenCommand> seenCommands;

// The frame stands in for the application's: it destroys the Tips window when asked.
LRESULT CALLBACK testFrameProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    switch (msg) {
    // The Tips window is destroyed here, when the frame handles the message, and not inside the
    // handler of its own Close button.
    case kMsgDestroyTipWindow: destroyTipWindow(); return 0;
    case WM_COMMAND: seenCommands.push_back({hwnd, LOWORD(wParam)}); return 0;
    default: return DefWindowProcA(hwnd, msg, wParam, lParam);
    }
}

LRESULT CALLBACK testChildProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == WM_COMMAND) {
        seenCommands.push_back({hwnd, LOWORD(wParam)});
        return 0;
    }
    // An MDI child must pass its messages to DefMDIChildProcA. DefWindowProcA would leave out the
    // MDI work on activation, which the active-child test relies on.
    return DefMDIChildProcA(hwnd, msg, wParam, lParam);
}

// The full text of IDT_TIP_GENERAL, compared both with the loaded resource and with the text shown
// in the window. Line breaks are \r\n pairs and must match exactly.
constexpr const char* kTip2 =
    "To create a new character, choose the New... command on the File menu.\r\n\r\nYou can get this Tips window "
    "back at a later time by selecting the Show Tips Window command on the Utilities menu.";

class TipsWindow : public testing::Test {
protected:
    void SetUp() override
    {
        WNDCLASSA wc = {};
        wc.lpfnWndProc = testFrameProc;
        wc.hInstance = appInstance();
        wc.lpszClassName = "TipsTestFrame";
        // When one process runs several of these tests, the classes exist from the second one on
        // and registering them again fails. The first registration stays in force, so the result
        // is not checked.
        RegisterClassA(&wc);
        wc.lpfnWndProc = testChildProc;
        wc.lpszClassName = "TipsTestChild";
        RegisterClassA(&wc);

        savedFrame = appState.frameWindow;
        savedHelpFile = appState.mainHelpFile;
        savedHelpHook = winHelpHook;
        frame = CreateWindowA("TipsTestFrame", "Frame", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 100, 80, 640, 480, nullptr,
                              nullptr, appInstance(), nullptr);
        ASSERT_NE(frame, nullptr);
        // MDICLIENT takes a CLIENTCREATESTRUCT as its creation parameter. A zeroed one gives it no
        // window menu in which to list its children.
        CLIENTCREATESTRUCT ccs = {};
        client = CreateWindowA("MDICLIENT", nullptr, WS_CHILD | WS_VISIBLE, 0, 0, 600, 400, frame, nullptr,
                               appInstance(), &ccs);
        ASSERT_NE(client, nullptr);
        appState.frameWindow = frame;
        appState.mdiClient = client;
        appState.mainHelpFile = "C:\\help\\runewright.hlp";
        seenCommands.clear();
        // The current tip survives from one test to the next, so each test starts from this known
        // one.
        setTipContext(IDT_TIP_GENERAL, kHelpContentsContext);
    }
    void TearDown() override
    {
        // Destroying the window also stores its location, so this comes before the frame and the
        // appState values go. It must also work when the test has already destroyed the window.
        destroyTipWindow();
        freeTipText();
        appState.frameWindow = savedFrame;
        appState.mdiClient = nullptr;
        appState.mainHelpFile = savedHelpFile;
        winHelpHook = savedHelpHook;
        // The last test destroys the frame itself. The handle is then invalid and this call simply
        // fails.
        DestroyWindow(frame);
        appState.currentModelessDialog = nullptr;
    }

    std::string storedLocation()
    {
        char text[128] = "";
        HKEY key = openSettingsKey();
        readSettingString(key, setting::tips, "Location", "<none>", text, sizeof text);
        closeSettingsKey(key);
        return text;
    }
    void storeLocation(const char* text)
    {
        HKEY key = openSettingsKey();
        writeSettingString(key, setting::tips, "Location", text);
        closeSettingsKey(key);
    }
    long storedShowTips()
    {
        HKEY key = openSettingsKey();
        // The default -1 tells a missing setting apart from the stored 0 and 1.
        long value = readSettingInt(key, setting::preferences, "ShowTipWindow", -1);
        closeSettingsKey(key);
        return value;
    }
    RECT windowRect(HWND window)
    {
        RECT r;
        GetWindowRect(window, &r);
        return r;
    }

    // As a member it is built before SetUp and destroyed after TearDown, so it still exists when
    // TearDown destroys the Tips window and the location is written.
    SettingsSandbox sandbox;
    HWND frame = nullptr;
    HWND client = nullptr;
    HWND savedFrame = nullptr;
    std::string savedHelpFile;
    WinHelpHook savedHelpHook = nullptr;
};

// Needs no window, so it is a plain TEST. Whole texts are compared to catch a read that stops
// early. The %s in the sheet dialog tip comes back as it is: loading does not fill it in.
TEST(TipTexts, ResourcesReadToTheirEnd)
{
    struct Case {
        int tip;
        const char* text;   // null: no such tip
    } cases[] = {
        {IDT_TIP_NOTES, "Use the keyboard to enter notes about your character."},
        {IDT_TIP_GENERAL, kTip2},
        {IDT_TIP_SHEET_DIALOG,
         "To add items to the %s lists, select the corresponding commands from the Data menu.\r\n\r\nTo read the "
         "Tutorial for creating characters, click the Tutorial button or select the Help | Game System Tutorial "
         "command."},
        {IDT_TIP_DATASHEET_CATEGORIES,
         "To add items to the data sheet:\r\n * If no categories are present, add a Category using the Insert "
         "Category... command on the Tools menu.\r\n * Sublists may be added with the Insert Sublist... command on "
         "the Tools menu after categories are present.\r\n * Open a category or sublist by clicking its folder icon. "
         "Items in the list will appear in the lower window.\r\n * Add a new item using the New Item... command on "
         "the Tools menu, or press the INS key."},
        {0, nullptr},
        {10, nullptr},
        {42, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tip);
        std::optional<std::string> text = loadTipText(c.tip);
        // Stops the test on a mismatch, so the optional is not dereferenced below when it is
        // empty.
        ASSERT_EQ(text.has_value(), c.text != nullptr);
        if (c.text) {
            EXPECT_EQ(*text, c.text);
        }
    }
    // Every tip between the first and the last exists.
    for (int tip = IDT_TIP_NOTES; tip <= IDT_TIP_DATASHEET_CATEGORIES; tip++) {
        SCOPED_TRACE(tip);
        std::optional<std::string> text = loadTipText(tip);
        ASSERT_TRUE(text.has_value());
        // A coarse check that no tip is empty or cut off near its start. The Notes tip, for
        // comparison, has 53 characters.
        EXPECT_GT(text->size(), 40u);
    }
}

TEST_F(TipsWindow, ShowsTheCurrentTipAndFollowsChangesWhileOpen)
{
    setTipContext(IDT_TIP_LIST, 12);   // set while closed, shown on opening
    showTipWindow();
    HWND tips = tipWindow();
    ASSERT_NE(tips, nullptr);
    char caption[32] = "";
    GetWindowTextA(tips, caption, sizeof caption);
    EXPECT_STREQ(caption, "Tips");
    EXPECT_EQ(controlText(tips, IDC_TIP_TEXT), *loadTipText(IDT_TIP_LIST));

    // With the window open, the new text must reach the control at once, without closing and
    // reopening.
    setTipContext(IDT_TIP_GENERAL, kHelpContentsContext);
    EXPECT_EQ(controlText(tips, IDC_TIP_TEXT), kTip2);
    // There is no tip 42, so the load yields nothing and the control shows the error text instead
    // of keeping the previous tip.
    setTipContext(42, 5);
    EXPECT_EQ(controlText(tips, IDC_TIP_TEXT), "Error: Tip text is missing.");
    std::string filled = "To add items to the Gear, Skills and Spells lists";
    // setTipText takes a finished text instead of a tip id, which suits a tip whose %s has been
    // filled in.
    setTipText(filled.c_str(), 7);
    filled[0] = 'X';   // the tip is a copy of its own
    EXPECT_EQ(controlText(tips, IDC_TIP_TEXT), "To add items to the Gear, Skills and Spells lists");
    // Null is accepted and ends in the same message as an unknown tip id.
    setTipText(nullptr, 7);
    EXPECT_EQ(controlText(tips, IDC_TIP_TEXT), "Error: Tip text is missing.");

    // Opening again keeps the one window.
    showTipWindow();
    EXPECT_EQ(tipWindow(), tips);
}

TEST_F(TipsWindow, FreedTextShowsAsMissing)
{
    // Drops the tip that SetUp chose, so the window opens with no text at all.
    freeTipText();
    showTipWindow();
    EXPECT_EQ(controlText(tipWindow(), IDC_TIP_TEXT), "Error: Tip text is missing.");
}

TEST_F(TipsWindow, PlacedFromTheStoredLocation)
{
    RECT frameRect = windowRect(frame);
    // The cases mark the limits of a usable location. An x of -19 is still taken, while \"-20
    // -20\" and \"-300 12\" send the window to the corner, as do text that is no number and a
    // single number without its partner.
    struct Case {
        const char* stored;   // null: nothing stored
        bool corner;          // placed in the frame's bottom-right corner
        int x, y;
    } cases[] = {
        {nullptr, true, 0, 0},    {"-20 -20", true, 0, 0}, {"-300 12", true, 0, 0}, {"-19 7", false, -19, 7},
        {"37 45", false, 37, 45}, {"junk", true, 0, 0},    {"50", true, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored ? c.stored : "(none)");
        HKEY key = openSettingsKey();
        // Destroying the window in the previous round stored a location. Without this deletion the
        // junk-free null case would not mean that nothing is stored.
        deleteSetting(key, setting::tips, "Location");
        closeSettingsKey(key);
        if (c.stored)
            storeLocation(c.stored);
        showTipWindow();
        RECT r = windowRect(tipWindow());
        if (c.corner) {
            // The corner lies 8 pixels inside the frame. A frame at 100, 80 sized 640 by 480 ends
            // at 740 and 560, so the Tips window ends at 732 and 552.
            EXPECT_EQ(r.right, frameRect.right - 8);
            EXPECT_EQ(r.bottom, frameRect.bottom - 8);
        } else {
            EXPECT_EQ(r.left, c.x);
            EXPECT_EQ(r.top, c.y);
        }
        destroyTipWindow();
    }
}

TEST_F(TipsWindow, CloseAsksTheFrameAndTheWindowReopensWhereItWas)
{
    showTipWindow();
    HWND tips = tipWindow();
    // Moves the window away from its default corner so that the stored place can be told apart
    // from it. SWP_NOSIZE makes the two zeros for the size count for nothing.
    SetWindowPos(tips, nullptr, 37, 45, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    RECT before = windowRect(tips);
    clickButton(tips, IDCANCEL);
    EXPECT_TRUE(IsWindow(tips));   // the frame destroys it once it gets the message
    // Delivers the waiting kMsgDestroyTipWindow to testFrameProc, which destroys the window. That
    // in turn stores the location checked below.
    pumpMessages();
    EXPECT_FALSE(IsWindow(tips));
    EXPECT_EQ(tipWindow(), nullptr);
    EXPECT_EQ(storedLocation(), "37 45");

    showTipWindow();
    RECT after = windowRect(tipWindow());
    EXPECT_EQ(after.left, 37);
    EXPECT_EQ(after.top, 45);
    EXPECT_EQ(after.right - after.left, before.right - before.left);   // the size is the template's
    EXPECT_EQ(after.bottom - after.top, before.bottom - before.top);
}

TEST_F(TipsWindow, ShowAtStartupIsWrittenAtOnce)
{
    showTipWindow();
    EXPECT_TRUE(isChecked(tipWindow(), IDC_TIP_SHOW_AT_STARTUP));   // on by default
    clickButton(tipWindow(), IDC_TIP_SHOW_AT_STARTUP);
    EXPECT_EQ(storedShowTips(), 0);   // before the window closes
    HKEY key = openSettingsKey();
    EXPECT_EQ(readSetting(key, setting::showTipWindow), 0);   // as start-up reads it
    closeSettingsKey(key);

    // The reopened window has to take its check box from the stored 0, not from the default. The
    // second click then writes 1, which shows that the box switches the setting both ways.
    destroyTipWindow();
    showTipWindow();
    EXPECT_FALSE(isChecked(tipWindow(), IDC_TIP_SHOW_AT_STARTUP));
    clickButton(tipWindow(), IDC_TIP_SHOW_AT_STARTUP);
    EXPECT_EQ(storedShowTips(), 1);
}

TEST_F(TipsWindow, HelpShowsTheCurrentContext)
{
    struct Call {
        HWND window;
        std::string file;
        UINT command;
        ULONG_PTR data;
    };
    // The hook lambda captures nothing, so it can reach this vector only because it is static. It
    // outlives the test, so each case clears it first.
    static std::vector<Call> calls;
    winHelpHook = [](HWND window, const char* file, UINT command, ULONG_PTR data) -> BOOL {
        calls.push_back({window, file, command, data});
        return TRUE;
    };
    struct Case {
        int context;
        bool contents;   // HELP_CONTENTS owned by the frame, else HELP_CONTEXT owned by the tips
    } cases[] = {{kHelpContentsContext, true}, {0, false}, {57, false}};
    showTipWindow();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.context);
        calls.clear();
        // Context 0 is an ordinary context and goes out as HELP_CONTEXT with data 0. Only
        // kHelpContentsContext leads to HELP_CONTENTS.
        setTipContext(IDT_TIP_LIST, c.context);
        clickButton(tipWindow(), IDC_HELP_BUTTON);
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_EQ(calls[0].file, "C:\\help\\runewright.hlp");
        EXPECT_EQ(calls[0].command, c.contents ? (UINT)HELP_CONTENTS : (UINT)HELP_CONTEXT);
        EXPECT_EQ(calls[0].window, c.contents ? frame : tipWindow());
        EXPECT_EQ(calls[0].data, c.contents ? 0u : (ULONG_PTR)c.context);
    }
}

TEST_F(TipsWindow, HelpContentsGoesToTheActiveChildElseTheFrame)
{
    showTipWindow();
    clickButton(tipWindow(), IDC_TIP_HELP_CONTENTS);
    // SetUp creates no MDI child, so this first click finds none active and the frame gets the
    // general contents command.
    ASSERT_EQ(seenCommands.size(), 1u);
    EXPECT_EQ(seenCommands[0].window, frame);
    EXPECT_EQ(seenCommands[0].id, IDM_HELP_CONTENTS);

    MDICREATESTRUCTA mcs = {};
    mcs.szClass = "TipsTestChild";
    mcs.szTitle = "Sheet";
    mcs.hOwner = appInstance();
    mcs.x = mcs.y = mcs.cx = mcs.cy = CW_USEDEFAULT;
    HWND child = (HWND)SendMessageA(client, WM_MDICREATE, 0, (LPARAM)&mcs);
    ASSERT_NE(child, nullptr);
    // The rest of the test depends on the new child being the active one, so this is asserted
    // before the click. The same button then sends a different command, to the child.
    ASSERT_EQ((HWND)SendMessageA(client, WM_MDIGETACTIVE, 0, 0), child);
    seenCommands.clear();
    clickButton(tipWindow(), IDC_TIP_HELP_CONTENTS);
    ASSERT_EQ(seenCommands.size(), 1u);
    EXPECT_EQ(seenCommands[0].window, child);
    EXPECT_EQ(seenCommands[0].id, IDM_HELP_GAME_SYSTEM_CONTENTS);
}

TEST_F(TipsWindow, TutorialGoesToTheFrame)
{
    showTipWindow();
    clickButton(tipWindow(), IDC_TIP_TUTORIAL);
    // The command is recorded without pumpMessages, so it has to be sent to the frame and not left
    // waiting in its queue.
    ASSERT_EQ(seenCommands.size(), 1u);
    EXPECT_EQ(seenCommands[0].window, frame);
    EXPECT_EQ(seenCommands[0].id, IDM_HELP_TUTORIAL);
}

TEST_F(TipsWindow, ActiveWindowIsTheCurrentModelessOneUntilDestroyed)
{
    showTipWindow();
    HWND tips = tipWindow();
    // Sent directly, so the result does not depend on whether the desktop lets the window come to
    // the foreground.
    SendMessageA(tips, WM_ACTIVATE, WA_ACTIVE, 0);
    EXPECT_EQ(appState.currentModelessDialog, tips);
    destroyTipWindow();
    EXPECT_EQ(appState.currentModelessDialog, nullptr);
    EXPECT_FALSE(IsWindow(tips));
    EXPECT_NE(storedLocation(), "<none>");   // its place is kept on the way out

    // Destroyed with the frame, it is forgotten too.
    showTipWindow();
    tips = tipWindow();
    SendMessageA(tips, WM_ACTIVATE, WA_ACTIVE, 0);
    // Windows destroys owned windows along with their owner. destroyTipWindow is not called here,
    // so the window's own destruction has to clear both pointers.
    DestroyWindow(frame);
    EXPECT_FALSE(IsWindow(tips));
    EXPECT_EQ(tipWindow(), nullptr);
    EXPECT_EQ(appState.currentModelessDialog, nullptr);
}

}   // namespace
