// The Associated Files dialog: edits the set of other sheet files that belong with a
// character sheet (companions, followers, mounts) and whether they print with it.
#pragma once
#include <windows.h>

#include <string>

#include "model/sheet.h"
#include "services/basedialog.h"

class AssociatedFilesDlg : public BaseDialog {
public:
    // Edits a copy of `files`; the sheet gives the folder names are relative to.
    AssociatedFilesDlg(HWND owner, Sheet* sheet, const AssocFileMap& files);

    // Centres the dialog, lists the files (each marked with whether it exists), selects
    // the first and shows the "PrintAssociatedFiles" setting in the check box.
    INT_PTR onInitDialog() override;
    // Add, Change, Remove and Open (also a double click in the list) edit the copy; OK
    // replaces the sheet's set with it when it changed and marks the sheet modified, and
    // stores the check box when it differs from the setting; Cancel changes nothing.
    INT_PTR onCommand(int id, WPARAM wParam, LPARAM lParam) override;
    // A row: its name shortened to the row's width, grey when the file was missing.
    void drawItemText(const DRAWITEMSTRUCT* item) override;

    // The edited copy and whether it differs from the sheet's set.
    const AssocFileMap& files() const { return files_; }
    bool changed() const { return changed_; }

private:
    // Adds a row for the name with its existence mark; the row, or -1.
    int addRow(const std::string& name);
    void addFiles();
    void changeFile();
    void removeFile();
    void openFile();
    void accept();
    // The selected row's name; false when no row is selected.
    bool currentName(int& row, std::string& name) const;

    Sheet* sheet_;
    AssocFileMap files_;
    bool changed_ = false;
    HWND list_ = nullptr;
};

// Runs the dialog over `window` for the sheet, creating the sheet's set first when it has
// none ("Insufficient memory." and -1 when that fails). IDOK or IDCANCEL as it closed,
// -1 when it could not run.
INT_PTR editAssociatedFiles(HWND window, Sheet* sheet);
