// Shows a script dialog, the game-system preferences dialog or the Convert Character
// Sheet dialog, for looking at them on a screen:
//   showscriptdialog.exe [match|controls|prefs|convert|update]
// match: a dialog pairing crew members with duties in a matchbox and matchlist;
// controls: one control of every other kind; prefs: the preferences of the test game
// system in tests/fixtures/builtins (beside the samples folder); convert: the Convert dialog for the sample character
// Oskar Reedmarsh; update: the Update Character Sheets window.
#include <windows.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "model/charlist.h"
#include "model/gameprefs.h"
#include "model/gamesysteminfo.h"
#include "model/itemfind.h"
#include "model/sheet.h"
#include "script/scriptrun.h"
#include "services/paths.h"
#include "services/settings.h"
#include "windows/conversion/sheetconversion.h"
#include "windows/conversion/updatesheetswindow.h"
#include "windows/frame/wiring.h"
#include "windows/gamesystems/gameprefsdialog.h"

namespace {

const char kMatchScript[] =
    "array names[] = \"Oskar\", \"\", \"Wren\", \"\"; "
    "array duties[] = \"Glass reader\", \"Helmsman\", \"Cook\", \"Lookout\"; "
    "dialog answer, \"Crew Duties\"; "
    "text \"Pair each crew member with a duty: click a name, then the duty it takes.\"; "
    "matchbox names, duties, \"Duties\"; "
    "matchlist \"Crew\", \"Bea\", \"Mo\", \"Tamsin\"; "
    "checkbox posted, \"Post the roster on deck\"; "
    "button 1, \"Assign\"; button 0, \"Not Now\"; "
    "end;";

const char kControlsScript[] =
    "var who = \"Wren Tallow\"; var stroke = 3; var tide = 2; array charms[] = \"Eel Tooth\"; "
    "dialog answer, \"Ready the Barge\"; "
    "edittext who, \"Captain\"; "
    "updownbuttons; number stroke, \"Oars\"; "
    "combobox tide, \"Tide\", \"Low\", 1, \"Slack\", 2, \"High\", 3; "
    "dropdown wind, \"Wind\", \"Calm\", \"Breeze\", \"Gale\"; "
    "editcombo cargo, \"Cargo\", \"Reeds\", \"Glass\", \"Eels\"; "
    "numselections 1,2; listbox charms, \"Charms\", \"Heron Feather\", \"Eel Tooth\", \"Lamp Oil\"; "
    "treelist route, \"Route\", \"Delta\", \"{\", \"North Channel\", \"Weir\", \"}\", \"Open Water\"; "
    "displayexp \"stroke * 2\"; "
    "checkbox night, \"Sail by night\"; "
    "defbutton 1, \"Cast Off\"; button 0, \"Stay Moored\"; helpbutton \"Barges\", \"Help\"; "
    "end;";

int runScript(const char* script)
{
    auto* sheet = static_cast<Sheet*>(calloc(1, sizeof(Sheet)));
    initNewSheet(sheet);
    snprintf(sheet->name, sizeof sheet->name, "%s", "duties.chr");
    int ok = executeScriptText(sheet, nullptr, "showscriptdialog", script, script, 1, nullptr);
    freeSheet(sheet);
    return ok;
}

}   // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR commandLine, int)
{
    wireProgram();
    initProgramDirectory();
    loadSourceDirectory();
    loadGameSystemInfoFiles();
    std::string what = commandLine && *commandLine ? commandLine : "match";
    while (!what.empty() && what.back() == ' ')
        what.pop_back();
    if (what == "controls")
        return runScript(kControlsScript);
    if (what == "prefs") {
        // The sample game system's folder is samples\ of the checkout.
        loadPreferenceFiles(joinPath(sourceDirectory, "..\\tests\\fixtures\\builtins").c_str());
        GameSystem* gs = findGameSystem("Glasswater", &gameSystems);
        editGameSystemPreferences(nullptr, nullptr, gs, nullptr);
        return 0;
    }
    if (what == "convert" || what == "update") {
        if (what == "update") {
            HWND window = showUpdateCharsheets();
            MSG msg;
            while (window && IsWindow(window) && GetMessageA(&msg, nullptr, 0, 0) > 0) {
                if (!IsDialogMessageA(window, &msg)) {
                    TranslateMessage(&msg);
                    DispatchMessageA(&msg);
                }
            }
            return 0;
        }
        Sheet* sheet = openSheetFile(nullptr, joinPath(sourceDirectory, "Glasswater\\oskar-reedmarsh.chr").c_str());
        if (!sheet)
            return 1;
        int chosen = runConvertTemplateDialog(nullptr, sheet);
        freeSheet(sheet);
        return chosen;
    }
    return runScript(kMatchScript);
}
