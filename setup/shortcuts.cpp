/*
 * Turns the [Shortcuts] entries of the setup information into .lnk files through the shell's COM
 * objects. The loop over the section splits an entry at its commas, skips it when its place was
 * not chosen, expands the keywords and hands the parts to the routine that makes the folder and
 * saves the link. Choices, log and owner window come from the shared setup state, so the choices
 * must be set beforehand. COM must be initialised on the calling thread.
 */
#include "setup/shortcuts.h"

#include <shlobj.h>

#include "setup/installfile.h"
#include "setup/keywords.h"
#include "setup/setuppaths.h"
#include "setup/setupstate.h"
#include "setup/setuptext.h"

namespace {

std::string directoryPart(const std::string& path)
{
    size_t slash = path.find_last_of('\\');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

// Works on the unexpanded entry text, where the placeholders still stand. An entry naming none of
// the three places is skipped.
bool chosen(const std::string& value)
{
    const SetupState& s = setupState;
    return (s.programsShortcuts && containsNoCase(value, "%Programs%")) ||
           (s.desktopShortcuts && containsNoCase(value, "%Desktop%")) ||
           (s.startMenuShortcuts && containsNoCase(value, "%StartMenu%"));
}

}   // namespace

bool createShortcut(HWND owner, InstallLog& log, const std::string& target, const std::string& arguments,
                    const std::string& link)
{
    std::string file = link + ".lnk";
    for (char& c : file)
        if (c == '/')
            c = '\\';
    if (!checkPathLength(owner, file))
        return false;
    // Logged before the link is made, so a shortcut that fails further down is in the log too.
    writeInstallLog(log, "%s\n", file.c_str());
    std::string directory = directoryPart(file);
    if (!directory.empty() && !makeDirectories(directory)) {
        std::string text = "Unable to create shortcut directory: " + directory;
        MessageBoxA(nullptr, text.c_str(), "Error", MB_OK | MB_ICONHAND);
        return false;
    }
    SHChangeNotify(SHCNE_MKDIR, SHCNF_PATHA, directory.c_str(), nullptr);

    IShellLinkA* shellLink = nullptr;
    if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkA,
                                reinterpret_cast<void**>(&shellLink)))) {
        MessageBoxA(owner, "Unable to initialize COM object to create shortcut", "Error", MB_OK | MB_ICONEXCLAMATION);
        return false;
    }
    bool made = false;
    IPersistFile* persist = nullptr;
    if (SUCCEEDED(shellLink->SetPath(target.c_str())) && SUCCEEDED(shellLink->SetArguments(arguments.c_str())) &&
        SUCCEEDED(shellLink->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&persist)))) {
        // IPersistFile takes a wide path. A conversion that fails or does not fit MAX_PATH returns
        // 0 and leaves made false, which leads to the message below.
        WCHAR wide[MAX_PATH] = L"";
        if (MultiByteToWideChar(CP_ACP, 0, file.c_str(), -1, wide, MAX_PATH) > 0)
            made = SUCCEEDED(persist->Save(wide, TRUE));
        persist->Release();
    }
    shellLink->Release();
    if (!made)
        MessageBoxA(owner, "Unable to create shortcut", "Error", MB_OK | MB_ICONEXCLAMATION);
    return made;
}

bool createShortcuts()
{
    SetupState& s = setupState;
    const InfSection* section = s.info.findSection("Shortcuts");
    if (!section)
        return true;
    writeInstallLog(s.log, "[Files]\n");
    for (const InfEntry& entry : section->entries) {
        const std::string& value = entry.value;
        size_t comma = value.find(',');
        // Checked before the place, so a malformed entry ends the run even when its place was not
        // chosen.
        if (comma == std::string::npos) {
            MessageBoxA(s.mainDialog, "Error in shortcuts", "Error", MB_OK);
            return false;
        }
        if (!chosen(value))
            continue;
        std::string link = expandKeywords(s.mainDialog, value.substr(0, comma));
        // The first two commas split the entry, later ones belong to the arguments:
        // "%Desktop%\Tool,tool.exe,-a,b" gives the target "tool.exe" and the arguments "-a,b".
        size_t second = value.find(',', comma + 1);
        std::string target = value.substr(comma + 1,
                                          second == std::string::npos ? std::string::npos : second - comma - 1);
        std::string arguments;
        target = expandKeywords(s.mainDialog, target);
        if (second != std::string::npos)
            arguments = expandKeywords(s.mainDialog, value.substr(second + 1));
        if (!createShortcut(s.mainDialog, s.log, target, arguments, link))
            return false;
    }
    std::string programs;
    if (s.log.file && s.programsShortcuts && !s.groupName.empty() && resolveKeyword(s.mainDialog, "Programs", programs))
        writeInstallLog(s.log, "[Directories]\n%s\\%s\n", programs.c_str(), s.groupName.c_str());
    return true;
}
