// The frame's DDE server: the shell (the file-type commands the installer registers) and
// other programs ask the running program to open, print, filter-copy or close documents
// and to exit, through execute transactions of service "Runewright", topic "System".
// The frame answers the raw DDE messages itself; there are no advise, request or poke
// transactions.
//
// An execute text is a list of items with nothing between them:
//     [FileOpen("C:\My Sheets\a.chr")][FilePrint]
// item: "[" name [ "(" argument { [","] argument } ")" ] "]", with white space allowed
// around the name and the arguments; an argument is a double-quoted text (no escapes) or
// a bare word up to ",", blank or ")"; at most 10 arguments.
#pragma once
#include <windows.h>

// WM_DDE_INITIATE: answers (WM_DDE_ACK sent with new atoms of "Runewright" and "System")
// only when both names match without regard to case; an empty name is never answered.
LRESULT ddeInitiate(HWND frame, UINT message, HWND client, LPARAM lParam);
// WM_DDE_EXECUTE: runs the command text and posts WM_DDE_ACK with the handle: fAck when
// the whole text ran, 0 when it did not; fBusy, running nothing, while a script runs, a
// modal dialog or message box is up or a converter is waited for.
LRESULT ddeOnExecute(HWND frame, UINT message, HWND client, HGLOBAL command);
// WM_DDE_TERMINATE: posts WM_DDE_TERMINATE back.
LRESULT ddeTerminate(HWND frame, UINT message, HWND client, LPARAM lParam);

// Runs the items of the text in order; 1 when all ran, 0 at the first syntax error or
// failed command (those before it have run).
int ddeExecute(HWND frame, const char* text);
// Parses an optional argument list at `at` into `buffer` (each argument NUL-terminated,
// `args` pointing at them, at most `capacity`). The position after the list (or `at`
// unchanged when there is none), or null on a syntax error.
const char* parseDdeArgs(const char* at, int* count, char** args, int capacity, char* buffer, int bufferSize);
// FileOpen: the path's folder becomes the current directory while the file is opened by
// its kind (restored afterwards); a path of 260 characters or more is refused (0).
int ddeFileOpen(HWND frame, const char* path);

// Whether execute requests are answered busy now.
bool ddeServerBusy(HWND frame);

// The frame window's class procedure: the DDE messages go to the handlers above, every
// other message to frameWndProc.
LRESULT CALLBACK ddeFrameWndProc(HWND frame, UINT msg, WPARAM wParam, LPARAM lParam);
