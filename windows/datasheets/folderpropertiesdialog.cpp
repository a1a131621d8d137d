/*
 * Lets the user set the sort order of one folder and, for a sublist, its pips, working straight on
 * the caller's folder. Opening the dialog fills the controls from the folder, Cancel leaves the
 * folder as it was, and OK writes the controls back through store. The editor is marked modified
 * when a written value differs from the old one.
 */
#include "windows/datasheets/folderpropertiesdialog.h"

#include <cstdlib>
#include <string>

#include "model/mdselements.h"
#include "resources/resource.h"
#include "services/basedialog.h"
#include "windows/datasheets/tabbededitor.h"

namespace {

// A name's position is the number kept in the folder's sort, so "Class" stands for 2. Reordering
// the names would change what existing folders mean, and kSortCount must match their number.
const char* const kSortNames[] = {"Name", "Cost", "Class", "Category", "Constant Cost First"};
const int kSortCount = 5;

// A signed number the whole text is, or none.
bool readSigned(const std::string& text, long& value)
{
    if (text.empty())
        return false;
    char* end = nullptr;
    value = strtol(text.c_str(), &end, 10);
    // strtol stops at the first character it cannot use: "-3" ends at the terminator and passes,
    // "12a" stops at the 'a' and is refused.
    return end && *end == 0;
}

class FolderPropertiesDlg : public BaseDialog {
public:
    FolderPropertiesDlg(HWND parent, TabbedEditor& editor, MdsFolder& folder)
        : BaseDialog("FolderProperties", parent, HELP_FOLDER_PROPERTIES), editor_(editor), folder_(folder)
    {
    }

    INT_PTR onInitDialog() override
    {
        HWND combo = getItem(IDC_FOLDERPROPS_SORT);
        for (int value = 0; value < kSortCount; value++) {
            int at = (int)SendMessageA(combo, CB_ADDSTRING, 0, (LPARAM)kSortNames[value]);
            // The sort value travels as item data, so reading it back does not depend on where the
            // combo box placed the name.
            SendMessageA(combo, CB_SETITEMDATA, (WPARAM)at, (LPARAM)value);
        }
        for (int i = 0; i < kSortCount; i++)
            if ((int)SendMessageA(combo, CB_GETITEMDATA, (WPARAM)i, 0) == folder_.sort)
                SendMessageA(combo, CB_SETCURSEL, (WPARAM)i, 0);
        if (folder_.kind == kMdsSublist) {
            setItemText(IDC_FOLDERPROPS_PIPS, std::to_string(folder_.rand));
        } else {
            EnableWindow(getItem(IDC_FOLDERPROPS_PIPS), FALSE);
            EnableWindow(getItem(IDC_FOLDERPROPS_PIPS_LABEL), FALSE);
        }
        return 1;
    }

    INT_PTR onCommand(int id, WPARAM wParam, LPARAM lParam) override
    {
        if (id == IDOK) {
            store();
            return endDialog(IDOK);
        }
        if (id == IDCANCEL)
            return endDialog(IDCANCEL);
        return BaseDialog::onCommand(id, wParam, lParam);
    }

private:
    void store()
    {
        bool changed = false;
        HWND combo = getItem(IDC_FOLDERPROPS_SORT);
        LRESULT selected = SendMessageA(combo, CB_GETCURSEL, 0, 0);
        // With nothing selected, as when the folder's sort matches no entry, the stored order
        // stays untouched.
        if (selected != CB_ERR) {
            short sort = (short)SendMessageA(combo, CB_GETITEMDATA, (WPARAM)selected, 0);
            changed = sort != folder_.sort;
            folder_.sort = sort;
        }
        if (folder_.kind == kMdsSublist) {
            std::string text;
            getItemText(IDC_FOLDERPROPS_PIPS, text);
            long pips = 0;
            // Text that is empty or not a whole number counts as 0 pips.
            if (!readSigned(text, pips))
                pips = 0;
            changed = changed || (short)pips != folder_.rand;
            folder_.rand = (short)pips;
        }
        // Otherwise the new values would be lost when the window closes unasked.
        if (changed)
            setModified(editor_, true);
    }

    TabbedEditor& editor_;
    MdsFolder& folder_;
};

}   // namespace

INT_PTR runFolderPropertiesDialog(HWND parent, TabbedEditor& editor, MdsFolder& folder)
{
    FolderPropertiesDlg dialog(parent, editor, folder);
    return dialog.doModal();
}
