/*
 * Binds a C++ object to each dialog window and turns the window's messages into virtual calls.
 * doModal and createWindow pass the object as the creation parameter; baseDialogProc stores it in
 * DWLP_USER on WM_INITDIALOG and looks it up there for later messages, with default handling while
 * nothing is bound. Ending a dialog splits on modal_: a modal one goes through EndDialog, a
 * modeless one posts a message to the frame window and is destroyed afterwards by
 * destroyEndedDialog.
 */
#include "services/basedialog.h"

#include "resources/resource.h"
#include "services/appstate.h"
#include "services/help.h"
#include "services/modaldialog.h"
#include "services/windowutil.h"

namespace {

// Null until WM_INITDIALOG has stored the object and again after the destructor has cleared it, so
// callers check the result.
BaseDialog* boundDialog(HWND window) { return reinterpret_cast<BaseDialog*>(GetWindowLongPtrA(window, DWLP_USER)); }

}   // namespace

// The template name is copied as text, so it must be a real string; an integer resource id would
// be read as a pointer. No window exists yet.
BaseDialog::BaseDialog(const char* templateName, HWND parent, int helpId)
    : parent_(parent), templateName_(templateName ? templateName : ""), helpId_(helpId)
{
}

// Leaves a window that is still open in place; with its user long cleared it gets default handling
// only.
BaseDialog::~BaseDialog()
{
    // An object deleted before its window must not be reached by the window's messages.
    if (window_ && IsWindow(window_) && boundDialog(window_) == this)
        SetWindowLongPtrA(window_, DWLP_USER, 0);
}

INT_PTR BaseDialog::onActivate(int state, int minimized, HWND other)
{
    // A state of 0 is WA_INACTIVE. A modal dialog runs its own message loop and is never recorded
    // here.
    if (!modal_)
        appState.currentModelessDialog = state ? window_ : nullptr;
    return defaultDlgProc(window_, WM_ACTIVATE, MAKEWPARAM(state, minimized), reinterpret_cast<LPARAM>(other));
}

INT_PTR BaseDialog::onInitDialog() { return 1; }

INT_PTR BaseDialog::onCharToItem(WPARAM wParam, LPARAM lParam)
{
    return defaultDlgProc(window_, WM_CHARTOITEM, wParam, lParam);
}

INT_PTR BaseDialog::onCommand(int id, WPARAM, LPARAM)
{
    // A modeless dialog still exists after endDialog returns, since its destruction is only
    // posted. An override that returns 0 gets default handling for the command.
    if (id == IDOK || id == IDCANCEL)
        endDialog(id);
    return 1;
}

INT_PTR BaseDialog::onCompareItem(WPARAM wParam, LPARAM lParam)
{
    return defaultDlgProc(window_, WM_COMPAREITEM, wParam, lParam);
}

INT_PTR BaseDialog::onGetMinMaxInfo(WPARAM wParam, LPARAM lParam)
{
    if (layout_)
        return layout_->handleMessage(window_, WM_GETMINMAXINFO, wParam, lParam);
    return defaultDlgProc(window_, WM_GETMINMAXINFO, wParam, lParam);
}

INT_PTR BaseDialog::onSize(WPARAM wParam, LPARAM lParam)
{
    if (layout_)
        return layout_->handleMessage(window_, WM_SIZE, wParam, lParam);
    return defaultDlgProc(window_, WM_SIZE, wParam, lParam);
}

INT_PTR BaseDialog::onMove(int x, int y) { return defaultDlgProc(window_, WM_MOVE, 0, MAKELPARAM(x, y)); }

void BaseDialog::onDestroy()
{
    if (!modal_)
        appState.currentModelessDialog = nullptr;
    // The owner's variable is cleared while the object is still alive, so the owner is not left
    // with a pointer to a deleted dialog.
    if (clearOwnerRef_)
        clearOwnerRef_();
}

void BaseDialog::onDrawItem(const DRAWITEMSTRUCT* item)
{
    if (item->CtlType != ODT_LISTBOX)
        return;
    HDC dc = item->hDC;
    int saved = SaveDC(dc);
    bool selected = (item->itemState & ODS_SELECTED) != 0;
    COLORREF text = GetSysColor(selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT);
    COLORREF back = GetSysColor(selected ? COLOR_HIGHLIGHT : COLOR_WINDOW);
    SetTextColor(dc, text);
    SetBkColor(dc, back);
    HBRUSH brush = CreateSolidBrush(back);
    FillRect(dc, &item->rcItem, brush);
    DeleteObject(brush);
    // An item id of -1 comes from an empty list box that has the focus: it gets a background and a
    // focus rectangle but no text.
    if (item->itemID != static_cast<UINT>(-1))
        drawItemText(item);
    // DrawFocusRect inverts pixels, so it comes last, over a freshly filled background; drawing it
    // twice would erase it.
    if (item->itemState & ODS_FOCUS)
        DrawFocusRect(dc, &item->rcItem);
    RestoreDC(dc, saved);
}

INT_PTR BaseDialog::onNotify(WPARAM wParam, LPARAM lParam)
{
    return defaultDlgProc(window_, WM_NOTIFY, wParam, lParam);
}

INT_PTR BaseDialog::onSetFocus(WPARAM wParam) { return defaultDlgProc(window_, WM_SETFOCUS, wParam, 0); }

INT_PTR BaseDialog::onKillFocus(WPARAM wParam) { return defaultDlgProc(window_, WM_KILLFOCUS, wParam, 0); }

void BaseDialog::drawItemText(const DRAWITEMSTRUCT* item)
{
    int length = static_cast<int>(SendMessageA(item->hwndItem, LB_GETTEXTLEN, item->itemID, 0));
    if (length < 0)
        return;
    // LB_GETTEXTLEN does not count the terminator that LB_GETTEXT writes, hence the extra byte.
    std::string text(length + 1, '\0');
    length = static_cast<int>(
        SendMessageA(item->hwndItem, LB_GETTEXT, item->itemID, reinterpret_cast<LPARAM>(&text[0])));
    if (length > 0)
        TextOutA(item->hDC, item->rcItem.left + 2, item->rcItem.top + 1, text.c_str(), length);
}

void BaseDialog::measureItem(MEASUREITEMSTRUCT* item)
{
    HDC dc = GetDC(window_);
    TEXTMETRICA metrics;
    if (GetTextMetricsA(dc, &metrics))
        item->itemHeight = metrics.tmHeight;
    ReleaseDC(window_, dc);
}

INT_PTR BaseDialog::doModal()
{
    // Set before the dialog is created, because WM_INITDIALOG arrives inside runModalDialog and
    // would otherwise record this dialog as the current modeless one.
    modal_ = true;
    return runModalDialog(parent_, templateName_.c_str(), baseDialogProc, reinterpret_cast<LPARAM>(this));
}

HWND BaseDialog::createWindow()
{
    // WM_INITDIALOG runs inside this call, so window_ is set by the time it returns. The object
    // must come from new, since destroyEndedDialog deletes it.
    return CreateDialogParamA(appInstance(), templateName_.c_str(), parent_, baseDialogProc,
                              reinterpret_cast<LPARAM>(this));
}

INT_PTR BaseDialog::endDialog(INT_PTR result)
{
    if (modal_)
        return EndDialog(window_, result);
    // Without a frame window there is nobody to carry out the request, so the dialog stays open.
    if (!appState.frameWindow)
        return 0;
    // Posted, not sent, so the handler that called endDialog finishes before its object is
    // deleted. The result value is not passed on.
    PostMessageA(appState.frameWindow, kMsgEndModelessDialog, 0, reinterpret_cast<LPARAM>(window_));
    return 1;
}

void BaseDialog::setLayout(const DWORD* controls)
{
    if (!controls) {
        layout_.reset();
        return;
    }
    // Read before the old layout goes, as they live in it. With no earlier layout both are -1,
    // which is also the case after setLayout(nullptr), so a kept minimum does not survive that
    // call.
    int minWidth = layout_ ? layout_->minWidth() : -1;
    int minHeight = layout_ ? layout_->minHeight() : -1;
    layout_.reset();
    layout_ = std::make_unique<ResizeLayout>(window_, controls, minWidth, minHeight);
}

void BaseDialog::getItemText(int id, std::string& text) const { copyWindowText(getItem(id), text); }

void BaseDialog::centerWindow() { centerOverFrame(window_); }

// The :: reaches the free function, which the member of the same name hides.
void BaseDialog::setDefaultButton(int* currentId, int newId) { ::setDefaultButton(window_, currentId, newId); }

INT_PTR CALLBACK baseDialogProc(HWND window, UINT msg, WPARAM wParam, LPARAM lParam)
{
    BaseDialog* dialog;
    if (msg == WM_INITDIALOG) {
        // Bound before onInitDialog, so messages its work sets off, such as a control's
        // notification, already reach the object.
        SetWindowLongPtrA(window, DWLP_USER, lParam);
        dialog = reinterpret_cast<BaseDialog*>(lParam);
        if (dialog) {
            dialog->window_ = window;
            if (!dialog->modal_)
                appState.currentModelessDialog = window;
            return dialog->onInitDialog();
        }
    } else {
        dialog = boundDialog(window);
    }
    if (!dialog)
        return defaultDlgProc(window, msg, wParam, lParam);

    switch (msg) {
    case WM_DESTROY: dialog->onDestroy(); return defaultDlgProc(window, msg, wParam, lParam);
    // The casts keep the sign: a dialog left of the primary screen's edge may send 0xFFFB, which
    // is -5 and not 65531.
    case WM_MOVE: return dialog->onMove(static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam)));
    case WM_SIZE: return dialog->onSize(wParam, lParam);
    case WM_ACTIVATE: return dialog->onActivate(LOWORD(wParam), HIWORD(wParam), reinterpret_cast<HWND>(lParam));
    case WM_SETFOCUS: return dialog->onSetFocus(wParam);
    case WM_KILLFOCUS: return dialog->onKillFocus(wParam);
    case WM_GETMINMAXINFO: return dialog->onGetMinMaxInfo(wParam, lParam);
    case WM_DRAWITEM: dialog->onDrawItem(reinterpret_cast<const DRAWITEMSTRUCT*>(lParam)); return 1;
    case WM_MEASUREITEM: dialog->BaseDialog::measureItem(reinterpret_cast<MEASUREITEMSTRUCT*>(lParam)); return 1;
    case WM_CHARTOITEM: return dialog->onCharToItem(wParam, lParam);
    case WM_COMPAREITEM: return dialog->onCompareItem(wParam, lParam);
    case WM_NOTIFY: return dialog->onNotify(wParam, lParam);
    case WM_COMMAND: {
        int id = LOWORD(wParam);
        if (id == IDC_HELP_BUTTON) {   // the templates' "&Help" button; F1 posts it too
            // Help is tried in order: the dialog's own, then its context in the main help file,
            // then onCommand as for an ordinary button.
            if (dialog->onOwnHelp())
                return 1;
            if (dialog->helpId_ > 0) {
                callWinHelp(appState.frameWindow, appState.mainHelpFile.c_str(), HELP_CONTEXT,
                            static_cast<ULONG_PTR>(dialog->helpId_));
                return 1;
            }
            return dialog->onCommand(id, wParam, lParam);
        }
        if (dialog->onCommand(id, wParam, lParam))
            return 1;
        return defaultDlgProc(window, msg, wParam, lParam);
    }
    default: return defaultDlgProc(window, msg, wParam, lParam);
    }
}

// Runs from a posted message, so the window may be gone by now; the dialog procedure is compared
// before the user long is taken for an object.
void destroyEndedDialog(HWND dialog)
{
    // Only a BaseDialog's window holds a BaseDialog in its user long.
    if (!IsWindow(dialog) || GetWindowLongPtrA(dialog, DWLP_DLGPROC) != reinterpret_cast<LONG_PTR>(baseDialogProc))
        return;
    BaseDialog* object = boundDialog(dialog);
    if (!object)
        return;
    // The window goes first, while the object is still bound, so that WM_DESTROY reaches
    // onDestroy. Deleting first would unbind it and leave the owner's variable set.
    DestroyWindow(dialog);
    delete object;
}
