/*
 * Edits just the name of the item in itemEditContext, which must be filled before the dialog
 * object is built. Opening exchanges the record with a copy, OK stores the typed name and commits,
 * and Cancel rolls back.
 */
#include <string>

#include "items/itemvalue.h"
#include "resources/resource.h"
#include "services/basedialog.h"
#include "services/messages.h"
#include "windows/itemdialogs/itemeditdialog.h"

namespace {

constexpr int kNameOnlyHelp = 172;
constexpr int kMaxNameLength = 5000;
constexpr int kTabStop = 16;

class EditNameOnlyDlg : public BaseDialog {
public:
    EditNameOnlyDlg(HWND owner, const std::string& templateName)
        : BaseDialog(templateName.c_str(), owner, kNameOnlyHelp), item_(itemEditContext.item)
    {
    }

    INT_PTR onInitDialog() override
    {
        // Without a copy there is nothing to roll back, so the dialog ends as if cancelled, with
        // the item unchanged.
        if (!copy_.begin(item_)) {
            endDialog(IDCANCEL);
            return 1;
        }
        const char* name = item_->name ? item_->name : "";
        SetWindowTextA(window(), name);
        HWND edit = getItem(IDC_ITEMDLG_NAME);
        SendMessageA(edit, EM_LIMITTEXT, kMaxNameLength, 0);
        int tab = kTabStop;
        SendMessageA(edit, EM_SETTABSTOPS, 1, (LPARAM)&tab);
        setItemText(IDC_ITEMDLG_NAME, name);
        updateItemTotals(item_);
        static const DWORD stretching[] = {IDC_ITEMDLG_NAME | LayoutStretchWidth | LayoutStretchHeight, 0};
        setLayout(stretching);
        if (itemEditContext.centre)
            centerWindow();
        SetFocus(edit);
        SendMessageA(edit, EM_SETSEL, 0, 0);
        // Zero tells the dialog manager to leave the focus where it was just set.
        return 0;
    }

    INT_PTR onCommand(int id, WPARAM wParam, LPARAM lParam) override
    {
        if (id == IDOK) {
            std::string name;
            // When the name cannot be stored the dialog stays open and the copy is still held, so
            // Cancel remains possible.
            if (!takeItemNameField(*this, item_, name))
                return 1;
            item_->flags1 &= ~(ITEM_LEVEL_FOUND | ITEM_SETTING_VALUE);
            // Compared before commit, which frees the old name. A missing name counts as empty, so
            // leaving an unnamed item blank is no change.
            itemEditContext.changed = std::string(copy_.saved()->name ? copy_.saved()->name : "") != name;
            copy_.commit();
            endDialog(IDOK);
            return 1;
        }
        if (id == IDCANCEL) {
            copy_.rollback();
            endDialog(IDCANCEL);
            return 1;
        }
        return BaseDialog::onCommand(id, wParam, lParam);
    }

private:
    Item* item_;
    ItemEditCopy copy_;
};

}   // namespace

INT_PTR runEditNameOnlyDialog(HWND owner, const std::string& templateName, int)
{
    EditNameOnlyDlg dialog(owner, templateName);
    return dialog.doModal();
}
