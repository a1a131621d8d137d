// The install run: from the main dialog's Next to the offers after a successful
// installation. The run copies the selected files disk by disk, then registers the
// application, makes its shortcuts, installs its fonts and records what it did.
#pragma once
#include <windows.h>

#include <string>

// Next of the main dialog, after the licence: checks the selection and destination,
// runs the installation and, on success, offers what comes after it and ends the
// program; after a failure the user may try again.
void startInstall(HWND mainDialog);

// The run into the install directory. False when it did not complete: `cancelled` is
// then true when the user chose to stop (no error), false after a failure.
bool installAll(bool& cancelled);

// Copies the selected files, disk by disk, through the progress dialog. True only when
// every file was installed.
bool copyFiles();

// Makes sure the disk is the one in the drive, asking for it until its description
// carries its title. False when the user cancelled.
bool checkDisk(HWND owner, int disk);

// Whether the document may be opened after the installation: an existing file inside
// the install directory.
bool isDocumentInInstallDirectory(const std::string& path);
