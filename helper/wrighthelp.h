// The four exports of wrighthelp.dll (stdcall, undecorated, ordinals 1 to 4).
#pragma once
#include <windows.h>

extern "C" {
// Opens a sheet file through the shell with the application's source directory as
// working directory; the shell's result, or the button of the error box.
int WINAPI launchCharsheet(const char* path);
// Opens a web address or file through the shell; the shell's result, or the button of
// the error box.
int WINAPI launchURL(const char* url);
// Posts the game-system help command to the running application; non-zero when posted,
// else the button of the error box.
int WINAPI showGameHelp(int unused);
// Sends the keyword-help command with the keyword in a global atom; the result of
// deleting the atom (0 on success), else the button of the error box.
int WINAPI showKeywordHelp(const char* keyword);
}
