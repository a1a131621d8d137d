/*
 * Lets the user pick one category from a list box whose rows carry Category pointers as data. OK
 * and a double click share accept, which stores the pointer before closing; choose then demands
 * both IDOK and a stored pointer, so any other way out counts as no choice.
 */
#include "windows/selectitem/selectcategorydialog.h"

#include "resources/resource.h"
#include "services/messages.h"

namespace {
constexpr int kSelectCategoryHelp = 116;
}

SelectCategoryDlg::SelectCategoryDlg(HWND parent, GameSystem* gameSystem)
    : BaseDialog("SelectCategory", parent, kSelectCategoryHelp), gameSystem_(gameSystem)
{
}

SelectCategoryDlg::~SelectCategoryDlg() = default;

int SelectCategoryDlg::choose(Category** chosen)
{
    chosen_ = nullptr;
    if (doModal() != IDOK || !chosen_)
        return 0;
    if (chosen)
        *chosen = chosen_;
    return 1;
}

INT_PTR SelectCategoryDlg::onInitDialog()
{
    if (!gameSystem_ || !gameSystem_->categories) {
        showMessage("No lists defined in data sheet.");
        endDialog(IDCANCEL);
        return 1;
    }
    HWND list = getItem(IDC_SELCAT_LIST);
    for (Category* category = gameSystem_->categories; category; category = category->next) {
        // Empty categories get no row, so a chosen category has at least one item;
        // selectItemForList relies on this when it reads the first item.
        if (!category->items)
            continue;
        int row = (int)SendMessageA(list, LB_ADDSTRING, 0, (LPARAM)category->name);
        // The data goes to the row the list box returned, which in a sorted list need not be the
        // last.
        if (row >= 0)
            SendMessageA(list, LB_SETITEMDATA, row, (LPARAM)category);
    }
    SendMessageA(list, LB_SETCURSEL, 0, 0);
    SetFocus(list);
    return 0;
}

void SelectCategoryDlg::accept()
{
    HWND list = getItem(IDC_SELCAT_LIST);
    int row = (int)SendMessageA(list, LB_GETCURSEL, 0, 0);
    // Without a selected row OK does nothing and the dialog stays open.
    if (row < 0)
        return;
    chosen_ = reinterpret_cast<Category*>(SendMessageA(list, LB_GETITEMDATA, row, 0));
    endDialog(IDOK);
}

INT_PTR SelectCategoryDlg::onCommand(int id, WPARAM wParam, LPARAM lParam)
{
    if (id == IDOK || (id == IDC_SELCAT_LIST && HIWORD(wParam) == LBN_DBLCLK)) {
        accept();
        return 1;
    }
    if (id == IDCANCEL) {
        endDialog(0);
        return 1;
    }
    return BaseDialog::onCommand(id, wParam, lParam);
}
