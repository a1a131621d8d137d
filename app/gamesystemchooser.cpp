/*
 * Lets the user pick a game system and passes the choice to the preferences or the selection rules
 * editor. The caller owns the data record, the dialog keeps a pointer to it in its user slot, and
 * the result comes back in its chosen field. OK can end the dialog with nothing chosen, so both
 * callers test the pointer as well as the return code. Help file names are looked up in a separate
 * list built from the loaded systems.
 */
#include "app/gamesystemchooser.h"

#include <string>

#include "app/gameprefsdialog.h"
#include "app/selectionrulesdialog.h"
#include "app/selectitemcommand.h"
#include "model/gamesystem.h"
#include "resources/resource.h"
#include "services/appstate.h"
#include "services/modaldialog.h"
#include "services/windowutil.h"

namespace {

GameSystem* gameSystemNamed(const char* name)
{
    for (GameSystem* gs = gameSystems; gs; gs = gs->next)
        if (lstrcmpiA(gs->name, name) == 0)
            return gs;
    return nullptr;
}

// The row that begins with the current game system's name, else the first.
void selectCurrentGameSystem(HWND list)
{
    LRESULT row = LB_ERR;
    // Starting at -1 searches from the first row. The match is on the beginning of a row, so
    // "Space" can select "Space Opera" if that row comes first.
    if (!appState.gameSystemName.empty())
        row = SendMessageA(list, LB_FINDSTRING, (WPARAM)-1, (LPARAM)appState.gameSystemName.c_str());
    SendMessageA(list, LB_SETCURSEL, row == LB_ERR ? 0 : row, 0);
}

}   // namespace

void fillGameSystemHelpList(GameSystemHelpList& list, bool supplementsOnly)
{
    // The two vectors run in parallel: index i in one belongs to index i in the other, so they are
    // cleared and extended together.
    list.names.clear();
    list.helpFiles.clear();
    for (const GameSystem* gs = gameSystems; gs; gs = gs->next) {
        if (!gs->helpFile || !*gs->helpFile)
            continue;
        if (supplementsOnly && (!gs->coreSystem || !*gs->coreSystem))
            continue;
        list.names.push_back(gs->name);
        list.helpFiles.push_back(gs->helpFile);
    }
}

std::string gameSystemHelpFile(const GameSystemHelpList& list, const char* name)
{
    for (size_t i = 0; i < list.names.size(); i++)
        if (lstrcmpiA(list.names[i].c_str(), name) == 0)
            return list.helpFiles[i];
    // Systems without a help file are not in the list and end here, where the name without its
    // spaces is used: "Space Opera" gives "SpaceOpera.hlp".
    std::string file;
    for (const char* p = name; *p; p++)
        if (*p != ' ')
            file += *p;
    return file + ".hlp";
}

INT_PTR CALLBACK chooseGameSystemDlgProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam)
{
    auto* data = reinterpret_cast<ChooseGameSystemData*>(GetWindowLongPtrA(dialog, DWLP_USER));
    switch (msg) {
    case WM_INITDIALOG: {
        data = reinterpret_cast<ChooseGameSystemData*>(lParam);
        SetWindowLongPtrA(dialog, DWLP_USER, lParam);
        data->chosen = nullptr;
        HWND list = GetDlgItem(dialog, IDC_GAMESYSTEM_LIST);
        GameSystem* only = nullptr;
        int listed = 0;
        for (GameSystem* gs = gameSystems; gs; gs = gs->next) {
            if (!gs->name[0] || (data->preferencesOnly && !gs->preferences))
                continue;
            SendMessageA(list, LB_ADDSTRING, 0, (LPARAM)gs->name);
            only = gs;
            listed++;
        }
        // With a single candidate there is nothing to choose, so the dialog ends with OK before it
        // is shown. An empty list still opens.
        if (listed == 1) {
            data->chosen = only;
            EndDialog(dialog, IDOK);
            return TRUE;
        }
        selectCurrentGameSystem(list);
        centerOverFrame(dialog);
        return TRUE;
    }
    case WM_COMMAND:
        // Windows sends messages to a dialog before WM_INITDIALOG has stored the pointer, so it
        // can still be null.
        if (!data)
            break;
        switch (LOWORD(wParam)) {
        case IDOK: {
            HWND list = GetDlgItem(dialog, IDC_GAMESYSTEM_LIST);
            LRESULT row = SendMessageA(list, LB_GETCURSEL, 0, 0);
            char name[sizeof(GameSystem::name)] = "";
            // LB_GETTEXT takes no buffer size, so the length is checked first; it excludes the
            // terminator, hence the strict comparison.
            if (row != LB_ERR && SendMessageA(list, LB_GETTEXTLEN, row, 0) < (LRESULT)sizeof name)
                SendMessageA(list, LB_GETTEXT, row, (LPARAM)name);
            // The row is turned back into a system by its name, because row numbers need not
            // follow the order of the linked list.
            data->chosen = name[0] ? gameSystemNamed(name) : nullptr;
            EndDialog(dialog, IDOK);
            return TRUE;
        }
        case IDCANCEL:
            data->chosen = nullptr;
            EndDialog(dialog, IDCANCEL);
            return TRUE;
        case IDC_GAMESYSTEM_LIST:
            // Posting OK sends a double click through the same branch as the button, after the
            // list box has finished handling the click.
            if (HIWORD(wParam) == LBN_DBLCLK)
                PostMessageA(dialog, WM_COMMAND, IDOK, 0);
            return TRUE;
        default: break;
        }
        break;
    default: break;
    }
    return defaultDlgProc(dialog, msg, wParam, lParam);
}

void editChosenGameSystemPreferences(HWND owner)
{
    ChooseGameSystemData data;
    // Limits the list to systems that have preferences to edit.
    data.preferencesOnly = true;
    if (runModalDialog(owner, "GameSystemPreferences", chooseGameSystemDlgProc, (LPARAM)&data) != IDOK || !data.chosen)
        return;
    GameSystemHelpList helpList;
    fillGameSystemHelpList(helpList, false);
    const std::string helpFile = gameSystemHelpFile(helpList, data.chosen->name);
    editGameSystemPreferences(owner, nullptr, data.chosen, helpFile.c_str());
}

bool editChosenGameSystemRules(HWND owner)
{
    // The item selection window is closed before the choice is made, so it stays closed even when
    // the user cancels.
    closeSelectItemWindow();
    ChooseGameSystemData data;
    if (runModalDialog(owner, "SelectRulesSystem", chooseGameSystemDlgProc, (LPARAM)&data) != IDOK || !data.chosen)
        return false;
    return editSelectionRules(owner, data.chosen, "", nullptr) != 0;
}
