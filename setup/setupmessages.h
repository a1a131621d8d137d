// The installer's messages: texts of setup's string table shown in message boxes.
#pragma once
#include <windows.h>

#include <string>

// String-table entry `id` of the running program (at most 255 characters); empty when
// it is missing.
std::string loadSetupString(UINT id);

// Loads string `id`, formats it printf-style with the arguments (at most 511
// characters) and shows it in a message box with the owner and flags. The caption is
// "Error" when the icon of the flags is the error icon, else "Note". Returns the button.
int showStringMessage(HWND owner, UINT flags, UINT id, ...);
