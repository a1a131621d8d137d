/*
 * Lets the user pick one item from a named list of the sheet being edited, optionally narrowed by
 * a category pattern. choose finds the list and runs the dialog, onInitDialog fills the rows
 * through addItems, and onCommand keeps the chosen row's item for choose to hand back. The rows
 * and the result hold pointers to the sheet's own items, not copies.
 */
#include "windows/itemdialogs/getlistitemdialog.h"

#include <cstdio>
#include <vector>

#include "items/catpattern.h"
#include "model/item.h"
#include "model/sheet.h"
#include "resources/resource.h"
#include "services/messages.h"
#include "windows/itemdialogs/itemeditdialog.h"
#include "windows/printing/sheetlookup.h"

GetListItemDlg::GetListItemDlg(HWND owner, const char* listName, const char* categoryPattern)
    : BaseDialog("GetListItem", owner, 0), listName_(listName ? listName : ""),
      pattern_(categoryPattern ? categoryPattern : "")
{
}

GetListItemDlg::~GetListItemDlg() = default;

INT_PTR GetListItemDlg::choose(Item** item)
{
    // The list is looked up on each call and must be set before doModal, as onInitDialog fills the
    // rows from it.
    list_ = findSheetList(itemEditContext.sheet, listName_.c_str());
    if (!list_) {
        showMessageBox(parent(), "Cannot Get Item", MB_OK | MB_ICONEXCLAMATION,
                       "There is no list named '%s'. Item cannot be obtained.", listName_.c_str());
        return IDCANCEL;
    }
    chosen_ = nullptr;
    INT_PTR result = doModal();
    // The caller's pointer is written only on OK, and the caller may pass null.
    if (result == IDOK && item)
        *item = chosen_;
    return result;
}

bool GetListItemDlg::addItems(Item* first)
{
    for (Item* item = first; item; item = item->next) {
        // A sublist is not offered itself; its children are added in its place, at any depth.
        if (item->kind == ITEM_SUBLIST) {
            if (!addItems(item->firstChild))
                return false;
            continue;
        }
        // An empty pattern lets every item through.
        if (!pattern_.empty() && !itemMatchesCategories(item, pattern_.c_str()))
            continue;
        if (rows_->addWithData(item->name ? item->name : "", reinterpret_cast<LPARAM>(item)) < 0) {
            showMessage("Couldn't add item %s", item->name ? item->name : "");
            return false;
        }
    }
    return true;
}

INT_PTR GetListItemDlg::onInitDialog()
{
    // Adding selects nothing, so OK stays disabled until the user picks a row.
    rows_ = std::make_unique<ListBoxControl>(window(), IDC_GETLISTITEM_LIST, ListBoxControl::kNoSelectOnAdd);
    if (list_)
        addItems(list_->items);
    char format[64] = "";
    GetWindowTextA(window(), format, sizeof format);
    // The dialog's caption serves as the format, so it may hold one %s for the list name and no
    // other conversion; the buffer has room for both texts.
    std::vector<char> caption(sizeof format + listName_.size());
    snprintf(caption.data(), caption.size(), format, listName_.c_str());
    SetWindowTextA(window(), caption.data());
    centerWindow();
    updateOk();
    return 1;
}

void GetListItemDlg::updateOk() { EnableWindow(getItem(IDOK), rows_ && rows_->currentIndex() >= 0); }

INT_PTR GetListItemDlg::onCommand(int id, WPARAM wParam, LPARAM lParam)
{
    switch (id) {
    case IDOK:
        if (rows_ && rows_->currentIndex() >= 0) {
            // The item is read while the list box still exists, before the dialog ends.
            chosen_ = reinterpret_cast<Item*>(rows_->currentData());
            endDialog(IDOK);
        }
        return 1;
    case IDC_GETLISTITEM_LIST:
        if (HIWORD(wParam) == LBN_SELCHANGE)
            updateOk();
        else if (HIWORD(wParam) == LBN_DBLCLK)
            SendMessageA(window(), WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), (LPARAM)getItem(IDOK));
        return 1;
    default: return BaseDialog::onCommand(id, wParam, lParam);
    }
}
