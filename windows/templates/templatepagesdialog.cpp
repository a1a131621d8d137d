/*
 * Shows the template's pages in a list box and lets the user add, delete, move and edit them. Row
 * numbers serve directly as indexes into the page array, so each handler changes both in the same
 * order and then selects the affected row. Changes reach the template at once, which is why OK and
 * Cancel close the dialog in the same way. The handlers that shift pages also correct the current
 * page index so that it keeps pointing at the same page, or at a neighbour if that page was
 * deleted.
 */
#include "windows/templates/templatepagesdialog.h"

#include <algorithm>
#include <string>

#include "resources/resource.h"
#include "services/basedialog.h"
#include "services/messages.h"
#include "windows/templates/templateeditor.h"
#include "windows/templates/templatepagedialog.h"

namespace {

constexpr int kPagesHelp = 179;

// The tab lines the names up in a column: a page "Cover" with 3 objects gives "3", a tab and
// "Cover".
std::string pageLine(const TemplatePage* page) { return std::to_string(page->count()) + "\t" + page->name; }

class PrintTemplatePageDlg : public BaseDialog {
public:
    PrintTemplatePageDlg(HWND owner, PrintTemplate* tmpl)
        : BaseDialog("PrintTemplatePageDlg", owner, kPagesHelp), tmpl_(tmpl), editor_(owner)
    {
    }

    // Index of the page selected at closing; set by close() and read after the dialog has ended.
    int chosen = 0;

    INT_PTR onInitDialog() override
    {
        HWND list = getItem(IDC_PTPAGES_LIST);
        INT tab = 24;
        SendMessageA(list, LB_SETTABSTOPS, 1, (LPARAM)&tab);
        for (TemplatePage* page : tmpl_->pages)
            SendMessageA(list, LB_ADDSTRING, 0, (LPARAM)pageLine(page).c_str());
        SendMessageA(list, LB_SETCURSEL, (WPARAM)tmpl_->currentPageIndex, 0);
        enablePageButtons();
        return 1;
    }

    INT_PTR onCommand(int id, WPARAM wParam, LPARAM lParam) override
    {
        switch (id) {
        case IDC_PTPAGES_LIST:
            if (HIWORD(wParam) == LBN_SELCHANGE)
                enablePageButtons();
            else if (HIWORD(wParam) == LBN_DBLCLK)
                close();
            return 1;
        case IDC_PTPAGES_ADD: add(); return 1;
        case IDC_PTPAGES_DELETE: remove(); return 1;
        case IDC_PTPAGES_UP: move(-1); return 1;
        case IDC_PTPAGES_DOWN: move(1); return 1;
        case IDC_PTPAGES_EDIT: edit(); return 1;
        case IDOK:
        case IDCANCEL: close(); return 1;
        default: return BaseDialog::onCommand(id, wParam, lParam);
        }
    }

private:
    HWND list() const { return getItem(IDC_PTPAGES_LIST); }
    int selected() const { return (int)SendMessageA(list(), LB_GETCURSEL, 0, 0); }

    // Selecting a row by message sends no LBN_SELCHANGE, so the handlers that change the list call
    // this themselves. With three pages and the last selected, Up is enabled and Down is not.
    void enablePageButtons()
    {
        int at = selected(), count = tmpl_->pageCount();
        EnableWindow(getItem(IDC_PTPAGES_UP), at > 0);
        EnableWindow(getItem(IDC_PTPAGES_DOWN), at >= 0 && at < count - 1);
        EnableWindow(getItem(IDC_PTPAGES_DELETE), count >= 2);
        EnableWindow(getItem(IDC_PTPAGES_ADD), count < kMaxTemplatePages);
    }

    // A list box cannot change a row's text in place, so the row is deleted and inserted again.
    // That loses the selection if the row had it, and callers select again afterwards.
    void setLine(int index)
    {
        SendMessageA(list(), LB_DELETESTRING, (WPARAM)index, 0);
        SendMessageA(list(), LB_INSERTSTRING, (WPARAM)index, (LPARAM)pageLine(tmpl_->pages[(size_t)index]).c_str());
    }

    void add()
    {
        if (tmpl_->pageCount() >= kMaxTemplatePages)
            return;
        // The new page goes below the selected one; without a selection, -1 + 1 puts it first.
        int at = selected() + 1;
        if (!addTemplatePage(window(), tmpl_, at))
            return;
        SendMessageA(list(), LB_INSERTSTRING, (WPARAM)at, (LPARAM)pageLine(tmpl_->pages[(size_t)at]).c_str());
        SendMessageA(list(), LB_SETCURSEL, (WPARAM)at, 0);
        enablePageButtons();
    }

    void remove()
    {
        int at = selected();
        if (at < 0)
            return;
        if (tmpl_->pageCount() < 2) {
            showMessageId(MB_ICONEXCLAMATION, IDS_CANT_DELETE_ALL_PAGES);
            return;
        }
        TemplatePage* page = tmpl_->pages[(size_t)at];
        if (showMessageId(MB_YESNO | MB_ICONQUESTION, IDS_DELETE_PAGE, page->name.c_str()) != IDYES)
            return;
        // Must run while the page still exists, since its name identifies the references.
        // Declining cancels the deletion as well.
        if (!updateBackgroundReferences(window(), tmpl_, page, nullptr, true, nullptr))
            return;
        int current = tmpl_->currentPageIndex;
        tmpl_->pages.erase(tmpl_->pages.begin() + at);
        freeTemplatePage(tmpl_, page);
        SendMessageA(list(), LB_DELETESTRING, (WPARAM)at, 0);
        // The page that moved into the gap is selected, or the new last one: deleting index 2 of
        // three pages selects index 1.
        int next = std::min(at, tmpl_->pageCount() - 1);
        SendMessageA(list(), LB_SETCURSEL, (WPARAM)next, 0);
        // Deleting the current page makes the newly selected one current. Deleting an earlier page
        // shifts the index down: with 3 current, deleting 1 gives 2.
        if (current == at)
            current = next;
        else if (at < current)
            current--;
        setCurrentPage(tmpl_, current);
        tmpl_->flags |= TEMPLATE_MODIFIED;
        enablePageButtons();
    }

    void move(int by)
    {
        int at = selected(), to = at + by;
        // Without a selection at is -1, and moving down would give a valid target of 0, so both
        // indexes are tested.
        if (at < 0 || to < 0 || to >= tmpl_->pageCount())
            return;
        std::swap(tmpl_->pages[(size_t)at], tmpl_->pages[(size_t)to]);
        int current = tmpl_->currentPageIndex;
        // The current index follows its page, whether that page was the one moved or the one it
        // changed places with.
        if (current == at)
            current = to;
        else if (current == to)
            current = at;
        setCurrentPage(tmpl_, current);
        setLine(at);
        setLine(to);
        SendMessageA(list(), LB_SETCURSEL, (WPARAM)to, 0);
        tmpl_->flags |= TEMPLATE_MODIFIED;
        enablePageButtons();
    }

    void edit()
    {
        int at = selected();
        if (at < 0 || !runEditPageDialog(window(), tmpl_->pages[(size_t)at]))
            return;
        setLine(at);
        SendMessageA(list(), LB_SETCURSEL, (WPARAM)at, 0);
        tmpl_->flags |= TEMPLATE_MODIFIED;
        // The editor's title is renewed only when the edited page is the current one and the
        // window still holds this template.
        if (at == tmpl_->currentPageIndex && editorTemplate(editor_) == tmpl_)
            retitleEditor(editor_, tmpl_);
    }

    void close()
    {
        // Without a selection the page that was current stays so.
        int at = selected();
        chosen = at >= 0 ? at : tmpl_->currentPageIndex;
        endDialog(IDOK);
    }

    PrintTemplate* tmpl_;
    HWND editor_;
};

}   // namespace

// Only returns the chosen index; making that page current is left to the caller.
int runTemplatePagesDialog(HWND owner, PrintTemplate* tmpl)
{
    PrintTemplatePageDlg dialog(owner, tmpl);
    dialog.doModal();
    return dialog.chosen;
}
