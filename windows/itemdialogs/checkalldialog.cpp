// The check-all dialog: the rows of the current sweep of a sheet's unsatisfied
// requirements, refreshed whenever satisfying changes the sheet while it is open.
#include <cstdio>
#include <string>
#include <vector>

#include "items/itemlinks.h"
#include "items/prereqcheck.h"
#include "items/satisfy.h"
#include "model/itemfind.h"
#include "resources/resource.h"
#include "services/appstate.h"
#include "services/help.h"
#include "services/messages.h"
#include "services/modaldialog.h"
#include "services/windowutil.h"
#include "windows/itemdialogs/prereqdialog.h"
#include "windows/lists/listsummarydialog.h"

// Set while the dialog is open and null otherwise. refreshUnsatisfiedList does nothing while it is
// null.
HWND checkAllDialogWindow = nullptr;

namespace {

constexpr DWORD kCheckAllHelp = 119;

// The list box of the open check-all dialog.
HWND checkAllListBox = nullptr;

// Disabled together when there are no rows, since each of them acts on a row or on the whole list.
// Cancel and Help stay available.
const int kRowButtons[] = {IDOK, IDC_CHECKALL_SATISFY, IDC_CHECKALL_SATISFY_ALL, IDC_CHECKALL_SUMMARY};

// An entry with an item shows the item's name, one without shows its message. A list "Armor" with
// the item "Shield" gives "Armor: Shield"; null names and messages become empty text.
std::string entryText(const UnsatisfiedEntry* entry)
{
    const char* second = entry->item ? entry->item->name : entry->message;
    return std::string(entry->list ? entry->list->name : "") + ": " + (second ? second : "");
}

// Rebuilds the rows from unsatisfiedItems. Each row keeps a pointer to its entry, not a copy, so
// the list must be refilled after every new sweep before a row is read again.
void fillUnsatisfiedList(HWND dialog, HWND listBox, int select)
{
    SendMessageA(listBox, LB_RESETCONTENT, 0, 0);
    int rows = 0;
    for (UnsatisfiedEntry* entry = unsatisfiedItems; entry; entry = entry->next, ++rows) {
        // The entry is attached at the index the list box returns, which stays right even if the
        // box sorts its rows. A negative result means the row was not added.
        int row = (int)SendMessageA(listBox, LB_ADDSTRING, 0, (LPARAM)entryText(entry).c_str());
        if (row >= 0)
            SendMessageA(listBox, LB_SETITEMDATA, row, (LPARAM)entry);
    }
    SetDlgItemTextA(dialog, IDC_CHECKALL_COUNT, unsatisfiedCountText(rows).c_str());
    for (int id : kRowButtons)
        EnableWindow(GetDlgItem(dialog, id), rows > 0);
    // The wanted row is clamped to the rows there are: with 3 rows, 4 selects row 2 and -1 selects
    // row 0.
    if (rows > 0)
        SendMessageA(listBox, LB_SETCURSEL, select < rows ? (select < 0 ? 0 : select) : rows - 1, 0);
}

UnsatisfiedEntry* selectedEntry(HWND listBox)
{
    int row = (int)SendMessageA(listBox, LB_GETCURSEL, 0, 0);
    if (row < 0)
        return nullptr;
    LPARAM data = SendMessageA(listBox, LB_GETITEMDATA, row, 0);
    return data == LB_ERR ? nullptr : (UnsatisfiedEntry*)data;
}

// Satisfies what the item's requirement still lacks; true when every stage holds after.
bool satisfyEntry(HWND dialog, Sheet* sheet, SheetList* list, Item* item)
{
    // The chain built here is owned by this function and freed on both paths. When no lacking
    // terms are collected, nothing is satisfied and the result is false.
    Prereq* kept = nullptr;
    bool done = false;
    if (collectUnsatisfiedTerms(sheet, list, item, &kept))
        done = satisfyPrereqChain(dialog, sheet, list, item, kept, nullptr) != 0;
    freePrereqChain(kept);
    return done;
}

void showEntry(HWND dialog, const UnsatisfiedEntry* entry)
{
    if (entry->item) {
        showPrereqs(dialog, unsatisfiedSheet, entry->list, entry->item, 0, nullptr, nullptr);
        return;
    }
    // The entry goes with the next refresh: the message is copied before the box runs.
    std::string message = entry->message ? entry->message : "";
    std::string title = entry->list ? entry->list->name : "";
    runMessageDlg(dialog, message.c_str(), title.c_str(), MB_OK);
}

// Every item entry as the sweep had it when the command began: satisfying one may
// sweep again and free the entries, so the items are taken first and each is looked
// for in its list again before it is satisfied.
void satisfyAllEntries(HWND dialog)
{
    struct Target {
        Item* item;
        SheetList* list;
    };
    std::vector<Target> targets;
    for (UnsatisfiedEntry* entry = unsatisfiedItems; entry; entry = entry->next)
        if (entry->item)
            targets.push_back({entry->item, entry->list});
    // Read before the loop, so every target is satisfied against the same sheet even if a sweep
    // runs in between.
    Sheet* sheet = unsatisfiedSheet;
    // An item that satisfying an earlier target has removed from its list is skipped.
    for (const Target& target : targets)
        if (target.list && findItemInTree(target.list->items, target.item))
            satisfyEntry(dialog, sheet, target.list, target.item);
    refreshUnsatisfiedList();
}

void closeCheckAll(HWND dialog, INT_PTR result)
{
    // Cleared before the dialog ends, so a later refresh finds no open dialog and leaves its
    // controls alone.
    checkAllDialogWindow = nullptr;
    checkAllListBox = nullptr;
    EndDialog(dialog, result);
}

void checkAllCommand(HWND dialog, int id, int code)
{
    HWND listBox = GetDlgItem(dialog, IDC_CHECKALL_ROWS);
    switch (id) {
    case IDC_CHECKALL_ROWS:
        if (code == LBN_DBLCLK)
            if (const UnsatisfiedEntry* entry = selectedEntry(listBox))
                showEntry(dialog, entry);
        break;
    case IDOK:
        // OK shows the selected entry, as a double click does, and leaves the dialog open; only
        // IDCANCEL closes it.
        if (const UnsatisfiedEntry* entry = selectedEntry(listBox))
            showEntry(dialog, entry);
        break;
    case IDC_CHECKALL_SATISFY: {
        const UnsatisfiedEntry* entry = selectedEntry(listBox);
        // Message entries have no item and are passed over. The list is swept again only when the
        // requirement was fully satisfied.
        if (entry && entry->item && satisfyEntry(dialog, unsatisfiedSheet, entry->list, entry->item))
            refreshUnsatisfiedList();
        break;
    }
    case IDC_CHECKALL_SATISFY_ALL: satisfyAllEntries(dialog); break;
    case IDC_CHECKALL_SUMMARY: {
        const UnsatisfiedEntry* entry = selectedEntry(listBox);
        if (entry && entry->item)
            showListSummary(dialog, entry->list);
        break;
    }
    case IDCANCEL: closeCheckAll(dialog, IDCANCEL); break;
    case IDC_HELP_BUTTON:
        callWinHelp(appState.frameWindow, appState.mainHelpFile.c_str(), HELP_CONTEXT, kCheckAllHelp);
        break;
    default: break;
    }
}

}   // namespace

std::string unsatisfiedCountText(int rows)
{
    if (rows == 0)
        return "No unsatisfied requirements";
    if (rows == 1)
        return "1 item with unsatisfied requirements";
    // The longest text, with an 11-character number such as -2147483648, takes 48 bytes with its
    // terminator.
    char text[64];
    snprintf(text, sizeof text, "%d items with unsatisfied requirements", rows);
    return text;
}

INT_PTR CALLBACK checkAllPrereqDlg(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam)
{
    switch (msg) {
    case WM_INITDIALOG:
        checkAllDialogWindow = dialog;
        checkAllListBox = GetDlgItem(dialog, IDC_CHECKALL_ROWS);
        // The first fill shows the sweep as it stands and does not run one, so unsatisfiedItems
        // must be collected before the dialog opens.
        fillUnsatisfiedList(dialog, checkAllListBox, 0);
        centerOverFrame(dialog);
        return TRUE;
    case WM_COMMAND: checkAllCommand(dialog, LOWORD(wParam), HIWORD(wParam)); return TRUE;
    case WM_DESTROY:
        // Covers a window destroyed without going through closeCheckAll.
        if (checkAllDialogWindow == dialog) {
            checkAllDialogWindow = nullptr;
            checkAllListBox = nullptr;
        }
        break;
    default: break;
    }
    return defaultDlgProc(dialog, msg, wParam, lParam);
}

INT_PTR runCheckAllDialog(HWND owner) { return runModalDialog(owner, "checkAllPrereqDlg", checkAllPrereqDlg, 0); }

void refreshUnsatisfiedList()
{
    if (!checkAllDialogWindow || !unsatisfiedSheet)
        return;
    // The selected row is read before the list is emptied, so the refill can select the same
    // position or the last row left.
    int selected = (int)SendMessageA(checkAllListBox, LB_GETCURSEL, 0, 0);
    // The sweep replaces the entries the rows point to, so the refill follows at once.
    collectUnsatisfiedItems(unsatisfiedSheet);
    fillUnsatisfiedList(checkAllDialogWindow, checkAllListBox, selected);
}
