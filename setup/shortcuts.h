// The shell shortcuts an installation makes from its [Shortcuts] section: entries
// "link,target[,arguments]", each made only when its place (%Programs%, %Desktop% or
// %StartMenu%) was chosen.
#pragma once
#include <windows.h>

#include <string>

#include "setup/installlog.h"

// Makes the chosen shortcuts and logs them, with the program group folder. An entry
// without a ',' is reported ("Error in shortcuts") and gives false, as does the first
// shortcut that cannot be made.
bool createShortcuts();

// Makes the shortcut file link + ".lnk" ('/' read as '\') to the target with the
// arguments, creating its directory; logs its path. False after a message.
bool createShortcut(HWND owner, InstallLog& log, const std::string& target, const std::string& arguments,
                    const std::string& link);
