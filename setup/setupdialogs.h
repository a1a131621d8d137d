// The installer's dialogs: the modeless main dialog and progress dialog, and the modal
// dialogs the run asks through. Their templates are setup.exe's resources.
#pragma once
#include <windows.h>

#include <string>

// Places the window in the middle of the screen.
void centerWindow(HWND window);

// Runs a modal dialog of the running program's resources; EndDialog's value, or -1
// when it cannot be made.
INT_PTR runSetupDialog(HWND owner, const char* templateName, DLGPROC proc, LPARAM param = 0);

// The folder picker: the chosen folder, or empty when the user cancelled. Starts at
// `start` when that is a folder.
std::string browseForFolder(HWND owner, const char* title, const std::string& start);

// The main dialog (template 101), modeless and without owner: the destination, the
// required space, Select Files, Browse, and Next, which shows the licence page when the
// release has one and then runs the installation. Cancel and closing post the quit
// message.
HWND createMainDialog(int showCommand);
// The main dialog's template names the class "SETUP": the system dialog class with the
// program's icon. Registered once before the dialog is made.
void registerSetupClass();
INT_PTR CALLBACK setupDlgProc(HWND dlg, UINT msg, WPARAM wParam, LPARAM lParam);
// The default instructions of the main dialog for the release.
std::string defaultInstructions(const std::string& appName, const std::string& displayVersion);

// Sets every group's total and the required space from the selected groups, each file
// counted in whole clusters of the destination drive.
void computeRequiredSpace();

// Select Files (107): choosing the groups to install. True after OK; Cancel gives the
// earlier selection back.
bool selectFilesDialog(HWND owner);

// The progress dialog (104), modeless and owned by the main dialog; its Stop button
// asks the copy to stop.
HWND createProgressDialog(HWND owner);
// Adds the bytes to what the run copied and redraws the bar of the progress dialog
// (nothing is drawn when `dialog` is no progress dialog).
void drawProgress(HWND dialog, double bytes);

// Insert Disk (106) for the disk index: true after OK, which takes the directory the
// user gave as the setup directory.
bool insertDiskDialog(HWND owner, int disk);
// Install More (118): true when the user named another release's setup.exe, which
// becomes the chain command.
bool installMoreDialog(HWND owner);
// Create Shortcuts (119): true after OK, with the chosen places stored.
bool shortcutsDialog(HWND owner);
// Delete Files? (121): IDYES for Delete, IDNO for Keep, IDCANCEL.
int deleteFilesDialog(HWND owner);
// The licence page: true when the user agreed and pressed Next.
bool licenseDialog(HWND owner);
// The longest paragraph the licence page wraps, in characters; a longer one is shown
// unwrapped.
constexpr size_t kLicenseWrapLimit = 8192;
// Puts the licence text into the page's rich-edit control: RTF when it starts with
// "{\rtf", plain text otherwise, wrapped to the control's width when no paragraph is
// longer than kLicenseWrapLimit, else unwrapped.
void showLicenseText(HWND edit, const std::string& text);
// The whole content of a file, or false when it cannot be read.
bool readWholeFile(const std::string& path, std::string& content);
// Whether RTF text is one whole group: its braces, other than escaped ones, balance and
// the group opened first closes last, with nothing but blanks after it.
bool isWholeRtfGroup(const std::string& text);
// The licence file whole, or false when it cannot be read or is RTF that is not one
// whole group (the rich-edit control's reader can be crashed by unclosed groups).
bool readLicenseFile(const std::string& path, std::string& content);
