// Finding help files by name: along a game system's search path, in the source and
// program directories, or in the folder recorded for the name in the Windows help
// registry (HKEY_LOCAL_MACHINE "SOFTWARE\Microsoft\Windows\Help"), where a found file's
// folder is recorded so that WinHelp and later look-ups find it.
#pragma once
#include <string>

// True with the file's full path in `path` when it is found. A name ending in ".help"
// is a help description, looked for in the source directory only and never reported.
// Another name is looked for on the search path of the game system of that name
// (none: null or empty), else in the source and program directories, else in its
// registered folder; a file found before the registry is recorded there. When it is
// nowhere, "Help Not Found" says so (with `offer`, proposing Windows Help's own search)
// and OK gives true with the bare name in `path`, for WinHelp to look for; Cancel false.
bool locateHelpFile(const char* name, std::string& path, bool offer, const char* gameSystemName);
