// %keyword% expansion of the setup information's paths, registry entries and commands.
//
// "%%" is one '%'; "%name%" is replaced by what the name resolves to. A name may hold
// variants separated by "??", tried from the left; the first that resolves is used. A
// name nothing resolves is reported (message 42) and contributes nothing. A '%' without
// a closing '%' and the text after it are kept as written.
#pragma once
#include <windows.h>

#include <string>

// The text with its keywords replaced; the installer state gives the directories, the
// program file name and [Defines]. Messages are owned by `owner`.
std::string expandKeywords(HWND owner, const std::string& text);

// One variant: windows, installdir, setupdir, dlldir, Programs, StartMenu, Desktop,
// ProgramFilesDir, ExeName, a key of [Defines], USER\subkey (the default value of that
// key of the current user) or "text" in double quotes. False when it does not resolve.
bool resolveKeyword(HWND owner, const std::string& variant, std::string& out);

// Where a file of the release goes: the destination expanded when it holds '%', else
// joined to the install directory. False, after a message, when that path is longer
// than a path may be.
bool installPath(HWND owner, const std::string& destination, std::string& path);
