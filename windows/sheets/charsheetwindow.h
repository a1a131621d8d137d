// The character-sheet window: the MDI child of class MdiCharsheetChild that every open
// character sheet or template has. It is also the window of the sheet's first dialog
// (dialog 0): its client area holds that dialog's controls, and it hands nearly every
// message to the common sheet-dialog handler (windows/sheets/sheetdialogwindow.h). The window owns
// its Sheet: destroying the window frees the sheet and its other windows.
//
// The windows of a sheet (MdiCharsheetChild, KTXDlgClass, the list windows) carry 36
// window extra bytes: bytes 0-29 belong to the platform's dialog manager, the Sheet is
// at byte 30 and the dialog or list index at byte 34.
#pragma once
#include <windows.h>

#include "model/sheet.h"

constexpr int kSheetWindowExtraBytes = 36;
constexpr int kWindowSheetOffset = 30;
constexpr int kWindowIndexOffset = 34;
inline constexpr const char* kCharsheetClassName = "MdiCharsheetChild";

// Stores the sheet pointer at byte 30 (null while the window is torn down).
void setWindowSheet(HWND window, Sheet* sheet);
// The sheet pointer at byte 30: null before creation and once teardown began.
Sheet* getWindowSheet(HWND window);
// Stores the dialog or list index at byte 34.
void setWindowIndex(HWND window, int index);
int getWindowIndex(HWND window);
// The window's sheet and, through the index at byte 34, its dialog (null without a sheet
// or for an index beyond the sheet's dialogs).
Sheet* getWindowDialog(HWND window, SheetDialog** dialog);
// The same for a list window and its list.
Sheet* getWindowList(HWND window, SheetList** list);

// Registers MdiCharsheetChild; false when it cannot be registered.
bool registerCharsheetWindowClass();
LRESULT CALLBACK charsheetWndProc(HWND window, UINT msg, WPARAM wParam, LPARAM lParam);

// Character-sheet windows open now: counted up by createCharsheetWindow, down (not below
// 0) when one is destroyed.
extern int openCharsheetWindowCount;

// Reads the sheet from the open file handle (title and path as given, at most 259
// characters each, else "Names too long") and shows it in a new character-sheet window
// with its main dialog inside; kind FILE_CHARSHEET or FILE_TEMPLATE. The window owns the
// sheet. Null after the reader's or the window's message (no dialog in the file: "There
// are no dialogs in this file; it cannot be opened as a character sheet"); nothing is
// left behind then.
HWND createCharsheetWindow(HANDLE file, const char* title, const char* path, bool untitled, int kind);
// Opens the windows the sheet remembers as open (its other dialogs) and brings the main
// dialog's window to the front.
void openSheetWindows(Sheet* sheet);
// Sends the retitle message to the sheet's open notes, details, list and dialog windows
// (the character-sheet window included); each then sets its caption.
void retitleSheetWindows(Sheet* sheet);

// Whether the character-sheet window may close, asking its dialog windows and the
// user: the steps of WM_CLOSE and WM_QUERYENDSESSION up to the default processing.
// While a script runs it refuses with "A script is already in progress.".
bool charsheetMayClose(HWND window, Sheet* sheet);
