/*
 * Creates a desktop named after the process id and moves the calling thread to it; the name is
 * stored only when both succeed.
 */
#include "support/testdesktop.h"

#include <windows.h>

namespace {
std::string desktopName;
}

bool useOwnTestDesktop()
{
    std::string wanted = "rwtest" + std::to_string(GetCurrentProcessId());
    HDESK desktop = CreateDesktopA(wanted.c_str(), nullptr, nullptr, 0, GENERIC_ALL, nullptr);
    if (!desktop || !SetThreadDesktop(desktop))
        return false;
    desktopName = wanted;
    return true;
}

const std::string& testDesktopName() { return desktopName; }
