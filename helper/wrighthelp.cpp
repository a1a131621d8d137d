// wrighthelp.dll: lets callers outside the application reach a running Runewright
// (game-system and keyword help) or have the shell open a sheet file or a web address.
// It links nothing of the application: the frame window is found by its class name and
// the source directory is read from the application's registry settings.
#include <windows.h>
#include <shellapi.h>

#include <cstdio>
#include <cstring>

#include "helper/wrighthelp.h"

namespace {

const char kFrameClass[] = "wright";
const char kSettingsKey[] = "Software\\Brightmoor Software\\Runewright";
const UINT kCmdGameHelp = 1293;
const UINT kCmdKeywordHelp = 1298;

int errorBox(const char* text) { return MessageBoxA(GetActiveWindow(), text, "Error", MB_OK); }

int notRunning() { return errorBox("The application is not currently running."); }

// The setting "Source Directory" of the main section, always from the registry; "."
// when the key or the value is missing.
void readSourceDirectory(char* out, DWORD size)
{
    strcpy(out, ".");
    // Read access is all it needs: asking for write access too would lose the setting
    // for a user whose settings key is read-only.
    HKEY key;
    if (RegCreateKeyExA(HKEY_CURRENT_USER, kSettingsKey, 0, nullptr, 0, KEY_READ, nullptr, &key, nullptr) !=
        ERROR_SUCCESS)
        return;
    // One spare zero: a value stored without its terminator still ends.
    char value[261] = {};
    LONG len = sizeof value - 1;
    if (RegQueryValueA(key, "wright\\Source Directory", value, &len) == ERROR_SUCCESS)
        lstrcpynA(out, value, size);
    RegCloseKey(key);
}

}   // namespace

extern "C" {

BOOL WINAPI DllMain(HINSTANCE, DWORD, LPVOID) { return TRUE; }

int WINAPI showGameHelp(int)
{
    HWND frame = FindWindowA(kFrameClass, nullptr);
    if (!frame)
        return notRunning();
    return PostMessageA(frame, WM_COMMAND, kCmdGameHelp, 0);
}

int WINAPI showKeywordHelp(const char* keyword)
{
    HWND frame = FindWindowA(kFrameClass, nullptr);
    if (!frame)
        return notRunning();
    ATOM atom = GlobalAddAtomA(keyword ? keyword : "");
    SendMessageA(frame, WM_COMMAND, kCmdKeywordHelp, atom);
    return GlobalDeleteAtom(atom);
}

int WINAPI launchCharsheet(const char* path)
{
    char dir[260];
    readSourceDirectory(dir, sizeof dir);
    INT_PTR r = (INT_PTR)ShellExecuteA(nullptr, "open", path, nullptr, dir, SW_SHOWNORMAL);
    if (r >= 32)
        return (int)r;
    char text[256];
    snprintf(text, sizeof text, "Unable to find file %s", path ? path : "");
    return errorBox(text);
}

int WINAPI launchURL(const char* url)
{
    INT_PTR r = (INT_PTR)ShellExecuteA(nullptr, "open", url, nullptr, nullptr, SW_SHOWNORMAL);
    if (r >= 32)
        return (int)r;
    char text[516];
    snprintf(text, sizeof text, "Unable to open URL %s.", url ? url : "");
    return errorBox(text);
}

}   // extern "C"
