// Shows the Picture Search dialog over a small library it makes in the temp folder (a few
// painted pictures and their description file), with a search for "dragon" run, for
// looking at it on a screen:
//   showpicturesearch.exe
#include <windows.h>

#include <cstdio>
#include <string>

#include "resources/resource.h"
#include "services/paths.h"
#include "services/settings.h"
#include "tests/support/bmpfile.h"
#include "windows/frame/wiring.h"
#include "windows/tools/picturesearchdialog.h"

namespace {

void writeFile(const std::string& path, const std::string& bytes)
{
    if (FILE* f = fopen(path.c_str(), "wb")) {
        fwrite(bytes.data(), 1, bytes.size(), f);
        fclose(f);
    }
}

// Once the dialog is up: a search, as a user would type it.
void CALLBACK searchForDragons(HWND, UINT, UINT_PTR timer, DWORD)
{
    HWND dlg = FindWindowA(nullptr, "Picture Search");
    if (!dlg)
        return;
    KillTimer(nullptr, timer);
    SetDlgItemTextA(dlg, IDC_PICSEARCH_QUERY, "dragon");
    SendMessageA(dlg, WM_COMMAND, MAKEWPARAM(IDC_PICSEARCH_SEARCH, BN_CLICKED), 0);
}

}   // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int)
{
    wireProgram();
    initProgramDirectory();
    sourceDirectory = programDirectory;
    initSettingsStore();
    setSettingsRegistryPath("Software\\Brightmoor Software\\Runewright\\ShowPictureSearch");

    char temp[MAX_PATH];
    GetTempPathA(sizeof temp, temp);
    std::string library = joinPath(temp, "picturesearch-sample");
    CreateDirectoryA(library.c_str(), nullptr);
    writeFile(joinPath(library, "ember.bmp"),
              bmpFileBytes(96, 64, [](int x, int y) { return RGB(200 + x / 2, 40 + y, 20); }));
    writeFile(joinPath(library, "moss.bmp"),
              bmpFileBytes(64, 96, [](int x, int y) { return RGB(30, 90 + y, 40 + x); }));
    writeFile(joinPath(library, "tower.bmp"), bmpFileBytes(64, 64, [](int x, int y) {
                  return (x > 24 && x < 40) || y > 56 ? RGB(110, 110, 120) : RGB(150, 190, 230);
              }));
    writeFile(joinPath(library, "heraldry.pdsc"),
              "[Synonyms]\r\ndragon: wyrm drake\r\n[Files]\r\n"
              "ember.bmp: red dragon fire\r\n"
              "moss.bmp: green wyrm forest\r\n"
              "tower.bmp: tower keep stone\r\n");
    HKEY key = openSettingsKey();
    writeSettingString(key, setting::pictureDirectory.section, setting::pictureDirectory.name, library.c_str());
    writeSettingString(key, setting::pictureLocation.section, setting::pictureLocation.name, "");
    closeSettingsKey(key);

    SetTimer(nullptr, 0, 200, searchForDragons);
    showPictureLibrary(nullptr);
    return 0;
}
