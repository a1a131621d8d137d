// Resource ids of Runewright.exe, shared by runewright.rc and the code.
#pragma once

// String table: program-wide texts.
#define IDS_EXPRESSION_ERROR 15   // "Expression error: %s (%s)"
#define IDS_INTERNAL_ERROR 28     // internal inconsistency report
#define IDS_NO_MEMORY 33          // "Insufficient memory."
#define IDS_CLASS_NAME 48         // frame window class and main settings section
#define IDS_REGEX_ERROR 260       // "Regular expression error: %s"
#define IDS_VERSION 512           // release number shown in the about box

// ShowMessageDlg controls.
#define IDC_MESSAGE_TEXT 100
#define IDC_MESSAGE_ICON 101
#define IDC_HELP_BUTTON 99
