// Choosing one of the loaded game systems: for its preferences (Utilities > Game System
// Preferences) and, with no sheet window active, for its selection rules.
#pragma once
#include <windows.h>

#include <string>
#include <vector>

struct GameSystem;

// The game systems that name a help file, in the order of the program-wide list: names
// and help-file names side by side.
struct GameSystemHelpList {
    std::vector<std::string> names;
    std::vector<std::string> helpFiles;
};

// Fills the list from the loaded game systems that name a help file; with
// supplementsOnly, only those that have a core system.
void fillGameSystemHelpList(GameSystemHelpList& list, bool supplementsOnly);
// The help file the list gives for the game system's name (case-insensitive); without
// one, the name with every blank removed and ".hlp" added.
std::string gameSystemHelpFile(const GameSystemHelpList& list, const char* name);

// The record of the chooser's templates.
struct ChooseGameSystemData {
    bool preferencesOnly = false;   // list only game systems that define preferences
    GameSystem* chosen = nullptr;   // out: the chosen game system, null when cancelled
};

// Dialog procedure of "GameSystemPreferences" (preferencesOnly set) and
// "SelectRulesSystem" (every loaded game system); the LPARAM of WM_INITDIALOG is a
// ChooseGameSystemData. When exactly one game system is listed it is chosen at once and
// the dialog ends with OK unseen. OK stores the selected game system (none selected:
// null) and ends with OK; a double click is OK.
INT_PTR CALLBACK chooseGameSystemDlgProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam);

// The preferences of a game system the user chooses from those that define any,
// shown for no sheet with the game system's help file.
void editChosenGameSystemPreferences(HWND owner);
// Closes the select-item window, then lets the user choose a game system and edit its
// selection rules (no sheet's rule set). Whether rules changed.
bool editChosenGameSystemRules(HWND owner);

// Help > Game System Contents (every game system with a help file) and Supplement
// Contents (supplementsOnly): one help file is shown at once, among several the user
// chooses; without any, the supplements command says none are installed and the other
// offers the .hlp and .help files of the source directory.
void showGameSystemContents(HWND owner, bool supplementsOnly);
// Help > Game System Tutorial: as the contents, for the keyword "Tutorial".
void showGameSystemTutorial(HWND owner);

// Dialog procedure of "GameSystemContents" and "GameSystemTutorial" when no game system
// has a help file: lists the source directory's .hlp and .help files; OK copies the
// selected name into the LPARAM's buffer of 260 characters.
INT_PTR CALLBACK gameSystemHelpDlgProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam);
