/*
 * Shows the notes text it is given in a modal dialog, with the caret at the start.
 */
#include "windows/names/namesnotesdialog.h"

#include "resources/resource.h"
#include "services/basedialog.h"
#include "services/resizelayout.h"

namespace {

class NamesNotesDlg : public BaseDialog {
public:
    NamesNotesDlg(HWND owner, const std::string& notes) : BaseDialog("NamesNotesDlg", owner, 0), notes_(notes) {}
    INT_PTR onInitDialog() override
    {
        static const DWORD layout[] = {
            IDC_NAMESNOTES_TEXT | LayoutStretchWidth | LayoutStretchHeight,
            IDOK | LayoutCenter | LayoutMoveDown,
            0,
        };
        setLayout(layout);
        setItemText(IDC_NAMESNOTES_TEXT, notes_);
        HWND edit = getItem(IDC_NAMESNOTES_TEXT);
        SendMessageA(edit, EM_SETSEL, 0, 0);
        SetFocus(edit);
        // The focus has been set by hand; a nonzero result would let the dialog manager move it
        // elsewhere.
        return 0;
    }

private:
    // Refers to the caller's string, which outlives the modal run.
    const std::string& notes_;
};

}   // namespace

void runNamesNotesDialog(HWND owner, const std::string& notes)
{
    NamesNotesDlg dialog(owner, notes);
    dialog.doModal();
}
