// The modeless progress window a script shows (template "UserProgress"): its text, Pause
// and Continue, Cancel and Help. The running script reads its cancel and pause state
// from scriptRun, and userProgressWindow (script/scriptrun.h) names the window while it
// is up.
#pragma once
#include <windows.h>

// Dialog procedure of the user progress window (controls IDC_PROGRESS_TEXT,
// IDC_PROGRESS_PAUSE, IDC_PROGRESS_CONTINUE, IDCANCEL and IDC_HELP_BUTTON).
INT_PTR CALLBACK userProgressDlgProc(HWND dlg, UINT msg, WPARAM wParam, LPARAM lParam);
