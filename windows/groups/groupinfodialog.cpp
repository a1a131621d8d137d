/*
 * Edits a group's game system, template, filter and print template in a modal dialog. The game
 * system choice drives the other three lists, which fillDependentLists() refills to suit it. Row 0
 * of each list is "(None)", and entryPath() and selectEntry() count on that. Choices stay in the
 * controls, with flags for those the user touched, until accept() compares them with the group and
 * stores them on OK.
 */
#include "windows/groups/groupinfodialog.h"

#include <string>

#include "model/filetypecache.h"
#include "resources/resource.h"
#include "services/basedialog.h"
#include "services/paths.h"
#include "windows/groups/groupwindow.h"
#include "windows/printing/gamesystemcombo.h"

namespace {

constexpr int kGroupInfoHelp = 248;
constexpr const char* kNone = "(None)";

// The file an entry of a file-type list stands for: its path relative to the source
// directory; empty for "(None)" and no selection.
std::string entryPath(HWND box, bool combo)
{
    LRESULT at = SendMessageA(box, combo ? CB_GETCURSEL : LB_GETCURSEL, 0, 0);
    // One test covers both cases without a file: -1 for no selection and 0 for "(None)".
    if (at <= 0)
        return std::string();
    LRESULT data = SendMessageA(box, combo ? CB_GETITEMDATA : LB_GETITEMDATA, (WPARAM)at, 0);
    const auto* entry = data && data != LB_ERR ? reinterpret_cast<const FileTypeEntry*>(data) : nullptr;
    return entry && entry->path ? entry->path : std::string();
}

// Selects the entry of the file the value names, by its relative path or its file
// name, ignoring case; "(None)" for an empty value, no entry when none matches.
void selectEntry(HWND box, bool combo, const std::string& value)
{
    int count = (int)SendMessageA(box, combo ? CB_GETCOUNT : LB_GETCOUNT, 0, 0);
    // An empty value settles on row 0 and skips the loop. Otherwise the search starts at row 1 and
    // stops at the first match, and -1 clears the selection when there is none.
    int found = value.empty() ? 0 : -1;
    for (int i = 1; i < count && found < 0; i++) {
        LRESULT data = SendMessageA(box, combo ? CB_GETITEMDATA : LB_GETITEMDATA, (WPARAM)i, 0);
        const auto* entry = data && data != LB_ERR ? reinterpret_cast<const FileTypeEntry*>(data) : nullptr;
        // A stored value of "fighter.cst" thus finds an entry whose path is "basic\fighter.cst".
        // With two such files in different directories, the earlier row wins.
        if (entry && entry->path &&
            (_stricmp(entry->path, value.c_str()) == 0 || _stricmp(findFileName(entry->path), value.c_str()) == 0))
            found = i;
    }
    SendMessageA(box, combo ? CB_SETCURSEL : LB_SETCURSEL, (WPARAM)found, 0);
}

class GroupInfoDlg : public BaseDialog {
public:
    GroupInfoDlg(HWND owner, GroupWindow& group) : BaseDialog("GroupInfo", owner, kGroupInfoHelp), group_(group) {}

    INT_PTR onInitDialog() override
    {
        centerWindow();
        HWND systems = getItem(IDC_GROUPINFO_GAMESYSTEM);
        const GroupFile& g = group_.group();
        fillGameSystemCombo(systems, g.gameSystem.c_str());
        // "(None)" goes in after the list is filled, at row 0, and before the search below, so the
        // index found already counts it.
        SendMessageA(systems, CB_INSERTSTRING, 0, (LPARAM)kNone);
        LRESULT found = g.gameSystem.empty()
                            ? CB_ERR
                            : SendMessageA(systems, CB_FINDSTRINGEXACT, (WPARAM)-1, (LPARAM)g.gameSystem.c_str());
        // A game system missing from the list shows as "(None)", yet the group keeps its name on
        // OK because systemTouched_ is still false.
        SendMessageA(systems, CB_SETCURSEL, found == CB_ERR ? 0 : (WPARAM)found, 0);
        fillDependentLists();
        return 1;
    }

    INT_PTR onCommand(int id, WPARAM wParam, LPARAM lParam) override
    {
        int code = HIWORD(wParam);
        switch (id) {
        case IDC_GROUPINFO_GAMESYSTEM:
            if (code == CBN_SELCHANGE) {
                // A new game system refills the three other lists and may drop their selections,
                // so all four count as touched and OK takes what the lists then show.
                systemTouched_ = templateTouched_ = filterTouched_ = printTouched_ = true;
                fillDependentLists();
            }
            return 1;
        case IDC_GROUPINFO_TEMPLATE:
            if (code == LBN_SELCHANGE) {
                templateTouched_ = true;
                showDescription();
            }
            return 1;
        case IDC_GROUPINFO_FILTER:
            if (code == CBN_SELCHANGE)
                filterTouched_ = true;
            return 1;
        case IDC_GROUPINFO_PRINT_TEMPLATE:
            if (code == CBN_SELCHANGE)
                printTouched_ = true;
            return 1;
        case IDOK: accept(); return 1;
        default: return BaseDialog::onCommand(id, wParam, lParam);
        }
    }

private:
    // Gives an empty string for "(None)", for no selection and for a name of 64 characters or
    // more, which would not fit the buffer with its terminator.
    std::string selectedSystem()
    {
        HWND systems = getItem(IDC_GROUPINFO_GAMESYSTEM);
        LRESULT at = SendMessageA(systems, CB_GETCURSEL, 0, 0);
        char name[64] = "";
        if (at > 0 && SendMessageA(systems, CB_GETLBTEXTLEN, (WPARAM)at, 0) < (LRESULT)sizeof name)
            SendMessageA(systems, CB_GETLBTEXT, (WPARAM)at, (LPARAM)name);
        return name;
    }

    void fillDependentLists()
    {
        std::string system = selectedSystem();
        const char* gs = system.empty() ? nullptr : system.c_str();
        const GroupFile& g = group_.group();
        // The value member refers to the group's own string. A refill therefore selects what the
        // group has stored, and a choice made earlier in the open dialog is not carried over.
        struct List {
            int id;
            bool combo;
            const char* pattern;
            FileKind kind;
            const std::string& value;
        } lists[] = {
            {IDC_GROUPINFO_TEMPLATE, false, "*.cst", KIND_TEMPLATE, g.templateName},
            {IDC_GROUPINFO_PRINT_TEMPLATE, true, "*.prt", KIND_PRINT_TEMPLATE, g.printTemplate},
            {IDC_GROUPINFO_FILTER, true, "*.flt", KIND_FILTER, g.filter},
        };
        for (const List& list : lists) {
            HWND box = getItem(list.id);
            SendMessageA(box, list.combo ? CB_RESETCONTENT : LB_RESETCONTENT, 0, 0);
            fillFileTypeList(box, list.combo ? 1 : 0, gs, nullptr, list.pattern, list.kind);
            // Inserting "(None)" after the fill pushes the files down to start at row 1, where
            // selectEntry() begins to look.
            SendMessageA(box, list.combo ? CB_INSERTSTRING : LB_INSERTSTRING, 0, (LPARAM)kNone);
            selectEntry(box, list.combo, list.value);
        }
        // Selecting a row by message sends no LBN_SELCHANGE, so the description has to be
        // refreshed here by hand.
        showDescription();
    }

    void showDescription()
    {
        HWND list = getItem(IDC_GROUPINFO_TEMPLATE);
        int at = (int)SendMessageA(list, LB_GETCURSEL, 0, 0);
        setItemText(IDC_GROUPINFO_DESCRIPTION, at > 0 ? getFileTypeListDescription(list, 0, at) : std::string());
    }

    void accept()
    {
        GroupFile& g = group_.group();
        // An untouched choice takes the group's value and not the control's, since a control
        // cannot show a file its list lacks and reading it back would erase the value.
        std::string system = systemTouched_ ? selectedSystem() : g.gameSystem;
        std::string templateName = templateTouched_ ? entryPath(getItem(IDC_GROUPINFO_TEMPLATE), false)
                                                    : g.templateName;
        std::string filter = filterTouched_ ? entryPath(getItem(IDC_GROUPINFO_FILTER), true) : g.filter;
        std::string print = printTouched_ ? entryPath(getItem(IDC_GROUPINFO_PRINT_TEMPLATE), true) : g.printTemplate;
        // The group is marked modified just for a real difference: choosing another template and
        // then the old one again leaves it unmodified.
        if (system != g.gameSystem || templateName != g.templateName || filter != g.filter ||
            print != g.printTemplate) {
            g.gameSystem = system;
            g.templateName = templateName;
            g.filter = filter;
            g.printTemplate = print;
            group_.setModified(true);
        }
        endDialog(IDOK);
    }

    GroupWindow& group_;
    // What the user changed; the rest keeps the group's values, even ones no list holds.
    bool systemTouched_ = false, templateTouched_ = false, filterTouched_ = false, printTouched_ = false;
};

}   // namespace

void runGroupInfoDialog(HWND owner, GroupWindow& group)
{
    GroupInfoDlg dialog(owner, group);
    dialog.doModal();
}
