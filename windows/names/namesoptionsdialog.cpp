/*
 * Lets the user edit the list of names files and the number of names drawn per rule. Changes stay
 * in the dialog's controls until OK, when save writes them to the settings; Cancel drops them.
 * changed_ decides both whether the file list is written and whether the caller is told to load
 * the files again.
 */
#include "windows/names/namesoptionsdialog.h"

#include <commdlg.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "resources/resource.h"
#include "services/appstate.h"
#include "services/basedialog.h"
#include "services/controls.h"
#include "services/fileservices.h"
#include "services/messages.h"
#include "services/paths.h"
#include "services/resizelayout.h"
#include "services/windowutil.h"
#include "windows/names/namefilesettings.h"

namespace {

constexpr int kOptionsHelp = 267;
constexpr int kSelectFileHelp = 268;

class NamesOptionsDlg : public BaseDialog {
public:
    explicit NamesOptionsDlg(HWND owner) : BaseDialog("NamesOptions", owner, kOptionsHelp) {}
    INT_PTR onInitDialog() override;
    INT_PTR onCommand(int id, WPARAM wParam, LPARAM lParam) override;

private:
    void addFile();
    void save();

    std::unique_ptr<ListBoxControl> files_;
    bool changed_ = false;
};

INT_PTR NamesOptionsDlg::onInitDialog()
{
    static const DWORD layout[] = {
        IDC_NAMESOPT_FILES | LayoutStretchWidth | LayoutStretchHeight,
        0,
    };
    setLayout(layout);
    files_ = std::make_unique<ListBoxControl>(window(), IDC_NAMESOPT_FILES);
    for (const std::string& file : readNameFileSettings())
        files_->add(file.c_str());
    setItemText(IDC_NAMESOPT_COUNT, std::to_string(readRandomNameCount()));
    centerOverFrame(window());
    return 1;
}

void NamesOptionsDlg::addFile()
{
    // Pairs of label and pattern, each ended by a zero. The literal's own terminator supplies the
    // second zero that ends the whole list.
    static const char kFilter[] =
        "Name Finder Files\0*.names;*.nam\0Text Name Files\0*.names\0"
        "Binary Name Files\0*.nam\0All Files\0*.*\0";
    char path[MAX_PATH] = "";
    char title[MAX_PATH] = "";
    OPENFILENAMEA ofn = {};
    ofn.lStructSize = sizeof ofn;
    ofn.hwndOwner = window();
    ofn.lpstrFilter = kFilter;
    ofn.nFilterIndex = 1;
    ofn.lpstrFile = path;
    ofn.nMaxFile = sizeof path;
    ofn.lpstrFileTitle = title;
    ofn.nMaxFileTitle = sizeof title;
    ofn.lpstrInitialDir = sourceDirectory.c_str();
    ofn.lpstrTitle = "Select Name File";
    ofn.Flags = OFN_SHOWHELP | OFN_NOCHANGEDIR | OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST;
    appState.currentHelpContext = kSelectFileHelp;
    DWORD error = 0;
    BOOL chosen = showOpenFileDialog(&ofn, &error);
    // Ending without a file is silent unless an error code was set.
    if (!chosen) {
        if (error)
            showMessage("Can't get file name (error %ld)", (long)error);
        return;
    }
    // A file already listed is not added twice, and changed_ stays as it was.
    if (files_->findExact(path) >= 0)
        return;
    // The new file goes below the current one, or to the top when none is current: with item 2
    // current it becomes item 3. The finder loads files in this order.
    int current = files_->currentIndex();
    files_->insert(current < 0 ? 0 : current + 1, path);
    changed_ = true;
}

void NamesOptionsDlg::save()
{
    if (changed_) {
        std::vector<std::string> files;
        std::string text;
        for (int i = 0; i < files_->count(); i++)
            if (files_->textAt(i, text) >= 0)
                files.push_back(text);
        writeNameFileSettings(files);
    }
    // The count is written on each OK, changed or not. atol reads leading digits only, so "12x"
    // gives 12 and an empty field 0.
    std::string count;
    getItemText(IDC_NAMESOPT_COUNT, count);
    writeRandomNameCount((int)atol(count.c_str()));
}

INT_PTR NamesOptionsDlg::onCommand(int id, WPARAM wParam, LPARAM lParam)
{
    switch (id) {
    case IDC_NAMESOPT_ADD: addFile(); return 1;
    case IDC_NAMESOPT_REMOVE:
        if (files_->currentIndex() >= 0) {
            files_->deleteCurrent();
            changed_ = true;
        }
        return 1;
    case IDC_NAMESOPT_REMOVE_ALL:
        files_->resetContent();
        changed_ = true;
        return 1;
    case IDOK:
        save();
        // A changed count alone gives 0, since it needs no new load.
        endDialog(changed_ ? 1 : 0);
        return 1;
    case IDCANCEL: endDialog(0); return 1;
    }
    return BaseDialog::onCommand(id, wParam, lParam);
}

}   // namespace

bool runNamesOptionsDialog(HWND owner)
{
    NamesOptionsDlg dialog(owner);
    return dialog.doModal() == 1;
}
