/*
 * Feeds scripted answers to modal dialogs and property sheets through the innermost live
 * DialogSeam. Ordinary dialogs arrive through the observer callbacks, property sheets through a
 * CBT hook and a timer. Either way the front expectation is matched, taken off the queue and its
 * actions are played with window messages, and a window still open afterwards is reported and
 * cancelled. With no seam alive an arriving window fails the test and is cancelled at once. The
 * observer and hook must be installed first, on the thread that shows the dialogs.
 */
#include "support/dialogseam.h"

#include <gtest/gtest.h>

#include <commctrl.h>
#include <prsht.h>

#include "services/modaldialog.h"

namespace {

const char kMessageTemplate[] = "ShowMessageDlg";
// The innermost living seam, or null when none exists. Both the observer and the sheet timer read
// it on each call, so they follow seams as they come and go.
DialogSeam* activeSeam = nullptr;

// Gives an empty string when the control does not exist, because both the length and the copy then
// come back as zero.
std::string controlText(HWND dlg, int id)
{
    HWND ctl = GetDlgItem(dlg, id);
    int n = GetWindowTextLengthA(ctl);
    std::string s(n + 1, '\0');
    n = GetWindowTextA(ctl, &s[0], n + 1);
    s.resize(n > 0 ? n : 0);
    return s;
}

std::string windowText(HWND w)
{
    int n = GetWindowTextLengthA(w);
    std::string s(n + 1, '\0');
    // The announced length may be larger than the real one, so the string is cut to the count
    // actually copied, which also drops the room kept for the terminator.
    n = GetWindowTextA(w, &s[0], n + 1);
    s.resize(n > 0 ? n : 0);
    return s;
}

bool isMessage(const char* templateName) { return lstrcmpiA(templateName, kMessageTemplate) == 0; }

// Must be called while the dialog still exists, since the title and message text are read from its
// windows.
std::string describe(HWND dlg, const char* templateName)
{
    std::string d = std::string("dialog \"") + templateName + "\" titled \"" + windowText(dlg) + "\"";
    if (isMessage(templateName))
        d += " saying \"" + controlText(dlg, 100) + "\"";
    return d;
}

// Observer installed for the whole test program: hands dialogs to the active seam,
// and with no seam fails the test instead of blocking.
struct SeamObserver : ModalDialogObserver {
    void dialogStarted(HWND dlg, const char* templateName) override
    {
        if (activeSeam) {
            activeSeam->started(dlg, templateName);
            return;
        }
        ADD_FAILURE() << "unexpected " << describe(dlg, templateName) << " (no DialogSeam)";
        EndDialog(dlg, IDCANCEL);
    }
    void dialogStillOpen(HWND dlg, const char* templateName) override
    {
        if (activeSeam)
            activeSeam->stillOpen(dlg, templateName);
        else
            EndDialog(dlg, IDCANCEL);
    }
};

SeamObserver observer;

}   // namespace

namespace {

// Property sheets run their own modal loop, not runModalDialog, so they are found by
// watching the thread's new top-level windows: a timer set as each is created fires
// once the sheet's loop waits for input, and looks whether it is a property sheet.
const UINT_PTR kSheetUpTimer = 0x5EE7;      // a new top-level window to look at
const UINT_PTR kSheetCheckTimer = 0x5EE8;   // a sheet whose actions are done
// Also tells installDialogObserver that the hook is already in place.
HHOOK sheetWatchHook = nullptr;

// A top-level dialog of the common controls with a tab control.
bool isPropertySheet(HWND w)
{
    // The window may have been destroyed before its timer was handled, and most top-level windows
    // have no tab control, so these cheap tests come first.
    if (!IsWindow(w) || (GetWindowLongA(w, GWL_STYLE) & WS_CHILD) ||
        !FindWindowExA(w, nullptr, WC_TABCONTROLA, nullptr))
        return false;
    // Read in the other character set the procedure is a handle, not its address.
    HMODULE comctl = GetModuleHandleA("comctl32.dll");
    // An application's own dialog can hold a tab control too, so the owner of the dialog procedure
    // decides. The first value that lies inside a loaded module settles the answer; a value that
    // is only a handle normally fails the lookup and the other reading is tried.
    for (LONG_PTR proc : {GetWindowLongPtrA(w, DWLP_DLGPROC), GetWindowLongPtrW(w, DWLP_DLGPROC)}) {
        HMODULE module = nullptr;
        if (proc &&
            GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                               reinterpret_cast<LPCSTR>(proc), &module))
            return module && module == comctl;
    }
    return false;
}

void cancelSheet(HWND sheet) { PropSheet_PressButton(sheet, PSBTN_CANCEL); }

// Clicks the middle of the tab; false when there is no such tab.
bool clickTab(HWND tabControl, int index)
{
    // A tab spanning 2 to 62 across and 2 to 20 down is clicked at (32, 11). Mouse messages are
    // used because they make the tab control send its selection notifications, on which the page
    // switch depends; setting the selection directly would not send them.
    RECT r;
    if (!tabControl || !TabCtrl_GetItemRect(tabControl, index, &r))
        return false;
    LPARAM at = MAKELPARAM((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    SendMessageA(tabControl, WM_LBUTTONDOWN, MK_LBUTTON, at);
    SendMessageA(tabControl, WM_LBUTTONUP, 0, at);
    return true;
}

void CALLBACK sheetTimerProc(HWND w, UINT, UINT_PTR id, DWORD)
{
    // Window timers repeat until killed, so this makes each one fire once. It comes before
    // anything else because the actions below can run message loops in which the same timer would
    // fire again.
    KillTimer(w, id);
    if (!isPropertySheet(w))
        return;
    if (activeSeam) {
        if (id == kSheetUpTimer)
            activeSeam->sheetStarted(w);
        else
            activeSeam->sheetStillOpen(w);
        return;
    }
    // Only the first look at a sheet reports a failure here. A check timer that finds its seam
    // gone just closes the sheet.
    if (id == kSheetUpTimer)
        ADD_FAILURE() << "unexpected property sheet \"" << windowText(w) << "\" (no DialogSeam)";
    cancelSheet(w);
}

LRESULT CALLBACK sheetWatchProc(int code, WPARAM wParam, LPARAM lParam)
{
    // At this point the window is still being created and has no children yet, so whether it is a
    // property sheet cannot be told. The zero-delay timer puts the question off until messages are
    // pumped.
    if (code == HCBT_CREATEWND) {
        const auto* create = reinterpret_cast<const CBT_CREATEWNDA*>(lParam);
        if (!(create->lpcs->style & WS_CHILD))
            SetTimer(reinterpret_cast<HWND>(wParam), kSheetUpTimer, 0, sheetTimerProc);
    }
    // The result must be handed back, since a nonzero value from a CBT hook stops the window from
    // being created.
    return CallNextHookEx(sheetWatchHook, code, wParam, lParam);
}

}   // namespace

// Calling this again sets the same observer and leaves the existing hook alone. The hook covers
// just the calling thread, so sheets shown from another thread are not noticed.
void installDialogObserver()
{
    setModalDialogObserver(&observer);
    if (!sheetWatchHook)
        sheetWatchHook = SetWindowsHookExA(WH_CBT, sheetWatchProc, nullptr, GetCurrentThreadId());
}

// Like the other builder methods, this only records an action; nothing touches a window until the
// dialog is up. Actions are replayed in the order of the calls.
DialogExpectation& DialogExpectation::setText(int id, const std::string& text)
{
    actions.push_back({Action::Text, id, text, 0, nullptr});
    return *this;
}
DialogExpectation& DialogExpectation::check(int id, bool on)
{
    actions.push_back({Action::Check, id, "", on ? 1 : 0, nullptr});
    return *this;
}
DialogExpectation& DialogExpectation::selectCombo(int id, const std::string& text)
{
    actions.push_back({Action::Combo, id, text, 0, nullptr});
    return *this;
}
DialogExpectation& DialogExpectation::selectList(int id, int index)
{
    actions.push_back({Action::List, id, "", index, nullptr});
    return *this;
}
DialogExpectation& DialogExpectation::inspect(std::function<void(HWND)> fn)
{
    // The action has id 0, which the replay takes to mean no control, so no lookup is made for it.
    actions.push_back({Action::Inspect, 0, "", 0, std::move(fn)});
    return *this;
}
DialogExpectation& DialogExpectation::press(int id)
{
    actions.push_back({Action::Press, id, "", 0, nullptr});
    return *this;
}
DialogExpectation& DialogExpectation::key(int vk)
{
    // The virtual key code travels in the value field, as the tab index does in selectTab.
    actions.push_back({Action::Key, 0, "", vk, nullptr});
    return *this;
}

DialogExpectation& DialogExpectation::selectTab(int index)
{
    actions.push_back({Action::Tab, 0, "", index, nullptr});
    return *this;
}

// Seams form a stack through previous_: a new one takes over and its destructor puts the older one
// back. They must therefore be destroyed in the reverse order of their creation, as local
// variables are.
DialogSeam::DialogSeam() : previous_(activeSeam) { activeSeam = this; }

DialogSeam::~DialogSeam()
{
    activeSeam = previous_;
    for (const auto& e : expected_)
        ADD_FAILURE() << "expected dialog never shown: "
                      << (e.messageText.empty() ? e.templateName : "message \"" + e.messageText + "\"");
}

// The returned reference points into the vector and holds only until the next expectation is added
// or one is consumed, so its actions should be chained on at once.
DialogExpectation& DialogSeam::expect(const std::string& templateName)
{
    expected_.emplace_back();
    expected_.back().templateName = templateName;
    return expected_.back();
}

DialogExpectation& DialogSeam::expectMessage(const std::string& textPart)
{
    expected_.emplace_back();
    expected_.back().templateName = kMessageTemplate;
    // An empty part is not compared at all, so it accepts any message box.
    expected_.back().messageText = textPart;
    return expected_.back();
}

DialogExpectation& DialogSeam::expectPropertySheet(const std::string& caption)
{
    expected_.emplace_back();
    // This text serves the failure messages. Sheets are matched by the flag and the caption below,
    // not by this name.
    expected_.back().templateName = "property sheet \"" + caption + "\"";
    expected_.back().propertySheet = true;
    expected_.back().sheetCaption = caption;
    return expected_.back();
}

void DialogSeam::sheetStarted(HWND sheet)
{
    std::string caption = windowText(sheet);
    // Only the front of the queue is considered, so a sheet that is expected later but appears too
    // early counts as unexpected.
    bool matches = !expected_.empty() && expected_.front().propertySheet &&
                   (expected_.front().sheetCaption.empty() || expected_.front().sheetCaption == caption);
    if (!matches) {
        ADD_FAILURE() << "unexpected property sheet \"" << caption << "\""
                      << (expected_.empty() ? std::string(" (none expected)")
                                            : " (expected " + expected_.front().templateName + ")");
        // The front expectation stays queued, so it can still be met by a later sheet and is
        // otherwise reported by the destructor.
        cancelSheet(sheet);
        return;
    }
    // Taken off the queue before any action runs, because an action can open another dialog and
    // re-enter the seam. That inner dialog must find the next expectation in front, and erasing
    // would otherwise pull the actions from under the loop.
    DialogExpectation e = std::move(expected_.front());
    expected_.erase(expected_.begin());

    for (const auto& a : e.actions) {
        if (!IsWindow(sheet))
            break;
        // Looked up again for each action, since a tab click changes the current page and with it
        // the controls that the ids refer to.
        HWND page = PropSheet_GetCurrentPageHwnd(sheet);
        HWND ctl = a.id ? GetDlgItem(page, a.id) : nullptr;
        switch (a.kind) {
        case DialogExpectation::Action::Text:
            SetWindowTextA(ctl, a.text.c_str());
            SendMessageA(page, WM_COMMAND, MAKEWPARAM(a.id, EN_CHANGE), (LPARAM)ctl);
            break;
        case DialogExpectation::Action::Check:
            SendMessageA(ctl, BM_SETCHECK, a.value ? BST_CHECKED : BST_UNCHECKED, 0);
            SendMessageA(page, WM_COMMAND, MAKEWPARAM(a.id, BN_CLICKED), (LPARAM)ctl);
            break;
        case DialogExpectation::Action::Combo:
            SendMessageA(ctl, CB_SELECTSTRING, (WPARAM)-1, (LPARAM)a.text.c_str());
            SendMessageA(page, WM_COMMAND, MAKEWPARAM(a.id, CBN_SELCHANGE), (LPARAM)ctl);
            break;
        case DialogExpectation::Action::List:
            SendMessageA(ctl, LB_SETCURSEL, a.value, 0);
            SendMessageA(page, WM_COMMAND, MAKEWPARAM(a.id, LBN_SELCHANGE), (LPARAM)ctl);
            break;
        case DialogExpectation::Action::Inspect: a.fn(sheet); break;
        case DialogExpectation::Action::Press: {
            // The sheet's own buttons first; any other id is a button of the page.
            HWND own = GetDlgItem(sheet, a.id);
            // The command goes to the window that owns the button: OK reaches the sheet, while a
            // button on the page reaches the page's procedure.
            HWND target = own ? sheet : page;
            HWND button = own ? own : ctl;
            if (button && !IsWindowEnabled(button))
                ADD_FAILURE() << "button " << a.id << " is disabled in property sheet \"" << caption << "\"";
            SendMessageA(target, WM_COMMAND, MAKEWPARAM(a.id, BN_CLICKED), (LPARAM)button);
            break;
        }
        case DialogExpectation::Action::Key: {
            HWND focus = GetFocus();
            MSG m = {focus ? focus : sheet, WM_KEYDOWN, (WPARAM)a.value, 0, 0, {0, 0}};
            // The sheet gets the first look so that its navigation keys work; only a key it does
            // not take goes on to the focused control.
            if (!PropSheet_IsDialogMessage(sheet, &m)) {
                TranslateMessage(&m);
                DispatchMessageA(&m);
            }
            break;
        }
        case DialogExpectation::Action::Tab:
            if (!clickTab(PropSheet_GetTabControl(sheet), a.value))
                ADD_FAILURE() << "property sheet \"" << caption << "\" has no tab " << a.value;
            break;
        }
    }
    // A press may have asked the sheet to close without it being gone yet. The timer leaves its
    // modal loop the chance to finish before sheetStillOpen is called.
    if (IsWindow(sheet))
        SetTimer(sheet, kSheetCheckTimer, 0, sheetTimerProc);
}

void DialogSeam::sheetStillOpen(HWND sheet)
{
    ADD_FAILURE() << "property sheet \"" << windowText(sheet) << "\" is still open after its actions";
    cancelSheet(sheet);
}

// Runs inside the program's modal call, so an action that opens a further dialog comes back here
// before the outer loop goes on.
void DialogSeam::started(HWND dlg, const char* templateName)
{
    // Recorded before matching, so dialogs() and messages() also list the ones that turn out to be
    // unexpected.
    dialogNames_.push_back(templateName);
    if (isMessage(templateName))
        seen_.push_back({controlText(dlg, 100), windowText(dlg)});

    // Template names compare without regard to case, while the message part must occur exactly:
    // "memory" is found in "Insufficient memory." but "Memory" is not.
    bool matches = !expected_.empty() && lstrcmpiA(expected_.front().templateName.c_str(), templateName) == 0;
    if (matches && !expected_.front().messageText.empty())
        matches = controlText(dlg, 100).find(expected_.front().messageText) != std::string::npos;
    if (!matches) {
        ADD_FAILURE() << "unexpected " << describe(dlg, templateName)
                      << (expected_.empty() ? std::string(" (none expected)")
                                            : " (expected " + expected_.front().templateName +
                                                  (expected_.front().messageText.empty()
                                                       ? std::string()
                                                       : " \"" + expected_.front().messageText + "\"") +
                                                  ")");
        EndDialog(dlg, IDCANCEL);
        return;
    }
    // Moved out and erased first for the same reason as in sheetStarted: a nested dialog must see
    // the next expectation at the front.
    DialogExpectation e = std::move(expected_.front());
    expected_.erase(expected_.begin());

    for (const auto& a : e.actions) {
        if (!IsWindow(dlg))
            break;
        HWND ctl = a.id ? GetDlgItem(dlg, a.id) : nullptr;
        switch (a.kind) {
        case DialogExpectation::Action::Text:
            SetWindowTextA(ctl, a.text.c_str());
            // A multiline edit sends no EN_CHANGE when its text is set this way, so the
            // notification is sent by hand.
            SendMessageA(dlg, WM_COMMAND, MAKEWPARAM(a.id, EN_CHANGE), (LPARAM)ctl);
            break;
        case DialogExpectation::Action::Check:
            // Setting the state sends no notification, so the click is reported separately. It
            // goes to the dialog and not to the button, so an automatic check box is not toggled
            // back.
            SendMessageA(ctl, BM_SETCHECK, a.value ? BST_CHECKED : BST_UNCHECKED, 0);
            SendMessageA(dlg, WM_COMMAND, MAKEWPARAM(a.id, BN_CLICKED), (LPARAM)ctl);
            break;
        case DialogExpectation::Action::Combo:
            // Picks the first item that begins with the text, ignoring case, so "abc" also selects
            // "ABCdef"; -1 starts the search at the top. The selection raises no CBN_SELCHANGE
            // itself.
            SendMessageA(ctl, CB_SELECTSTRING, (WPARAM)-1, (LPARAM)a.text.c_str());
            SendMessageA(dlg, WM_COMMAND, MAKEWPARAM(a.id, CBN_SELCHANGE), (LPARAM)ctl);
            break;
        case DialogExpectation::Action::List:
            SendMessageA(ctl, LB_SETCURSEL, a.value, 0);
            SendMessageA(dlg, WM_COMMAND, MAKEWPARAM(a.id, LBN_SELCHANGE), (LPARAM)ctl);
            break;
        case DialogExpectation::Action::Inspect: a.fn(dlg); break;
        case DialogExpectation::Action::Press:
            // The command sent below would reach the procedure even from a disabled button, which
            // a user could not click, so that case has to be tested for. The press still follows,
            // giving the dialog its chance to close.
            if (ctl && !IsWindowEnabled(ctl))
                ADD_FAILURE() << "button " << a.id << " is disabled in " << describe(dlg, templateName);
            SendMessageA(dlg, WM_COMMAND, MAKEWPARAM(a.id, BN_CLICKED), (LPARAM)ctl);
            break;
        case DialogExpectation::Action::Tab:
            if (!clickTab(FindWindowExA(dlg, nullptr, WC_TABCONTROLA, nullptr), a.value))
                ADD_FAILURE() << describe(dlg, templateName) << " has no tab " << a.value;
            break;
        case DialogExpectation::Action::Key: {
            HWND focus = GetFocus();
            HWND target = focus ? focus : dlg;
            MSG m = {target, WM_KEYDOWN, (WPARAM)a.value, 0, 0, {0, 0}};
            // Tab, Enter, Escape and the like are handled here as in a dialog's own loop. For
            // other keys TranslateMessage posts any resulting character, which arrives only when
            // messages are next pumped, possibly after the later actions.
            if (!IsDialogMessageA(dlg, &m)) {
                TranslateMessage(&m);
                DispatchMessageA(&m);
            }
            break;
        }
        }
    }
    // EndDialog does not destroy the window immediately, so a dialog that was just answered can
    // still exist here. That alone is not treated as a failure.
    if (IsWindow(dlg))
        requestDialogCheck(dlg);
}

void DialogSeam::stillOpen(HWND dlg, const char* templateName)
{
    ADD_FAILURE() << describe(dlg, templateName) << " is still open after its actions";
    EndDialog(dlg, IDCANCEL);
}

void pumpMessages()
{
    // Bounded, so that a message that reposts itself cannot hang a test.
    MSG m;
    // PeekMessageA returns at once when the queue is empty, which ends the loop without waiting.
    for (int i = 0; i < 10000 && PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE); i++) {
        TranslateMessage(&m);
        DispatchMessageA(&m);
    }
}
