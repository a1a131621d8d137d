/*
 * Lets the user edit a private copy of a sheet's associated file names in a list box, then hands
 * the copy to the sheet on acceptance. Two records run side by side, the map and the list rows,
 * and each edit has to update both. Rows carry a mark, set when the row is made, that later
 * decides the colour of the text. Edits raise a changed flag, and acceptance touches the sheet
 * only when it is up. Opening a file successfully also accepts, so pending edits are kept.
 */
#include "windows/sheets/associatedfilesdialog.h"

#include <new>
#include <vector>

#include "model/sheetfilechooser.h"
#include "model/sheetpaths.h"
#include "resources/resource.h"
#include "services/appstate.h"
#include "services/messages.h"
#include "services/settings.h"
#include "windows/frame/openfile.h"
#include "windows/frame/shortenpath.h"

namespace {

constexpr int kAssociatedFilesHelp = 202;

// The name is resolved against the sheet before the disk is asked, so a relative name does not
// depend on the current directory. A folder of that name counts as missing.
bool fileExistsFor(const Sheet* sheet, const std::string& name)
{
    std::string path;
    resolveSheetPath(sheet, name, path);
    DWORD attributes = GetFileAttributesA(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

std::string rowText(HWND list, int row)
{
    LRESULT length = SendMessageA(list, LB_GETTEXTLEN, (WPARAM)row, 0);
    if (length == LB_ERR)
        return std::string();
    // LB_GETTEXT also writes a terminating null, hence the extra character: "abc" needs 4, and the
    // resize below cuts the string back to 3.
    std::string text((size_t)length + 1, '\0');
    length = SendMessageA(list, LB_GETTEXT, (WPARAM)row, (LPARAM)&text[0]);
    text.resize(length == LB_ERR ? 0 : (size_t)length);
    return text;
}

}   // namespace

AssociatedFilesDlg::AssociatedFilesDlg(HWND owner, Sheet* sheet, const AssocFileMap& files)
    : BaseDialog("ASSOCIATEDFILES", owner, kAssociatedFilesHelp), sheet_(sheet), files_(files)
{
}

INT_PTR AssociatedFilesDlg::onInitDialog()
{
    centerWindow();
    list_ = getItem(IDC_ASSOC_LIST);
    for (const auto& entry : files_)
        addRow(entry.first);
    // In an empty list this selects nothing; currentName then returns false and Change, Remove and
    // Open do nothing.
    SendMessageA(list_, LB_SETCURSEL, 0, 0);
    setChecked(IDC_ASSOC_PRINT, appPreferences.printAssociatedFiles ? BST_CHECKED : BST_UNCHECKED);
    return 1;
}

int AssociatedFilesDlg::addRow(const std::string& name)
{
    LRESULT row = SendMessageA(list_, LB_ADDSTRING, 0, (LPARAM)name.c_str());
    if (row == LB_ERR || row == LB_ERRSPACE)
        return -1;
    // The mark goes to the row the list box reported, which in a sorted list need not be the last.
    SendMessageA(list_, LB_SETITEMDATA, (WPARAM)row, fileExistsFor(sheet_, name) ? 1 : 0);
    return (int)row;
}

bool AssociatedFilesDlg::currentName(int& row, std::string& name) const
{
    LRESULT selected = SendMessageA(list_, LB_GETCURSEL, 0, 0);
    if (selected == LB_ERR)
        return false;
    row = (int)selected;
    name = rowText(list_, row);
    return true;
}

void AssociatedFilesDlg::drawItemText(const DRAWITEMSTRUCT* item)
{
    // An empty list box can ask for row -1 to be drawn; rowText then gives an empty string and
    // nothing is painted.
    std::string name = rowText(item->hwndItem, (int)item->itemID);
    if (name.empty())
        return;
    // The 4 pixels are a margin of 2 on each side: a row 200 wide leaves 196 for the text, which
    // starts 2 from the left.
    std::string shown = shortenPath(item->hDC, item->rcItem.right - item->rcItem.left - 4, name);
    // The stored mark is used instead of asking the disk on each repaint, so a file that appears
    // later stays grey until its row is made anew.
    if (!item->itemData)
        SetTextColor(item->hDC, GetSysColor(COLOR_GRAYTEXT));
    TextOutA(item->hDC, item->rcItem.left + 2, item->rcItem.top + 1, shown.c_str(), (int)shown.size());
}

void AssociatedFilesDlg::addFiles()
{
    std::vector<std::string> names;
    if (!addAssociatedFiles(window(), sheet_, associatedFileHelpContext, names))
        return;
    int last = -1;
    for (const std::string& name : names) {
        if (name.empty() || files_.count(name))
            continue;
        try {
            files_[name] = name;
        } catch (const std::bad_alloc&) {
            showOutOfMemory();
            break;
        }
        int row = addRow(name);
        // Without its row the name could be neither seen nor removed, yet would be saved, so it
        // leaves the map again. Names added before the failure stay.
        if (row < 0) {
            files_.erase(name);
            showOutOfMemory();
            break;
        }
        last = row;
        changed_ = true;
    }
    if (last >= 0)
        SendMessageA(list_, LB_SETCURSEL, (WPARAM)last, 0);
}

void AssociatedFilesDlg::changeFile()
{
    int row;
    std::string old;
    if (!currentName(row, old))
        return;
    std::string name = old;
    // This comparison is exact, so choosing "bob.chr" for "Bob.chr" goes on as a change, while the
    // identical name ends here.
    if (!chooseAssociatedFile(window(), sheet_, associatedFileHelpContext, name) || name.empty() || name == old)
        return;
    // The set ignores case: a new spelling of the same name is a change, not a duplicate.
    if (lstrcmpiA(name.c_str(), old.c_str()) != 0 && files_.count(name)) {
        showMessageBox(window(), "Already Present", MB_OK | MB_ICONEXCLAMATION,
                       "The file '%s' is already present in the list.", name.c_str());
        return;
    }
    try {
        // The old key must go first: when only the case differs, the map would find the existing
        // entry and keep its old spelling.
        files_.erase(old);
        files_[name] = name;
    } catch (const std::bad_alloc&) {
        files_[old] = old;
        showOutOfMemory();
        return;
    }
    SendMessageA(list_, LB_DELETESTRING, (WPARAM)row, 0);
    // Inserting at the old index, unlike LB_ADDSTRING, keeps the row's place even in a sorted
    // list. The new row has no mark of its own, so it is set again.
    LRESULT at = SendMessageA(list_, LB_INSERTSTRING, (WPARAM)row, (LPARAM)name.c_str());
    if (at >= 0) {
        SendMessageA(list_, LB_SETITEMDATA, (WPARAM)at, fileExistsFor(sheet_, name) ? 1 : 0);
        SendMessageA(list_, LB_SETCURSEL, (WPARAM)at, 0);
    }
    changed_ = true;
}

void AssociatedFilesDlg::removeFile()
{
    int row;
    std::string name;
    if (!currentName(row, name))
        return;
    SendMessageA(list_, LB_DELETESTRING, (WPARAM)row, 0);
    files_.erase(name);
    changed_ = true;
    int count = (int)SendMessageA(list_, LB_GETCOUNT, 0, 0);
    // The selection moves to the row that slid into the gap, or to the new last one: removing row
    // 2 of 3 leaves a count of 2 and selects row 1.
    if (count > 0)
        SendMessageA(list_, LB_SETCURSEL, (WPARAM)(row < count ? row : count - 1), 0);
}

void AssociatedFilesDlg::openFile()
{
    int row;
    std::string name;
    if (!currentName(row, name))
        return;
    std::string path;
    resolveSheetPath(sheet_, name, path);
    if (activateOrOpenFile(window(), path.c_str(), nullptr))
        accept();
}

void AssociatedFilesDlg::accept()
{
    if (changed_) {
        // The sheet's set is replaced whole or not at all.
        try {
            // Everything that can run out of memory happens before the swap, which cannot fail. On
            // failure the dialog stays open with the edits intact.
            AssocFileMap copy(files_);
            if (!sheet_->assocFiles)
                sheet_->assocFiles = new AssocFileMap;
            sheet_->assocFiles->swap(copy);
        } catch (const std::bad_alloc&) {
            showOutOfMemory();
            return;
        }
        markSheetModified(sheet_, 1);
    }
    int print = isChecked(IDC_ASSOC_PRINT) == BST_CHECKED ? 1 : 0;
    if (print != appPreferences.printAssociatedFiles) {
        HKEY key = openSettingsKey();
        writeSetting(key, setting::printAssociatedFiles, print);
        closeSettingsKey(key);
        // The value in memory follows the stored one, so the next dialog starts with this choice.
        appPreferences.printAssociatedFiles = print;
    }
    endDialog(IDOK);
}

INT_PTR AssociatedFilesDlg::onCommand(int id, WPARAM wParam, LPARAM lParam)
{
    switch (id) {
    case IDC_ASSOC_LIST:
        if (HIWORD(wParam) == LBN_DBLCLK)
            openFile();
        return 1;
    case IDC_ASSOC_ADD: addFiles(); return 1;
    case IDC_ASSOC_CHANGE: changeFile(); return 1;
    case IDC_ASSOC_REMOVE: removeFile(); return 1;
    case IDC_ASSOC_OPEN: openFile(); return 1;
    case IDOK: accept(); return 1;
    // Cancel has no case here and is left to the base class.
    default: return BaseDialog::onCommand(id, wParam, lParam);
    }
}

INT_PTR editAssociatedFiles(HWND window, Sheet* sheet)
{
    if (!sheet)
        return -1;
    // The dialog takes the set by reference, so one must exist. A set created here stays with the
    // sheet, empty, even after Cancel.
    if (!sheet->assocFiles) {
        sheet->assocFiles = new (std::nothrow) AssocFileMap;
        if (!sheet->assocFiles) {
            showOutOfMemory();
            return -1;
        }
    }
    try {
        AssociatedFilesDlg dialog(window, sheet, *sheet->assocFiles);
        return dialog.doModal();
    } catch (const std::bad_alloc&) {
        showOutOfMemory();
        return -1;
    }
}
