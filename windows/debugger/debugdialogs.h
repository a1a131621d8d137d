// The debugger's modal dialogs: Find (a text in the script shown), Go to Line and
// Breakpoints (the subroutine, script and line breakpoints, each list with its own
// remove button).
#pragma once
#include <windows.h>

class DebuggerDlg;

// Searches the script selected in the debugger for the text typed; IDOK when found (the
// text becomes the debugger's find text), IDCANCEL on Close. A miss says "Could not find
// the text ..." and the dialog stays open.
INT_PTR runDebugFindDialog(HWND owner, DebuggerDlg& debugger);
// The line number typed (0 or more), or -1 on Cancel. A text that is no number says
// "Enter a line number." and the dialog stays open.
int runGotoLineDialog(HWND owner);
// Shows and changes the debugger's breakpoints until Close.
void runBreakpointsDialog(HWND owner, DebuggerDlg& debugger);
