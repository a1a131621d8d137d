/*
 * Edits a sublist item: its name, flags and options and, when ITEM_SETLISTCOST is set, a cost the
 * user types. Changes go straight to the live item and its totals while copy_ holds what is needed
 * to go back. A change of the inherit box sends IDC_ITEMDLG_APPLY_ENTRY to the dialog's own
 * window, and that command shows the new figures. OK ends in finish, which commits the copy;
 * cancelling rolls it back and computes the item again.
 */
#include <string>

#include "items/itemcost.h"
#include "items/itemvalue.h"
#include "items/numtext.h"
#include "items/optionadjust.h"
#include "items/optionstep.h"
#include "items/valuecheck.h"
#include "lang/exprapi.h"
#include "lang/valuetext.h"
#include "resources/resource.h"
#include "services/basedialog.h"
#include "services/messages.h"
#include "services/numformat.h"
#include "windows/itemdialogs/itemeditdialog.h"
#include "windows/itemdialogs/optionlist.h"
#include "windows/lists/listwindow.h"
#include "windows/sheets/spin.h"

namespace {

constexpr int kSublistHelp = 114;
constexpr int kMaxSublistName = 256;

class SublistEditDlg : public OptionItemDialog {
public:
    SublistEditDlg(HWND owner, const std::string& templateName) : OptionItemDialog(templateName, owner, kSublistHelp) {}

    INT_PTR onInitDialog() override
    {
        scope_.enter(window(), sheet_, item_);
        // Must come before anything can change the item, since cancel goes back to this copy; when
        // it fails, the dialog ends at once.
        if (!copy_.begin(item_)) {
            endDialog(IDCANCEL);
            return 1;
        }
        // Decides whether the cost gets spin buttons and the first focus, and whether finish
        // applies it.
        costDialog_ = (item_->flags1 & ITEM_SETLISTCOST) != 0;
        SendMessageA(getItem(IDC_ITEMDLG_NAME), EM_LIMITTEXT, kMaxSublistName, 0);
        setItemText(IDC_ITEMDLG_NAME, item_->name ? item_->name : "");
        showCost(true);
        optionList_ = getItem(IDC_ITEMDLG_OPTION_LIST);
        new ItemDialogMessages(window(), optionList_, &changed_, nullptr);
        if (optionList_) {
            createOptionListControl(optionList_, 0, kOptionStepMessage);
            fillOptionList(optionList_, item_, item_->options);
            updateOptionListButtons(optionList_);
        }
        setChecked(IDC_ITEMDLG_EXCLUDE, (item_->flags1 & ITEM_EXCLUDED) ? BST_CHECKED : BST_UNCHECKED);
        setChecked(IDC_ITEMDLG_INHERIT, (item_->flags1 & ITEM_INHERITOPTS) ? BST_CHECKED : BST_UNCHECKED);
        setChecked(IDC_ITEMDLG_OPEN_LIST, (item_->flags1 & ITEM_OPEN) ? BST_CHECKED : BST_UNCHECKED);
        if (costDialog_) {
            HWND points = getItem(IDC_ITEMDLG_POINTS);
            createSpinButtons(window(), IDC_ITEMDLG_SPIN_UP, IDC_ITEMDLG_SPIN_DOWN, points, false, 0);
            new SpinEdit(points);
            SetFocus(points);
            // Selects the whole cost, so that typing replaces it.
            SendMessageA(points, EM_SETSEL, 0, -1);
        }
        static const DWORD stretching[] = {IDC_ITEMDLG_OPTION_LIST | LayoutStretchWidth | LayoutStretchHeight,
                                           IDC_ITEMDLG_OPTION_GROUP | LayoutStretchWidth | LayoutStretchHeight,
                                           IDC_ITEMDLG_NAME | LayoutStretchWidth, 0};
        setLayout(stretching);
        if (itemEditContext.centre)
            centerWindow();
        // Zero tells Windows that the focus was set here; 1 lets it focus its default control.
        return costDialog_ ? 0 : 1;
    }

    INT_PTR onCommand(int id, WPARAM wParam, LPARAM lParam) override
    {
        switch (id) {
        case IDC_ITEMDLG_SPIN_UP:
        case IDC_ITEMDLG_SPIN_DOWN: stepCost(id == IDC_ITEMDLG_SPIN_UP ? 1 : -1); return 1;
        // Differs from Apply only in this first call, then falls through to it.
        case IDC_ITEMDLG_TRYIT: forgetAcceptedMessages(); [[fallthrough]];
        case IDC_ITEMDLG_APPLY: applyCost(); return 1;
        case IDC_ITEMDLG_INHERIT: inheritClicked(); return 1;
        case IDC_ITEMDLG_APPLY_ENTRY: showCost(); return 1;
        case IDC_ITEMDLG_OPEN_LIST:
            // The sublist can be toggled only when the item has a list box and a row in it.
            if (item_->listBox && item_->row >= 0)
                toggleSublist(item_->listBox, item_->row, item_, nullptr, nullptr);
            return 1;
        default: return OptionItemDialog::onCommand(id, wParam, lParam);
        }
    }

private:
    // The cost (a set list cost only at opening: afterwards it is what the user types)
    // and the total.
    void showCost(bool opening = false)
    {
        if (opening || !(item_->flags1 & ITEM_SETLISTCOST))
            setItemText(IDC_ITEMDLG_POINTS, numberText(item_->cost));
        setItemText(IDC_ITEMDLG_TOTAL, numberText(item_->totalCost));
    }

    // The text is evaluated as an expression, then taken as an integer: "2+3" counts as 5, and an
    // empty text as 0. With Shift held the step is 5 instead of 1, and stepItemLevel decides which
    // cost results.
    void stepCost(int direction)
    {
        std::string text;
        getItemText(IDC_ITEMDLG_POINTS, text);
        if (text.empty())
            text = "0";
        ExprValue value{};
        if (parseItemExp(sheet_ ? sheet_->symbols : nullptr, item_, nullptr, text.c_str(), &value) < 0) {
            showMessage("Illegal value: %s", text.c_str());
            return;
        }
        int step = direction * (GetKeyState(VK_SHIFT) < 0 ? 5 : 1);
        int cost = stepItemLevel(sheet_, item_, valueToInt(value), step);
        setItemText(IDC_ITEMDLG_POINTS, std::to_string(cost));
        SendMessageA(getItem(IDC_ITEMDLG_POINTS), EM_SETSEL, 0, -1);
        applyCost();
    }

    bool applyCost()
    {
        changed_ = 1;
        char buffer[kNumberTextSize];
        return setItemCostFromText(window(), sheet_, list_, item_, buffer, sizeof buffer) != 0;
    }

    // The flag is changed first so that the recomputation sees the new setting. The item's own
    // modifiers and total come before updateItemTotals, and the children are computed again only
    // when inheriting is switched off.
    void inheritClicked()
    {
        bool on = isChecked(IDC_ITEMDLG_INHERIT) == BST_CHECKED;
        item_->flags1 = on ? item_->flags1 | ITEM_INHERITOPTS : item_->flags1 & ~ITEM_INHERITOPTS;
        changed_ = 1;
        computeItemModifiers(item_);
        if (!on)
            recomputeSublistChildren(item_);
        computeItemTotalCost(item_);
        updateItemTotals(item_);
        SendMessageA(window(), WM_COMMAND, MAKEWPARAM(IDC_ITEMDLG_APPLY_ENTRY, 0), 0);
    }

    bool finish() override
    {
        // Cost and name can both be refused, so the copy is committed after them; until then
        // cancel can still restore the item.
        if (costDialog_ && !applyCost())
            return false;
        std::string name;
        if (!takeItemNameField(*this, item_, name))
            return false;
        copy_.commit();
        // Handed over only on OK, so cancelling leaves the caller's value as it was.
        itemEditContext.changed = changed_;
        return true;
    }

    void cancel() override
    {
        // The edited adjustments must be taken off (0) while the edited options still exist; after
        // the rollback the restored ones are put on (1).
        applyOptionAdjustments(item_, 0, &item_->levelResult, item_->totalCost, 1);
        copy_.rollback();
        applyOptionAdjustments(item_, 1, &item_->levelResult, item_->totalCost, 1);
        computeItemModifiers(item_);
        // The children are computed again when they do not inherit or the list cost is set, before
        // the total that follows.
        if (!(item_->flags1 & ITEM_INHERITOPTS) || (item_->flags1 & ITEM_SETLISTCOST))
            recomputeSublistChildren(item_);
        computeItemTotalCost(item_);
        updateItemTotals(item_);
        redrawListItem(item_);
    }

    bool costDialog_ = false;
};

}   // namespace

// The unnamed third parameter has no effect on this dialog.
INT_PTR runSublistEditDialog(HWND owner, const std::string& templateName, int)
{
    SublistEditDlg dialog(owner, templateName);
    return dialog.doModal();
}
