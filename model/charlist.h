// Lists of character sheet files that batch operations (filtering and printing a batch,
// updating sheets with a script) work on, filled by choosing files or character list
// files; and character sheets read into a Sheet without a window.
//
// A character list file (*.clist, or a group file *.group) is plain text with one path
// per line, of any length; lines beginning with "?" are ignored, blanks
// around a path are trimmed, and a relative path is taken relative to the current
// directory.
#pragma once
#include <windows.h>

#include <string>

#include "services/stringclasses.h"

struct Sheet;

class CharacterList {
public:
    CharacterList() = default;
    ~CharacterList();
    CharacterList(const CharacterList&) = delete;
    CharacterList& operator=(const CharacterList&) = delete;

    // Clears the list and fills the list box from now on; the common game system
    // becomes empty.
    void attachListBox(HWND listBox);
    // Adds the path just after the selected entry (at the top when none is selected) and
    // selects it in a single-selection box. With `open` the sheet is read and its
    // associated files are added too, else the file's header gives its game system. The
    // new entry's index; -2 when the path is listed already; -1 without a list box or
    // when the sheet (or one of its associated files) cannot be read. Shows nothing
    // itself except what reading a sheet shows.
    int addFile(const char* path, int open);
    // Adds every file the list file names, reporting a list file that cannot be opened,
    // a file that cannot be added (which ends the reading) and, once, missing files.
    void readListFile(HWND owner, const char* listPath, int open);
    // Lets the user choose files or list files and adds them; `helpContext` (0 keeps the
    // current one) is the help shown by the dialog's Help button.
    void SelectFiles(HWND owner, const char* title, DWORD helpContext, int open);
    void removeAt(int index);
    void removeCurrent();
    // Removes every entry and lets go of the list box.
    void clear();
    // Entries; -1 without a list box.
    int count() const;
    // The selected entry; -1 without a list box or selection.
    int currentIndex() const;
    // The entry's full path; null when there is none.
    const char* pathAt(int index) const;
    // The game system of the first file added to the empty list; empty once files of
    // two game systems were added.
    const std::string& commonGameSystem() const { return commonGameSystem_; }
    // Takes the name as the common game system, as if the files listed so far were of it.
    void setCommonGameSystem(const char* name);

private:
    void noteGameSystem(const char* name);

    HWND listBox_ = nullptr;
    StringSet paths_;
    std::string commonGameSystem_;
    bool haveGameSystem_ = false;
    bool mixed_ = false;
};

// Reads the character sheet file into a new Sheet without a window (loading the data
// sheets it lists); null after a reported failure ("Cannot open file %s", a read error,
// or a file without dialogs, string 32). The caller frees the sheet with freeSheet.
Sheet* openSheetFile(HWND owner, const char* path);
// Enables or disables every child window of the window except `except`.
void enableChildWindows(HWND window, BOOL enable, HWND except);
