/*
 * Fills an owner-drawn list box with the items that pass the filter and returns the one the user
 * picks. On opening, the inherited walk hands matching items to a visitor that adds the rows, each
 * carrying its Item pointer as data; OK, drawing and type-ahead all work from those rows.
 * Selection changes by mouse and by typing go through the same command handler, which keeps the OK
 * button in step.
 */
#include "windows/selectitem/itemsearchdialog.h"

#include "items/itemlistbox.h"
#include "model/item.h"
#include "model/sheet.h"
#include "resources/resource.h"
#include "services/controls.h"
#include "services/messages.h"
#include "windows/lists/listformat.h"

namespace {

constexpr int kItemSearchHelp = 272;

}   // namespace

bool ListBoxItemVisitor::visit(Item* item)
{
    // An owner-drawn list box without LBS_HASSTRINGS keeps this pointer itself instead of copying
    // text, so the item has to outlive its row.
    LRESULT row = SendMessageA(listBox_, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item));
    if (row == LB_ERR || row == LB_ERRSPACE) {
        showMessage("Couldn't add item %s", item->name ? item->name : "");
        return false;
    }
    SendMessageA(listBox_, LB_SETITEMDATA, row, reinterpret_cast<LPARAM>(item));
    return true;
}

ItemSearchDlg::ItemSearchDlg(HWND owner, Sheet* sheet, SheetList* list, const char* title, const char* filter)
    : BaseDialog("ItemSearch", owner, kItemSearchHelp), ItemSearch(sheet, filter), sheet_(sheet), list_(list),
      title_(title ? title : "")
{
}

ItemSearchDlg::~ItemSearchDlg() = default;

INT_PTR ItemSearchDlg::choose(Item** item)
{
    // Cleared on every run, so an earlier choice cannot be reported again. The caller's pointer is
    // left untouched unless the result is IDOK.
    chosen_ = nullptr;
    INT_PTR result = doModal();
    if (result == IDOK && item)
        *item = chosen_;
    return result;
}

INT_PTR ItemSearchDlg::onInitDialog()
{
    SetWindowTextA(window(), title_.c_str());
    // Each entry packs a control id and its resize flags into one DWORD; the 0 ends the table.
    static const DWORD controls[] = {IDC_ITEMSEARCH_LIST | LayoutStretchWidth | LayoutStretchHeight,
                                     IDOK | LayoutMoveRight, IDCANCEL | LayoutMoveRight,
                                     IDC_HELP_BUTTON | LayoutMoveRight, 0};
    setLayout(controls);
    centerWindow();
    listBox_ = getItem(IDC_ITEMSEARCH_LIST);
    if (list_ && sheet_) {
        ListBoxItemVisitor rows(listBox_);
        visitMatches(sheet_->symbols, rows, list_->items);
    }
    setListCurrent(listBox_, 0);
    updateOk();
    SetFocus(listBox_);
    return 0;
}

// With no current row the index is negative and OK is disabled, as in an empty result.
void ItemSearchDlg::updateOk() { EnableWindow(getItem(IDOK), getListCurrent(listBox_) >= 0); }

INT_PTR ItemSearchDlg::onCharToItem(WPARAM wParam, LPARAM lParam)
{
    if ((HWND)lParam != listBox_)
        return BaseDialog::onCharToItem(wParam, lParam);
    typeAheadSearch(listBox_, (char)LOWORD(wParam), typeAhead_, sizeof typeAhead_);
    // A list box sends no LBN_SELCHANGE when code moves its selection, so the notification is made
    // up here to update OK.
    onCommand(IDC_ITEMSEARCH_LIST, MAKEWPARAM(IDC_ITEMSEARCH_LIST, LBN_SELCHANGE), (LPARAM)listBox_);
    // For WM_CHARTOITEM, -2 tells the list box that the key was handled completely and it should
    // not select anything itself.
    return -2;
}

INT_PTR ItemSearchDlg::onCommand(int id, WPARAM wParam, LPARAM lParam)
{
    if (id == IDOK) {
        Item* item = rowItem(listBox_, getListCurrent(listBox_));
        if (item) {
            chosen_ = item;
            endDialog(IDOK);
        }
        return 1;
    }
    if (id == IDC_ITEMSEARCH_LIST) {
        switch (HIWORD(wParam)) {
        case LBN_SELCHANGE: updateOk(); break;
        case LBN_DBLCLK:
            // The typed prefix is dropped here and when the list gains the focus, so the next key
            // starts a new search.
            typeAhead_[0] = 0;
            onCommand(IDOK, MAKEWPARAM(IDOK, BN_CLICKED), 0);
            break;
        case LBN_SETFOCUS: typeAhead_[0] = 0; break;
        default: break;
        }
        return 1;
    }
    return BaseDialog::onCommand(id, wParam, lParam);
}

void ItemSearchDlg::onDrawItem(const DRAWITEMSTRUCT* item)
{
    if (item->CtlID != IDC_ITEMSEARCH_LIST) {
        BaseDialog::onDrawItem(item);
        return;
    }
    drawListItem(item, sheet_ ? sheet_->gameSystem : nullptr, true, false, 0);
}
