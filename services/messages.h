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

// Bounds the messages of one file read, so that a damaged file cannot raise a box per bad
// token. While a scope lives, the first readMessageLimit messages show as usual; the
// next one is replaced by "More errors followed; the rest of the file was not read."
// and every later one shows nothing (result -1). From then on readMessagesExhausted
// is true, and the token layer fails the read. A nested read (a data sheet that loads
// the data sheets it lists) counts for itself; the outer read's count comes back after.
constexpr int readMessageLimit = 5;
class ReadMessageScope {
public:
    ReadMessageScope();
    ~ReadMessageScope();
    ReadMessageScope(const ReadMessageScope&) = delete;
    ReadMessageScope& operator=(const ReadMessageScope&) = delete;

private:
    int savedDepth_;
    int savedCount_;
    bool savedStopped_;
};
// True once the read in progress has given its last message. (The token readers ask
// for every word, hence the inline flag.)
extern bool readMessagesStopped;
inline bool readMessagesExhausted() { return readMessagesStopped; }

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
