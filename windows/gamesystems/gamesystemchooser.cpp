/*
 * Lets the user settle on a game system and then opens its help, preferences or rules. Help
 * requests go through chooseGameSystemHelp, which offers the systems that name a help file and can
 * fall back to files in the source directory. Preferences and rules go through
 * chooseGameSystemDlgProc, which returns its choice in a ChooseGameSystemData. Either route skips
 * the question when there is a single candidate. The two plain dialog procedures keep the caller's
 * pointer in DWLP_USER, so that storage must outlive the modal call.
 */
#include "windows/gamesystems/gamesystemchooser.h"

#include <memory>
#include <string>

#include "model/gamesystem.h"
#include "model/helpfiles.h"
#include "resources/resource.h"
#include "services/appstate.h"
#include "services/basedialog.h"
#include "services/controls.h"
#include "services/fileservices.h"
#include "services/messages.h"
#include "services/modaldialog.h"
#include "services/paths.h"
#include "services/windowutil.h"
#include "windows/frame/helpdispatch.h"
#include "windows/gamesystems/gameprefsdialog.h"
#include "windows/rules/selectionrulesdialog.h"
#include "windows/selectitem/selectitemcommand.h"

namespace {

// Ignores case, and the first match in list order wins when two names differ only by case.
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
    // LB_FINDSTRING compares beginnings without regard to case, and -1 starts at the top. A
    // current name of "Space" therefore also accepts a row "Spacefarers" if that comes first.
    if (!appState.gameSystemName.empty())
        row = SendMessageA(list, LB_FINDSTRING, (WPARAM)-1, (LPARAM)appState.gameSystemName.c_str());
    SendMessageA(list, LB_SETCURSEL, row == LB_ERR ? 0 : row, 0);
}

// The game systems with a help file, one of which the user picks.
class GameSystemChooserDialog : public BaseDialog {
public:
    GameSystemChooserDialog(HWND owner, const char* templateName, const GameSystemHelpList& list)
        : BaseDialog(templateName, owner, 0), list_(list)
    {
    }
    // The chosen row of the list; -1 until OK with a row selected.
    int chosen() const { return chosen_; }

    INT_PTR onInitDialog() override
    {
        box_ = std::make_unique<ListBoxControl>(window(), IDC_GAMESYSTEM_LIST, ListBoxControl::kNoSelectOnAdd);
        // Each row stores its index into the help list, because a sorting list box may order rows
        // differently. With names "Zeta" and "Alpha" sorted, row 0 shows "Alpha" but carries 1.
        for (size_t i = 0; i < list_.names.size(); i++)
            box_->addWithData(list_.names[i].c_str(), (LPARAM)i);
        selectCurrentGameSystem(getItem(IDC_GAMESYSTEM_LIST));
        centerOverFrame(window());
        return 1;
    }
    INT_PTR onCommand(int id, WPARAM wParam, LPARAM lParam) override
    {
        switch (id) {
        case IDOK: {
            int row = box_->currentIndex();
            // OK without a selected row ends as a cancel, and chosen_ stays -1.
            if (row < 0)
                return endDialog(IDCANCEL);
            chosen_ = (int)box_->dataAt(row);
            return endDialog(IDOK);
        }
        case IDC_GAMESYSTEM_LIST:
            // Posting the command lets the list box finish handling the double-click before the
            // dialog closes.
            if (HIWORD(wParam) == LBN_DBLCLK)
                PostMessageA(window(), WM_COMMAND, IDOK, 0);
            return 1;
        default: return BaseDialog::onCommand(id, wParam, lParam);
        }
    }

private:
    // Held by reference, so the caller's list must stay alive and unchanged while the dialog
    // exists.
    const GameSystemHelpList& list_;
    std::unique_ptr<ListBoxControl> box_;
    int chosen_ = -1;
};

// The help file of a game system the user settles on, with that game system's name
// (empty for a file picked from the source directory); false when there is none.
bool chooseGameSystemHelp(HWND owner, const char* templateName, bool supplementsOnly, std::string& file,
                          std::string& gameSystem)
{
    GameSystemHelpList list;
    fillGameSystemHelpList(list, supplementsOnly);
    // A single candidate is taken without asking.
    if (list.names.size() == 1) {
        file = list.helpFiles[0];
        gameSystem = list.names[0];
        return true;
    }
    if (list.names.size() > 1) {
        GameSystemChooserDialog dialog(owner, templateName, list);
        if (dialog.doModal() != IDOK || dialog.chosen() < 0)
            return false;
        file = list.helpFiles[dialog.chosen()];
        gameSystem = list.names[dialog.chosen()];
        return true;
    }
    // Reached when no game system qualifies. A request for supplements ends with a message; any
    // other request lets the user pick a help file from the source directory.
    if (supplementsOnly) {
        showMessageBox(appState.frameWindow, "No Supplements Installed", MB_OK | MB_ICONINFORMATION,
                       "No game system supplements have been installed. Help is not available for them.");
        return false;
    }
    // gameSystemHelpDlgProc writes straight into this buffer and relies on its 260 bytes. It
    // starts empty, so an OK that delivers no name is treated as no choice.
    char buffer[260] = "";
    if (runModalDialog(owner, templateName, gameSystemHelpDlgProc, (LPARAM)buffer) != IDOK || !buffer[0])
        return false;
    file = buffer;
    gameSystem.clear();
    return true;
}

void showChosenGameSystemHelp(HWND owner, const char* templateName, bool supplementsOnly, const char* keyword)
{
    std::string file, gameSystem, path;
    if (!chooseGameSystemHelp(owner, templateName, supplementsOnly, file, gameSystem))
        return;
    // A null keyword, as for the contents, also makes the last argument false; the tutorial passes
    // a keyword and true.
    if (locateHelpFile(file.c_str(), path, true, gameSystem.c_str()))
        showHelp(appState.frameWindow, path.c_str(), keyword, keyword != nullptr);
}

}   // namespace

// Keeps the two vectors parallel: a name and its help file are pushed together, so one index
// serves both. Clearing them first lets a list be refilled.
void fillGameSystemHelpList(GameSystemHelpList& list, bool supplementsOnly)
{
    list.names.clear();
    list.helpFiles.clear();
    for (const GameSystem* gs = gameSystems; gs; gs = gs->next) {
        if (!gs->helpFile || !*gs->helpFile)
            continue;
        // A supplement is recognized by a non-empty coreSystem.
        if (supplementsOnly && (!gs->coreSystem || !*gs->coreSystem))
            continue;
        list.names.push_back(gs->name);
        list.helpFiles.push_back(gs->helpFile);
    }
}

std::string gameSystemHelpFile(const GameSystemHelpList& list, const char* name)
{
    // A listed system returns its own help file. Otherwise a file name is made from the system's
    // name by dropping the spaces, so "Dark Ages" becomes "DarkAges.hlp".
    for (size_t i = 0; i < list.names.size(); i++)
        if (lstrcmpiA(list.names[i].c_str(), name) == 0)
            return list.helpFiles[i];
    std::string file;
    for (const char* p = name; *p; p++)
        if (*p != ' ')
            file += *p;
    return file + ".hlp";
}

INT_PTR CALLBACK chooseGameSystemDlgProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam)
{
    // Null until WM_INITDIALOG stores the pointer; Windows can send other messages earlier, hence
    // the check under WM_COMMAND.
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
        // Ending the dialog during WM_INITDIALOG closes it before it is shown. With no candidates
        // it does open, with an empty list, and OK then leaves chosen null.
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
        if (!data)
            break;
        switch (LOWORD(wParam)) {
        case IDOK: {
            HWND list = GetDlgItem(dialog, IDC_GAMESYSTEM_LIST);
            LRESULT row = SendMessageA(list, LB_GETCURSEL, 0, 0);
            char name[sizeof(GameSystem::name)] = "";
            // LB_GETTEXT takes no buffer size, so the length is checked first; requiring less than
            // the full size leaves room for the terminator.
            if (row != LB_ERR && SendMessageA(list, LB_GETTEXTLEN, row, 0) < (LRESULT)sizeof name)
                SendMessageA(list, LB_GETTEXT, row, (LPARAM)name);
            // The rows carry no item data, so the system is found again by its text. IDOK can
            // arrive with chosen null, which is why callers test both.
            data->chosen = name[0] ? gameSystemNamed(name) : nullptr;
            EndDialog(dialog, IDOK);
            return TRUE;
        }
        case IDCANCEL:
            data->chosen = nullptr;
            EndDialog(dialog, IDCANCEL);
            return TRUE;
        case IDC_GAMESYSTEM_LIST:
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
    data.preferencesOnly = true;
    if (runModalDialog(owner, "GameSystemPreferences", chooseGameSystemDlgProc, (LPARAM)&data) != IDOK || !data.chosen)
        return;
    // The list is filled from all systems, not just supplements, so a help file the chosen system
    // names is found before one is derived. With no sheet passed, the preferences come from the
    // shared name space.
    GameSystemHelpList helpList;
    fillGameSystemHelpList(helpList, false);
    const std::string helpFile = gameSystemHelpFile(helpList, data.chosen->name);
    editGameSystemPreferences(owner, nullptr, data.chosen, helpFile.c_str());
}

bool editChosenGameSystemRules(HWND owner)
{
    // Closed before the question is asked, so it stays closed even if the user cancels.
    closeSelectItemWindow();
    ChooseGameSystemData data;
    if (runModalDialog(owner, "SelectRulesSystem", chooseGameSystemDlgProc, (LPARAM)&data) != IDOK || !data.chosen)
        return false;
    return editSelectionRules(owner, data.chosen, "", nullptr) != 0;
}

void showGameSystemContents(HWND owner, bool supplementsOnly)
{
    showChosenGameSystemHelp(owner, "GameSystemContents", supplementsOnly, nullptr);
}

void showGameSystemTutorial(HWND owner) { showChosenGameSystemHelp(owner, "GameSystemTutorial", false, "Tutorial"); }

// Expects lParam to point to at least 260 writable characters, which receive the picked file name
// on OK.
INT_PTR CALLBACK gameSystemHelpDlgProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam)
{
    auto* buffer = reinterpret_cast<char*>(GetWindowLongPtrA(dialog, DWLP_USER));
    switch (msg) {
    case WM_INITDIALOG: {
        SetWindowLongPtrA(dialog, DWLP_USER, lParam);
        HWND list = GetDlgItem(dialog, IDC_GAMESYSTEM_LIST);
        // LB_DIR takes one file pattern at a time, so each extension needs its own pass.
        for (const char* pattern : {"*.hlp", "*.help"}) {
            std::string spec = sourceDirectory + "\\" + pattern;
            fillDirectoryList(list, LB_DIR, spec.c_str(), 0);
        }
        SendMessageA(list, LB_SETCURSEL, 0, 0);
        centerOverFrame(dialog);
        return TRUE;
    }
    case WM_COMMAND:
        if (!buffer)
            break;
        switch (LOWORD(wParam)) {
        case IDOK: {
            HWND list = GetDlgItem(dialog, IDC_GAMESYSTEM_LIST);
            LRESULT row = SendMessageA(list, LB_GETCURSEL, 0, 0);
            // 259 characters plus the terminator exactly fill the caller's 260-byte buffer. A
            // longer name, or no selection, ends as a cancel and leaves the buffer as it was.
            if (row == LB_ERR || SendMessageA(list, LB_GETTEXTLEN, row, 0) > 259) {
                EndDialog(dialog, IDCANCEL);
                return TRUE;
            }
            SendMessageA(list, LB_GETTEXT, row, (LPARAM)buffer);
            EndDialog(dialog, IDOK);
            return TRUE;
        }
        case IDCANCEL: EndDialog(dialog, IDCANCEL); return TRUE;
        case IDC_GAMESYSTEM_LIST:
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
