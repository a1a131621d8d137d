// Shows the selection rules dialog, or the edit-rule dialog on one of its rules, over a
// made-up game system with a few rules, for looking at them on a screen:
//   showselectionrules.exe [rules|edit|new]
// Nothing is written unless a rule is changed in the dialogs.
#include <windows.h>

#include <commctrl.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "items/selectionrules.h"
#include "model/gamesystem.h"
#include "services/paths.h"
#include "services/settings.h"
#include "services/strutil.h"
#include "windows/frame/wiring.h"
#include "windows/rules/ruledialogs.h"
#include "windows/rules/selectionrulesdialog.h"

namespace {

// Builds a game system in memory, fills it with a few rules and runs one of three dialogs over it,
// picked by the command line; an unknown word gives the same dialog as "rules". Each rule is
// created with a section path made from the system's name and its category, then filed under its
// own name in that category's table. The system's name must therefore be set before the first rule
// is added.
Rule* addRule(GameSystem* gs, const char* type, const char* category, const char* name, const char* value,
              const char* description, bool on)
{
    char section[100];
    // With an empty category the longer format would end in a backslash: "Rules\Glasswater\"
    // instead of "Rules\Glasswater".
    if (*category)
        snprintf(section, sizeof section, "Rules\\%s\\%s", gs->name, category);
    else
        snprintf(section, sizeof section, "Rules\\%s", gs->name);
    Rule* rule = createRule(gs, type, section, category, name, value, description);
    setTextMember(rule, "Glasswater\\Glasswater.rules");
    rule->activeUnnamed = on;
    getRuleTable(gs, category)->add(name, rule);
    return rule;
}

}   // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR commandLine, int)
{
    wireProgram();
    initProgramDirectory();
    loadSourceDirectory();
    INITCOMMONCONTROLSEX controls = {sizeof controls, ICC_TREEVIEW_CLASSES};
    InitCommonControlsEx(&controls);
    std::string mode = commandLine && *commandLine ? commandLine : "rules";
    auto* gs = static_cast<GameSystem*>(calloc(1, sizeof(GameSystem)));
    copyBounded(gs->name, "Glasswater", sizeof gs->name);
    addRule(gs, "Suppress Item", "", "NoFirearms", "Harpoon Gun", "No firearms aboard", true);
    addRule(gs, "Expression", "", "Cheap", "cost < 20", "Nothing dearer than 20 marks", false);
    // The value refers to other rules by name: NoFirearms has no category, while NoLamps is found
    // under Gear, hence the prefix before the colon.
    addRule(gs, "Rules List", "", "Strict", "NoFirearms;Gear:NoLamps", "Strict harbour rules", false);
    addRule(gs, "Suppress Item", "Gear", "NoLamps", "Tide Lamp", "No lamps below deck", true);
    Rule* edited = addRule(gs, "Suppress Item Prefix", "Gear", "NoGlass", "Glass", "No glass goods", false);
    edited->duplicatesOnly = true;
    addRule(gs, "Suppress Category", "Charms", "NoCurses", "Curse", "No cursed charms", true);
    // No rule is added for Crew, so it is the category with an empty table.
    getRuleTable(gs, "Crew");
    if (mode == "edit") {
        EditRuleDlg dialog(nullptr, gs, "", edited);
        dialog.doModal();
    } else if (mode == "new") {
        NewRuleDlg dialog(nullptr, gs);
        dialog.doModal();
        // The new rule belongs to this code once the dialog has ended; delete accepts null, so no
        // test is needed.
        delete dialog.rule;
    } else {
        // Stays null unless the dialog stores a text in it, and free accepts either.
        char* ruleSet = nullptr;
        editSelectionRules(nullptr, gs, "Gear", &ruleSet);
        free(ruleSet);
    }
    freeGameSystem(gs);
    free(gs);
    return 0;
}
