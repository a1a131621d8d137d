/*
 * Runs modal dialogs and gives dialog procedures their common fallback. runModalDialog blocks
 * input to a further window, records the owner, runs the template and then undoes the blocking.
 * The recorded owner is used while the dialog is being created, when defaultDlgProc gets
 * WM_SETFONT and moves the dialog beside it. With an observer set, a thunk procedure stands before
 * the real one and reports to the observer through posted messages.
 */
#include "services/modaldialog.h"

#include <string>
#include <vector>

#include "services/appstate.h"
#include "services/help.h"
#include "services/hooks.h"

HWND requestedDialogOwner = nullptr;

namespace {

ModalDialogObserver* observer = nullptr;

// Private messages the observing thunk posts to itself.
const UINT kMsgDialogStarted = WM_APP + 0x3F00;
const UINT kMsgDialogCheck = WM_APP + 0x3F01;
const char* kThunkProp = "RunewrightDialogThunk";

// Lives on the stack of runModalDialog while its dialog runs; the list and the window property
// merely point to it.
struct ThunkContext {
    DLGPROC proc;
    std::string templateName;
};

// Contexts of observed dialogs being created, innermost last.
std::vector<ThunkContext*> pendingThunks;

// The first message of a new dialog finds no property and takes the innermost pending context.
// From then on the property ties the two, so a dialog opened on top does not confuse them.
INT_PTR CALLBACK observingDlgProc(HWND dlg, UINT msg, WPARAM wParam, LPARAM lParam)
{
    auto* ctx = static_cast<ThunkContext*>(GetPropA(dlg, kThunkProp));
    if (!ctx) {
        if (pendingThunks.empty())
            return FALSE;
        ctx = pendingThunks.back();
        SetPropA(dlg, kThunkProp, ctx);
    }
    if (msg == kMsgDialogStarted) {
        if (observer)
            observer->dialogStarted(dlg, ctx->templateName.c_str());
        return TRUE;
    }
    if (msg == kMsgDialogCheck) {
        if (observer)
            observer->dialogStillOpen(dlg, ctx->templateName.c_str());
        return TRUE;
    }
    // The last message a window gets: the real procedure sees it before the property goes.
    if (msg == WM_NCDESTROY) {
        INT_PTR r = ctx->proc(dlg, msg, wParam, lParam);
        RemovePropA(dlg, kThunkProp);
        return r;
    }
    INT_PTR r = ctx->proc(dlg, msg, wParam, lParam);
    // Posted, not called, so the observer runs from the dialog's message loop, after creation is
    // complete.
    if (msg == WM_INITDIALOG)
        PostMessageA(dlg, kMsgDialogStarted, 0, 0);
    return r;
}

}   // namespace

void setModalDialogObserver(ModalDialogObserver* o) { observer = o; }
ModalDialogObserver* getModalDialogObserver() { return observer; }
void requestDialogCheck(HWND dlg) { PostMessageA(dlg, kMsgDialogCheck, 0, 0); }

// The owner is disabled by DialogBoxParam itself; the code here blocks one window more.
INT_PTR runModalDialog(HWND owner, const char* templateName, DLGPROC proc, LPARAM param)
{
    HWND active = GetActiveWindow();
    HWND reenable = nullptr;
    HWND selectWnd = serviceHooks.selectItemWindow();
    if (selectWnd && selectWnd == owner) {
        HWND top = appState.frameWindow ? GetTopWindow(appState.frameWindow) : nullptr;
        if (appState.frameWindow && top && IsWindowEnabled(top)) {
            EnableWindow(appState.frameWindow, FALSE);
            reenable = appState.frameWindow;
        }
    } else if (selectWnd && IsWindowEnabled(selectWnd)) {
        // Disabled only if found enabled, so a nested dialog does not enable it again while the
        // outer one is still open.
        EnableWindow(selectWnd, FALSE);
        reenable = selectWnd;
    }
    // Must be set before the dialog is created, because WM_SETFONT arrives during creation.
    requestedDialogOwner = owner;

    INT_PTR result;
    if (observer) {
        ThunkContext ctx{proc, templateName};
        pendingThunks.push_back(&ctx);
        result = DialogBoxParamA(appInstance(), templateName, owner, observingDlgProc, param);
        // Nested dialogs have removed their own entries by now, so the last one is this call's.
        pendingThunks.pop_back();
    } else {
        result = DialogBoxParamA(appInstance(), templateName, owner, proc, param);
    }

    // Enabled before the activation below, which may concern this very window.
    if (reenable)
        EnableWindow(reenable, TRUE);
    SetActiveWindow(active);
    return result;
}

// Carries both corners from the parent's client area to the owner's. A dialog at x = 150 with the
// parent's client origin at 100 has offset 50; with the owner's origin at 300 it goes to 350.
void keepDialogBesideOwner(HWND dlg, HWND parent, HWND owner)
{
    RECT r;
    GetWindowRect(dlg, &r);
    POINT corners[2] = {{r.left, r.top}, {r.right, r.bottom}};
    for (POINT& p : corners) {
        ScreenToClient(parent, &p);
        ClientToScreen(owner, &p);
    }
    int left = corners[0].x, top = corners[0].y;
    int w = corners[1].x - corners[0].x, h = corners[1].y - corners[0].y;
    RECT work;
    if (SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0)) {
        bool inside = left >= work.left && top >= work.top && left + w <= work.right && top + h <= work.bottom;
        if (!inside) {
            // The right edge is corrected before the left, so a dialog wider than the work area
            // keeps its left edge visible. With a work area of 0 to 1024, a dialog 300 wide at 800
            // moves to 724.
            if (left + w > work.right)
                left = work.right - w;
            if (left < work.left)
                left = work.left;
            if (top + h > work.bottom)
                top = work.bottom - h;
            if (top < work.top)
                top = work.top;
        }
    }
    SetWindowPos(dlg, nullptr, left, top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

INT_PTR CALLBACK defaultDlgProc(HWND dlg, UINT msg, WPARAM wParam, LPARAM lParam)
{
    switch (msg) {
    case WM_SETFONT: {
        HWND parent = GetParent(dlg);
        if (parent && requestedDialogOwner && parent != requestedDialogOwner) {
            // A dialog owned by a child window gets that child's top-level window as
            // its parent, but the platform has already placed it at the template's
            // offset from the child; converting again would move it twice as far.
            bool placedBesideOwner = GetAncestor(requestedDialogOwner, GA_ROOT) == parent;
            keepDialogBesideOwner(dlg, placedBesideOwner ? requestedDialogOwner : parent, requestedDialogOwner);
            // Used once: a later dialog that was not started by runModalDialog must not be moved
            // by a stale owner.
            requestedDialogOwner = nullptr;
        }
        return 0;
    }
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORSTATIC:
        if (appPreferences.setDlgBGColor) {
            // The text background has to match the brush, or labels would stand in patches of
            // another colour.
            SetBkColor((HDC)wParam, appPreferences.dlgBGColor);
            return (INT_PTR)appState.dialogBrush;
        }
        return 0;
    default:
        // The message number is a variable and so cannot be a case label; zero means there is none
        // to compare with.
        if (appState.commdlgHelpMessage && msg == appState.commdlgHelpMessage) {
            callWinHelp(appState.frameWindow, appState.mainHelpFile.c_str(), HELP_CONTEXT, appState.currentHelpContext);
            return 1;
        }
        return 0;
    }
}
