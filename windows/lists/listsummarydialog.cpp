/*
 * Shows the summary of one list in a modal dialog, with a combo box for switching to another of
 * the sheet's lists. The constructor notes the list and its sheet, onInitDialog creates the row
 * control and fills the combo box, and both it and onCommand go through showList, which therefore
 * relies on the row control existing.
 */
#include "windows/lists/listsummarydialog.h"

#include <string>
#include <vector>

#include "items/listsummary.h"
#include "resources/resource.h"

namespace {

constexpr int kListSummaryHelp = 158;
// The column of the category names, in dialog units, past the counts.
constexpr int kCountColumnWidth = 16;

}   // namespace

ListSummaryDlg::ListSummaryDlg(SheetList* list, HWND owner)
    : BaseDialog("listSummaryDlg", owner, kListSummaryHelp), list_(list), sheet_(list ? list->sheet : nullptr)
{
}

ListSummaryDlg::~ListSummaryDlg() = default;

void ListSummaryDlg::showList(SheetList* list)
{
    // Without a list the rows, counts and title stay as they are.
    if (!list)
        return;
    ListSummary summary;
    buildListSummary(list, summary);   // short of memory, what was counted is shown
    rows_->clear();
    for (const std::string& text : summaryRowTexts(summary))
        rows_->insert(-1, text.c_str());
    setItemText(IDC_LISTSUMMARY_COUNTS, summaryCountText(summary));
    SetWindowTextA(window(), list->name);
}

INT_PTR ListSummaryDlg::onInitDialog()
{
    rows_ = std::make_unique<ListBoxControl>(window(), IDC_LISTSUMMARY_ROWS, ListBoxControl::kNoSelectOnAdd);
    int tabStop = kCountColumnWidth;
    SendMessageA(rows_->window(), LB_SETTABSTOPS, 1, (LPARAM)&tabStop);
    showList(list_);

    HWND lists = getItem(IDC_LISTSUMMARY_LISTS);
    std::vector<SummaryListChoice> choices = summaryListChoices(sheet_);
    for (const SummaryListChoice& choice : choices) {
        LRESULT at = SendMessageA(lists, CB_ADDSTRING, 0, (LPARAM)choice.name);
        if (at >= 0)
            SendMessageA(lists, CB_SETITEMDATA, (WPARAM)at, (LPARAM)choice.list);
    }
    if (list_) {
        // The position found in `choices` is used as the combo position, which holds only while
        // the combo box keeps the order of adding. CB_SETCURSEL sends no CBN_SELCHANGE, so the
        // list isn't summarised twice.
        int shown = findSummaryListChoice(choices, list_->name);
        if (shown >= 0)
            SendMessageA(lists, CB_SETCURSEL, (WPARAM)shown, 0);
    }
    return 1;
}

INT_PTR ListSummaryDlg::onCommand(int id, WPARAM wParam, LPARAM lParam)
{
    if (id == IDC_LISTSUMMARY_LISTS) {
        if (HIWORD(wParam) == CBN_SELCHANGE) {
            HWND lists = getItem(IDC_LISTSUMMARY_LISTS);
            LRESULT at = SendMessageA(lists, CB_GETCURSEL, 0, 0);
            if (at != CB_ERR) {
                auto* chosen = reinterpret_cast<SheetList*>(SendMessageA(lists, CB_GETITEMDATA, (WPARAM)at, 0));
                // CB_GETITEMDATA reports failure as CB_ERR, which as a pointer isn't null, so it
                // needs its own test.
                if (chosen && chosen != reinterpret_cast<SheetList*>(CB_ERR)) {
                    list_ = chosen;
                    showList(chosen);
                }
            }
        }
        return 1;
    }
    return BaseDialog::onCommand(id, wParam, lParam);
}

INT_PTR showListSummary(HWND owner, SheetList* list)
{
    ListSummaryDlg dialog(list, owner);
    return dialog.doModal();
}
