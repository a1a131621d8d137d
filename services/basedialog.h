// The base class of the application's dialogs, modal and modeless. A dialog names its
// template, owner and help context and overrides the handlers it needs; one shared
// procedure, baseDialogProc, finds the object behind the window (its DWLP_USER) and
// turns messages into handler calls.
//
// Modal: construct, doModal(), read the results from the object.
// Modeless: new, create(); while it lives appState.currentModelessDialog follows its
// activation. When it ends itself (endDialog) the frame window, on kMsgEndModelessDialog,
// calls destroyEndedDialog, which destroys the window and deletes the object. An owner
// that ends it itself destroys the window and deletes the object.
#pragma once
#include <windows.h>

#include <functional>
#include <memory>
#include <string>

#include "services/appmessages.h"
#include "services/resizelayout.h"

class BaseDialog {
public:
    BaseDialog(const char* templateName, HWND parent, int helpId);
    virtual ~BaseDialog();
    BaseDialog(const BaseDialog&) = delete;
    BaseDialog& operator=(const BaseDialog&) = delete;

    // Handlers, one per message; the defaults pass the message on to defaultDlgProc
    // unless said otherwise.
    // Modeless: active (state non-zero) makes this the current modeless dialog, inactive
    // makes none current.
    virtual INT_PTR onActivate(int state, int minimized, HWND other);
    // After the window is bound; 1 lets the system set the focus.
    virtual INT_PTR onInitDialog();
    virtual INT_PTR onCharToItem(WPARAM wParam, LPARAM lParam);
    // OK and Cancel end the dialog with their id; every command counts as handled (1).
    virtual INT_PTR onCommand(int id, WPARAM wParam, LPARAM lParam);
    virtual INT_PTR onCompareItem(WPARAM wParam, LPARAM lParam);
    // The Help button (and F1): true when the dialog showed help of its own; otherwise
    // the help context of the main help file is shown.
    virtual bool onOwnHelp() { return false; }
    // With a layout, the layout answers.
    virtual INT_PTR onGetMinMaxInfo(WPARAM wParam, LPARAM lParam);
    virtual INT_PTR onSize(WPARAM wParam, LPARAM lParam);
    virtual INT_PTR onMove(int x, int y);
    // Modeless: no dialog is current any more; the owner's variable is cleared.
    virtual void onDestroy();
    // List boxes: background in the selection or window colours, the entry's text
    // (drawItemText) and the focus rectangle.
    virtual void onDrawItem(const DRAWITEMSTRUCT* item);
    virtual INT_PTR onNotify(WPARAM wParam, LPARAM lParam);
    virtual INT_PTR onSetFocus(WPARAM wParam);
    virtual INT_PTR onKillFocus(WPARAM wParam);
    // The list-box entry's text at 2 pixels right of and 1 below the item's corner.
    virtual void drawItemText(const DRAWITEMSTRUCT* item);
    // The item height is the text height of the dialog's font.
    virtual void measureItem(MEASUREITEMSTRUCT* item);

    // Runs the dialog modally: the value given to endDialog, or -1 when the dialog
    // cannot be created.
    INT_PTR doModal();
    // Creates the modeless dialog (onInitDialog runs inside); the window, or null when
    // it cannot be created. When ownerRef is given, *ownerRef is set to null as the
    // window is destroyed.
    HWND create() { return createWindow(); }
    template <class T>
    HWND create(T** ownerRef)
    {
        if (ownerRef)
            clearOwnerRef_ = [ownerRef] { *ownerRef = nullptr; };
        return createWindow();
    }
    // Modal: EndDialog with the result. Modeless: asks the frame to destroy the dialog
    // and delete the object once this message is done, and returns 1 (0 when there is
    // no frame window to ask).
    INT_PTR endDialog(INT_PTR result);

    // Replaces the layout with one over the 0-terminated control list (null: none). The
    // minimum size the first layout found is kept by later ones.
    void setLayout(const DWORD* controls);
    ResizeLayout* layout() const { return layout_.get(); }

    HWND getItem(int id) const { return GetDlgItem(window_, id); }
    void setItemText(int id, const char* text) { SetDlgItemTextA(window_, id, text); }
    void setItemText(int id, const std::string& text) { setItemText(id, text.c_str()); }
    // The control's whole text.
    void getItemText(int id, std::string& text) const;
    UINT isChecked(int id) const { return IsDlgButtonChecked(window_, id); }
    void setChecked(int id, UINT state) { CheckDlgButton(window_, id, state); }
    void centerWindow();
    // setDefaultButton (windowutil.h) on this dialog.
    void setDefaultButton(int* currentId, int newId);
    void activate() { SetActiveWindow(window_); }

    HWND window() const { return window_; }
    HWND parent() const { return parent_; }
    const std::string& templateName() const { return templateName_; }
    int helpId() const { return helpId_; }
    bool modal() const { return modal_; }

private:
    friend INT_PTR CALLBACK baseDialogProc(HWND, UINT, WPARAM, LPARAM);
    HWND createWindow();

    HWND window_ = nullptr;   // set on WM_INITDIALOG, before onInitDialog
    HWND parent_;             // owner of a modal dialog, parent of a modeless one
    std::string templateName_;
    int helpId_;                             // help context in the main help file; 0: none
    std::unique_ptr<ResizeLayout> layout_;   // null until setLayout
    bool modal_ = false;
    std::function<void()> clearOwnerRef_;   // clears the owner's variable; empty: none
};

// The one dialog procedure of every BaseDialog; the object is the creation parameter.
INT_PTR CALLBACK baseDialogProc(HWND window, UINT msg, WPARAM wParam, LPARAM lParam);

// The frame's answer to kMsgEndModelessDialog: destroys the dialog's window and deletes
// its object; nothing when the window is already gone.
void destroyEndedDialog(HWND dialog);
