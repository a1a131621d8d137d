/*
 * Builds a temporary script dialog from a game system's preference list, runs it and moves
 * confirmed values back into the preferences. Syncing beforehand and saving afterwards use the
 * same name space. Once the dialog has closed, controls are matched to preferences by name, and
 * value buffers change owner instead of being copied.
 */
#include "windows/gamesystems/gameprefsdialog.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "model/gameprefs.h"
#include "model/gamesystem.h"
#include "model/sheet.h"
#include "script/scriptdialog.h"
#include "script/scripttokenizer.h"
#include "services/messages.h"
#include "windows/scriptdialogs/scriptdialogwindow.h"

namespace {

int controlKind(int preferenceKind)
{
    switch (preferenceKind) {
    case PREF_CHECKBOX: return CMD_CHECKBOX;
    case PREF_TEXT: return CMD_TEXT;
    case PREF_NUMBER: return CMD_NUMBER;
    case PREF_EDITTEXT: return CMD_EDITTEXT;
    case PREF_DROPDOWN: return CMD_DROPDOWN;
    case PREF_LISTBOX: return CMD_LISTBOX;
    case PREF_TREELIST: return CMD_TREELIST;
    default: return -1;
    }
}

// The control of one preference; false when memory ran out.
bool addPreferenceControl(ScriptDialog* dialog, const GamePreference* pref)
{
    const int kind = controlKind(pref->kind);
    ScriptControl* control = appendScriptControl(dialog, kind);
    if (!control || !replaceOwnedText(&control->name, pref->name ? pref->name : ""))
        return false;
    // An unknown kind, mapped to -1, is reported but counts as success: the remaining preferences
    // still get their controls, whereas false would make the caller report lack of memory and give
    // up.
    if (kind < 0) {
        showMessage("Missing case in editGameSystemPreferences");
        return true;
    }
    if (!replaceOwnedText(&control->prompt, pref->prompt ? pref->prompt : ""))
        return false;
    if (kind == CMD_TEXT)
        return true;
    if (!replaceOwnedText(&control->valueText, pref->current ? pref->current : ""))
        return false;
    for (const ScriptListEntry* e = pref->values; e; e = e->next)
        if (!appendScriptEntry(control, e->text, 0))
            return false;
    return true;
}

}   // namespace

void editGameSystemPreferences(HWND owner, Sheet* sheet, GameSystem* gameSystem, const char* helpFile)
{
    if (!gameSystem || !gameSystem->preferences)
        return;
    const char* nameSpace = sheet && sheet->ruleSet && *sheet->ruleSet ? sheet->ruleSet : nullptr;
    syncPreferences(gameSystem, nameSpace);
    char title[128];
    // With a rule set "House" and separate name spaces, a system "Space" gives "Space Preferences
    // (House)". The help keyword is built separately, so it never contains the name space and is
    // not cut to the title's 127 characters.
    if (nameSpace && gameSystem->separateNameSpaces)
        snprintf(title, sizeof title, "%s Preferences (%s)", gameSystem->name, nameSpace);
    else
        snprintf(title, sizeof title, "%s Preferences", gameSystem->name);
    const std::string keyword = std::string(gameSystem->name) + " Preferences";
    ScriptDialog* dialog = newScriptDialog(title, sheet, nullptr);
    if (!dialog) {
        showOutOfMemory();
        return;
    }
    // The dialog borrows this pointer, so keyword has to stay alive and unchanged until the dialog
    // has been freed.
    dialog->helpKeyword = keyword.c_str();
    dialog->helpFile = helpFile;
    for (const GamePreference* pref = gameSystem->preferences; pref; pref = pref->next) {
        // A hidden preference short-circuits the test and gets no control; the lines below are
        // reached only when adding a control failed.
        if ((pref->flags & PREF_HIDDEN) || addPreferenceControl(dialog, pref))
            continue;
        showOutOfMemory();
        freeScriptDialog(dialog);
        return;
    }
    if (runScriptDialog(owner, dialog) && !dialog->cancelled) {
        for (ScriptControl* c = dialog->controls; c; c = c->next) {
            GamePreference* pref = c->valueText && c->name ? findGamePreference(gameSystem, c->name) : nullptr;
            if (!pref)
                continue;
            // The preference takes over the control's buffer. Clearing the control's pointer keeps
            // freeScriptDialog from releasing text that the preference now owns.
            free(pref->current);
            pref->current = c->valueText;
            c->valueText = nullptr;
        }
        savePreferences(gameSystem, nameSpace);
    }
    freeScriptDialog(dialog);
}
