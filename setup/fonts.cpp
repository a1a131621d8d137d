/*
 * Installs the listed fonts in two stages around the file copy. prepareFonts must run first,
 * because it fills the list in setupState that the other two functions read; isInstalledFont lets
 * the copy recognise a font file it is about to replace, and installFonts registers the files once
 * they are in place. Paths are stored with backslashes so that they can be compared as text.
 */
#include "setup/fonts.h"

#include "setup/keywords.h"
#include "setup/setuppaths.h"
#include "setup/setupstate.h"
#include "setup/setuptext.h"

namespace {

std::string backslashed(std::string path)
{
    for (char& c : path)
        if (c == '/')
            c = '\\';
    return path;
}

BOOL CALLBACK tellFontChange(HWND window, LPARAM)
{
    DWORD_PTR result = 0;
    // The timeout holds for each window separately, and a window that already hangs is given up
    // sooner.
    SendMessageTimeoutA(window, WM_FONTCHANGE, 0, 0, SMTO_ABORTIFHUNG, 5000, &result);
    // TRUE keeps the enumeration going even when a window did not answer.
    return TRUE;
}

}   // namespace

void prepareFonts(HWND owner)
{
    SetupState& s = setupState;
    // Clearing first lets a repeated call rebuild the list without doubling it.
    s.fonts.clear();
    const InfSection* section = s.info.findSection("Fonts");
    if (!section)
        return;
    for (const InfEntry& entry : section->entries) {
        std::string file = entry.value.find('%') != std::string::npos ? expandKeywords(owner, entry.value)
                                                                      : makeFilePath(s.installDirectory, entry.value);
        s.fonts.push_back(FontToInstall{entry.key, backslashed(file)});
    }
}

bool isInstalledFont(const std::string& path)
{
    std::string wanted = backslashed(path);
    for (const FontToInstall& font : setupState.fonts)
        if (equalNoCase(font.file, wanted))
            return true;
    return false;
}

void installFonts()
{
    SetupState& s = setupState;
    writeInstallLog(s.log, "[Fonts]\n");
    int added = 0;
    for (const FontToInstall& font : s.fonts) {
        if (GetFileAttributesA(font.file.c_str()) == INVALID_FILE_ATTRIBUTES) {
            std::string text = "Font file (" + font.file + ") is missing for " + font.name + ".";
            MessageBoxA(s.mainDialog, text.c_str(), "Error", MB_OK | MB_ICONHAND);
            continue;
        }
        if (AddFontResourceA(font.file.c_str()) == 0) {
            std::string text = "Unable to install font " + font.name + " (" + font.file + ").";
            MessageBoxA(nullptr, text.c_str(), "Error", MB_OK | MB_ICONHAND);
            continue;
        }
        // AddFontResourceA lasts only for the session; the profile entry makes Windows load the
        // font again after a restart.
        WriteProfileStringA("Fonts", font.name.c_str(), font.file.c_str());
        writeInstallLog(s.log, "%s=%s\n", font.name.c_str(), font.file.c_str());
        added++;
    }
    if (added > 0)
        EnumWindows(tellFontChange, 0);
}
