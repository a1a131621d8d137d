/*
 * Checks the progress window that a data sheet read shows: when it is created, reused, shown,
 * hidden and destroyed, and which texts it displays. A read opens the window, sets its texts,
 * shows it and closes it; closing usually keeps one window for the next read and hides it only
 * once waiting messages are handled. Because that window outlives a test, each test starts and
 * ends by destroying it. The first tests drive the window functions directly, and the last two go
 * through whole reads and look for the window among those of the thread.
 */
#include <gtest/gtest.h>

#include <string>

#include "datasheetenv.h"
#include "services/appstate.h"
#include "services/picture.h"
#include "support/dialogseam.h"
#include "windows/gamesystems/readdatasheetdialog.h"

namespace {

std::string controlText(HWND dialog, int id)
{
    // Starts empty, so a control that does not exist reads as an empty text. Longer texts are cut
    // at 255 characters.
    char text[256] = "";
    GetDlgItemTextA(dialog, id, text, sizeof text);
    return text;
}

// The thread's progress windows of data sheet reads, and how many of them are visible.
struct ProgressWindows {
    int count = 0, visible = 0;
};

BOOL CALLBACK countProgressWindow(HWND window, LPARAM param)
{
    char className[16] = "";
    GetClassNameA(window, className, sizeof className);
    // Dialog windows share the class #32770, so the class alone does not identify the progress
    // window. The three control ids together tell it from a message box that may be open at the
    // same time.
    if (strcmp(className, "#32770") == 0 && GetDlgItem(window, 102) && GetDlgItem(window, 103) &&
        GetDlgItem(window, 104)) {
        auto* windows = reinterpret_cast<ProgressWindows*>(param);
        windows->count++;
        if (IsWindowVisible(window))
            windows->visible++;
    }
    // TRUE keeps the enumeration going; stopping at the first match would hide a second window
    // from the count.
    return TRUE;
}

BOOL CALLBACK findVisibleProgressWindow(HWND window, LPARAM param)
{
    char className[16] = "";
    GetClassNameA(window, className, sizeof className);
    // Overwrites the result on each match and leaves it alone otherwise, so the caller's null
    // remains if no window fits.
    if (strcmp(className, "#32770") == 0 && GetDlgItem(window, 104) && IsWindowVisible(window))
        *reinterpret_cast<HWND*>(param) = window;
    return TRUE;
}

// The thread's visible progress window (the last one found), or null.
HWND visibleProgressWindow()
{
    HWND found = nullptr;
    EnumThreadWindows(GetCurrentThreadId(), findVisibleProgressWindow, reinterpret_cast<LPARAM>(&found));
    return found;
}

ProgressWindows progressWindows()
{
    ProgressWindows windows;
    EnumThreadWindows(GetCurrentThreadId(), countProgressWindow, reinterpret_cast<LPARAM>(&windows));
    return windows;
}

}   // namespace

TEST(DataSheetDialog, AClosedWindowIsKeptHiddenAndShowsOnlyTheNextReadsTexts)
{
    // Drops a window that an earlier test may have left, so that first is newly made.
    destroyKeptDataSheetDialog();
    HWND first = openDataSheetDialog();
    ASSERT_NE(first, nullptr);
    setDataSheetDialogText(first, 103, "Title");
    setDataSheetDialogText(first, 102, "Copyright");
    showDataSheetDialog(first);
    EXPECT_TRUE(IsWindowVisible(first));
    EXPECT_EQ(controlText(first, 103), "Title");
    EXPECT_EQ(controlText(first, 102), "Copyright");
    closeDataSheetDialog(first);
    // Closing only leaves the hide waiting as a message; it takes effect when messages are handled
    // here.
    dispatchWaitingMessages();
    ASSERT_TRUE(IsWindow(first));
    EXPECT_FALSE(IsWindowVisible(first));

    // The next read takes it; a text it does not set is empty once shown.
    HWND outer = openDataSheetDialog();
    EXPECT_EQ(outer, first);
    setDataSheetDialogText(outer, 103, "second.cds");
    showDataSheetDialog(outer);
    EXPECT_EQ(controlText(outer, 103), "second.cds");
    EXPECT_EQ(controlText(outer, 102), "");
    // A nested read meanwhile gets a window of its own.
    HWND inner = openDataSheetDialog();
    ASSERT_NE(inner, nullptr);
    EXPECT_NE(inner, outer);
    // The nested window closes first and takes the one place for a kept window. When outer closes,
    // the place is filled and outer is destroyed, although it was the window kept before.
    closeDataSheetDialog(inner);
    // One window is kept at most: the second one closed goes.
    closeDataSheetDialog(outer);
    EXPECT_TRUE(IsWindow(inner));
    EXPECT_FALSE(IsWindow(outer));
    destroyKeptDataSheetDialog();
    EXPECT_FALSE(IsWindow(inner));
}

// Closing hides the window, once waiting messages are handled, whether or not
// something activated it; an active one passes activation on instead of staying active
// while hidden.
TEST(DataSheetDialog, ClosingHidesTheWindowAndGivesUpActivation)
{
    destroyKeptDataSheetDialog();
    // A second window of the thread that can hold the activation. It is visible, so it can also
    // receive the activation when the dialog gives it up.
    HWND other = CreateWindowExA(0, "STATIC", "", WS_POPUP | WS_VISIBLE, 0, 0, 50, 50, nullptr, nullptr, nullptr,
                                 nullptr);
    ASSERT_NE(other, nullptr);
    for (bool activate : {false, true}) {
        SCOPED_TRACE(activate ? "activated" : "as shown");
        HWND dialog = openDataSheetDialog();
        ASSERT_NE(dialog, nullptr);
        SetActiveWindow(other);
        showDataSheetDialog(dialog);
        // Showing the progress window must not take the activation away from the window that had
        // it.
        EXPECT_EQ(GetActiveWindow(), other);
        if (activate) {
            SetActiveWindow(dialog);
            ASSERT_EQ(GetActiveWindow(), dialog);
        }
        closeDataSheetDialog(dialog);
        // Still visible straight after the close, because no message has been handled yet.
        EXPECT_TRUE(IsWindowVisible(dialog));
        dispatchWaitingMessages();
        EXPECT_TRUE(IsWindow(dialog));
        EXPECT_FALSE(IsWindowVisible(dialog));
        EXPECT_NE(GetActiveWindow(), dialog);
        // The kept window shows again for the next read.
        EXPECT_EQ(openDataSheetDialog(), dialog);
        showDataSheetDialog(dialog);
        EXPECT_TRUE(IsWindowVisible(dialog));
        // No messages are handled after this close, so its hide is still waiting when the next
        // pass opens the dialog again.
        closeDataSheetDialog(dialog);
    }
    destroyKeptDataSheetDialog();
    DestroyWindow(other);
}

// Reads that follow one another without messages handled between them keep the window
// up: the next read takes it back visible, with its own texts at once, and a hide that
// an earlier read left waiting does not hide it while a read holds it.
TEST(DataSheetDialog, ReadsThatFollowOneAnotherKeepTheWindowUp)
{
    destroyKeptDataSheetDialog();
    HWND dialog = openDataSheetDialog();
    ASSERT_NE(dialog, nullptr);
    setDataSheetDialogText(dialog, 103, "First title");
    setDataSheetDialogText(dialog, 102, "First makers");
    showDataSheetDialog(dialog);
    closeDataSheetDialog(dialog);
    // Both passes start with the hide of the previous close still in the queue. The window comes
    // back visible, so a text set now appears at once, and handling the old hide while the read
    // holds the window must not make it disappear.
    for (int read = 0; read < 2; read++) {
        SCOPED_TRACE(read);
        ASSERT_EQ(openDataSheetDialog(), dialog);
        EXPECT_TRUE(IsWindowVisible(dialog));
        setDataSheetDialogText(dialog, 103, read ? "third.cds" : "second.cds");
        EXPECT_EQ(controlText(dialog, 103), read ? "third.cds" : "second.cds");
        showDataSheetDialog(dialog);
        // A text this read does not set is empty.
        EXPECT_EQ(controlText(dialog, 102), "");
        dispatchWaitingMessages();
        EXPECT_TRUE(IsWindowVisible(dialog));
        closeDataSheetDialog(dialog);
    }
    // Two closes with no messages handled between them leave one hide waiting: it
    // hides the kept window.
    ASSERT_EQ(openDataSheetDialog(), dialog);
    closeDataSheetDialog(dialog);
    EXPECT_TRUE(IsWindowVisible(dialog));
    dispatchWaitingMessages();
    EXPECT_FALSE(IsWindowVisible(dialog));
    // Taken back hidden, it waits for the read's show and its texts wait with it.
    ASSERT_EQ(openDataSheetDialog(), dialog);
    setDataSheetDialogText(dialog, 103, "fourth.cds");
    // The control still shows the text of the last read that was visible. The new one is held back
    // until the window is shown, so the old text is replaced only then.
    EXPECT_EQ(controlText(dialog, 103), "third.cds");
    showDataSheetDialog(dialog);
    EXPECT_EQ(controlText(dialog, 103), "fourth.cds");
    closeDataSheetDialog(dialog);
    destroyKeptDataSheetDialog();
}

TEST(DataSheetDialog, AHiddenWindowTakesItsTextsWhenShownAVisibleOneAtOnce)
{
    destroyKeptDataSheetDialog();
    HWND dialog = openDataSheetDialog();
    ASSERT_NE(dialog, nullptr);
    setDataSheetDialogText(dialog, 103, "name.cds");
    // Set twice before the window is shown: only the last text counts, as when a sheet's title
    // replaces the file name shown at first.
    setDataSheetDialogText(dialog, 103, "The title");
    setDataSheetDialogText(dialog, 102, "Makers");
    EXPECT_EQ(controlText(dialog, 103), "");
    EXPECT_EQ(controlText(dialog, 102), "");
    showDataSheetDialog(dialog);
    EXPECT_EQ(controlText(dialog, 103), "The title");
    EXPECT_EQ(controlText(dialog, 102), "Makers");
    setDataSheetDialogText(dialog, 102, "Other makers");
    EXPECT_EQ(controlText(dialog, 102), "Other makers");
    // Null is accepted and clears the text, as an empty string would.
    setDataSheetDialogText(dialog, 102, nullptr);
    EXPECT_EQ(controlText(dialog, 102), "");
    closeDataSheetDialog(dialog);
    destroyKeptDataSheetDialog();
}

TEST(DataSheetDialog, AKeptWindowIsCentredAgainWhenTheFrameOrTheWindowMoved)
{
    destroyKeptDataSheetDialog();
    HWND savedFrame = appState.frameWindow;
    // Stands in for the application's frame, with its centre at 400, 300. The real handle is saved
    // above and put back at the end, since appState is shared with the other tests.
    appState.frameWindow = CreateWindowExA(0, "STATIC", "", WS_POPUP, 100, 100, 600, 400, nullptr, nullptr, nullptr,
                                           nullptr);
    ASSERT_NE(appState.frameWindow, nullptr);
    auto centreOf = [](HWND w) {
        RECT r;
        GetWindowRect(w, &r);
        return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    };
    auto expectCentredOverFrame = [&](HWND dialog) {
        POINT d = centreOf(dialog), f = centreOf(appState.frameWindow);
        // One pixel of tolerance, because halving an odd sum rounds down and the sizes of the two
        // windows need not match.
        EXPECT_NEAR(d.x, f.x, 1);
        EXPECT_NEAR(d.y, f.y, 1);
    };
    HWND dialog = openDataSheetDialog();
    ASSERT_NE(dialog, nullptr);
    expectCentredOverFrame(dialog);
    closeDataSheetDialog(dialog);

    struct Case {
        const char* what;
        bool moveFrame, moveWindow;
    } cases[] = {{"nothing moved", false, false}, {"the frame moved", true, false}, {"the window moved", false, true}};
    // The cases build on one another: the frame stays where the second case put it, with its
    // centre at 290, 210. In the third case only the dialog has moved, to the corner of the
    // screen, and it must return over that frame.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.moveFrame)
            SetWindowPos(appState.frameWindow, nullptr, 40, 60, 500, 300, SWP_NOZORDER | SWP_NOACTIVATE);
        if (c.moveWindow)
            SetWindowPos(dialog, nullptr, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        HWND again = openDataSheetDialog();
        EXPECT_EQ(again, dialog);
        expectCentredOverFrame(again);
        closeDataSheetDialog(again);
    }
    // The dialog goes before its owner does, so no kept handle is left pointing to a window that
    // the frame took with it.
    destroyKeptDataSheetDialog();
    DestroyWindow(appState.frameWindow);
    appState.frameWindow = savedFrame;
}

TEST(DataSheetDialog, AWindowLaidOutForALogoOrAnotherOwnerIsNotReused)
{
    destroyKeptDataSheetDialog();
    HWND withLogo = openDataSheetDialog();
    ASSERT_NE(withLogo, nullptr);
    // A small picture filled in by hand, marked as decoded so that it can be used as it is.
    PictureData logo{};
    logo.image = CreateBitmap(2, 2, 1, 32, nullptr);
    logo.decoded = 1;
    logo.width = logo.height = 2;
    logo.bitDepth = 32;
    // Sent and not posted, so the window has been laid out for the logo before it is closed. Such
    // a window is destroyed on closing, as the next sheet may have no logo. The picture remains
    // the test's to free.
    SendMessageA(withLogo, WM_DATASHEET_LOGO, 0, reinterpret_cast<LPARAM>(&logo));
    closeDataSheetDialog(withLogo);
    EXPECT_FALSE(IsWindow(withLogo));
    freePicture(&logo);

    // A window kept while there was no frame is not handed out once there is one.
    HWND ownerless = openDataSheetDialog();
    closeDataSheetDialog(ownerless);
    ASSERT_TRUE(IsWindow(ownerless));
    HWND savedFrame = appState.frameWindow;
    appState.frameWindow = CreateWindowExA(0, "STATIC", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    HWND owned = openDataSheetDialog();
    ASSERT_NE(owned, nullptr);
    EXPECT_FALSE(IsWindow(ownerless));
    EXPECT_EQ(GetWindow(owned, GW_OWNER), appState.frameWindow);
    closeDataSheetDialog(owned);
    // Destroying the frame takes its windows with it; the next read makes a new one.
    DestroyWindow(appState.frameWindow);
    appState.frameWindow = savedFrame;
    // Windows destroys owned windows together with their owner, so the kept one is gone without
    // having been closed through its own functions. The next open has to notice this and not
    // return the dead handle.
    EXPECT_FALSE(IsWindow(owned));
    HWND fresh = openDataSheetDialog();
    ASSERT_NE(fresh, nullptr);
    EXPECT_TRUE(IsWindow(fresh));
    EXPECT_EQ(GetWindow(fresh, GW_OWNER), nullptr);
    closeDataSheetDialog(fresh);
    destroyKeptDataSheetDialog();
}

TEST(DataSheetDialog, ReadsLeaveOneHiddenWindowAtMost)
{
    DataSheetEnv env;
    destroyKeptDataSheetDialog();
    // Counted after the kept window is gone, so the reads below may add one window to this number
    // and no more.
    int before = progressWindows().count;
    for (const char* name : {"a.cds", "b.cds", "c.cds"}) {
        SCOPED_TRACE(name);
        std::string sheet = std::string("\"Data Sheet file v. 1\"\ngamesystem Reach\ntitle \"Sheet ") + name +
                            "\"\ncopyright \"Reach makers\"\ncat Gear item \"Rope\" cat \"Tool\" end\nend\n";
        ASSERT_EQ(env.loadText(sheet, name), 1);
        ProgressWindows after = progressWindows();
        // The window may still be up right after the read, because its hide is waiting; after the
        // messages are handled none may be visible.
        EXPECT_LE(after.visible, 1);
        EXPECT_LE(after.count, before + 1);
        dispatchWaitingMessages();
        EXPECT_EQ(progressWindows().visible, 0);
    }
    destroyKeptDataSheetDialog();
    EXPECT_EQ(progressWindows().count, before);
}

TEST(DataSheetDialog, EachReadShowsItsOwnNameTitleAndCopyright)
{
    DataSheetEnv env;
    destroyKeptDataSheetDialog();
    // A level mismatch is reported while the progress window shows.
    struct Case {
        const char* name;
        const char* header;   // title, copyright and level lines
        const char* shownName;
        const char* shownCopyright;
    } cases[] = {
        {"a.cds", "title \"First title\"\ncopyright \"First makers\"\nlevel 2\n", "First title", "First makers"},
        {"b.cds", "level 3\n", "b.cds", ""},
        {"c.cds", "copyright \"First makers\"\nlevel 3\n", "c.cds", "First makers"},
        {"d.cds", "title \"Fourth\"\ncopyright \"First makers\"\nlevel 3\n", "Fourth", "First makers"},
    };
    // Sets the game system to level 1, so that levels 2 and 3 in the cases all raise the warning.
    ASSERT_EQ(env.loadText("\"Data Sheet file v. 1\"\ngamesystem Shown\nlevel 1\nend\n", "base.cds"), 1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Values that no case expects, so the checks fail if the inspection does not run or finds
        // no visible window.
        std::string shownName = "?", shownCopyright = "?";
        int visible = -1;
        {
            DialogSeam seam;
            seam.expectMessage("is greater than the level")
                .inspect([&](HWND) {
                    ProgressWindows windows = progressWindows();
                    visible = windows.visible;
                    if (HWND shown = visibleProgressWindow()) {
                        shownName = controlText(shown, 103);
                        shownCopyright = controlText(shown, 102);
                    }
                })
                .press(IDOK);
            std::string sheet = std::string("\"Data Sheet file v. 1\"\ngamesystem Shown\n") + c.header +
                                "cat Gear item \"Rope\" cat \"Tool\" end\nend\n";
            EXPECT_EQ(env.loadText(sheet, c.name), 1);
        }
        EXPECT_EQ(visible, 1);
        EXPECT_EQ(shownName, c.shownName);
        EXPECT_EQ(shownCopyright, c.shownCopyright);
    }
    destroyKeptDataSheetDialog();
}
