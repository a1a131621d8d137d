/*
 * Builds file paths and turns down those too long to install.
 */
#include "setup/setuppaths.h"

#include "resources/setupres.h"
#include "setup/setupmessages.h"

std::string makeFilePath(const std::string& directory, const std::string& name)
{
    if (!directory.empty() && directory.back() == '\\')
        return directory + name;
    return directory + "\\" + name;
}

bool checkPathLength(HWND owner, const std::string& path)
{
    // MAX_PATH is 260 with the terminator, so 259 characters pass and 260 do not.
    if (path.size() <= kMaxInstallPath)
        return true;
    showStringMessage(owner, MB_ICONHAND, IDS_SETUP_PATH_TOO_LONG, path.c_str());
    return false;
}
