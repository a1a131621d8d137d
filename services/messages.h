// Every message, warning, error and question put before the user goes through these
// functions and the dialog template "ShowMessageDlg". The flags word has the values of
// the Win32 MessageBox flags (buttons, icon, default button); the result is the id of
// the button pressed (IDOK, IDCANCEL, IDYES, IDNO), or -1 while messages are suppressed
// or when the dialog cannot be created.
//
// Formats are printf formats written in the code: text from outside (file contents,
// names) is always passed as an argument, never as the format.
#pragma once
#include <windows.h>
#include <string>

#define RW_PRINTF(fmt, args) __attribute__((format(printf, fmt, args)))

// What one message dialog shows; lives on the caller's stack for the dialog's lifetime.
struct MessageDlgRequest {
    UINT flags;          // message flags
    const char* text;    // the finished text, shown literally ("&" included)
    const char* title;   // caption; may be empty
    DWORD helpContext;   // WinHelp context of the Help button; 0 = no Help button
};

// While non-zero every message function shows nothing and returns -1 (set while a
// list row is drawn).
extern int messagesSuppressed;

// Formats into at most 255 characters; OK with the information icon, empty title,
// owned by the active window.
int showMessage(const char* format, ...) RW_PRINTF(1, 2);
// Formats the string-table text `id` into at most 255 characters; titled "Warning",
// "Error" or "Message" by the icon of `flags`.
int showMessageId(UINT flags, UINT id, ...);
int showMessageIdHelp(UINT flags, DWORD helpContext, UINT id, ...);
// Formats into a text of any length; the given owner (may be null) and title.
int showMessageBox(HWND owner, const char* title, UINT flags, const char* format, ...) RW_PRINTF(4, 5);
int showMessageBoxHelp(HWND owner, const char* title, UINT flags, DWORD helpContext, const char* format, ...)
    RW_PRINTF(5, 6);
// Show an already finished text.
int runMessageDlg(HWND owner, const char* text, const char* title, UINT flags);
int runMessageDlgHelp(HWND owner, const char* text, const char* title, UINT flags, DWORD helpContext);
INT_PTR CALLBACK showMessageDlgProc(HWND dlg, UINT msg, WPARAM wParam, LPARAM lParam);

// The program-wide reports.
int showOutOfMemory();                                     // "Insufficient memory."
int showInternalError(const char* sourceFile, int line);   // internal inconsistency

// The hourglass cursor on or off, when the preference "ShowHourGlass" is on; returns the
// cursor set before, or null when nothing happened.
HCURSOR showBusyCursor(int on);

// The platform's text for a system error code; the number of characters stored, 0 on
// failure.
int getSystemErrorText(DWORD code, char* buffer, int size);

// The title showMessageId gives a box with these flags.
const char* messageTitleForFlags(UINT flags);
