// The Preferences dialog: the program-wide preferences read at start-up, edited in one
// modal dialog; OK applies them at once and stores them.
#pragma once
#include <windows.h>
#include <commdlg.h>

#include "services/appmessages.h"

// Runs the dialog over the owner; IDOK, IDCANCEL, or -1 when it cannot be created.
INT_PTR editPreferences(HWND owner);
INT_PTR CALLBACK preferencesDlgProc(HWND dlg, UINT msg, WPARAM wParam, LPARAM lParam);

// The system colour dialog started at the colour, its custom colours the colour and
// fifteen whites. Returns 1 and stores the choice when the user chose one, else 0.
int pickColor(HWND owner, COLORREF* color);
// An open-file dialog for a program ("Application" *.exe, "All Files" *.*) started at
// the path; returns 1 and replaces the path (capacity characters) when one was chosen.
int chooseEditorFile(HWND owner, const char* title, char* path, int capacity);

// The colour dialog is a modal system window outside runModalDialog, so tests set this
// hook to answer it: called in place of ChooseColor with the prepared structure.
// Production code leaves it null.
using ColorDialogHook = BOOL (*)(CHOOSECOLORA* choice);
extern ColorDialogHook colorDialogHook;
