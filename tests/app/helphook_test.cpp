/*
 * Checks how F1 pressed inside a dialog becomes a help command, and how the debugger's accelerator
 * keys are served while a dialog runs. One test installs the hook and presses F1 in a real modal
 * dialog, so the key travels from the dialog manager through the hook to the dialog procedure. The
 * others hand made-up messages straight to the filter procedure and look at its answer and at what
 * it left behind. Received commands collect in file-level vectors that are cleared before use, and
 * the base fixture resets the Shift key and the debugger fields in appState afterwards.
 */
#include <gtest/gtest.h>

#include <vector>

#include "services/appstate.h"
#include "services/modaldialog.h"
#include "support/dialogseam.h"
#include "windows/frame/helphook.h"

namespace {

constexpr int kNestedEditId = 501;
constexpr WORD kDebuggerCommand = 4321;

// The commands (not control notifications) the test dialog received, in order.
std::vector<WORD> receivedCommands;

// Puts an edit control inside a child container, so that F1 in it has to walk up two
// levels, and ends on the first help command.
INT_PTR CALLBACK nestedDialogProc(HWND dlg, UINT msg, WPARAM wParam, LPARAM lParam)
{
    switch (msg) {
    case WM_INITDIALOG: {
        HWND group = CreateWindowA("STATIC", "", WS_CHILD | WS_VISIBLE, 0, 0, 200, 100, dlg, nullptr, appInstance(),
                                   nullptr);
        CreateWindowA("EDIT", "", WS_CHILD | WS_VISIBLE, 5, 5, 100, 20, group, (HMENU)kNestedEditId, appInstance(),
                      nullptr);
        return TRUE;
    }
    case WM_COMMAND: {
        // A control's notification carries its window handle in lParam, whereas a command that
        // comes from elsewhere has 0 there.
        if (lParam)   // a control's notification
            return FALSE;
        WORD id = LOWORD(wParam);
        receivedCommands.push_back(id);
        // The command id becomes the dialog's result, so runModalDialog returns the very command
        // that closed it.
        if (id == kHelpCommandId || id == kShiftHelpCommandId)
            EndDialog(dlg, id);
        return TRUE;
    }
    default: return FALSE;
    }
}

HWND nestedEdit(HWND dlg)
{
    // GetDlgItem looks at direct children only, and the edit is a grandchild of the dialog, so the
    // untitled container has to be found first.
    HWND group = FindWindowExA(dlg, nullptr, "STATIC", "");
    return group ? GetDlgItem(group, kNestedEditId) : nullptr;
}

// Key state with Shift down or up, as GetKeyState sees it.
void setShift(bool down)
{
    // The whole table is read and written back, so keys other than Shift keep their state. The
    // high bit, 0x80, marks a key as down.
    BYTE keys[256];
    GetKeyboardState(keys);
    keys[VK_SHIFT] = down ? 0x80 : 0;
    SetKeyboardState(keys);
}

// The dialog manager's own keyboard handling of a key pressed in the window.
void pressInDialog(HWND dlg, HWND window, WPARAM key)
{
    // No real input or focus is needed: IsDialogMessage passes the message to the message filter
    // hook before its own handling, and returns TRUE when the message was dealt with.
    MSG m = {window, WM_KEYDOWN, key, 0, 0, {0, 0}};
    EXPECT_TRUE(IsDialogMessageA(dlg, &m));
}

class HelpHook : public testing::Test {
protected:
    void SetUp() override
    {
        receivedCommands.clear();
        ASSERT_NE(installHelpHook(), 0);
    }
    void TearDown() override
    {
        removeHelpHook();
        // Shift is released here as well, since a failed assertion can leave a test before its own
        // release.
        setShift(false);
        appState.debuggerWindow = nullptr;
        appState.debuggerAccelerators = nullptr;
    }
};

TEST_F(HelpHook, F1InANestedControlOfAModalDialogSendsHelpToTheDialog)
{
    struct Case {
        bool shift;
        WORD command;
    } cases[] = {{false, kHelpCommandId}, {true, kShiftHelpCommandId}};
    for (const Case& c : cases) {
        receivedCommands.clear();
        DialogSeam seam;
        seam.expect("TestBaseDialog").inspect([&](HWND dlg) {
            HWND edit = nestedEdit(dlg);
            ASSERT_TRUE(edit);
            // The hook reads Shift while the key is being handled, so it must be set before the
            // press and can be released right after it.
            setShift(c.shift);
            pressInDialog(dlg, edit, VK_F1);
            setShift(false);
        });
        INT_PTR result = runModalDialog(nullptr, "TestBaseDialog", nestedDialogProc, 0);
        EXPECT_EQ(result, c.command) << "shift " << c.shift;
        EXPECT_EQ(receivedCommands, std::vector<WORD>{c.command}) << "shift " << c.shift;
    }
}

// A window that records the commands it is sent.
std::vector<WORD> debuggerCommands;
LRESULT CALLBACK recordingProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == WM_COMMAND)
        debuggerCommands.push_back(LOWORD(wParam));
    return DefWindowProcA(hwnd, msg, wParam, lParam);
}

class HelpFilter : public HelpHook {
protected:
    void SetUp() override
    {
        HelpHook::SetUp();
        debuggerCommands.clear();
        WNDCLASSA wc = {};
        wc.lpfnWndProc = recordingProc;
        wc.hInstance = appInstance();
        wc.lpszClassName = "RwHelpHookTestWindow";
        // The class stays registered for the life of the program. In a later test this call fails
        // and the window is created from the class that already exists.
        RegisterClassA(&wc);
        top = CreateWindowA("RwHelpHookTestWindow", "top", WS_POPUP, 0, 0, 100, 100, nullptr, nullptr, appInstance(),
                            nullptr);
        child = CreateWindowA("EDIT", "", WS_CHILD, 0, 0, 50, 20, top, nullptr, appInstance(), nullptr);
        ASSERT_TRUE(child);
    }
    void TearDown() override
    {
        // Destroying the top window destroys its child edit too.
        DestroyWindow(top);
        HelpHook::TearDown();
    }
    // What the filter answers for the key, and the help commands it left in top's queue.
    LRESULT filter(int code, UINT message, WPARAM key, std::vector<WPARAM>* posted)
    {
        // The key is addressed to the child, but the commands are looked for in the queue of top,
        // so the filter must have found the top-level window by itself. Commands that are sent
        // rather than posted go to recordingProc instead.
        MSG m = {child, message, key, 0, 0, {0, 0}};
        LRESULT result = helpMsgFilterProc(code, 0, reinterpret_cast<LPARAM>(&m));
        MSG queued;
        while (PeekMessageA(&queued, top, WM_COMMAND, WM_COMMAND, PM_REMOVE))
            posted->push_back(queued.wParam);
        return result;
    }
    HWND top = nullptr;
    HWND child = nullptr;
};

TEST_F(HelpFilter, OnlyF1KeyDownInDialogProcessingIsTaken)
{
    struct Case {
        int code;
        UINT message;
        WPARAM key;
        LRESULT consumed;
        // The last three cases differ from the first in one point each: the hook code, the message
        // or the key. Any of these makes the filter answer 0 and post nothing.
        std::vector<WPARAM> posted;
    } cases[] = {
        {MSGF_DIALOGBOX, WM_KEYDOWN, VK_F1, 1, {MAKEWPARAM(kHelpCommandId, 0)}},
        {MSGF_MENU, WM_KEYDOWN, VK_F1, 0, {}},
        {MSGF_DIALOGBOX, WM_KEYUP, VK_F1, 0, {}},
        {MSGF_DIALOGBOX, WM_KEYDOWN, VK_F2, 0, {}},
    };
    for (const Case& c : cases) {
        std::vector<WPARAM> posted;
        EXPECT_EQ(filter(c.code, c.message, c.key, &posted), c.consumed) << "code " << c.code << ", key " << c.key;
        EXPECT_EQ(posted, c.posted) << "code " << c.code << ", message " << c.message << ", key " << c.key;
    }
}

TEST_F(HelpFilter, TheDebuggerAcceleratorsTakeOtherKeysWhileTheDebuggerIsActive)
{
    ACCEL keys[] = {{FVIRTKEY, VK_F5, kDebuggerCommand}};
    HACCEL table = CreateAcceleratorTableA(keys, 1);
    std::vector<WPARAM> posted;

    // Without the debugger the key goes on.
    EXPECT_EQ(filter(MSGF_DIALOGBOX, WM_KEYDOWN, VK_F5, &posted), 0);
    EXPECT_TRUE(debuggerCommands.empty());

    appState.debuggerWindow = top;
    appState.debuggerAccelerators = table;
    EXPECT_EQ(filter(MSGF_DIALOGBOX, WM_KEYDOWN, VK_F5, &posted), 1);
    // TranslateAccelerator sends its command directly to the window, so F5 shows up here and not
    // among the posted commands, which stay empty over all three calls.
    EXPECT_EQ(debuggerCommands, std::vector<WORD>{kDebuggerCommand});
    // A key the table does not have still goes on.
    EXPECT_EQ(filter(MSGF_DIALOGBOX, WM_KEYDOWN, VK_F6, &posted), 0);
    EXPECT_TRUE(posted.empty());
    DestroyAcceleratorTable(table);
}

}   // namespace
