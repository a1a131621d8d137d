/*
 * The page keeps two views of the options in step: the item's linked chain and a list box whose
 * row n shows the nth option and carries its pointer as item data. setActive rebuilds the rows
 * from the chain, and each command then changes both. New and edited options pass through record_,
 * which the dialogs fill and which is turned into an option only after OK. Everything acts
 * directly on the item the page was given.
 */
#include "windows/editors/itemoptionspage.h"

#include <cstring>
#include <vector>

#include "items/optionstep.h"
#include "items/optionvalue.h"
#include "model/itemcopy.h"
#include "resources/resource.h"
#include "windows/itemdialogs/newoptiondialog.h"
#include "windows/itemdialogs/optioneditdialog.h"
#include "windows/itemdialogs/optionlist.h"
#include "windows/itemdialogs/selectoptiondialog.h"

namespace {

constexpr int kItemOptionsHelp = 106;
constexpr int kLineSize = 512;

HWND optionList(HWND window) { return GetDlgItem(window, IDC_ITEMDLG_OPTION_LIST); }

// The result is the option in the chain itself, not a copy, so it must not be used once that
// option is freed. A row that does not exist gives null.
OptionLeaf* optionAt(HWND list, int row)
{
    LRESULT data = SendMessageA(list, LB_GETITEMDATA, row, 0);
    return data == LB_ERR ? nullptr : reinterpret_cast<OptionLeaf*>(data);
}

// Puts the option's line at the row (replacing the row when `replace`); false when the
// line cannot be made.
bool showLine(HWND list, OptionLeaf* option, int row, bool replace)
{
    // The line is made before the old row is deleted, so a failure leaves the list box as it was.
    char line[kLineSize];
    if (!formatModifierLine(option, line, sizeof line))
        return false;
    if (replace)
        SendMessageA(list, LB_DELETESTRING, row, 0);
    int at = (int)SendMessageA(list, LB_INSERTSTRING, row, (LPARAM)line);
    SendMessageA(list, LB_SETITEMDATA, at, (LPARAM)option);
    return true;
}

}   // namespace

ItemOptionsPage::ItemOptionsPage(Item* item)
    : PropertyPage("Options", "EditOptionsDlg", kItemOptionsHelp, 0), item(item)
{
}

INT_PTR ItemOptionsPage::initDialog(HWND)
{
    optionEditTarget.item = item;
    return TRUE;
}

INT_PTR ItemOptionsPage::killActive(HWND window) { return leavePage(window, false); }

INT_PTR ItemOptionsPage::setActive(HWND window)
{
    modified = 0;
    HWND list = optionList(window);
    SendMessageA(list, LB_RESETCONTENT, 0, 0);
    int row = 0;
    for (OptionLeaf* o = item->options; o; o = o->next, ++row)
        if (!showLine(list, o, row, false)) {
            EndDialog(GetParent(window), -1);
            return TRUE;
        }
    // With no options there is no row 0, and the call selects nothing.
    SendMessageA(list, LB_SETCURSEL, 0, 0);
    updateButtons(window);
    return TRUE;
}

void ItemOptionsPage::updateButtons(HWND window)
{
    bool any = item->options != nullptr;
    for (int id : {IDC_ITEMOPT_DELETE, IDC_ITEMOPT_CUT, IDC_ITEMOPT_COPY, IDC_ITEMOPT_EDIT})
        EnableWindow(GetDlgItem(window, id), any);
}

// Takes over the option. With A, B and C shown and B (row 1) selected, row is 2: link moves on
// twice, to B's next, and the new option lands between B and C in both chain and list. Because
// link points at a pointer, inserting at the head needs no special case.
void ItemOptionsPage::insertOption(HWND window, OptionLeaf* option)
{
    HWND list = optionList(window);
    int selected = (int)SendMessageA(list, LB_GETCURSEL, 0, 0);
    int row = selected < 0 ? 0 : selected + 1;
    OptionLeaf** link = &item->options;
    for (int i = 0; i < row && *link; ++i)
        link = &(*link)->next;
    // This overwrites any next the option came with, so one call inserts exactly one option.
    option->next = *link;
    *link = option;
    showLine(list, option, row, false);
    SendMessageA(list, LB_SETCURSEL, row, 0);
    modified = 1;
}

void ItemOptionsPage::deleteSelected(HWND window)
{
    HWND list = optionList(window);
    int row = (int)SendMessageA(list, LB_GETCURSEL, 0, 0);
    OptionLeaf* option = row >= 0 ? optionAt(list, row) : nullptr;
    if (!option)
        return;
    for (OptionLeaf** link = &item->options; *link; link = &(*link)->next)
        if (*link == option) {
            *link = option->next;
            break;
        }
    // The option is already out of the chain here. Clearing next also cuts it off from the options
    // that stay, so freeing it cannot lead to them.
    option->next = nullptr;
    freeOptionLeaf(option);
    SendMessageA(list, LB_DELETESTRING, row, 0);
    int count = (int)SendMessageA(list, LB_GETCOUNT, 0, 0);
    // The selection stays at the same row, or moves up when the last row went: deleting row 2 of
    // three leaves two rows and selects row 1.
    if (count > 0)
        SendMessageA(list, LB_SETCURSEL, row < count ? row : count - 1, 0);
    modified = 1;
}

INT_PTR ItemOptionsPage::command(HWND window, UINT, WPARAM wParam, LPARAM)
{
    int id = LOWORD(wParam);
    HWND list = optionList(window);
    int row = (int)SendMessageA(list, LB_GETCURSEL, 0, 0);
    OptionLeaf* selected = row >= 0 ? optionAt(list, row) : nullptr;
    if (id == IDC_ITEMDLG_OPTION_LIST) {
        if (HIWORD(wParam) != LBN_DBLCLK)
            return FALSE;
        // A double click on a row is handled as the Edit button.
        id = IDC_ITEMOPT_EDIT;
    }
    switch (id) {
    case IDC_ITEMOPT_NEW: {
        // Edit uses the same record, so it is emptied first; otherwise a new option would start
        // with the values of the last one edited.
        memset(&record_, 0, sizeof record_);
        record_.kind = kNoFolderKind;
        if (runNewOptionDialog(window, record_, false) != IDOK || runEditAdjDialog(window, record_, true) != IDOK)
            break;
        OptionLeaf* option = newOptionLeaf();
        // If filling fails, the new option is not yet in the chain and has to be freed here.
        if (!option || !optionFromEditRecord(&record_, option)) {
            if (option)
                freeOptionLeaf(option);
            break;
        }
        insertOption(window, option);
        break;
    }
    case IDC_ITEMOPT_SELECT: {
        OptionDef* chosen = nullptr;
        if (chooseOptionDefinition(window, &chosen) != 1 || !chosen)
            break;
        // The item gets its own copy, and the chosen definition is left as it is.
        if (OptionLeaf* copy = copyOptionDef(&chosen->leaf))
            insertOption(window, copy);
        break;
    }
    case IDC_ITEMOPT_PASTE:
        // Each insert selects its new row and the next one goes below it, so the clipboard's order
        // is kept: with A selected, pasting X and Y gives A, X, Y. When a copy fails, the options
        // already inserted stay.
        for (const OptionLeaf* held = getOptionClipboard(); held; held = held->next) {
            OptionLeaf* copy = copyOptionDef(held);
            if (!copy)
                break;
            insertOption(window, copy);
        }
        break;
    case IDC_ITEMOPT_COPY:
    case IDC_ITEMOPT_CUT: {
        std::vector<const OptionLeaf*> options;
        // Copy with Shift held takes the whole chain. Cut ignores Shift and takes the selected
        // option alone.
        if (id == IDC_ITEMOPT_COPY && GetKeyState(VK_SHIFT) < 0) {
            for (const OptionLeaf* o = item->options; o; o = o->next)
                options.push_back(o);
        } else if (selected) {
            options.push_back(selected);
        }
        // Cut deletes only after the clipboard call has succeeded, so a failure does not lose the
        // option.
        if (!options.empty() && setOptionClipboard(options.data(), (int)options.size()) && id == IDC_ITEMOPT_CUT)
            deleteSelected(window);
        break;
    }
    case IDC_ITEMOPT_DELETE: deleteSelected(window); break;
    case IDC_ITEMOPT_EDIT: {
        if (!selected)
            break;
        optionToEditRecord(selected, &record_);
        if (runEditAdjDialog(window, record_, true) != IDOK)
            break;
        // The edit is built in a separate option, so a failure leaves the selected one untouched.
        // It lives on the stack, which is why only its fields are freed and not the option itself.
        OptionLeaf fresh{};
        fresh.dataSheetId = selected->dataSheetId;
        if (!optionFromEditRecord(&record_, &fresh)) {
            freeOptionLeafFields(&fresh);
            break;
        }
        // The option is overwritten in place, so the link from its predecessor stays valid. The
        // next pointer must be carried over before the assignment or the rest of the chain is
        // lost, and the old fields freed before it or they leak. Afterwards the fields belong to
        // the selected option, so fresh is not freed.
        fresh.next = selected->next;
        freeOptionLeafFields(selected);
        *selected = fresh;
        showLine(list, selected, row, true);
        // Replacing the row deleted the old one and its selection, so it is selected again.
        SendMessageA(list, LB_SETCURSEL, row, 0);
        modified = 1;
        break;
    }
    default: return FALSE;
    }
    updateButtons(window);
    return TRUE;
}
