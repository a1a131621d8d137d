// The Load Data Sheet dialog: loads and unloads data sheets by hand and edits the list of
// data sheets loaded at every start ("Data Sheets" of the settings), with a game-system
// filter remembered as the main section's "NewFileGameSystem".
#pragma once
#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "services/basedialog.h"

class LoadDataSheetDlg : public BaseDialog {
public:
    explicit LoadDataSheetDlg(HWND owner);
    ~LoadDataSheetDlg() override;

    // Reads the filter and the always-loaded list from the settings, offers "(All)" and
    // the game systems that name no core system, and fills the lists.
    INT_PTR onInitDialog() override;
    // The buttons, the lists' selection changes and double clicks, and the filter. Close
    // (also Escape and the close box) writes the always-loaded list and the filter to
    // the settings and ends the dialog with IDCANCEL.
    INT_PTR onCommand(int id, WPARAM wParam, LPARAM lParam) override;

private:
    // Files of the filter's game system(s) not loaded on the left, loaded data sheets
    // of the filter's game system(s) in the middle, each loaded file's cache entry moved
    // over with it.
    void refillLists();
    // Enables the buttons whose list has entries and shows the selected files'
    // descriptions.
    void updateButtons();
    // Loads the selected file of the left list; moves what is now loaded to the middle.
    void loadSelected();
    // Unloads the selected data sheet of the middle list and moves it back; with
    // `reload` loads it again.
    void unloadSelected(bool reload);
    // Adds the selected file of the list to the always-loaded list unless it is there.
    void addAlways(HWND list);
    void removeAlways();
    void saveSettings();
    // Whether the game system's loaded data sheets are shown under the filter.
    bool passesFilter(const char* gameSystemName) const;
    // Adds the name with a copy of the relative path to the always-loaded list; false
    // after "Insufficient memory.".
    bool addStoredPath(const char* relativePath);

    HWND files_ = nullptr;         // data sheet files not loaded
    HWND loaded_ = nullptr;        // loaded data sheets
    HWND always_ = nullptr;        // the always-loaded list
    HWND gameSystems_ = nullptr;   // the filter
    char filterName_[24] = "";     // the chosen game system; empty for all
    // The relative paths the always-loaded entries hold as item data.
    std::vector<std::unique_ptr<std::string>> storedPaths_;
};

// Runs the dialog modally over the frame window; IDCANCEL once closed, -1 when it cannot
// be created.
INT_PTR showLoadDataSheetDlg();
