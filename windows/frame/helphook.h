// F1 help in modal dialogs: a message filter on the application's thread turns F1 in a
// dialog into a help command to the dialog, since dialog boxes never see the frame's
// accelerators.
#pragma once
#include <windows.h>

// The command posted for F1 alone and for Shift+F1.
constexpr UINT kHelpCommandId = 99;
constexpr UINT kShiftHelpCommandId = 98;

// Installs helpMsgFilterProc for the current thread; non-zero on success.
int installHelpHook();
// Removes it again (nothing when it is not installed).
void removeHelpHook();

// For dialog-box processing (MSGF_DIALOGBOX) of WM_KEYDOWN only. F1 posts WM_COMMAND
// kHelpCommandId (kShiftHelpCommandId with Shift held) to the first window up from the
// key's window that is not a child window, and is consumed even when there is none.
// Another key is consumed when the script debugger's accelerators translate it. All
// else goes on to the next hook.
LRESULT CALLBACK helpMsgFilterProc(int code, WPARAM wParam, LPARAM lParam);
