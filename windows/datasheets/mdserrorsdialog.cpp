/*
 * Lists the errors of a data sheet in a modal dialog and shows the element behind whichever one is
 * picked. Rows and errors share one numbering, so a row number is enough to find the element. The
 * error vector is only referenced and has to outlive the dialog.
 */
#include "windows/datasheets/mdserrorsdialog.h"

#include "resources/resource.h"
#include "services/basedialog.h"
#include "windows/datasheets/tabbededitor.h"

namespace {

class MdsErrorsDlg : public BaseDialog {
public:
    MdsErrorsDlg(HWND parent, TabbedEditor& editor, const std::vector<MdsError>& errors)
        : BaseDialog("DispMDSErrors", parent, HELP_MDS_ERRORS), editor_(editor), errors_(errors)
    {
    }

    INT_PTR onInitDialog() override
    {
        HWND list = getItem(IDC_MDSERRORS_LIST);
        for (size_t i = 0; i < errors_.size(); i++) {
            // LB_INSERTSTRING keeps the given position even in a sorted list box, which onCommand
            // needs when it uses the row as an index into errors_.
            int at = (int)SendMessageA(list, LB_INSERTSTRING, i, (LPARAM)errors_[i].message.c_str());
            SendMessageA(list, LB_SETITEMDATA, (WPARAM)at, (LPARAM)i);
        }
        if (!errors_.empty()) {
            showElement(editor_, errors_[0].element);
            SendMessageA(list, LB_SETCURSEL, 0, 0);
        }
        ready_ = true;
        return 1;
    }

    INT_PTR onCommand(int id, WPARAM wParam, LPARAM lParam) override
    {
        switch (id) {
        case IDC_MDSERRORS_LIST:
            if (HIWORD(wParam) == LBN_SELCHANGE && ready_) {
                LRESULT row = SendMessageA(getItem(IDC_MDSERRORS_LIST), LB_GETCURSEL, 0, 0);
                // LB_GETCURSEL gives -1 when nothing is selected.
                if (row >= 0 && (size_t)row < errors_.size())
                    showElement(editor_, errors_[(size_t)row].element);
            }
            return 1;
        case IDC_MDSERRORS_SAVE: return endDialog(IDOK);
        case IDOK:
        case IDCANCEL: return endDialog(IDCANCEL);
        default: return BaseDialog::onCommand(id, wParam, lParam);
        }
    }

private:
    TabbedEditor& editor_;
    const std::vector<MdsError>& errors_;
    // Set at the end of onInitDialog; until then selection changes are ignored.
    bool ready_ = false;
};

}   // namespace

INT_PTR runMdsErrorsDialog(HWND owner, TabbedEditor& editor, const std::vector<MdsError>& errors)
{
    MdsErrorsDlg dialog(owner, editor, errors);
    return dialog.doModal();
}
