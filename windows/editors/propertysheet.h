// Tabbed property sheets of the common controls and the pages shown in them, one page
// shown alone as a modal dialog, and small dialog helpers the pages share.
//
// A page edits its target directly: setActive fills the controls from the target when
// the page becomes current, killActive stores them back when it is left (also when OK
// is pressed on it). Callers give a sheet a working copy of what is edited and keep the
// copy only when the sheet (or dialog) ended with OK.
#pragma once
#include <windows.h>
#include <commctrl.h>
#include <prsht.h>
// The class below is the program's PropertySheet; the platform's function is called by
// its ANSI name, PropertySheetA.
#undef PropertySheet

#include <string>
#include <vector>

#include "services/basedialog.h"

// The 48-byte page record the sheet is given (the layout with the two header titles).
using PageRecord = PROPSHEETPAGEA_V2;
static_assert(sizeof(PageRecord) == 48, "page records are 48 bytes");
static_assert(sizeof(PROPSHEETHEADERA) == 52, "the sheet header is 52 bytes");

// The base of every page. The sheet (or SinglePageDialog) calls the operations with the
// page's dialog window.
class PropertyPage {
public:
    // The page flags are extraFlags, plus PSP_USETITLE when a title is given, plus
    // PSP_HASHELP when helpContext is not -1. The title and template name are copied
    // (a template given as MAKEINTRESOURCE is kept as the number).
    PropertyPage(const char* title, const char* templateName, int helpContext, DWORD extraFlags);
    virtual ~PropertyPage() = default;
    PropertyPage(const PropertyPage&) = delete;
    PropertyPage& operator=(const PropertyPage&) = delete;

    // WM_COMMAND of the page; the dialog procedure's result. Default: not handled.
    virtual INT_PTR command(HWND window, UINT msg, WPARAM wParam, LPARAM lParam);
    // WM_INITDIALOG, at most once per page and only when the page is first shown.
    virtual INT_PTR initDialog(HWND window);
    // The page is being left (or OK pressed on it): store the controls into the target
    // and answer with leavePage (stay when the input is refused). Returns TRUE.
    virtual INT_PTR killActive(HWND window) = 0;
    // PSN_HELP: WinHelp on the application's help file at the page's help context,
    // nothing when that is -1. Returns TRUE.
    virtual INT_PTR help(HWND window);
    // For derived pages' own handlers (for example to free their controls' data after
    // killActive stored it); never called by the page procedure. Default: TRUE.
    virtual INT_PTR release(HWND window);
    // The page becomes the current tab: fill the controls from the target.
    virtual INT_PTR setActive(HWND window) = 0;

    // The page's record, with lParam pointing back at the page.
    const PageRecord* pageInfo() const { return &record_; }
    int helpContext() const { return helpContext_; }

    // killActive's answer: the message result 0 lets the page be left, 1 keeps it
    // current. Returns TRUE.
    static INT_PTR leavePage(HWND window, bool stay);

private:
    PageRecord record_;
    std::string title_;
    std::string templateName_;
    int helpContext_;   // -1: none
};

// The dialog procedure of every page: binds the page of the record at WM_INITDIALOG
// (kept in DWLP_USER) and turns WM_COMMAND and the PSN_HELP, PSN_KILLACTIVE and
// PSN_SETACTIVE notifications into the page's operations. Everything else, and every
// message before a page is bound, returns FALSE.
INT_PTR CALLBACK propertyPageProc(HWND window, UINT msg, WPARAM wParam, LPARAM lParam);

// Pages collected in tab order and run as one modal sheet (OK, Cancel and Help, no
// Apply Now button). The sheet owns its pages.
class PropertySheet {
public:
    // The caption is the caller's and must live while the sheet runs.
    PropertySheet(HWND parent, const char* caption);
    virtual ~PropertySheet();
    PropertySheet(const PropertySheet&) = delete;
    PropertySheet& operator=(const PropertySheet&) = delete;

    // Appends the page (tabs in the order of the calls) and takes it over. False, the
    // page deleted, when memory runs out.
    bool addPage(PropertyPage* page);
    // Runs the sheet modally: greater than 0 when it ended with OK, 0 on Cancel, -1 when
    // it could not be created (or there are no pages).
    virtual int run();

    size_t pageCount() const { return pages_.size(); }

private:
    HWND parent_;
    const char* caption_;
    std::vector<PropertyPage*> pages_;   // owned, in tab order
    std::vector<PageRecord> records_;    // copies of the pages' records while run runs
};

// One page shown alone as a modal dialog on the page's template, with a row of OK,
// Cancel and "&Help" buttons added under it. OK ends the dialog only when the page's
// killActive lets it go; Cancel ends it without asking the page. Run it with doModal and read the target only after
// IDOK.
class SinglePageDialog : public BaseDialog {
public:
    // The page is not owned.
    SinglePageDialog(HWND parent, PropertyPage* page);

    INT_PTR onInitDialog() override;
    INT_PTR onCommand(int id, WPARAM wParam, LPARAM lParam) override;

private:
    PropertyPage* page_;
};

// One button of a row made by layoutButtonRow.
struct RowButton {
    DWORD style;           // BS_PUSHBUTTON, BS_DEFPUSHBUTTON...
    int id;                // control id
    const char* caption;   // the button's text
};

// Makes the buttons in a row from row->left to row->right at row->top, as children of
// the dialog in its font: all as wide as the widest caption + 32 and as high as the
// highest + 12, spread evenly over the row with the first at its left edge. Sets
// row->bottom to the row's top + the button height.
void layoutButtonRow(HWND dlg, const RowButton* buttons, int count, RECT* row);

// The list box entry's whole text into out; its length (0 with out empty for a bad index).
int getListBoxText(HWND listBox, int index, std::string& out);
// A malloc'ed copy of the entry's text for the caller to free(); null when the index
// has no text or memory is short.
char* getListBoxTextCopy(HWND listBox, int index);
