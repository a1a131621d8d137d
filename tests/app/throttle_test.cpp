/*
 * Checks the throttle, which lets one message at a time into a window's queue and holds later ones
 * until the current one is reported done, and the busy test that builds on it. Tests post with
 * postThrottled, drain the window's queue with takePosted to see what really arrived, and report
 * completion with postNextThrottled. Nothing dispatches the messages, so the tests alone decide
 * when one counts as done. All of this works on the global throttleState, which the fixture resets
 * around each test.
 */
#include <gtest/gtest.h>

#include <vector>

#include "model/sheet.h"
#include "services/appmessages.h"
#include "services/appstate.h"
#include "windows/frame/throttle.h"

namespace {

// The lParams of the throttled messages waiting in the window's queue, taken out.
std::vector<LPARAM> takePosted(HWND window)
{
    std::vector<LPARAM> posted;
    MSG m;
    // Both filter bounds are the same message, so other messages for the window stay queued.
    // PM_REMOVE makes a second call come back empty unless something was posted in between.
    while (PeekMessageA(&m, window, kMsgRunDlgItemScript, kMsgRunDlgItemScript, PM_REMOVE))
        posted.push_back(m.lParam);
    return posted;
}

class Throttle : public testing::Test {
protected:
    void SetUp() override
    {
        throttleState = ThrottleState();
        target = CreateWindowA("STATIC", "target", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, appInstance(), nullptr);
        ASSERT_TRUE(target);
    }
    void TearDown() override
    {
        takePosted(target);
        DestroyWindow(target);
        throttleState = ThrottleState();
    }
    HWND target = nullptr;
};

TEST_F(Throttle, ASecondPostWaitsUntilTheFirstIsDone)
{
    postThrottled(target, kMsgRunDlgItemScript, 0, 1);
    postThrottled(target, kMsgRunDlgItemScript, 0, 2);
    postThrottled(target, kMsgRunDlgItemScript, 0, 3);
    // Requests 2 and 3 are held by the throttle, not by the window's queue, so only 1 can be taken
    // out here.
    EXPECT_EQ(takePosted(target), std::vector<LPARAM>{1});
    EXPECT_EQ(throttleState.pending, 1);

    postNextThrottled();
    EXPECT_EQ(takePosted(target), std::vector<LPARAM>{2});
    EXPECT_EQ(throttleState.pending, 1);
    EXPECT_EQ(throttleState.lastTarget, target);
    EXPECT_EQ(throttleState.lastMessage, kMsgRunDlgItemScript);

    postNextThrottled();
    EXPECT_EQ(takePosted(target), std::vector<LPARAM>{3});
    // Reporting 3 done finds nothing waiting, so this call posts nothing and clears pending and
    // lastTarget.
    postNextThrottled();
    EXPECT_TRUE(takePosted(target).empty());
    EXPECT_EQ(throttleState.pending, 0);
    EXPECT_EQ(throttleState.lastTarget, nullptr);

    // Idle again: the next request goes out at once.
    postThrottled(target, kMsgRunDlgItemScript, 0, 4);
    EXPECT_EQ(takePosted(target), std::vector<LPARAM>{4});
}

TEST_F(Throttle, ANegativePendingFlagCountsAsIdle)
{
    // Only a positive flag may hold a post back. With -1 the message goes out at once and the flag
    // becomes 1.
    throttleState.pending = -1;
    postThrottled(target, kMsgRunDlgItemScript, 0, 7);
    EXPECT_EQ(takePosted(target), std::vector<LPARAM>{7});
    EXPECT_EQ(throttleState.pending, 1);
}

// A request for a window destroyed meanwhile cannot be posted and would never be
// reported done; the queue must not stall behind it.
TEST_F(Throttle, ARequestForAWindowThatIsGoneDoesNotStallTheQueue)
{
    HWND gone = CreateWindowA("STATIC", "gone", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, appInstance(), nullptr);
    postThrottled(target, kMsgRunDlgItemScript, 0, 1);
    postThrottled(gone, kMsgRunDlgItemScript, 0, 2);
    postThrottled(target, kMsgRunDlgItemScript, 0, 3);
    DestroyWindow(gone);
    EXPECT_EQ(takePosted(target), std::vector<LPARAM>{1});

    // Reporting 1 done reaches request 2, whose window is gone. The same call must go on to 3,
    // since nobody will ever report 2 done.
    postNextThrottled();
    EXPECT_EQ(takePosted(target), std::vector<LPARAM>{3});
    EXPECT_EQ(throttleState.pending, 1);

    postNextThrottled();
    // With the queue idle, a post that fails must leave pending at 0, or the next request would
    // wait for a completion that never comes.
    postThrottled(gone, kMsgRunDlgItemScript, 0, 4);
    EXPECT_EQ(throttleState.pending, 0);
}

// The busy rule with a focused field: the field alone decides.
TEST_F(Throttle, AFocusedFieldIsBusyOnlyWithAScriptAndAnUncommittedChange)
{
    char script[] = "x = 1";
    char empty[] = "";
    struct Case {
        char* script;
        DWORD flags;
        bool postPending;
        bool busy;
    } cases[] = {
        {script, DLGITEM_CHANGED, false, true},  {script, DLGITEM_CHANGED | DLGITEM_SORT, true, true},
        {script, DLGITEM_SORT, true, false},   // not typed into: a pending post does not count
        {nullptr, DLGITEM_CHANGED, true, false}, {empty, DLGITEM_CHANGED, true, false},
    };
    for (const Case& c : cases) {
        throttleState = ThrottleState();
        if (c.postPending)
            postThrottled(target, kMsgRunDlgItemScript, 0, 0);
        DlgItem field = {};
        field.script = c.script;
        field.flags = c.flags;
        setFocusedField(&field);
        EXPECT_EQ(focusedField(), &field);
        EXPECT_EQ(isAppBusy(), c.busy) << "script " << (c.script ? c.script : "(none)") << ", flags " << c.flags
                                       << ", pending " << c.postPending;
        // field is a local of the loop body, so the focus pointer must be cleared before it goes
        // out of scope.
        clearFocusedField();
        EXPECT_EQ(focusedField(), nullptr);
        takePosted(target);
    }
}

TEST_F(Throttle, WithoutAFocusedFieldAPendingPostIsBusyForTenSeconds)
{
    EXPECT_FALSE(isAppBusy());
    postThrottled(target, kMsgRunDlgItemScript, 0, 0);
    EXPECT_TRUE(isAppBusy());

    DWORD now = GetTickCount();
    // Backdating the tick replaces a real wait: a post 9000 ms old still counts as busy, one 10000
    // ms old no longer does.
    throttleState.lastPostTick = now - 9000;
    EXPECT_TRUE(isAppBusy());
    throttleState.lastPostTick = now - 10000;
    EXPECT_FALSE(isAppBusy());

    // Done before the time ran out: idle, not busy.
    throttleState.lastPostTick = GetTickCount();
    postNextThrottled();
    EXPECT_FALSE(isAppBusy());
}

}   // namespace
