/*
 * Tests the wrapper around modal dialogs: where a dialog appears, which windows are disabled while
 * it runs, and what is active afterwards. Real windows are created, a dialog is run from a
 * template with a procedure that never moves it, and DialogSeam measures and closes it from inside
 * the modal loop. The positioning function is also called directly on popup windows to test the
 * work area limits. The remaining tests call the default dialog procedure for its colours and for
 * help. Global pointers and preferences carry the set-up, so each test must reset those it
 * borrows.
 */
#include <gtest/gtest.h>

#include "items/selectitemwindow.h"
#include "services/appstate.h"
#include "services/help.h"
#include "services/modaldialog.h"
#include "support/dialogseam.h"

namespace {

// A dialog procedure that leaves its placement alone, so the wrapper's is seen.
INT_PTR CALLBACK plainDlgProc(HWND dlg, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == WM_INITDIALOG)
        return TRUE;
    if (msg == WM_COMMAND && (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL)) {
        EndDialog(dlg, LOWORD(wParam));
        return TRUE;
    }
    // Everything but the start and the two closing buttons goes to the default procedure under
    // test.
    return defaultDlgProc(dlg, msg, wParam, lParam);
}

LRESULT CALLBACK plainWndProc(HWND w, UINT m, WPARAM wp, LPARAM lp) { return DefWindowProcA(w, m, wp, lp); }

const char* windowClass()
{
    // A class name can be registered only once per process, so the flag lets every window share
    // one registration.
    static bool registered = false;
    if (!registered) {
        WNDCLASSA wc = {};
        wc.lpfnWndProc = plainWndProc;
        wc.hInstance = GetModuleHandleA(nullptr);
        wc.lpszClassName = "ModalTestWindow";
        RegisterClassA(&wc);
        registered = true;
    }
    return "ModalTestWindow";
}

// A top-level window destroyed with the test.
struct TestWindow {
    HWND hwnd;
    TestWindow(int x, int y, int w, int h, HWND parent = nullptr)
    {
        // With a parent the window becomes a child and x and y count from the parent's client
        // area; without one it is a framed top-level window in screen coordinates.
        DWORD style = parent ? WS_CHILD | WS_VISIBLE : WS_OVERLAPPEDWINDOW | WS_VISIBLE;
        hwnd = CreateWindowA(windowClass(), "t", style, x, y, w, h, parent, nullptr, GetModuleHandleA(nullptr),
                             nullptr);
    }
    // Locals are destroyed in reverse order, so a child declared after its frame goes first, while
    // its handle is still valid.
    ~TestWindow() { DestroyWindow(hwnd); }
};

// Screen position of the client area's top left corner, which template positions count from; the
// window rectangle would include frame and caption.
POINT clientOrigin(HWND w)
{
    POINT p = {0, 0};
    ClientToScreen(w, &p);
    return p;
}

// Opens the message template with the plain procedure and returns the dialog's screen rectangle,
// taken before OK closes it.
RECT openAndMeasure(HWND owner)
{
    RECT r = {};
    DialogSeam seam;
    seam.expect("ShowMessageDlg").inspect([&](HWND dlg) { GetWindowRect(dlg, &r); }).press(IDOK);
    EXPECT_EQ(runModalDialog(owner, "ShowMessageDlg", plainDlgProc, 0), IDOK);
    return r;
}

TEST(ModalDialog, DialogOfAChildWindowSitsAtTheTemplateOffsetFromThatChild)
{
    TestWindow frame(20, 20, 600, 400);
    TestWindow child(30, 25, 300, 200, frame.hwnd);
    RECT ofFrame = openAndMeasure(frame.hwnd);
    EXPECT_EQ(requestedDialogOwner, frame.hwnd);   // not moved, so the owner stays requested
    // Windows replaces a child given as owner by its top-level window, so without a correction
    // both dialogs would open at the same place. Both share one template offset, so their distance
    // must equal that of the two client origins.
    RECT ofChild = openAndMeasure(child.hwnd);
    POINT f = clientOrigin(frame.hwnd), c = clientOrigin(child.hwnd);
    EXPECT_EQ(ofChild.left - ofFrame.left, c.x - f.x);
    EXPECT_EQ(ofChild.top - ofFrame.top, c.y - f.y);
    EXPECT_EQ(requestedDialogOwner, nullptr);
}

TEST(ModalDialog, KeepBesideOwnerPullsBackInsideWorkArea)
{
    RECT work;
    ASSERT_TRUE(SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0));
    int workW = work.right - work.left, workH = work.bottom - work.top;
    TestWindow parent(work.left, work.top, 200, 200);
    // The dialog keeps its offset of 5 from the owner, and is then pushed back inside. An owner 50
    // from the right edge would leave a dialog 120 wide sticking out, so its left edge becomes
    // work.right - 120. A dialog larger than the work area cannot fit, and then the left and top
    // edges win.
    struct Case {
        const char* name;
        int ownerX, ownerY, w, h;
        bool pinLeft, pinTop;   // expected at the work area's left/top edge (else right/bottom)
    } cases[] = {
        {"beyond right and bottom", work.right - 50, work.bottom - 50, 120, 100, false, false},
        {"beyond left and top", work.left - 300, work.top - 300, 120, 100, true, true},
        {"larger than the work area", work.left + 10, work.top + 10, workW + 40, workH + 40, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TestWindow owner(c.ownerX, c.ownerY, 150, 150);
        // Sets the position once more, so the case's coordinates hold wherever the window was
        // first placed.
        SetWindowPos(owner.hwnd, nullptr, c.ownerX, c.ownerY, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
        POINT pc = clientOrigin(parent.hwnd);
        // A bare popup has no frame, so its rectangle is exactly the case's size, and its position
        // is given in screen coordinates.
        HWND dlg = CreateWindowA(windowClass(), "d", WS_POPUP, pc.x + 5, pc.y + 5, c.w, c.h, parent.hwnd, nullptr,
                                 GetModuleHandleA(nullptr), nullptr);
        keepDialogBesideOwner(dlg, parent.hwnd, owner.hwnd);
        RECT r;
        GetWindowRect(dlg, &r);
        EXPECT_EQ(r.right - r.left, c.w);
        EXPECT_EQ(r.left, c.pinLeft ? work.left : work.right - c.w);
        EXPECT_EQ(r.top, c.pinTop ? work.top : work.bottom - c.h);
        DestroyWindow(dlg);
    }
}

TEST(ModalDialog, KeepBesideOwnerInsideWorkAreaKeepsRelativePlace)
{
    // Both windows are placed so that the limits do not interfere, and the offset of 7 and 9 must
    // carry over unchanged from one client origin to the other.
    TestWindow parent(10, 10, 300, 300);
    TestWindow owner(100, 80, 300, 300);
    POINT pc = clientOrigin(parent.hwnd), oc = clientOrigin(owner.hwnd);
    HWND dlg = CreateWindowA(windowClass(), "d", WS_POPUP, pc.x + 7, pc.y + 9, 50, 40, parent.hwnd, nullptr,
                             GetModuleHandleA(nullptr), nullptr);
    keepDialogBesideOwner(dlg, parent.hwnd, owner.hwnd);
    RECT r;
    GetWindowRect(dlg, &r);
    EXPECT_EQ(r.left, oc.x + 7);
    EXPECT_EQ(r.top, oc.y + 9);
    DestroyWindow(dlg);
}

TEST(ModalDialog, SelectItemWindowTakesNoInputWhileOtherDialogsRun)
{
    TestWindow select(0, 0, 100, 100);
    SelectItemWindow siw;
    siw.hwnd = select.hwnd;
    // The global points at a local object, so it has to be cleared before the test returns.
    selectItemWindow = &siw;
    // Starts as true so that the check fails unless the inspector really ran.
    bool enabledDuring = true;
    {
        DialogSeam seam;
        seam.expect("ShowMessageDlg").inspect([&](HWND) { enabledDuring = IsWindowEnabled(select.hwnd); }).press(IDOK);
        runModalDialog(nullptr, "ShowMessageDlg", plainDlgProc, 0);
    }
    EXPECT_FALSE(enabledDuring);
    EXPECT_TRUE(IsWindowEnabled(select.hwnd));

    // Even when the dialog cannot be created.
    EXPECT_EQ(runModalDialog(nullptr, "NoSuchDialogTemplate", plainDlgProc, 0), -1);
    EXPECT_TRUE(IsWindowEnabled(select.hwnd));
    selectItemWindow = nullptr;
}

TEST(ModalDialog, FrameTakesNoInputWhileSelectItemWindowOwnsTheDialog)
{
    TestWindow frame(0, 0, 400, 300);
    TestWindow frameChild(0, 0, 100, 100, frame.hwnd);
    TestWindow select(50, 50, 100, 100);
    SelectItemWindow siw;
    siw.hwnd = select.hwnd;
    selectItemWindow = &siw;
    // Here the roles are swapped: the item window owns the dialog, so the platform disables that
    // one, and the frame is left to the wrapper.
    appState.frameWindow = frame.hwnd;
    bool frameEnabledDuring = true, selectEnabledDuring = false;
    {
        DialogSeam seam;
        seam.expect("ShowMessageDlg")
            .inspect([&](HWND) {
                frameEnabledDuring = IsWindowEnabled(frame.hwnd);
                selectEnabledDuring = IsWindowEnabled(select.hwnd);
            })
            .press(IDOK);
        runModalDialog(select.hwnd, "ShowMessageDlg", plainDlgProc, 0);
    }
    EXPECT_FALSE(frameEnabledDuring);
    EXPECT_FALSE(selectEnabledDuring);   // the platform disables the owner itself
    EXPECT_TRUE(IsWindowEnabled(frame.hwnd));
    EXPECT_TRUE(IsWindowEnabled(select.hwnd));
    appState.frameWindow = nullptr;
    selectItemWindow = nullptr;
}

TEST(ModalDialog, ActiveWindowComesBack)
{
    TestWindow w(0, 0, 100, 100);
    SetActiveWindow(w.hwnd);
    ASSERT_EQ(GetActiveWindow(), w.hwnd);
    // The dialog has no owner, so nothing but the wrapper's own care ties the activation to this
    // window.
    openAndMeasure(nullptr);
    EXPECT_EQ(GetActiveWindow(), w.hwnd);
}

TEST(DefaultDlgProc, BackgroundColourFollowsPreference)
{
    TestWindow w(0, 0, 100, 100);
    HDC dc = GetDC(w.hwnd);
    HBRUSH brush = CreateSolidBrush(RGB(1, 2, 3));
    appState.dialogBrush = brush;
    appPreferences.setDlgBGColor = 0;
    // With the preference off the procedure returns 0, which leaves the colours to the system.
    for (UINT msg : {WM_CTLCOLORDLG, WM_CTLCOLORBTN, WM_CTLCOLORSTATIC})
        EXPECT_EQ(defaultDlgProc(w.hwnd, msg, (WPARAM)dc, 0), 0);
    appPreferences.setDlgBGColor = 1;
    appPreferences.dlgBGColor = RGB(1, 2, 3);
    for (UINT msg : {WM_CTLCOLORDLG, WM_CTLCOLORBTN, WM_CTLCOLORSTATIC}) {
        // Sets a different colour first, so that finding RGB(1, 2, 3) afterwards proves the
        // procedure changed it for this message.
        SetBkColor(dc, RGB(9, 9, 9));
        EXPECT_EQ(defaultDlgProc(w.hwnd, msg, (WPARAM)dc, 0), (INT_PTR)brush);
        EXPECT_EQ(GetBkColor(dc), RGB(1, 2, 3));
    }
    EXPECT_EQ(defaultDlgProc(w.hwnd, WM_CTLCOLOREDIT, (WPARAM)dc, 0), 0);   // edit fields keep system colours
    appPreferences.setDlgBGColor = 0;
    appPreferences.dlgBGColor = 12632256;
    // The brush is taken out of the global state before it is deleted, so that no later dialog
    // paints with a dead handle.
    appState.dialogBrush = nullptr;
    DeleteObject(brush);
    ReleaseDC(w.hwnd, dc);
}

UINT lastHelpCommand;
ULONG_PTR lastHelpData;
// Keeps the last command and its data for the help test; the help system itself is not started.
BOOL recordHelp(HWND, const char*, UINT cmd, ULONG_PTR data)
{
    lastHelpCommand = cmd;
    lastHelpData = data;
    return TRUE;
}

TEST(DefaultDlgProc, CommonDialogHelpOpensCurrentContext)
{
    // The common dialogs announce their help button by a registered message. Its number is fixed
    // only at run time, so the procedure must compare with the stored value.
    appState.commdlgHelpMessage = RegisterWindowMessageA("commdlg_help");
    winHelpHook = recordHelp;
    appState.currentHelpContext = 321;
    TestWindow w(0, 0, 100, 100);
    EXPECT_EQ(defaultDlgProc(w.hwnd, appState.commdlgHelpMessage, 0, 0), 1);
    EXPECT_EQ(lastHelpCommand, (UINT)HELP_CONTEXT);
    EXPECT_EQ(lastHelpData, 321u);
    winHelpHook = nullptr;
    appState.currentHelpContext = 0;
}

}   // namespace
