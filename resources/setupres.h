// Resource ids of setup.exe, shared by setup.rc and the installer's code.
#pragma once

// String table: the file name, the two captions and the messages shown through
// showStringMessage.
#define IDS_SETUP_INF_NAME 1            // "SETUP.INF"
#define IDS_SETUP_CAPTION_ERROR 3       // "Error"
#define IDS_SETUP_CAPTION_NOTE 4        // "Note"
#define IDS_SETUP_NO_MEMORY 6           // "Not enough memory to continue."
#define IDS_SETUP_NOT_DIRECTORY 7       // "%s is not a directory"
#define IDS_SETUP_CHDIR_FAILED 8        // "Cannot change directory to %s."
#define IDS_SETUP_REINSTALL 9           // already installed in this directory: reinstall?
#define IDS_SETUP_MKDIR_FAILED 10       // "Cannot create directory %s."
#define IDS_SETUP_DATA_MISSING 11       // "Data missing from SETUP.INF file. ..."
#define IDS_SETUP_COMPLETE 12           // "The installation of %s is complete. ..."
#define IDS_SETUP_TRY_AGAIN 13          // "Errors occurred during installation of %s. ..."
#define IDS_SETUP_NO_GROUP 14           // "Unable to create program group in Program Manager."
#define IDS_SETUP_OPEN_FAILED 16        // "Cannot open file %s."
#define IDS_SETUP_CREATE_FAILED 17      // "Cannot create file %s."
#define IDS_SETUP_COPY_FAILED 18        // "An error occurred copying file %s. ..."
#define IDS_SETUP_BAD_DESTINATION 19    // "%s is not a valid drive/directory designation."
#define IDS_SETUP_BAD_DRIVE 20          // "%c: is not a valid drive."
#define IDS_SETUP_LOW_SPACE 21          // "There are only %s bytes of free space on drive %c. ..."
#define IDS_SETUP_ENTER_DIRECTORY 23    // "You must enter a drive and directory name ..."
#define IDS_SETUP_NO_DISK_TITLE 24      // "The title information in the SETUP.INF for disk %d is missing."
#define IDS_SETUP_BAD_FILE_LINE 25      // "There is missing or bad information ... for installing file %s."
#define IDS_SETUP_BAD_DISK_NUMBER 26    // "There is a bad disk number in the SETUP.INF file for file %s."
#define IDS_SETUP_STOP_INSTALL 27       // "The installation is not complete, ... stop the installation now? "
#define IDS_SETUP_NO_DISK_NUMBER 28     // "File %s in SETUP.INF is missing the disk number ..."
#define IDS_SETUP_WRONG_DISK 29         // "This is the wrong disk. ..."
#define IDS_SETUP_NO_MAIN_FILE 30       // "The main file, %s, was not found in the list of files to install."
#define IDS_SETUP_SAME_DESTINATION 31   // "Two files on the installation disks, '%s' and '%s', ..."
#define IDS_SETUP_NOTHING_SELECTED 33   // "You have selected no files for installation. ..."
#define IDS_SETUP_NO_APPLICATION 34     // "You have not selected the application for installation. ..."
#define IDS_SETUP_REGISTRY_ERROR 39     // "An error occurred while registering this application with Windows."
#define IDS_SETUP_UNKNOWN_KEYWORD 42    // "Unknown keyword in file name expansion: '%s'"
#define IDS_SETUP_NO_HISTORY 43         // "Unable to open installation history file (%s). ..."
#define IDS_SETUP_RELEASE_NOTES 46      // "Would you like to read the release notes?"
#define IDS_SETUP_NO_SETUP_HERE 47      // "No SETUP application can be found in the specified directory."
#define IDS_SETUP_NEXT_DISK 48          // "If you're installing from floppy, ..."
#define IDS_SETUP_OVERWRITE_NEWER 49    // an older application version over a newer one
#define IDS_SETUP_DATA_NEWER 50         // data newer than the installed application handles
#define IDS_SETUP_APP_MISSING 52        // "The required application has not been installed in this directory. ..."
#define IDS_SETUP_FILE_NEWER 53         // "The currently installed version of %s%s (%s) is newer ..."
#define IDS_SETUP_APPEND_FAILED 54      // "Unable to append to file: %s"
#define IDS_SETUP_PATH_TOO_LONG 55      // "The path %s is too long: ..."

// The program's icon.
#define IDI_SETUP 102

// Dialog templates (the licence page is named "LicenseDlg").
#define IDD_SETUP_MAIN 101
#define IDD_SETUP_PROGRESS 104
#define IDD_SETUP_INSERT_DISK 106
#define IDD_SETUP_SELECT_FILES 107
#define IDD_SETUP_INSTALL_MORE 118
#define IDD_SETUP_SHORTCUTS 119
#define IDD_SETUP_DELETE_FILES 121

// Controls of the installer's dialogs.
#define IDC_SETUP_DIRECTORY 1000        // main: the destination
#define IDC_SETUP_INSTRUCTIONS 1001     // main: what the program will do
#define IDC_SETUP_FILE_NAME 1002        // progress: the file being copied
#define IDC_SETUP_COUNTER 1003          // progress: "file %d of %d"
#define IDC_SETUP_REQUIRED 1004         // main: the space the selection needs
#define IDC_SETUP_DESCRIPTION 1005      // main: the release's description
#define IDC_SETUP_DISK_DIRECTORY 1007   // insert disk: where the disk is
#define IDC_SETUP_DISK_PROMPT 1008      // insert disk: which disk
#define IDC_SETUP_BAR 1009              // progress: the frame of the bar
#define IDC_SETUP_GROUPS 1010           // select files: the groups
#define IDC_SETUP_REQUIRED_SPACE 1011   // select files
#define IDC_SETUP_FREE_SPACE 1012       // select files
#define IDC_SETUP_SELECT_ALL 1013
#define IDC_SETUP_SELECT_FILES 1014   // main: opens Select Files
#define IDC_SETUP_FILES_OK 1015
#define IDC_SETUP_SELECT_NONE 1016
#define IDC_SETUP_BROWSE 1019            // main: the folder picker
#define IDC_SETUP_CHAIN_DIRECTORY 1025   // install more: where the next setup is
#define IDC_SETUP_CHAIN_TEXT 1026
#define IDC_SETUP_CHAIN_BROWSE 1027
#define IDC_SETUP_DESKTOP 1030   // shortcuts: the three places
#define IDC_SETUP_START_MENU 1031
#define IDC_SETUP_PROGRAMS 1032
#define IDC_SETUP_DELETE_TEXT 1038    // delete files: the prompt and the list
#define IDC_SETUP_LICENSE_TEXT 1043   // licence: replaced by a rich-edit control
#define IDC_SETUP_LICENSE_AGREE 1044
