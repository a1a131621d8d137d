#include "setup/keywords.h"

#include <shlobj.h>

#include "resources/setupres.h"
#include "setup/registryio.h"
#include "setup/setupmessages.h"
#include "setup/setuppaths.h"
#include "setup/setupstate.h"
#include "setup/setuptext.h"

namespace {

// On failure `out` is untouched and the user has already seen a box; expandKeywords still goes on
// to the next variant.
bool shellFolder(HWND owner, int folder, std::string& out)
{
    LPITEMIDLIST list = nullptr;
    if (FAILED(SHGetSpecialFolderLocation(owner, folder, &list)) || !list) {
        MessageBoxA(owner, "Unable to get special folder location", "Error", MB_OK);
        return false;
    }
    char path[MAX_PATH] = "";
    bool ok = SHGetPathFromIDListA(list, path) != FALSE;
    // The shell allocates the list for the caller, so it is freed before the result is tested and
    // both outcomes release it.
    CoTaskMemFree(list);
    if (!ok) {
        MessageBoxA(owner, "Unable to get special folder location", "Error", MB_OK);
        return false;
    }
    out = path;
    return true;
}

std::string windowsDirectory()
{
    char path[MAX_PATH] = "";
    GetWindowsDirectoryA(path, MAX_PATH);
    return path;
}

}   // namespace

bool resolveKeyword(HWND owner, const std::string& variant, std::string& out)
{
    const SetupState& s = setupState;
    if (equalNoCase(variant, "windows")) {
        out = windowsDirectory();
        return true;
    }
    if (equalNoCase(variant, "installdir")) {
        out = s.installDirectory;
        return true;
    }
    if (equalNoCase(variant, "setupdir")) {
        out = s.setupDirectory;
        return true;
    }
    if (equalNoCase(variant, "dlldir")) {
        // The low byte of the low word is the major Windows version: 5 and up gives the install
        // directory, 4 the Windows directory.
        out = LOBYTE(LOWORD(GetVersion())) >= 5 ? s.installDirectory : windowsDirectory();
        return true;
    }
    if (equalNoCase(variant, "Programs"))
        return shellFolder(owner, CSIDL_PROGRAMS, out);
    if (equalNoCase(variant, "StartMenu"))
        return shellFolder(owner, CSIDL_STARTMENU, out);
    if (equalNoCase(variant, "Desktop"))
        return shellFolder(owner, CSIDL_DESKTOPDIRECTORY, out);
    if (equalNoCase(variant, "ProgramFilesDir")) {
        HKEY key;
        // Stands as the answer when the key does not open or the value cannot be read.
        out = "C:\\Program Files";
        if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software\\Microsoft\\Windows\\CurrentVersion", 0, KEY_READ, &key) ==
            ERROR_SUCCESS) {
            std::string value;
            if (readKeyString(key, "ProgramFilesDir", value))
                out = value;
            RegCloseKey(key);
        }
        return true;
    }
    if (equalNoCase(variant, "ExeName")) {
        out = s.exeName;
        return true;
    }
    // Looked up after the built-in names, so a define called "installdir" is never reached.
    if (const std::string* defined = s.info.findValue("Defines", variant)) {
        out = *defined;
        return true;
    }
    if (startsWithNoCase(variant, "USER\\"))
        return readSubkeyDefault(HKEY_CURRENT_USER, variant.substr(5), out);
    // The size test keeps a lone quote from serving as both ends. Two quotes with nothing between
    // them resolve to an empty string, which ends the search without a message.
    if (variant.size() >= 2 && variant.front() == '"' && variant.back() == '"') {
        out = variant.substr(1, variant.size() - 2);
        return true;
    }
    return false;
}

std::string expandKeywords(HWND owner, const std::string& text)
{
    std::string out;
    size_t at = 0;
    while (at < text.size()) {
        size_t percent = text.find('%', at);
        if (percent == std::string::npos) {
            out.append(text, at, std::string::npos);
            break;
        }
        out.append(text, at, percent - at);
        if (percent + 1 < text.size() && text[percent + 1] == '%') {
            out += '%';
            at = percent + 2;
            continue;
        }
        size_t close = text.find('%', percent + 1);
        if (close == std::string::npos) {
            out.append(text, percent, std::string::npos);
            break;
        }
        std::string keyword = text.substr(percent + 1, close - percent - 1);
        bool resolved = false;
        for (size_t from = 0; !resolved;) {
            size_t split = keyword.find("??", from);
            std::string variant = keyword.substr(from, split == std::string::npos ? std::string::npos : split - from);
            std::string value;
            if (resolveKeyword(owner, variant, value)) {
                out += value;
                resolved = true;
            }
            if (split == std::string::npos)
                break;
            from = split + 2;
        }
        if (!resolved)
            showStringMessage(owner, MB_ICONEXCLAMATION, IDS_SETUP_UNKNOWN_KEYWORD, keyword.c_str());
        at = close + 1;
    }
    return out;
}

// An expanded destination is not joined to the install directory, so its keywords must supply the
// whole path. `path` is filled in even when the length check fails.
bool installPath(HWND owner, const std::string& destination, std::string& path)
{
    if (destination.find('%') != std::string::npos)
        path = expandKeywords(owner, destination);
    else
        path = makeFilePath(setupState.installDirectory, destination);
    return checkPathLength(owner, path);
}
