/*
 * Asks for a line number and shows the element the document finds for it. On a miss it shows the
 * closest element instead and keeps the dialog open with the number selected for retyping.
 */
#include "windows/datasheets/mdsgotolinedialog.h"

#include <climits>

#include "resources/resource.h"
#include "services/basedialog.h"
#include "services/messages.h"
#include "windows/datasheets/tabbededitor.h"

namespace {

class MdsGotoLineDlg : public BaseDialog {
public:
    MdsGotoLineDlg(HWND parent, TabbedEditor& editor)
        : BaseDialog("GOTOLINE", parent, HELP_MDS_GOTO_LINE), editor_(editor)
    {
    }

    INT_PTR onCommand(int id, WPARAM wParam, LPARAM lParam) override
    {
        if (id != IDOK)
            return BaseDialog::onCommand(id, wParam, lParam);
        BOOL read = FALSE;
        UINT typed = GetDlgItemInt(window(), IDC_GOTOLINE_NUMBER, &read, FALSE);
        int line = read && typed <= (UINT)INT_MAX ? (int)typed : 0;
        int nearest = INT_MIN;
        if (MdsElement* element = editor_.document.findLine(line, nearest)) {
            showElement(editor_, element);
            endDialog(IDOK);
            return 1;
        }
        // The second findLine call gets nearest by reference again, so the line for the message is
        // saved first.
        int closest = nearest;
        if (MdsElement* element = editor_.document.findLine(closest, nearest))
            showElement(editor_, element);
        showMessageBox(window(), "Not Found", MB_OK, "Could not find line %d. The closest line found is %d.", line,
                       closest);
        SendDlgItemMessageA(window(), IDC_GOTOLINE_NUMBER, EM_SETSEL, 0, -1);
        SetFocus(getItem(IDC_GOTOLINE_NUMBER));
        return 1;
    }

private:
    TabbedEditor& editor_;
};

}   // namespace

INT_PTR runMdsGotoLineDialog(HWND owner, TabbedEditor& editor)
{
    MdsGotoLineDlg dialog(owner, editor);
    return dialog.doModal();
}
