/*
 * Edits a template page's name, kind, expression and background, and keeps the pages that refer to
 * a background page in step. Pages refer to their background by name, not by pointer, so a rename
 * or a change of kind has to visit the other pages while the old name is still stored. The dialog
 * works directly on the page it is given and writes to it only after the duplicate check and the
 * reference questions have passed. Adding a page runs the same dialog on a page that is not yet in
 * the template's list.
 */
#include "windows/templates/templatepagedialog.h"

#include <cstdio>
#include <string>

#include "resources/resource.h"
#include "services/basedialog.h"
#include "services/messages.h"
#include "windows/templates/templateeditor.h"

namespace {

constexpr int kEditPageHelp = 180;
constexpr const char* kNoBackground = "(None)";

// Page names match without regard to case, so "Cover" and "COVER" count as one page.
bool sameName(const std::string& a, const std::string& b) { return lstrcmpiA(a.c_str(), b.c_str()) == 0; }

class EditPageDlg : public BaseDialog {
public:
    EditPageDlg(HWND owner, TemplatePage* page) : BaseDialog("EditPageDlg", owner, kEditPageHelp), page_(page) {}

    INT_PTR onInitDialog() override
    {
        PrintTemplate* tmpl = page_->owner;
        if (!tmpl) {
            showMessage("Error in editPageDialog: Null print template.");
            endDialog(IDCANCEL);
            return 1;
        }
        setItemText(IDC_EDITPAGE_NAME, page_->name);
        setItemText(IDC_EDITPAGE_EXPRESSION, page_->condition);
        HWND kinds = getItem(IDC_EDITPAGE_KIND);
        for (const char* name : kPageKindNames)
            SendMessageA(kinds, CB_ADDSTRING, 0, (LPARAM)name);
        SendMessageA(kinds, CB_SETCURSEL, (WPARAM)page_->kind, 0);
        HWND backgrounds = getItem(IDC_EDITPAGE_BACKGROUND);
        SendMessageA(backgrounds, CB_ADDSTRING, 0, (LPARAM)kNoBackground);
        SendMessageA(backgrounds, CB_SETCURSEL, 0, 0);
        for (TemplatePage* other : tmpl->pages) {
            // A page cannot be its own background, and only pages of the background kind are
            // offered.
            if (other == page_ || other->kind != PAGE_BACKGROUND)
                continue;
            // The index the combo box returns for the new entry is the one to select when this
            // page already uses that background.
            LRESULT at = SendMessageA(backgrounds, CB_ADDSTRING, 0, (LPARAM)other->name.c_str());
            if (!page_->background.empty() && sameName(other->name, page_->background))
                SendMessageA(backgrounds, CB_SETCURSEL, (WPARAM)at, 0);
        }
        enableExpression();
        return 1;
    }

    INT_PTR onCommand(int id, WPARAM wParam, LPARAM lParam) override
    {
        if (id == IDC_EDITPAGE_KIND && HIWORD(wParam) == CBN_SELCHANGE) {
            enableExpression();
            return 1;
        }
        if (id == IDOK) {
            accept();
            return 1;
        }
        return BaseDialog::onCommand(id, wParam, lParam);
    }

private:
    int chosenKind() const { return (int)SendMessageA(getItem(IDC_EDITPAGE_KIND), CB_GETCURSEL, 0, 0); }

    // Only continuation and optional pages have an expression. This runs once after the lists are
    // filled and again on each change of kind, so the field follows the selection.
    void enableExpression()
    {
        int kind = chosenKind();
        bool on = kind == PAGE_CONTINUATION || kind == PAGE_OPTIONAL;
        EnableWindow(getItem(IDC_EDITPAGE_EXPRESSION), on);
        EnableWindow(getItem(IDC_EDITPAGE_EXPRESSION_LABEL), on);
    }

    void accept()
    {
        int kind = chosenKind();
        // CB_GETCURSEL gives -1 when no kind is selected; the dialog then ends without writing to
        // the page.
        if (kind < 0) {
            endDialog(IDOK);
            return;
        }
        PrintTemplate* tmpl = page_->owner;
        // Emptying the field before it is read means that an expression typed for an earlier
        // choice of kind is not stored with a page that has none.
        if (kind == PAGE_NORMAL || kind == PAGE_BACKGROUND)
            setItemText(IDC_EDITPAGE_EXPRESSION, "");
        std::string name, expression;
        getItemText(IDC_EDITPAGE_NAME, name);
        getItemText(IDC_EDITPAGE_EXPRESSION, expression);
        // A name that differs from the old one only in case skips the duplicate search.
        if (!sameName(name, page_->name)) {
            TemplatePage* other = findTemplatePage(tmpl, name.c_str());
            if (other && other != page_) {
                showMessageBox(window(), "Duplicate Page Name", MB_OK | MB_ICONEXCLAMATION,
                               "Another page is already named '%s'. Each page name must be unique.", name.c_str());
                return;
            }
        }
        // This comparison is exact, unlike sameName: going from "Cover" to "COVER" counts as a
        // rename, so the references take the new spelling too. An empty old or new name does not.
        bool renamed = !page_->name.empty() && !name.empty() && name != page_->name;
        // Both reference updates must come before the page's name is overwritten, because they
        // find the referring pages by the old name. If the user declines either one, the dialog
        // stays open and the page has not been written to.
        if (kind == PAGE_BACKGROUND && renamed &&
            !updateBackgroundReferences(window(), tmpl, page_, name.c_str(), false, nullptr))
            return;
        if (page_->kind == PAGE_BACKGROUND && kind != PAGE_BACKGROUND &&
            !updateBackgroundReferences(
                window(), tmpl, page_, nullptr, true,
                "You have changed the type of a background page that is referenced by other pages."))
            return;
        page_->kind = kind;
        page_->name = name;
        page_->condition = expression;
        HWND backgrounds = getItem(IDC_EDITPAGE_BACKGROUND);
        LRESULT at = SendMessageA(backgrounds, CB_GETCURSEL, 0, 0);
        std::string background;
        // Entry 0 is "(None)" and -1 means no selection; both leave the background name empty.
        if (at > 0) {
            LRESULT length = SendMessageA(backgrounds, CB_GETLBTEXTLEN, (WPARAM)at, 0);
            // The reported length leaves out the terminating null, so one more byte is needed:
            // "Cover" gives 5, the buffer holds 6, and the resize below cuts it back to 5.
            background.assign(length > 0 ? (size_t)length + 1 : 1, '\0');
            SendMessageA(backgrounds, CB_GETLBTEXT, (WPARAM)at, (LPARAM)background.data());
            background.resize(strlen(background.c_str()));
        }
        page_->background = background;
        if (!background.empty() && sameName(background, name)) {
            showMessageBox(window(), "Note", MB_OK | MB_ICONEXCLAMATION,
                           "The background page and the page name cannot be the same.");
            page_->background.clear();
            SendMessageA(backgrounds, CB_SETCURSEL, 0, 0);
            return;
        }
        endDialog(IDOK);
    }

    TemplatePage* page_;
};

}   // namespace

bool runEditPageDialog(HWND owner, TemplatePage* page)
{
    EditPageDlg dialog(owner, page);
    return dialog.doModal() == IDOK;
}

// Asks at the first referring page, before anything is changed, and applies that answer to the
// rest. Declining therefore leaves every reference as it was. The page must still carry its old
// name when this is called.
bool updateBackgroundReferences(HWND owner, PrintTemplate* tmpl, TemplatePage* page, const char* newName, bool removing,
                                const char* message)
{
    bool asked = false;
    for (TemplatePage* other : tmpl->pages) {
        if (other == page || other->background.empty() || !sameName(other->background, page->name))
            continue;
        if (!asked) {
            int answer;
            if (removing)
                answer = showMessageBox(
                    owner, "Delete Page References?", MB_YESNOCANCEL | MB_ICONQUESTION,
                    "%s\r\n\r\nDo you want to remove all references to the background page named '%s'?",
                    message ? message : "You have deleted a background page that is referenced by other pages.",
                    page->name.c_str());
            else
                answer = showMessageBox(
                    owner, "Change Page References?", MB_YESNOCANCEL | MB_ICONQUESTION,
                    "%s\r\n\r\nDo you want to change all references to the old page name (%s) to the new page name "
                    "(%s)?",
                    message ? message
                            : "You have changed the name of a background page that is referenced by other "
                              "pages.",
                    page->name.c_str(), newName ? newName : "");
            // No and Cancel have the same effect: the caller gives up its own change.
            if (answer != IDYES)
                return false;
            asked = true;
        }
        if (removing)
            other->background.clear();
        else
            other->background = newName ? newName : "";
    }
    return true;
}

bool addTemplatePage(HWND owner, PrintTemplate* tmpl, int index)
{
    // An index equal to the page count is allowed and appends the page.
    if (index < 0 || index > tmpl->pageCount()) {
        showMessageBox(owner, "Error", MB_OK | MB_ICONEXCLAMATION,
                       "Internal error. Attempt to add non-contiguous page (%d)", index);
        return false;
    }
    // Room is made before the page is created, so a failure here leaves no page to free.
    if (!growPageArray(tmpl, tmpl->pageCount() + 1))
        return false;
    TemplatePage* page = newTemplatePage(tmpl);
    if (!page)
        return false;
    char name[64];
    // For index 2 the first try is "Page 3"; if that is taken, "Page 2-1", "Page 2-2" and so on
    // follow until a name is free.
    snprintf(name, sizeof name, "Page %d", index + 1);
    for (int n = 1; findTemplatePage(tmpl, name); n++)
        snprintf(name, sizeof name, "Page %d-%d", index, n);
    page->name = name;
    // The page is not in the list yet, so Cancel only has to free it.
    if (!runEditPageDialog(owner, page)) {
        freeTemplatePage(tmpl, page);
        return false;
    }
    tmpl->pages.insert(tmpl->pages.begin() + index, page);
    tmpl->flags |= TEMPLATE_MODIFIED;
    // The insertion moved the current page up by one if it stood at or after the index: with page
    // 2 current, inserting at 1 makes it 3, while inserting at 3 changes nothing. The first page
    // of an empty template needs no such shift.
    if (tmpl->currentPageIndex >= index && tmpl->pageCount() > 1)
        setCurrentPage(tmpl, tmpl->currentPageIndex + 1);
    return true;
}

void editCurrentPage(HWND window, PrintTemplate* tmpl)
{
    if (!tmpl->currentPage || !runEditPageDialog(window, tmpl->currentPage))
        return;
    InvalidateRect(window, nullptr, TRUE);
    retitleEditor(window, tmpl);
    tmpl->flags |= TEMPLATE_MODIFIED;
}
