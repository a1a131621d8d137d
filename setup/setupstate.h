// The installer's state: one record per process, read and written by every step of an
// installation (start-up, the setup description, the run, the dialogs).
#pragma once
#include <windows.h>

#include <string>
#include <vector>

#include "setup/inffile.h"
#include "setup/installlog.h"

// Bits of FileEntry::flags and FileGroup::flags.
enum : unsigned {
    kFileSelected = 1,   // chosen for installation
    kFileSaved = 2,      // the selection before the Select Files dialog opened
    kFileSplit = 4,      // the size field held a part number (FileEntry only)
};

// One group line of [Files]: a title the user selects files by.
struct FileGroup {
    std::string title;
    unsigned flags = kFileSelected;
    int number = 0;     // 1, 2, 3 ... in order of appearance
    double total = 0;   // the space its files take in whole clusters
};

// One file line of [Files].
struct FileEntry {
    unsigned flags = kFileSelected;
    int group = -1;            // index into SetupState::groups; -1: no group, always installed
    int disk = 0;              // 0-based disk index
    long size = 0;             // bytes
    long part = 0;             // part number of a split file; 0 for a whole file
    std::string source;        // relative to the setup directory
    std::string destination;   // relative to the install directory, or holding %keywords%
};

struct DiskInfo {
    int index = 0;
    std::string title;   // what the disk's description must carry; empty for a one-disk release
};

// A font of [Fonts]: its name and the full path of its file.
struct FontToInstall {
    std::string name;
    std::string file;
};

struct SetupState {
    std::string setupDirectory;     // where SETUP.INF and the release's files are
    std::string installDirectory;   // the destination
    bool runningFromCopy = false;   // started with -c
    bool multiDisk = false;         // [disks] number is above 1
    std::string setupInfoPath;      // the loaded SETUP.INF
    InfFile info;                   // its sections
    std::string chainCommand;       // the program started when this one ends
    HWND mainDialog = nullptr;      // owner of the run's messages
    bool richEdit2 = false;         // RICHED20.DLL is loaded: the licence shows in a version 2 control

    // The setup description read at start-up.
    std::string description, displayVersion, chainNext, licenseFile;
    std::string appName, groupName, exeName, mainFile, releaseNotes;
    std::string deletePrompt, deleteList;   // [Delete]: the prompt and Files, Files1 ... joined by ','
    int appVersion = 0, dataVersion = 0;
    double spaceRequired = 0;   // [space] required as written; the dialogs compute their own
    std::vector<FileEntry> files;
    std::vector<FileGroup> groups;
    std::vector<DiskInfo> disks;   // at least one

    // The run's copying.
    bool stopRequested = false;   // the Stop button was pressed; the copy asks whether to stop
    double copiedBytes = 0;       // written so far in this run
    double totalBytes = 0;        // what the run copies: the selected files that are not split
    int currentDisk = 0;          // the disk taken to be in the drive
    DWORD clusterSize = 4096;     // allocation unit of the destination drive, once read
    double freeSpace = 0;         // free bytes of the destination drive, once read
    double requiredSpace = 0;     // what the selected files take

    // Where shortcuts go, as chosen in the Create Shortcuts dialog.
    bool programsShortcuts = true, desktopShortcuts = false, startMenuShortcuts = false;

    std::vector<FontToInstall> fonts;   // prepared before the copy

    // The run's record.
    bool mainSelected = false;                     // the program file is among the selected
    bool deleteChoice = false;                     // Delete was chosen in the Delete Files dialog
    std::vector<std::string> createdDirectories;   // newest first
    InstallLog log;
};

extern SetupState setupState;

// Back to the state before start-up; the log is closed.
void resetSetupState();
