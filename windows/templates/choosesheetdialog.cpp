/*
 * Shows the given sheets in a list box by file name and hands back the one picked. Each row
 * carries its Sheet pointer as item data, so the choice never depends on matching names.
 */
#include "windows/templates/choosesheetdialog.h"

#include <string>

#include "model/sheet.h"
#include "resources/resource.h"
#include "services/basedialog.h"
#include "services/paths.h"

namespace {

class ChooseCharsheetDlg : public BaseDialog {
public:
    ChooseCharsheetDlg(HWND owner, const char* title, int help, const std::vector<Sheet*>& sheets)
        : BaseDialog("ChooseCharsheetFile", owner, help), title_(title), sheets_(sheets)
    {
    }

    Sheet* chosen = nullptr;

    INT_PTR onInitDialog() override
    {
        SetWindowTextA(window(), title_.c_str());
        HWND list = getItem(IDC_CHOOSESHEET_LIST);
        for (Sheet* sheet : sheets_) {
            // The returned index is where the row landed, which in a sorted list box need not be
            // the loop's order; the pointer has to go to that row.
            LRESULT at = SendMessageA(list, LB_ADDSTRING, 0, (LPARAM)findFileName(sheet->path));
            SendMessageA(list, LB_SETITEMDATA, (WPARAM)at, (LPARAM)sheet);
        }
        SendMessageA(list, LB_SETCURSEL, 0, 0);
        return 1;
    }

    INT_PTR onCommand(int id, WPARAM wParam, LPARAM lParam) override
    {
        if (id == IDOK || (id == IDC_CHOOSESHEET_LIST && HIWORD(wParam) == LBN_DBLCLK)) {
            HWND list = getItem(IDC_CHOOSESHEET_LIST);
            LRESULT at = SendMessageA(list, LB_GETCURSEL, 0, 0);
            // With no row selected, as in an empty list, the dialog stays open.
            if (at == LB_ERR)
                return 1;
            chosen = reinterpret_cast<Sheet*>(SendMessageA(list, LB_GETITEMDATA, (WPARAM)at, 0));
            endDialog(IDOK);
            return 1;
        }
        return BaseDialog::onCommand(id, wParam, lParam);
    }

private:
    std::string title_;
    // Held by reference, so the caller's vector must outlive the dialog; doModal returns before
    // runChooseSheetDialog does.
    const std::vector<Sheet*>& sheets_;
};

}   // namespace

Sheet* runChooseSheetDialog(HWND owner, const char* title, int helpContext, const std::vector<Sheet*>& sheets)
{
    ChooseCharsheetDlg dialog(owner, title, helpContext, sheets);
    return dialog.doModal() == IDOK ? dialog.chosen : nullptr;
}
