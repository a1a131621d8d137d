// The one way a modal dialog is run, and the fallback of every dialog procedure.
#pragma once
#include <windows.h>

// Runs the named dialog template of the application's module modally. While it is up
// the select-item window (or, for a dialog it owns, the frame window) takes no input;
// the previously active window is made active again afterwards. Returns the value
// given to EndDialog, or -1 when the dialog cannot be created.
INT_PTR runModalDialog(HWND owner, const char* templateName, DLGPROC proc, LPARAM param);

// What a dialog procedure returns for every message it leaves alone: places a dialog
// beside the window that asked for it, paints dialogs in the user's background colour
// and answers the Help button of common dialogs.
INT_PTR CALLBACK defaultDlgProc(HWND dlg, UINT msg, WPARAM wParam, LPARAM lParam);

// Gives the dialog the place relative to the owner's client area that it has relative
// to its parent's, kept inside the work area.
void keepDialogBesideOwner(HWND dlg, HWND parent, HWND owner);

// The owner given to the last runModalDialog, cleared when a dialog is moved beside it.
extern HWND requestedDialogOwner;

// Test seam: sees every modal dialog the program runs, once its procedure has handled
// WM_INITDIALOG. Production code leaves it null.
struct ModalDialogObserver {
    virtual ~ModalDialogObserver() = default;
    virtual void dialogStarted(HWND dlg, const char* templateName) = 0;
    // Posted back after the observer acted, while the dialog is still open.
    virtual void dialogStillOpen(HWND dlg, const char* templateName) = 0;
};
void setModalDialogObserver(ModalDialogObserver* observer);
ModalDialogObserver* getModalDialogObserver();
// Asks for dialogStillOpen to be called once the pending messages are handled.
void requestDialogCheck(HWND dlg);
